// Raw pixels of a screen to RGB and back.
#include "colour_space.h"

namespace quarn {
namespace {

// Turns raw pixels into 0x00RRGGBB and back, for the format and palette last given to Set. Masked
// formats are handled channel by channel, while indexed ones read the palette. The way back to an
// index goes through a table of 32 x 32 x 32 colours, which FromRgb fills at its first call after
// Set.
std::uint32_t FromMask(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  std::uint32_t top = mask >> shift;
  // Scales the channel's own maximum to 255: with 5 bits `top` is 31, so 16 becomes 16 * 255 / 31
  // = 131.
  return ((pixel & mask) >> shift) * 255 / top;
}

std::uint8_t NearestEntry(const Palette& palette, int red, int green, int blue) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    long dr = palette[i].peRed - red, dg = palette[i].peGreen - green,
         db = palette[i].peBlue - blue;
    long distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equally near entries.
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

void ColourSpace::Set(const PixelFormat& format, const Palette& palette) {
  format_ = format;
  palette_ = palette;
  // The old matches belong to the old palette; an empty table makes FromRgb build a new one.
  nearest_.clear();
}

std::uint32_t ColourSpace::ToRgb(std::uint32_t pixel) const {
  if (format_.Indexed()) {
    const PALETTEENTRY& entry = palette_[pixel & 0xFF];
    return entry.peRed << 16 | entry.peGreen << 8 | entry.peBlue;
  }
  return FromMask(pixel, format_.red) << 16 | FromMask(pixel, format_.green) << 8 |
         FromMask(pixel, format_.blue);
}

std::uint32_t ColourSpace::FromRgb(std::uint32_t rgb) {
  int red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  if (!format_.Indexed()) return format_.FromColour(RGB(red, green, blue));
  if (nearest_.empty()) {
    nearest_.resize(32 * 32 * 32);
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b)
          nearest_[(r << 10) | (g << 5) | b] =
              NearestEntry(palette_, r * 255 / 31, g * 255 / 31, b * 255 / 31);
  }
  return nearest_[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
}

}  // namespace quarn
