// BMP files and packed bitmaps: 1, 4, 8, 16, 24 and 32 bits, BI_RGB, bit fields, RLE8 and
// RLE4, bottom-up and top-down, validated against the bytes they come with.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "image_formats.h"

namespace quarn {
namespace {

constexpr std::size_t kFileHeader = 14;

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
  DWORD compression = BI_RGB;
  bool topDown = false;
  std::uint32_t red = 0, green = 0, blue = 0;  // bit fields
  std::vector<std::uint32_t> colours;          // 0x00RRGGBB
  std::size_t stride = 0;

  std::uint32_t Colour(unsigned index) const { return index < colours.size() ? colours[index] : 0; }
  bool RunLengths() const { return compression == BI_RLE8 || compression == BI_RLE4; }
};

bool ReadCompression(const Bytes& info, const BITMAPINFOHEADER& header, Layout& layout,
                     std::size_t& offset) {
  layout.compression = header.biCompression;
  switch (header.biCompression) {
    case BI_BITFIELDS:
      if (layout.bits != 16 && layout.bits != 32) return false;
      // Version 4 and 5 headers hold the masks; the plain header is followed by them.
      if (!info.Has(sizeof header, 12)) return false;
      if (header.biSize == sizeof header) offset += 12;
      layout.red = info.Le32(40);
      layout.green = info.Le32(44);
      layout.blue = info.Le32(48);
      return true;
    case BI_RLE8:
      return layout.bits == 8 && !layout.topDown;
    case BI_RLE4:
      return layout.bits == 4 && !layout.topDown;
    case BI_RGB:
      if (layout.bits == 16) layout.red = 0x7C00, layout.green = 0x03E0, layout.blue = 0x001F;
      if (layout.bits == 32) layout.red = 0xFF0000, layout.green = 0xFF00, layout.blue = 0xFF;
      return true;
    default:
      return false;
  }
}

// The header and colour table of a packed bitmap; false for what this loader does not read.
bool ReadLayout(const Bytes& info, Layout& layout, std::size_t& headerBytes) {
  BITMAPINFOHEADER header;
  if (!info.Has(0, sizeof header)) return false;
  std::memcpy(&header, info.data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > info.size || header.biPlanes != 1 ||
      header.biWidth <= 0 || header.biHeight == 0 || header.biHeight < -kLargestImage)
    return false;
  layout.width = header.biWidth;
  layout.topDown = header.biHeight < 0;
  layout.height = layout.topDown ? -header.biHeight : header.biHeight;
  layout.bits = header.biBitCount;
  std::size_t offset = header.biSize;
  if (!ReadCompression(info, header, layout, offset)) return false;
  if (layout.bits == 1 || layout.bits == 4 || layout.bits == 8) {
    std::size_t count = header.biClrUsed ? header.biClrUsed : std::size_t{1} << layout.bits;
    if (count > 256 || (info.size - offset) / 4 < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* quad = info.data + offset + i * 4;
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
      return layout.Colour(row[bit / 8] >> (8 - layout.bits - bit % 8) & ((1u << layout.bits) - 1));
    }
    case 16: {
      std::uint32_t p = row[x * 2] | row[x * 2 + 1] << 8;
      return Channel(p, layout.red) << 16 | Channel(p, layout.green) << 8 | Channel(p, layout.blue);
    }
    case 24:
      return row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    default: {
      Bytes pixel{row + x * 4, 4};
      std::uint32_t p = pixel.Le32(0);
      return Channel(p, layout.red) << 16 | Channel(p, layout.green) << 8 | Channel(p, layout.blue);
    }
  }
}

bool ReadRows(const Layout& layout, const Bytes& bits, Image& image) {
  if (!StartImage(image, layout.width, layout.height,
                  std::uint64_t{layout.stride} * static_cast<std::uint64_t>(layout.height),
                  bits.size))
    return false;
  for (int y = 0; y < layout.height; ++y) {
    int stored = layout.topDown ? y : layout.height - 1 - y;
    const std::uint8_t* row = bits.data + static_cast<std::size_t>(stored) * layout.stride;
    for (int x = 0; x < layout.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * layout.width + x] = PixelAt(layout, row, x);
  }
  return true;
}

// The run-length codes of RLE8 and RLE4, from the bottom row up; pixels no code reaches
// stay black. A run past its row, a move past the image, or codes that stop short of the
// top row without an end of bitmap make the data corrupt.
class RunLengthReader {
 public:
  RunLengthReader(const Layout& layout, const Bytes& bits, Image& image)
      : layout_(layout), in_(bits.data, bits.size), image_(image) {}

