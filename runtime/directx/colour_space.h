// The colours of a screen's pixels: raw pixel values to RGB and back, through the palette at
// 8 bits per pixel, with a nearest-entry table rebuilt when the palette changes.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "surface.h"

namespace quarn {

using Palette = std::array<PALETTEENTRY, 256>;

class ColourSpace {
 public:
  void Set(const PixelFormat& format, const Palette& palette);
  // 0x00RRGGBB of a raw pixel.
  std::uint32_t ToRgb(std::uint32_t pixel) const;
  // The raw pixel of 0x00RRGGBB: the nearest palette entry at 8 bits.
  std::uint32_t FromRgb(std::uint32_t rgb);
  const PixelFormat& Format() const { return format_; }

 private:
  PixelFormat format_;
  Palette palette_ = {};
  std::vector<std::uint8_t> nearest_;  // by 5 bits of each channel, made when first needed
};

}  // namespace quarn
