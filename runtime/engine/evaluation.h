// The rules of expressions that the text evaluator and compiled expressions share.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversions.h"
#include "quarn/error_codes.h"
#include "text.h"

namespace quarn {

constexpr std::size_t kWorkingCopy = 1023;       // longest expression text
constexpr int kNumericSlots = kMaxNumberGroups;  // group results a text holds at once
constexpr int kStringSlots = kMaxTextGroups;
constexpr int kMaxOperators = kMaxOperatorsPerGroup;
constexpr int kMaxOperands = kMaxOperators + 1;

// The slot marks of a working copy: the byte, then the slot's number from 1. An empty
// group "()" is marked by kEmptyGroup and a byte 1.
constexpr char kNumberSlot = 0x04;
constexpr char kStringSlot = 0x05;
constexpr char kNameSlot = 0x06;
constexpr char kEmptyGroup = 0x07;
inline bool IsSlotMarker(char c) { return c >= kNumberSlot && c <= kEmptyGroup; }

// What an expression knows of a number: a real (FLOAT or DOUBLE), a whole number that its
// double holds exactly, or a 64-bit integer (INT64 and UINT64 values, integer literals beyond
// 32 bits, and what they compute), whose exact bits are kept beside the nearest double.
enum class NumberForm : std::uint8_t { kReal, kWhole, kWide };

// The largest magnitude up to which every whole number is a double exactly.
constexpr double kExactDoubleLimit = 9007199254740992.0;
inline bool IsExactWhole(double d) {
  return d >= -kExactDoubleLimit && d <= kExactDoubleLimit && d == std::trunc(d);
}

// One argument of a call from an expression: a slot's kind, with its number or its text
// (a name's text as written, a leading '-' included). `valid` is false for a marker whose
// slot holds nothing, which fails the call when it comes to that argument; `wide` marks a
// number that is a 64-bit integer with the exact value `bits`. Left without initial
// values: calls fill arrays of them, only as far as they have arguments.
struct CallArgument {
  char slot;
  bool valid;
  double number;
  const std::string* text;
  bool wide;
  std::int64_t bits;
  // A name's reference in a compiled expression, which finds its record without the text;
  // nullptr where the caller has none.
  struct VariableRef* variable;
};

// The argument text of a number in a call from an expression, a literal that reads back as
// the same value: integers that 32 bits hold exactly as decimals, others with 16 decimals
// where those keep the value, else with 17 significant digits, which always do (16 decimals
// lose a small number's digits and make a large one's text longer than the room). A '.' is
// always in the text, which makes it a fractional literal.
constexpr std::size_t kNumberArgumentRoom = 64;
inline void WriteNumberArgument(double d, char (&text)[kNumberArgumentRoom]) {
  if (d == static_cast<double>(TruncateToInt32(d))) {
    WriteDecimal(TruncateToInt32(d), text);
    return;
  }
  int length = std::snprintf(text, sizeof text, "%.16f", d);
  if (length > 0 && length < static_cast<int>(sizeof text) && std::strchr(text, '.') &&
      std::strtod(text, nullptr) == d)
    return;
  length = std::snprintf(text, sizeof text - 2, "%.17g", d);
  if (std::strchr(text, '.')) return;
  char* exponent = std::strchr(text, 'e');
  char* point = exponent ? exponent : text + length;
  std::memmove(point + 2, point, std::strlen(point) + 1);
  point[0] = '.';
  point[1] = '0';
}
// The argument text of a 64-bit integer beyond 32 bits: an expression that gives it exactly
// (a literal cannot be the lowest one, whose magnitude is one beyond the highest).
inline std::string WideArgumentText(std::int64_t bits) {
  return bits == INT64_MIN ? "-9223372036854775807-1" : std::to_string(bits);
}

// What a call from an expression gave, read from the result variables right after it.
struct CallResult {
  bool isText = false;
  double number = 0;
  std::string text;
  NumberForm form = NumberForm::kWhole;
  std::int64_t bits = 0;  // the exact value of a kWide number
};

// Operator codes: the character itself, or these for the two-character operators.
constexpr int kNotEqual = 9, kLessEqual = 14, kGreaterEqual = 15, kXor = 16;

// The level of a binary operator: 5 (^) binds first, 1 (| and &) last.
inline int Precedence(int op) {
  switch (op) {
    case '|':
    case '&':
      return 1;
    case kNotEqual:
    case '~':
    case '=':
    case '<':
    case '>':
    case kLessEqual:
    case kGreaterEqual:
      return 2;
    case '+':
    case '-':
      return 3;
    case '*':
    case '/':
    case '%':
    case kXor:
      return 4;
    case '^':
      return 5;
    default:
      return 0;
  }
}

// The truth of a comparison operator for an order of -1, 0 or 1.
inline bool Compare(int op, int order) {
  switch (op) {
    case '=':
      return order == 0;
    case '<':
      return order < 0;
    case '>':
      return order > 0;
    case kLessEqual:
      return order <= 0;
    case kGreaterEqual:
      return order >= 0;
    default:
      return order != 0;  // <> and ~
  }
}

// a op b for the operators that truncate to integers, divide or raise to a power; false
// for a division by zero (engine/expressions.cpp). Kept out of line, so that the loops
// that apply operators keep their registers for the common ones.
bool ApplyIntegerOrDivision(int op, double a, double b, double& r);

// a op b; false for a division by zero.
inline bool ApplyOperator(int op, double a, double b, double& r) {
  switch (op) {
    case '*':
      r = a * b;
      return true;
    case '+':
      r = a + b;
      return true;
    case '-':
      r = a - b;
      return true;
    case '^':
    case '/':
    case '%':
    case kXor:
    case '|':
    case '&':
      return ApplyIntegerOrDivision(op, a, b, r);
    default:
      r = Compare(op, a < b ? -1 : (a > b ? 1 : 0)) ? 1 : 0;
      return true;
  }
}

bool IsOperatorChar(char c);
// The characters that end a name in an expression (besides slot markers and ')').
constexpr CharSet kNameEnders("+-*/&|^=~<>,%");
inline bool EndsName(char c) { return IsSlotMarker(c) || kNameEnders.Has(c); }
// Where a name (or the name of a call) that starts at p ends: at an operator, a slot
// marker or a ')' outside brackets; a command token inside it is skipped whole.
char* NameEnd(char* p);
// Reads the operator at p (an IsOperatorChar character) and returns its code.
int ReadOperator(const char*& p);
// The group an expression's next pass evaluates: its last '(' outside quotes and brackets,
// or nullptr when none is left.
char* InnermostGroup(char* text);
// Reads a number literal at p into `number`; returns where it ends (p + 1 at least).
// `form` tells a decimal point (kReal), a decimal integer beyond 32 bits (kWide, its value
// in `bits`) or any other integer (kWhole).
char* ReadNumberLiteral(char* p, double& number, NumberForm& form, std::int64_t& bits);
// One operation of a group's combination: values[left] = values[left] op values[right].
struct CombineStep {
  int op;
  std::uint8_t left, right;
};
// The n-1 operations that combine n values with the operators between them: the highest
// level first, left to right within a level. The result ends in values[0].
void PlanCombination(const int* ops, int n, CombineStep* steps);
// Combines values[0..n) as one group of an expression does; `values` is scratch. Returns
// ERR_NONE, or the ErrorCode of a division by zero.
ErrorNumber CombineNumbers(double* values, const int* ops, int n, double& result);

// A number of an expression with what is known of it.
struct FormedNumber {
  double number = 0;
  NumberForm form = NumberForm::kWhole;
  std::int64_t bits = 0;  // kWide: the exact value
};
// The same for a group with a 64-bit integer among its values (engine/expressions.cpp): an
// operation of two integers one of which is 64-bit is exact, with the wrap-around of
// two's complement (+, -, *, MOD, AND, OR, comparisons, and / where it divides evenly);
// every other one is the double operation CombineNumbers does. `values` is scratch.
ErrorNumber CombineFormed(FormedNumber* values, const int* ops, int n, FormedNumber& result);

}  // namespace quarn
