// Sprites: cutting an image into frames, the program's properties, and collisions.
#include "sprite.h"

#include <algorithm>

namespace quarn {

// Keeps one converted copy of the whole image and finds frames in it by arithmetic, so no frame
// has pixels of its own. Cut must succeed first: it sets the sizes that RowOf divides by and
// checks against. Pixel lookups and the pixel collision test go through RowOf, which answers null
// outside the frames. Read and Write give the program numbered access to the same fields that
// drawing and collisions use.
bool Sprite::Cut(const Image& image, ColourSpace& colours, int width, int height, int count) {
  if (width <= 0 || height <= 0 || width > image.width || height > image.height) return false;
  imageWidth = image.width;
  imageHeight = image.height;
  frameWidth = width;
  frameHeight = height;
  // A count of 0 or less takes as many whole frames as fit: a 100 x 64 image in 32 x 32 frames
  // gives 3 * 2 = 6.
  frames = count > 0 ? count : (image.width / width) * (image.height / height);
  pixels.resize(image.pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colours.FromRgb(image.pixels[i]);
  return true;
}

const std::uint32_t* Sprite::RowOf(std::int32_t number, int fy) const {
  // Before a successful Cut, frames is 0, so every number is turned away here, ahead of the
  // division by frameWidth.
  if (fy < 0 || fy >= frameHeight || number < 0 || number >= frames) return nullptr;
  int across = imageWidth / frameWidth;
  // With 3 frames across, each 32 x 32, frame 4 starts at left 32, top 32. Columns left over at
  // the right of the image belong to no frame.
  int left = number % across * frameWidth, top = number / across * frameHeight + fy;
  // A count given to Cut may exceed what the image holds; rows of such frames below the image end
  // here.
  if (top >= imageHeight) return nullptr;
  return &pixels[static_cast<std::size_t>(top) * imageWidth + left];
}

bool Sprite::PixelOf(std::int32_t number, int fx, int fy, std::uint32_t& pixel) const {
  const std::uint32_t* row = fx < 0 || fx >= frameWidth ? nullptr : RowOf(number, fy);
  if (!row) return false;
  pixel = row[fx];
  return true;
}

bool Sprite::Opaque(int fx, int fy) const {
  std::uint32_t pixel = 0;
  return FramePixel(fx, fy, pixel) && pixel != key;
}

double Sprite::Read(int index) const {
  const double values[kPropertyCount] = {
      double(x),     double(y),          double(frame),       double(free3),
      double(free4), double(frameWidth), double(frameHeight), double(std::int32_t(key)),
      double(mode),  double(scale),      double(shadowLevel), double(float(angle)),
      double(alpha), double(shadowX),    double(shadowY),     double(free15)};
  return values[index];
}

void Sprite::Write(int index, double value) {
  // The fraction is dropped towards zero, 2.9 to 2. Going through 64 bits lets an unsigned colour
  // such as 4294967295 arrive as -1, with the same 32 bits.
  auto whole = static_cast<std::int32_t>(static_cast<std::int64_t>(value));
  switch (index) {
    case 0:
      x = whole;
      break;
    case 1:
      y = whole;
      break;
    case 2:
      frame = whole;
      break;
    case 3:
      free3 = whole;
      break;
    case 4:
      free4 = whole;
      break;
    case 7:
      key = static_cast<std::uint32_t>(whole);
      break;
    case 8:
      mode = static_cast<std::int16_t>(whole);
      break;
    case 9:
      scale = static_cast<float>(value);
      break;
    case 10:
      shadowLevel = static_cast<std::int16_t>(whole);
      break;
    case 11:
      angle = value;
      break;
    case 12:
      alpha = static_cast<std::int16_t>(whole);
      break;
    case 13:
      shadowX = whole;
      break;
    case 14:
      shadowY = whole;
      break;
    case 15:
      free15 = whole;
      break;
    default:
      break;  // 5 and 6 are read only
  }
}

bool Collide(const Sprite& a, const Sprite& b, bool pixels) {
  if (&a == &b) return false;
  // 64 bits keep position plus frame size from overflowing when a sprite lies near the end of the
  // 32-bit range.
  std::int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (ax > bx + b.frameWidth || bx > ax + a.frameWidth || ay > by + b.frameHeight ||
      by > ay + a.frameHeight)
    return false;
  if (!pixels) return true;
  // The overlap leaves out its right and bottom ends. Frames 10 wide at x 0 and x 10 pass the box
  // test, but here left and right are both 10, so no pixel is compared.
  std::int64_t left = std::max(ax, bx), right = std::min(ax + a.frameWidth, bx + b.frameWidth);
  std::int64_t top = std::max(ay, by), bottom = std::min(ay + a.frameHeight, by + b.frameHeight);
  for (std::int64_t py = top; py < bottom; ++py)
    for (std::int64_t px = left; px < right; ++px)
      if (a.Opaque(int(px - ax), int(py - ay)) && b.Opaque(int(px - bx), int(py - by))) return true;
  return false;
}

}  // namespace quarn
