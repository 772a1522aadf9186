// Integer steps of compiled expressions: the remainder of operands beyond 32 bits.
//
// MOD truncates both operands to 64-bit integers (TruncateToInt64) and divides. Most such
// remainders in programs have a dividend of 33 to 53 bits and a positive divisor of 32
// bits (a product reduced modulo a small number); those need no 64-bit division, only two
// 32-bit ones. The results are those of ApplyIntegerOrDivision in every case.
#include "integer_steps.h"

namespace quarn {
namespace {

// x mod d for a divisor of 32 bits: the high half's remainder, then that remainder with the
// low half, whose quotient fits 32 bits because the remainder is below d.
std::uint32_t RemainderBy32(std::uint64_t x, std::uint32_t d) {
  std::uint32_t high = static_cast<std::uint32_t>(x >> 32) % d;
#if defined(__i386__) || defined(__x86_64__)
  std::uint32_t quotient, remainder;
  asm("divl %4"
      : "=a"(quotient), "=d"(remainder)
      : "a"(static_cast<std::uint32_t>(x)), "d"(high), "rm"(d)
      : "cc");
  (void)quotient;
  return remainder;
#else
  return static_cast<std::uint32_t>(
      ((static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint32_t>(x)) % d);
#endif
}

// |a| mod d for |a| < 2^53 and 0 < d < 2^31, without converting a to a 64-bit integer: a's
// high 32 bits come from a exactly scaled, its low ones from the difference, which is exact
// (below 2^32, and a multiple of a's last bit, or a itself below 2^31), truncated as
// TruncateToInt64 truncates a.
std::uint32_t RemainderOfMagnitude(double a, std::uint32_t d) {
  double magnitude = a < 0 ? -a : a;
  auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(magnitude * 0x1p-32));
  double low = magnitude - static_cast<double>(high) * 0x1p32;
  std::uint32_t lowBits = low < 0x1p31 ? 0 : 0x80000000u;
  lowBits +=
      static_cast<std::uint32_t>(static_cast<std::int32_t>(low < 0x1p31 ? low : low - 0x1p31));
  return RemainderBy32((static_cast<std::uint64_t>(high) << 32) | lowBits, d);
}

}  // namespace

bool WideRemainder(double& a, double b) {
  if (TruncatesTo32(b) && b >= 1 && a > -kExactDoubleLimit && a < kExactDoubleLimit) {
    auto d = static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
    double r = static_cast<std::int32_t>(RemainderOfMagnitude(a, d));  // below d < 2^31
    a = a < 0 && r != 0 ? -r : r;  // the sign of x % d is x's; the integer 0 is never -0
    return true;
  }
  std::int64_t x = TruncateToInt64(a), d = TruncateToInt64(b);
  if (d == 0) return false;
  if (d == -1) {
    a = 0.0;
  } else if (x == static_cast<std::int32_t>(x) && d == static_cast<std::int32_t>(d)) {
    a = static_cast<std::int32_t>(x) % static_cast<std::int32_t>(d);
  } else if (d > 0 && d <= UINT32_MAX) {
    // The sign of x % d is x's, its size that of |x| mod d.
    std::uint64_t magnitude =
        x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    std::int64_t r = RemainderBy32(magnitude, static_cast<std::uint32_t>(d));
    a = static_cast<double>(x < 0 ? -r : r);
  } else {
    a = static_cast<double>(x % d);
  }
  return true;
}

}  // namespace quarn
