// Textures: nearest-texel sampling, and loading through the image loader or as binary PPM.
#include "texture.h"
#include "whole_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quarn {
namespace {

// A binary PPM ("P6"): width, height and a largest value of at most 255 in text, then the
// pixels as red, green, blue bytes.
bool DecodePpm(const std::vector<std::uint8_t>& bytes, Image& image) {
  std::size_t at = 2;
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '6') return false;
  auto number = [&](long& out) {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(bytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    out = 0;
    std::size_t digits = 0;
    while (at < bytes.size() && std::isdigit(bytes[at]) && digits++ < 6)
      out = out * 10 + (bytes[at++] - '0');
    return digits > 0 && digits <= 6;
  };
  long width = 0, height = 0, largest = 0;
  if (!number(width) || !number(height) || !number(largest) || at >= bytes.size()) return false;
  ++at;  // the one blank after the largest value
  if (width <= 0 || height <= 0 || width > kLargestImage || height > kLargestImage ||
      largest <= 0 || largest > 255)
    return false;
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if ((bytes.size() - at) / 3 < count) return false;
  image.width = static_cast<int>(width), image.height = static_cast<int>(height);
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i, at += 3) {
    // A value above the largest counts as the largest.
    auto scaled = [&](std::uint8_t v) {
      return static_cast<std::uint32_t>(std::min<long>(v, largest) * 255 / largest);
    };
    image.pixels[i] = scaled(bytes[at]) << 16 | scaled(bytes[at + 1]) << 8 | scaled(bytes[at + 2]);
  }
  return true;
}

}  // namespace

std::uint64_t NewTextureId() {
  static std::uint64_t last = 0;
  return ++last;
}

std::uint32_t Texture::Sample(float u, float v) const {
  if (pixels.width <= 0 || pixels.height <= 0) return 0xFFFFFF;
  auto texel = [](float t, int size) {
    float wrapped = t - std::floor(t);
    int i = static_cast<int>(wrapped * static_cast<float>(size));
    return i < 0 ? 0 : i >= size ? size - 1 : i;
  };
  return pixels.At(texel(u, pixels.width), texel(v, pixels.height));
}

std::shared_ptr<Texture> LoadTexture(const std::string& name) {
  auto texture = std::make_shared<Texture>();
  texture->name = name;
  std::vector<std::uint8_t> bytes;
  constexpr long kLargestFile = 64L << 20;
  if (ReadWholeFile(name, bytes, kLargestFile) && DecodePpm(bytes, texture->pixels)) return texture;
  if (LoadImageNamed(name, texture->pixels)) return texture;
  return nullptr;
}

}  // namespace quarn
