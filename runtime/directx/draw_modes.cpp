// The pixel work of the sprite draw modes: each destination pixel mapped back to the frame
// (copy, mirrors, scale and rotation), then written, blended or left; shadows darken the
// background under the frame's pixels.
#include "draw_modes.h"

#include <algorithm>
#include <cmath>

namespace quarn {
namespace {

// DrawSprite chooses one of three routes by mode: CopyFrame moves whole rows, Map walks the
// destination and asks a Mapping which frame pixel lies under each place, and Shadow darkens what
// is already on the surface. Plain copies move raw pixels, while blending and shadows go through
// ColourSpace to RGB and back. Keyed drawing leaves out pixels equal to the sprite's key. Each
// route clips to the surface itself.
enum class Blend { kCopy, kAlpha, kHalf };

// Source returns false where the frame has no pixel, so the box may be larger than the shape
// drawn, as it is for a turned frame. The box is in 64 bits so that a far position plus a size
// does not overflow before Map clips it.
struct Mapping {
  std::int64_t left, top, right, bottom;  // the destination box, end exclusive
  // The frame pixel under destination (dx, dy).
  virtual bool Source(int dx, int dy, int& fx, int& fy) const = 0;
  virtual ~Mapping() = default;
};

// Frame and destination match one to one. The sprite is held by reference and must outlive the
// mapping.
struct Straight : Mapping {
  const Sprite& s;
  bool mirrorX, mirrorY;
  Straight(const Sprite& sprite, bool mx, bool my) : s(sprite), mirrorX(mx), mirrorY(my) {
    left = s.x, top = s.y;
    right = left + s.frameWidth, bottom = top + s.frameHeight;
  }
  bool Source(int dx, int dy, int& fx, int& fy) const override {
    fx = dx - s.x;
    fy = dy - s.y;
    // In a frame 32 wide, column 0 shows column 31 and the other way round.
    if (mirrorX) fx = s.frameWidth - 1 - fx;
    if (mirrorY) fy = s.frameHeight - 1 - fy;
    return true;
  }
};

// Scaled by the sprite's factor and turned by `angle` (clockwise on the screen) about the
// frame's centre.
struct Turned : Mapping {
  const Sprite& s;
  double cx, cy, cosine, sine, scale;
  Turned(const Sprite& sprite, double angle) : s(sprite) {
    cx = s.x + s.frameWidth / 2.0;
    cy = s.y + s.frameHeight / 2.0;
    cosine = std::cos(angle);
    sine = std::sin(angle);
    scale = s.scale;
    // Half the diagonal covers the frame at any angle, with 1 more for rounding: 30 x 40 at scale
    // 2 reaches 25 * 2 + 1 = 51.
    double reach = std::hypot(s.frameWidth, s.frameHeight) / 2.0 * std::fabs(scale) + 1;
    // Keeps the conversions to integers below in range for huge or non-finite scales; Source
    // refuses the non-finite ones.
    reach = std::isfinite(reach) ? std::min(reach, 65536.0) : 0;
    left = std::int64_t(std::floor(cx - reach)), right = std::int64_t(std::ceil(cx + reach));
    top = std::int64_t(std::floor(cy - reach)), bottom = std::int64_t(std::ceil(cy + reach));
  }
  bool Source(int dx, int dy, int& fx, int& fy) const override {
    if (scale == 0 || !std::isfinite(scale)) return false;
    // Takes the pixel's centre and undoes the turn, then the scale. For a 4 x 4 frame at 0, 0 with
    // scale 2 and angle 0, pixel 0 gives u = -1.5 and sx = -0.75 + 2 = 1.25, so column 1. A
    // negative scale flips both axes.
    double u = dx + 0.5 - cx, v = dy + 0.5 - cy;
    double sx = (u * cosine + v * sine) / scale + s.frameWidth / 2.0;
    double sy = (-u * sine + v * cosine) / scale + s.frameHeight / 2.0;
    // Stated as what must hold, so that NaN from a non-finite angle is refused too.
    if (!(sx >= 0 && sy >= 0 && sx < s.frameWidth && sy < s.frameHeight)) return false;
    fx = int(sx);
    fy = int(sy);
    return true;
  }
};

// Weights run from 0, all `back`, to 256, all `front`: at 128, 200 over 100 gives 150 in a
// channel.
std::uint32_t Mix(std::uint32_t front, std::uint32_t back, int weight) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int f = front >> shift & 0xFF, b = back >> shift & 0xFF;
    out |= static_cast<std::uint32_t>((f * weight + b * (256 - weight)) / 256) << shift;
  }
  return out;
}

