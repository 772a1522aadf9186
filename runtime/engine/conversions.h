// Conversions between the numeric forms of values, and reads of stored elements.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "types.h"
#include "variable.h"

namespace quarn {

// Truncates toward zero. Values from 2^63 up to 2^64 keep their unsigned bit pattern;
// values beyond either end saturate and NaN gives 0, where a plain cast is undefined.
inline std::int64_t TruncateToInt64(double d) {
  // Most values fit 32 bits, which truncate in one instruction.
  if (d > -2147483649.0 && d < 2147483648.0) return static_cast<std::int32_t>(d);
  if (std::isnan(d)) return 0;
  if (d >= 18446744073709551616.0) return INT64_MAX;
  if (d >= 9223372036854775808.0) return static_cast<std::int64_t>(static_cast<std::uint64_t>(d));
  if (d < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(d);
}

// A subscript's value: the plain 64-bit conversion (out-of-range values and NaN give the
// x87 unit's 0x8000000000000000, which no array accepts), in one instruction for the
// values that fit 32 bits.
inline std::int64_t SubscriptOfNumber(double d) {
  if (d > -2147483649.0 && d < 2147483648.0) return static_cast<std::int32_t>(d);
  return static_cast<std::int64_t>(d);
}

// The low 32 bits of the truncated value: 4294967295.0 gives -1, the bits of 0xFFFFFFFF.
inline std::int32_t TruncateToInt32(double d) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateToInt64(d)));
}

inline double ReadDouble(const std::uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
inline float ReadFloat(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::int64_t ReadInt64(const std::uint8_t* p) {
  std::int64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint16_t ReadWord(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The number an element of a variable stands for in expressions: CHAR as a signed byte,
// WORD and UINT unsigned, 64-bit types as signed, handles as unsigned 32-bit values.
inline double NumberOfElement(int type, const std::uint8_t* p) {
  switch (type) {
    case T_CHAR:
      return static_cast<std::int8_t>(*p);
    case T_INT:
      return static_cast<std::int32_t>(ReadCell(p));
    case T_FLOAT:
      return ReadFloat(p);
    case T_WORD:
      return ReadWord(p);
    case T_DOUBLE:
      return ReadDouble(p);
    case T_INT64:
    case T_UINT64:
      return static_cast<double>(ReadInt64(p));
    default:
      return ReadCell(p);
  }
}

// strtoll(text, end, 10), without the C library's locale handling, which is slow: plain
// digit strings of up to 18 digits are read here, anything else by the library.
inline std::int64_t ParseDecimal(const char* text, char** end) {
  const char* p = text;
  std::int64_t value = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 19) value = value * 10 + (*p++ - '0'), ++digits;
  if (digits == 0 || digits > 18 || (*p >= '0' && *p <= '9')) return std::strtoll(text, end, 10);
  if (end) *end = const_cast<char*>(p);
  return value;
}

// Writes the decimal digits of a 32-bit integer as printf's %ld does, with the zero byte;
// returns where the zero byte is. The C library's printf costs more than the call it is for.
inline char* WriteDecimal(std::int32_t value, char* out) {
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
  *out = 0;
  return out;
}

// Fills the numeric forms of a value from a double.
inline void SetNumberForms(Value& value, double d) {
  value.Double = d;
  value.Float = static_cast<float>(d);
  value.Int64 = TruncateToInt64(d);
  value.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.Int64));
}

}  // namespace quarn
