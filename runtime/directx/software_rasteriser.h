// Our own rasteriser of render lists: z-buffered triangles with interpolated colours and
// perspective-correct texture coordinates, lines and points, into a locked surface.
#pragma once
#include <vector>

#include "colour_space.h"
#include "scene_render.h"
#include "surface.h"

namespace quarn {

class SoftwareRasteriser {
 public:
  // Clears the surface to the list's background and draws the list over it.
  void Draw(const RenderList& list, SurfaceLock& target, ColourSpace& colours);

 private:
  void Triangle(const ScreenTriangle& triangle);
  void Line(const ScreenLine& line);
  void Plot(int x, int y, float z, const Colour& colour, bool blended);
  Colour Fogged(const Colour& colour, float share) const;

  SurfaceLock* target_ = nullptr;
  ColourSpace* colours_ = nullptr;
  std::vector<float> depth_;
  std::vector<std::uint32_t> background_;  // a row of the background colour
  Colour fog_;
  int width_ = 0, height_ = 0;
};

// 0x00RRGGBB of a colour.
std::uint32_t RgbOf(const Colour& colour);

}  // namespace quarn
