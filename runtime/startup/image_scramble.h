// The byte transform that hides a program image inside an executable.
// Shared by the run-time (unscramble at start) and the compiler (scramble when packing).
#pragma once
#include <cstddef>
#include <cstdint>

#include "scramble_key.h"

namespace quarn {

// Bits 3 and 4 trade places; the other six stay.
constexpr std::uint8_t SwapBits3And4(std::uint8_t c) {
  return static_cast<std::uint8_t>((c & 0xE7) | ((c & 0x08) << 1) | ((c >> 1) & 0x08));
}

constexpr std::uint8_t UnscrambleByte(std::uint8_t c, std::size_t position) {
  return static_cast<std::uint8_t>(~SwapBits3And4(c) ^ kScrambleKey[position % 16]);
}

constexpr std::uint8_t ScrambleByte(std::uint8_t c, std::size_t position) {
  return SwapBits3And4(static_cast<std::uint8_t>(~(c ^ kScrambleKey[position % 16])));
}

inline void UnscrambleImage(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = UnscrambleByte(bytes[i], i);
}

inline void ScrambleImage(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = ScrambleByte(bytes[i], i);
}

}  // namespace quarn
