// Whether BMP data holds everything its headers promise: the check that every bitmap passes
// before a system loader reads it, in the run-time and in the compiler, which refuses such a
// file as a resource. The loaders trust the headers and read past the data (or crash) when
// they lie.
#pragma once
#include <cstddef>
#include <cstdint>

namespace quarn {

namespace bitmap_check {

inline std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

inline bool KnownHeaderSize(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

inline bool KnownDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr std::size_t kFileHeaderSize = 14;

}  // namespace bitmap_check

// `data` is a .bmp file (with its 14-byte file header, `withFileHeader`) or a bitmap resource
// (the same without it). True when the info header is one the loader knows (12, 40, 52, 56,
// 108 or 124 bytes), the width is above 0, the height not 0, there is one plane of 1, 4, 8,
// 16, 24 or 32 bits, BI_RGB or BI_BITFIELDS (or RLE with its compressed size), and the colour
// table and every pixel row lie inside the data.
inline bool IsSoundBitmap(const std::uint8_t* data, std::size_t size, bool withFileHeader) {
  using namespace bitmap_check;
  std::size_t info = 0;
  if (withFileHeader) {
    if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
    info = kFileHeaderSize;
  }
  if (size < info + 4) return false;
  const std::uint32_t headerSize = Le(data + info, 4);
  if (!KnownHeaderSize(headerSize) || size - info < headerSize) return false;
  const std::uint8_t* h = data + info;
  const bool core = headerSize == 12;
  const std::int64_t width =
      core ? static_cast<std::int16_t>(Le(h + 4, 2)) : static_cast<std::int32_t>(Le(h + 4, 4));
  const std::int64_t height =
      core ? static_cast<std::int16_t>(Le(h + 6, 2)) : static_cast<std::int32_t>(Le(h + 8, 4));
  const std::uint32_t planes = Le(h + (core ? 8 : 12), 2), bits = Le(h + (core ? 10 : 14), 2);
  const std::uint32_t compression = core ? kRgb : Le(h + 16, 4);
  const std::uint32_t imageSize = core ? 0 : Le(h + 20, 4);
  const std::uint32_t coloursUsed = core ? 0 : Le(h + 32, 4);
  if (width <= 0 || height == 0 || planes != 1 || !KnownDepth(bits)) return false;
  const bool rle = (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
  if (compression != kRgb && compression != kBitfields && !rle) return false;
  if (compression == kBitfields && bits != 16 && bits != 32) return false;
  if (rle && height < 0) return false;  // RLE bitmaps are bottom-up only
  // The colour table: the colours used, or every colour of a depth of 8 or less; three masks
  // follow a 40-byte header of a BI_BITFIELDS bitmap.
  const std::uint64_t entries = coloursUsed ? coloursUsed : bits <= 8 ? 1u << bits : 0;
  std::uint64_t table = entries * (core ? 3 : 4);
  if (compression == kBitfields && headerSize == 40) table += 12;
  const std::uint64_t tableEnd = info + headerSize + table;
  if (tableEnd > size) return false;
  std::uint64_t pixels = tableEnd;
  if (withFileHeader && Le(data + 10, 4) != 0) pixels = Le(data + 10, 4);
  if (pixels < info + headerSize) return false;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  const std::uint64_t need = rle ? imageSize : rowBytes * rows;
  if (rle && imageSize == 0) return false;
  return pixels <= size && need <= size - pixels;
}

}  // namespace quarn
