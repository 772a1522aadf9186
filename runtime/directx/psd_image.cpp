// PSD files: the merged image of 8-bit RGB, grey and indexed documents, raw or PackBits
// coded, each section's length checked against the file.
#include "image_formats.h"

namespace quarn {
namespace {

constexpr std::size_t kHeader = 26;
constexpr std::uint32_t kLargestSide = 30000;
constexpr int kLongestRun = 128;

enum PsdMode { kGrey = 1, kIndexed = 2, kRgb = 3 };

struct PsdLayout {
  int width = 0, height = 0, channels = 0, used = 0, mode = 0;
  const std::uint8_t* colours = nullptr;  // indexed: 256 reds, 256 greens, 256 blues
  std::size_t data = 0;                   // the compression word of the merged image
};

// Moves `at` past a section that starts with its 32-bit length.
bool SkipSection(const Bytes& file, std::size_t& at, std::size_t& length) {
  if (!file.Has(at, 4)) return false;
  length = file.Be32(at);
  at += 4;
  if (!file.Has(at, length)) return false;
  at += length;
  return true;
}

bool ReadPsdLayout(const Bytes& file, PsdLayout& layout) {
  if (!file.Has(0, kHeader) || file.Be16(4) != 1 || file.Be16(22) != 8) return false;
  layout.channels = static_cast<int>(file.Be16(12));
  std::uint32_t height = file.Be32(14), width = file.Be32(18);
  layout.mode = static_cast<int>(file.Be16(24));
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return false;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  layout.used = layout.mode == kRgb ? 3 : 1;
  if ((layout.mode != kGrey && layout.mode != kIndexed && layout.mode != kRgb) ||
      layout.channels < layout.used || layout.channels > 56)
    return false;
  std::size_t at = kHeader, length = 0;
  if (!SkipSection(file, at, length)) return false;  // colour mode data
  if (layout.mode == kIndexed) {
    if (length < 768) return false;
    layout.colours = file.data + kHeader + 4;
  }
  if (!SkipSection(file, at, length) || !SkipSection(file, at, length))  // resources, layers
    return false;
  layout.data = at;
  return file.Has(at, 2);
}

std::uint32_t PixelOf(const PsdLayout& layout, const std::uint8_t* samples[3], std::size_t i) {
  switch (layout.mode) {
    case kGrey:
      return samples[0][i] * 0x010101u;
    case kIndexed: {
      const std::uint8_t* c = layout.colours + samples[0][i];
      return std::uint32_t{c[0]} << 16 | c[256] << 8 | c[512];
    }
    default:
      return std::uint32_t{samples[0][i]} << 16 | samples[1][i] << 8 | samples[2][i];
  }
}

// The fewest coded bytes of a PackBits row `width` bytes long.
std::size_t ShortestRow(int width) {
  return (std::size_t(width) + kLongestRun - 1) / kLongestRun * 2;
}

// One PackBits row: exactly `width` bytes from exactly `count` coded bytes.
bool UnpackRow(const std::uint8_t* coded, std::size_t count, std::uint8_t* row, int width) {
  ByteStream in(coded, count);
  int done = 0;
  std::uint8_t header = 0, value = 0;
  while (in.Next(header)) {
    int n = static_cast<std::int8_t>(header);
    if (n == -128) continue;
    bool repeated = n < 0;
    int length = repeated ? 1 - n : n + 1;
    if (length > width - done) return false;
    if (repeated && !in.Next(value)) return false;
    for (int i = 0; i < length; ++i) {
      if (!repeated && !in.Next(value)) return false;
      row[done++] = value;
    }
  }
  return done == width;
}

// The used channels' planes, decoded, one after the other.
bool ReadPlanes(const Bytes& file, const PsdLayout& layout, std::vector<std::uint8_t>& planes) {
  std::size_t at = layout.data + 2, plane = std::size_t(layout.width) * layout.height;
  std::uint32_t compression = file.Be16(layout.data);
  // Every channel's data must be there, though only the colour channels are read.
  if (compression == 0) {
    if (!file.Has(at, plane * layout.channels)) return false;
    planes.assign(file.data + at, file.data + at + plane * layout.used);
    return true;
  }
  if (compression != 1) return false;
  std::size_t rows = std::size_t(layout.channels) * layout.height,
              used = std::size_t(layout.used) * layout.height;
  if (!file.Has(at, rows * 2)) return false;
  // Every row's length is checked against the file before the planes are allocated.
  std::size_t coded = at + rows * 2, total = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t count = file.Be16(at + r * 2);
    if (count < ShortestRow(layout.width)) return false;
    total += count;
  }
  if (!file.Has(coded, total)) return false;
  planes.resize(plane * layout.used);
  for (std::size_t r = 0; r < used; ++r) {
    std::size_t count = file.Be16(at + r * 2);
    if (!UnpackRow(file.data + coded, count, planes.data() + r * layout.width, layout.width))
      return false;
    coded += count;
  }
  return true;
}

}  // namespace

bool IsPsd(const Bytes& file) {
  return file.Has(0, 4) && file.data[0] == '8' && file.data[1] == 'B' && file.data[2] == 'P' &&
         file.data[3] == 'S';
}

bool DecodePsd(const Bytes& file, Image& image) {
  PsdLayout layout;
  if (!ReadPsdLayout(file, layout)) return false;
  std::size_t plane = std::size_t(layout.width) * layout.height;
  std::uint64_t rows = std::uint64_t(layout.channels) * layout.height;
  std::uint64_t smallest = file.Be16(layout.data) == 1 ? rows * (2 + ShortestRow(layout.width))
                                                       : std::uint64_t(plane) * layout.channels;
  std::vector<std::uint8_t> planes;
  if (!StartImage(image, layout.width, layout.height, smallest, file.size - layout.data - 2) ||
      !ReadPlanes(file, layout, planes))
    return false;
  const std::uint8_t* samples[3] = {planes.data(), planes.data(), planes.data()};
  for (int c = 1; c < layout.used; ++c) samples[c] = planes.data() + c * plane;
  for (std::size_t i = 0; i < plane; ++i) image.pixels[i] = PixelOf(layout, samples, i);
  return true;
}

}  // namespace quarn
