// Sprite: an image cut into equal frames, kept in its screen's pixel format, with its position,
// frame, draw mode and the parameters of that mode, and its collision tests.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "colour_space.h"
#include "image_loading.h"

namespace quarn {

class CQuarnWnd;

constexpr int kPropertyCount = 16;
constexpr int kScaleProperty = 9, kAngleProperty = 11;
constexpr int kDefaultKey = 8;
constexpr int kKeyedCopy = 100;

struct Sprite {
  // The image in the screen's format, cut into frames of frameWidth x frameHeight; false,
  // nothing changed, when the frame size is 0 or less or larger than the image.
  bool Cut(const Image& image, ColourSpace& colours, int width, int height, int count);

  // Property `index` (0 to 15) as the program reads it, and written.
  double Read(int index) const;
  void Write(int index, double value);

  // The raw pixel at (fx, fy) of the current frame; false outside the sprite's frames.
  bool FramePixel(int fx, int fy, std::uint32_t& pixel) const {
    return PixelOf(frame, fx, fy, pixel);
  }
  // The same of frame `number`.
  bool PixelOf(std::int32_t number, int fx, int fy, std::uint32_t& pixel) const;
  // The frameWidth pixels of row fy of frame `number`; null outside the sprite's frames.
  const std::uint32_t* RowOf(std::int32_t number, int fy) const;
  bool Opaque(int fx, int fy) const;  // a pixel of the frame that is not the key

  CQuarnWnd* owner = nullptr;
  int imageWidth = 0, imageHeight = 0;
  std::vector<std::uint32_t> pixels;
  int frameWidth = 0, frameHeight = 0, frames = 0;
  std::int32_t x = 0, y = 0, frame = 0, free3 = 0, free4 = 0, free15 = 0;
  std::uint32_t key = kDefaultKey;
  std::int16_t mode = kKeyedCopy, shadowLevel = 0, alpha = 0;
  float scale = 1.0f;
  double angle = 0;
  std::int32_t shadowX = 0, shadowY = 0;
};

// The box test, edges included, and with `pixels` the frames' non-key pixels over the
// overlap; a sprite never collides with itself.
bool Collide(const Sprite& a, const Sprite& b, bool pixels);

using SpriteList = std::vector<std::unique_ptr<Sprite>>;

}  // namespace quarn
