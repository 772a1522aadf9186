// PCX files: 8 bits in one plane with the 256-colour palette at the end of the file, and
// 24 bits as three planes of red, green and blue, run-length coded or raw.
#include "image_formats.h"

namespace quarn {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPalette = 769;  // the marker 12 and 256 entries of red, green, blue
constexpr std::uint8_t kPaletteMarker = 12;
constexpr int kLongestRun = 63;

struct PcxLayout {
  int width = 0, height = 0, planes = 0;
  std::size_t lineBytes = 0;  // of one plane
  bool runLength = false;
  const std::uint8_t* palette = nullptr;  // 8 bits: red, green, blue of each entry
  std::size_t dataEnd = 0;
};

bool ReadPcxLayout(const Bytes& file, PcxLayout& layout) {
  if (!file.Has(0, kHeader)) return false;
  const std::uint8_t* h = file.data;
  int left = static_cast<int>(file.Le16(4)), top = static_cast<int>(file.Le16(6));
  int right = static_cast<int>(file.Le16(8)), bottom = static_cast<int>(file.Le16(10));
  layout.width = right - left + 1;
  layout.height = bottom - top + 1;
  layout.planes = h[65];
  layout.lineBytes = file.Le16(66);
  layout.runLength = h[2] == 1;
  layout.dataEnd = file.size;
  if (h[3] != 8 || layout.width <= 0 || layout.height <= 0 ||
      layout.lineBytes < static_cast<std::size_t>(layout.width))
    return false;
  if (layout.planes == 3) return true;
  if (layout.planes != 1 || file.size < kHeader + kPalette ||
      file.data[file.size - kPalette] != kPaletteMarker)
    return false;
  layout.palette = file.data + file.size - kPalette + 1;
  layout.dataEnd = file.size - kPalette;
  return true;
}

// The scan lines, each plane of a line after the other, as one stream of bytes.
class PcxReader {
 public:
  PcxReader(const Bytes& file, const PcxLayout& layout, Image& image)
      : layout_(layout), image_(image), in_(file.data + kHeader, layout.dataEnd - kHeader) {}

  bool Read() {
    std::vector<std::uint8_t> line(layout_.lineBytes * layout_.planes);
    for (int y = 0; y < layout_.height; ++y) {
      for (std::uint8_t& byte : line)
        if (!NextByte(byte)) return false;
      for (int x = 0; x < layout_.width; ++x)
        image_.pixels[static_cast<std::size_t>(y) * layout_.width + x] = Pixel(line, x);
    }
    return true;
  }

 private:
  bool NextByte(std::uint8_t& byte) {
    if (repeat_ > 0) return --repeat_, byte = value_, true;
    if (!in_.Next(byte)) return false;
    if (!layout_.runLength || byte < 0xC0) return true;
    repeat_ = byte & kLongestRun;
    if (repeat_ == 0 || !in_.Next(value_)) return false;  // a run of none is corrupt
    --repeat_;
    byte = value_;
    return true;
  }
  std::uint32_t Pixel(const std::vector<std::uint8_t>& line, int x) const {
    if (layout_.palette) {
      const std::uint8_t* entry = layout_.palette + line[x] * 3;
      return std::uint32_t{entry[0]} << 16 | entry[1] << 8 | entry[2];
    }
    std::size_t plane = layout_.lineBytes;
    return std::uint32_t{line[x]} << 16 | line[plane + x] << 8 | line[2 * plane + x];
  }

  const PcxLayout& layout_;
  Image& image_;
  ByteStream in_;
  int repeat_ = 0;
  std::uint8_t value_ = 0;
};

}  // namespace

bool IsPcx(const Bytes& file) {
  if (!file.Has(0, 4) || file.data[0] != 0x0A || file.data[2] > 1) return false;
  int version = file.data[1];
  return version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
}

bool DecodePcx(const Bytes& file, Image& image) {
  PcxLayout layout;
  if (!ReadPcxLayout(file, layout)) return false;
  std::uint64_t bytes =
      std::uint64_t{layout.lineBytes} * layout.planes * std::uint64_t(layout.height);
  // Two bytes stand for a run of at most 63.
  std::uint64_t smallest = layout.runLength ? (bytes + kLongestRun - 1) / kLongestRun * 2 : bytes;
  if (!StartImage(image, layout.width, layout.height, smallest, layout.dataEnd - kHeader))
    return false;
  return PcxReader(file, layout, image).Read();
}

}  // namespace quarn
