// Small helpers for the 8-bit texts of program images.
#pragma once
#include <cstddef>
#include <cstring>

namespace quarn {

constexpr unsigned char kCommandByte = 0xFF;   // starts a command token
constexpr unsigned char kConstantByte = 0xFE;  // starts a constant token

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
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

// Copies at most capacity-1 bytes and always terminates (capacity > 0).
inline void CopyCut(char* dest, const char* src, std::size_t capacity) {
  std::size_t n = std::strlen(src);
  if (n >= capacity) n = capacity - 1;
  std::memmove(dest, src, n);
  dest[n] = 0;
}

}  // namespace quarn
