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
  return static_cast<std::uint32_t>(((static_cast<std::uint64_t>(high) << 32) |
                                     static_cast<std::uint32_t>(x)) % d);
#endif
}

}  // namespace

bool WideRemainder(double& a, double b) {
  std::int64_t x = TruncateToInt64(a), d = TruncateToInt64(b);
  if (d == 0) return false;
  if (d == -1) {
    a = 0.0;
  } else if (x == static_cast<std::int32_t>(x) && d == static_cast<std::int32_t>(d)) {
    a = static_cast<std::int32_t>(x) % static_cast<std::int32_t>(d);
  } else if (d > 0 && d <= UINT32_MAX) {
    // The sign of x % d is x's, its size that of |x| mod d.
    std::uint64_t magnitude = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    std::int64_t r = RemainderBy32(magnitude, static_cast<std::uint32_t>(d));
    a = static_cast<double>(x < 0 ? -r : r);
  } else {
    a = static_cast<double>(x % d);
  }
  return true;
}

}  // namespace quarn