void Map(const Sprite& s, const Mapping& m, SurfaceLock& surface, ColourSpace& colours, bool keyed,
         Blend blend) {
  int left = int(std::max<std::int64_t>(m.left, 0)), top = int(std::max<std::int64_t>(m.top, 0));
  int right = int(std::min<std::int64_t>(m.right, surface.Width()));
  int bottom = int(std::min<std::int64_t>(m.bottom, surface.Height()));
  int weight = blend == Blend::kHalf ? 128 : std::clamp<int>(s.alpha, 0, 256);
  for (int dy = top; dy < bottom; ++dy)
    for (int dx = left; dx < right; ++dx) {
      int fx = 0, fy = 0;
      std::uint32_t pixel = 0;
      if (!m.Source(dx, dy, fx, fy) || !s.FramePixel(fx, fy, pixel)) continue;
      // The key is compared with the raw pixel, before blending can change it.
      if (keyed && pixel == s.key) continue;
      if (blend != Blend::kCopy)
        pixel =
            colours.FromRgb(Mix(colours.ToRgb(pixel), colours.ToRgb(surface.Get(dx, dy)), weight));
      surface.Put(dx, dy, pixel);
    }
}

// The frame gives only the shape; its colours are not drawn. Level 0 leaves the background as it
// is, 128 halves each channel and 256 makes it black.
void Shadow(const Sprite& s, SurfaceLock& surface, ColourSpace& colours, bool keyed, int level) {
  int keep = 256 - std::clamp(level, 0, 256);
  for (int fy = 0; fy < s.frameHeight; ++fy)
    for (int fx = 0; fx < s.frameWidth; ++fx) {
      std::uint32_t pixel = 0;
      if (!s.FramePixel(fx, fy, pixel) || (keyed && pixel == s.key)) continue;
      std::int64_t dx = std::int64_t{s.x} + fx + s.shadowX, dy = std::int64_t{s.y} + fy + s.shadowY;
      if (dx < 0 || dy < 0 || dx >= surface.Width() || dy >= surface.Height()) continue;
      surface.Put(int(dx), int(dy),
                  colours.FromRgb(Mix(colours.ToRgb(surface.Get(int(dx), int(dy))), 0, keep)));
    }
}

}  // namespace

void DrawSprite(const Sprite& s, SurfaceLock& surface, ColourSpace& colours, int mode) {
  if (mode == kOwnMode) mode = s.mode;
  if (!surface.Pixels()) return;
  // Modes from kKeyedCopy up repeat the base modes with the key left out, so kKeyedCopy + 3 is the
  // keyed form of 3. A negative mode is drawn as 0.
  bool keyed = mode >= kKeyedCopy;
  int base = mode < 0 ? 0 : mode % kKeyedCopy;
  switch (base) {
    case 1:
      return Map(s, Straight(s, false, false), surface, colours, keyed, Blend::kAlpha);
    case 2:
      return Map(s, Straight(s, false, false), surface, colours, keyed, Blend::kHalf);
    case 3:
      return Map(s, Turned(s, 0), surface, colours, keyed, Blend::kCopy);
    case 4:
      return Shadow(s, surface, colours, keyed, s.shadowLevel);
    case 5:
      return Shadow(s, surface, colours, keyed, 128);
    case 7:
      return Map(s, Turned(s, s.angle), surface, colours, keyed, Blend::kCopy);
    case 8:
      return Map(s, Straight(s, true, false), surface, colours, keyed, Blend::kCopy);
    case 9:
      return Map(s, Straight(s, false, true), surface, colours, keyed, Blend::kCopy);
    case 10:
      return;  // stretched to a size of 0 x 0
    default:
      return CopyFrame(s, s.frame, s.x, s.y, surface, keyed);
  }
}

// The position and frame number come from the caller, not from the sheet's own x, y and frame.
void CopyFrame(const Sprite& sheet, std::int32_t number, std::int64_t left, std::int64_t top,
               SurfaceLock& surface, bool keyed) {
  if (!surface.Pixels()) return;
  std::int64_t from = std::max<std::int64_t>(left, 0);
  std::int64_t to = std::min<std::int64_t>(left + sheet.frameWidth, surface.Width());
  std::int64_t first = std::max<std::int64_t>(top, 0);
  std::int64_t last = std::min<std::int64_t>(top + sheet.frameHeight, surface.Height());
  if (from >= to) return;
  for (std::int64_t y = first; y < last; ++y) {
    const std::uint32_t* row = sheet.RowOf(number, int(y - top));
    if (!row) return;  // the frame's rows end here, below the image
    // The row is entered as far in as the left edge cuts off: with `left` at -3, `from` is 0 and
    // copying starts at row + 3.
    surface.PutRow(int(from), int(y), row + (from - left), int(to - from), keyed, sheet.key);
  }
}

}  // namespace quarn
