// Colours of the 3D scene: red, green, blue and alpha from 0 to 1, and their D3DCOLOR form.
#pragma once
#include <algorithm>
#include <cstdint>

namespace quarn {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

// A channel from 0 to 1 as a byte: value x 255, truncated, clamped.
inline std::uint32_t ChannelByte(float value) {
  return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}
// Alpha, red, green, blue bytes.
inline std::uint32_t ArgbOf(const Colour& c) {
  return ChannelByte(c.a) << 24 | ChannelByte(c.r) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.b);
}
inline Colour ColourOfArgb(std::uint32_t argb) {
  return {(argb >> 16 & 0xFF) / 255.0f, (argb >> 8 & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
          (argb >> 24) / 255.0f};
}

}  // namespace quarn
