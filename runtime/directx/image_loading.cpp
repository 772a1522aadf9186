// The image loader: BMP files and bitmap resources (1, 4, 8, 16, 24 and 32 bits, BI_RGB and
// bit fields, bottom-up and top-down), validated against the bytes they come with.
#include "image_loading.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarn {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::int64_t kMostPixels = 16 * 1024 * 1024;
constexpr long kMostImageFile = 64L * 1024 * 1024;
constexpr char kUnsupported[] = "Error: CDXImage - Unsupported Image type.";

std::uint32_t Read32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int LowestBit(std::uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

// A channel under `mask` of a packed pixel, scaled to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  std::uint32_t top = mask >> LowestBit(mask);
  return ((pixel & mask) >> LowestBit(mask)) * 255 / top;
}

struct Layout {
  int width = 0, height = 0, bits = 0;
  bool topDown = false;
  std::uint32_t red = 0, green = 0, blue = 0;  // bit fields
  std::vector<std::uint32_t> colours;          // 0x00RRGGBB
  std::size_t stride = 0;
};

// The header and colour table of a packed bitmap; false for what this loader does not read.
bool ReadLayout(const std::uint8_t* info, std::size_t size, Layout& layout,
                std::size_t& headerBytes) {
  BITMAPINFOHEADER header;
  if (size < sizeof header) return false;
  std::memcpy(&header, info, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size || header.biPlanes != 1) return false;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biWidth > kLargestImage ||
      header.biHeight > kLargestImage || header.biHeight < -kLargestImage)
    return false;
  if (std::int64_t{header.biWidth} * std::abs(std::int64_t{header.biHeight}) > kMostPixels)
    return false;
  layout.width = header.biWidth;
  layout.topDown = header.biHeight < 0;
  layout.height = layout.topDown ? -header.biHeight : header.biHeight;
  layout.bits = header.biBitCount;
  std::size_t offset = header.biSize;
  if (header.biCompression == BI_BITFIELDS && (layout.bits == 16 || layout.bits == 32)) {
    if (header.biSize == sizeof header) {
      if (size < offset + 12) return false;
      layout.red = Read32(info + offset);
      layout.green = Read32(info + offset + 4);
      layout.blue = Read32(info + offset + 8);
      offset += 12;
    } else {
      layout.red = Read32(info + 40);
      layout.green = Read32(info + 44);
      layout.blue = Read32(info + 48);
    }
  } else if (header.biCompression != BI_RGB) {
    return false;
  } else if (layout.bits == 16) {
    layout.red = 0x7C00, layout.green = 0x03E0, layout.blue = 0x001F;
  } else if (layout.bits == 32) {
    layout.red = 0xFF0000, layout.green = 0xFF00, layout.blue = 0xFF;
  }
  if (layout.bits == 1 || layout.bits == 4 || layout.bits == 8) {
    std::size_t count = header.biClrUsed ? header.biClrUsed : std::size_t{1} << layout.bits;
    if (count > 256 || (size - offset) / 4 < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* quad = info + offset + i * 4;
      layout.colours.push_back(quad[2] << 16 | quad[1] << 8 | quad[0]);
    }
    offset += count * 4;
  } else if (layout.bits != 16 && layout.bits != 24 && layout.bits != 32) {
    return false;
  }
  layout.stride = (static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32 * 4;
  headerBytes = offset;
  return true;
}

std::uint32_t PixelAt(const Layout& layout, const std::uint8_t* row, int x) {
  switch (layout.bits) {
    case 1:
    case 4:
    case 8: {
      std::size_t bit = static_cast<std::size_t>(x) * layout.bits;
      unsigned index = row[bit / 8] >> (8 - layout.bits - bit % 8) & ((1u << layout.bits) - 1);
      return index < layout.colours.size() ? layout.colours[index] : 0;
    }
    case 16: {
      std::uint32_t p = row[x * 2] | row[x * 2 + 1] << 8;
      return Channel(p, layout.red) << 16 | Channel(p, layout.green) << 8 | Channel(p, layout.blue);
    }
    case 24:
      return row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    default: {
      std::uint32_t p = Read32(row + x * 4);
      return Channel(p, layout.red) << 16 | Channel(p, layout.green) << 8 | Channel(p, layout.blue);
    }
  }
}

bool ReadPixels(const Layout& layout, const std::uint8_t* bits, std::size_t available,
                Image& image) {
  if (available / layout.stride < static_cast<std::size_t>(layout.height)) return false;
  image.width = layout.width;
  image.height = layout.height;
  image.pixels.assign(static_cast<std::size_t>(layout.width) * layout.height, 0);
  for (int y = 0; y < layout.height; ++y) {
    int stored = layout.topDown ? y : layout.height - 1 - y;
    const std::uint8_t* row = bits + static_cast<std::size_t>(stored) * layout.stride;
    for (int x = 0; x < layout.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * layout.width + x] = PixelAt(layout, row, x);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes, long most) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(name.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  long size = std::ftell(file.get());
  if (size < 0 || size > most || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

bool BitmapResource(const std::string& name, const std::uint8_t*& data, std::size_t& size) {
  HRSRC found = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(2));  // RT_BITMAP
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  size = data ? SizeofResource(nullptr, found) : 0;
  return data != nullptr;
}

bool DecodePackedBitmap(const std::uint8_t* data, std::size_t size, Image& image) {
  Layout layout;
  std::size_t header = 0;
  return ReadLayout(data, size, layout, header) &&
         ReadPixels(layout, data + header, size - header, image);
}

bool DecodeBmpFile(const std::uint8_t* data, std::size_t size, Image& image) {
  if (size < kFileHeader + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M')
    return false;
  Layout layout;
  std::size_t header = 0;
  if (!ReadLayout(data + kFileHeader, size - kFileHeader, layout, header)) return false;
  std::size_t offset = Read32(data + 10);
  if (offset < kFileHeader + header || offset > size) return false;
  return ReadPixels(layout, data + offset, size - offset, image);
}

bool LoadImageNamed(const std::string& name, Image& image) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(name, bytes, kMostImageFile)) {
    const std::uint8_t* resource = nullptr;
    std::size_t size = 0;
    return BitmapResource(name, resource, size) && DecodePackedBitmap(resource, size, image);
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    return DecodeBmpFile(bytes.data(), bytes.size(), image);
  OutputDebugStringA(kUnsupported);
  return false;
}

}  // namespace quarn
