// Integer steps of compiled expressions and lines: see integer_steps.cpp.
#pragma once
#include <cstdint>

#include "conversions.h"
#include "evaluation.h"
#include "quarn.h"

namespace quarn {

// MOD of operands beyond 32 bits, as ApplyIntegerOrDivision computes it (integer_steps.cpp).
bool WideRemainder(double& a, double b);

// Whether a double truncates to a 32-bit integer in one instruction, as TruncateToInt64's
// first case.
inline bool TruncatesTo32(double d) { return d > -2147483649.0 && d < 2147483648.0; }

// a MOD b into a, as ApplyIntegerOrDivision gives it; false for a division by zero.
inline bool IntegerRemainder(double& a, double b) {
  if (!TruncatesTo32(a) || !TruncatesTo32(b)) return WideRemainder(a, b);
  // TruncateToInt64 gives these same 32-bit values; the double holds any 32-bit result.
  std::int32_t x = static_cast<std::int32_t>(a), d = static_cast<std::int32_t>(b);
  if (d == 0) return false;
  a = d == -1 ? 0.0 : static_cast<double>(x % d);
  return true;
}

// a op b into a for the steps of a compiled expression: ApplyOperator, with MOD computed
// on the integers without its call.
inline bool ApplyStep(int op, double& a, double b) {
#if QUARN_FAST_PATHS
  if (op == '%') return IntegerRemainder(a, b);
#endif
  return ApplyOperator(op, a, b, a);
}

// What StoreNumberResult stores, without its call for a 32-bit integer element and a
// value that truncates in 32 bits: TruncateToInt32 gives (int32_t)number then.
inline void StoreNumberStep(Quarn& q, int type, std::uint8_t* element, double number) {
#if QUARN_FAST_PATHS
  if ((type == T_INT || type == T_UINT) && TruncatesTo32(number))
    return WriteCell(element, static_cast<std::uint32_t>(static_cast<std::int32_t>(number)));
#endif
  q.StoreNumberResult(type, element, number);
}

}  // namespace quarn