  bool Read() {
    for (;;) {
      std::uint8_t count = 0, value = 0;
      if (!in_.Next(count)) return y_ >= layout_.height;
      if (!in_.Next(value)) return false;
      if (count > 0) {
        if (!Run(count, value)) return false;
        continue;
      }
      switch (value) {
        case 0:  // end of line
          x_ = 0;
          if (++y_ > layout_.height) return false;
          break;
        case 1:  // end of bitmap
          return true;
        case 2:
          if (!Move()) return false;
          break;
        default:
          if (!Absolute(value)) return false;
      }
    }
  }

 private:
  bool Put(unsigned index) {
    if (x_ >= layout_.width || y_ >= layout_.height) return false;
    std::size_t row = static_cast<std::size_t>(layout_.height - 1 - y_);
    image_.pixels[row * layout_.width + x_++] = layout_.Colour(index);
    return true;
  }
  // The index of pixel `i` of a byte run: the byte itself, or its nibbles in turn.
  unsigned Index(std::uint8_t byte, int i) const {
    if (layout_.compression == BI_RLE8) return byte;
    return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
  }
  bool Run(int count, std::uint8_t value) {
    for (int i = 0; i < count; ++i)
      if (!Put(Index(value, i))) return false;
    return true;
  }
  bool Move() {
    std::uint8_t dx = 0, dy = 0;
    if (!in_.Next(dx) || !in_.Next(dy)) return false;
    x_ += dx;
    y_ += dy;
    return x_ <= layout_.width && y_ <= layout_.height;
  }
  bool Absolute(int count) {
    int bytes = layout_.compression == BI_RLE8 ? count : (count + 1) / 2;
    std::uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
      if ((layout_.compression == BI_RLE8 || i % 2 == 0) && !in_.Next(byte)) return false;
      if (!Put(Index(byte, i))) return false;
    }
    return bytes % 2 == 0 || in_.Skip(1);  // each absolute run fills a 16-bit word
  }

  const Layout& layout_;
  ByteStream in_;
  Image& image_;
  int x_ = 0, y_ = 0;  // y_ counts rows from the bottom
};

bool ReadPixels(const Layout& layout, const Bytes& bits, Image& image) {
  if (!layout.RunLengths()) return ReadRows(layout, bits, image);
  // An end of bitmap, two bytes, can stand for a whole image of colour 0.
  if (!StartImage(image, layout.width, layout.height, 2, bits.size)) return false;
  if (RunLengthReader(layout, bits, image).Read()) return true;
  image = Image();
  return false;
}

}  // namespace

bool DecodePackedBitmap(const std::uint8_t* data, std::size_t size, Image& image) {
  Layout layout;
  std::size_t header = 0;
  Bytes info{data, size};
  return ReadLayout(info, layout, header) &&
         ReadPixels(layout, Bytes{data + header, size - header}, image);
}

bool IsBmp(const Bytes& file) {
  return file.Has(0, 2) && file.data[0] == 'B' && file.data[1] == 'M';
}

bool DecodeBmp(const Bytes& file, Image& image) {
  if (!file.Has(0, kFileHeader + sizeof(BITMAPINFOHEADER))) return false;
  Layout layout;
  std::size_t header = 0;
  if (!ReadLayout(Bytes{file.data + kFileHeader, file.size - kFileHeader}, layout, header))
    return false;
  std::size_t offset = file.Le32(10);
  if (offset < kFileHeader + header || offset > file.size) return false;
  return ReadPixels(layout, Bytes{file.data + offset, file.size - offset}, image);
}

}  // namespace quarn
