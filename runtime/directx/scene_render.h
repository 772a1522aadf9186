// What a render of a scene through a camera gives the back ends: the background, and the
// scene's faces transformed, lit, fogged, clipped and projected as screen triangles (or their
// edges or corners), which both back ends draw alike.
#pragma once
#include <cstdint>
#include <vector>

#include "frame.h"
#include "scene_colour.h"
#include "texture.h"
#include "viewport.h"

namespace quarn {

// Render quality: shading, lighting and fill, as their flags combine.
constexpr int kShadeMask = 0x7, kShadeFlat = 0, kShadeGouraud = 1;
constexpr int kLightingMask = 0x38, kLightingOn = 0x8;
constexpr int kFillMask = 0x1C0, kFillPoints = 0, kFillWireframe = 0x40, kFillSolid = 0x80;
constexpr int kDefaultQuality = kShadeFlat | kLightingOn | kFillSolid;
// Render mode flags: faces with alpha below 1 are blended; sorted ones go back to front.
constexpr int kBlendedTransparency = 0x1, kSortedTransparency = 0x2;

// A corner on the screen: (x, y) in pixels, z from 0 (front plane) to 1 (back plane), the
// reciprocal of the camera-space depth, the lit colour, the texture coordinates, and the
// share of the fog colour in what is drawn (applied after the texture).
struct ScreenVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  Colour colour;
  float u = 0, v = 0;
  float fog = 0;
};

struct ScreenTriangle {
  ScreenVertex corners[3];
  const Texture* texture = nullptr;
  bool blended = false;
};

struct ScreenLine {
  ScreenVertex ends[2];
};

struct RenderList {
  Colour background, fog;
  int width = 0, height = 0;
  std::vector<ScreenTriangle> triangles;  // opaque ones first, then the blended ones
  std::vector<ScreenLine> lines;
  std::vector<ScreenVertex> points;
};

// The scene under `scene` (a root frame) as the camera frame `camera` sees it through
// `viewport`, with the quality and render mode given.
RenderList BuildRenderList(Frame& scene, const Frame& camera, const Viewport& viewport, int quality,
                           int renderMode);

}  // namespace quarn
