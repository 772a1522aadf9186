// Little-endian access to byte buffers. Callers check bounds before reading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t Read16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(Read16(b, at)) |
         (static_cast<std::uint32_t>(Read16(b, at + 2)) << 16);
}

inline void Write16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Write32(Bytes& b, std::size_t at, std::uint32_t v) {
  Write16(b, at, static_cast<std::uint16_t>(v));
  Write16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Rounds up to a multiple of `alignment`, which must be a power of two.
inline std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace quarn
