// Small helpers for the 8-bit texts of program images.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarn/image_format.h"

namespace quarn {

// A set of characters, tested in one step (the zero byte is never in it).
class CharSet {
 public:
  constexpr explicit CharSet(const char* chars) : bits_{} {
    for (; *chars; ++chars) {
      unsigned char c = static_cast<unsigned char>(*chars);
      bits_[c / 32] |= 1u << (c % 32);
    }
  }
  constexpr bool Has(char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    return (bits_[u / 32] >> (u % 32)) & 1u;
  }

 private:
  unsigned bits_[8];
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

inline const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
inline char* SkipBlanks(char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Names of programs are compared without regard to case (ASCII letters only).
inline bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  return *a == *b;
}

// Compares a name of length n (not zero-terminated) with a stored name.
inline bool EqualNoCase(const char* a, std::size_t n, const char* stored) {
  for (std::size_t i = 0; i < n; ++i, ++stored)
    if (*stored == 0 || UpperAscii(a[i]) != UpperAscii(*stored)) return false;
  return *stored == 0;
}

// strnlen, sixteen bytes at a time: the C library's reads byte by byte, and texts of many
// kilobytes are common. The loads are aligned, so they never touch a page the text does
// not reach into.
inline std::size_t BoundedLength(const char* text, std::size_t most) {
  if (most == 0) return 0;
  const __m128i zero = _mm_setzero_si128();
  auto zeros = [&](std::uintptr_t block) {
    __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
  };
  auto load = [](std::uintptr_t at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  };
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(text);
  std::uintptr_t block = start & ~std::uintptr_t{15};
  unsigned mask = zeros(block) >> (start - block);  // bytes before the text do not count
  std::size_t scanned = 0;                          // bytes of the text before `block`
  if (mask == 0) {
    scanned = 16 - (start - block);
    block += 16;
    // Blocks one by one up to a 64-byte boundary, then four at a time. An aligned run of
    // 64 bytes never crosses a page, so it may be read whole once its first byte is within
    // the bound.
    for (; block & 63; block += 16, scanned += 16) {
      if (scanned >= most) return most;
      if ((mask = zeros(block)) != 0) break;
    }
    if (mask == 0) {
      for (;; block += 64, scanned += 64) {
        if (scanned >= most) return most;
        __m128i low = _mm_min_epu8(load(block), load(block + 16));
        __m128i high = _mm_min_epu8(load(block + 32), load(block + 48));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), zero)) != 0) break;
      }
      while ((mask = zeros(block)) == 0) {  // the zero is in one of these four blocks
        block += 16;
        scanned += 16;
      }
    }
  }
  std::size_t length = scanned + static_cast<std::size_t>(__builtin_ctz(mask));
  return length < most ? length : most;
}

// Copies at most capacity-1 bytes and always terminates (capacity > 0).
inline void CopyCut(char* dest, const char* src, std::size_t capacity) {
  std::size_t n = BoundedLength(src, capacity - 1);
  std::memmove(dest, src, n);
  dest[n] = 0;
}

}  // namespace quarn
