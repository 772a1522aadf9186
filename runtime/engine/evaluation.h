// The rules of expressions that the text evaluator and compiled expressions share.
#pragma once
#include <cstddef>
#include <cstdint>

namespace quarn {

constexpr std::size_t kWorkingCopy = 1023;  // longest expression text
constexpr int kNumericSlots = 29;           // group results a text holds at once
constexpr int kStringSlots = 28;
constexpr int kMaxOperators = 14;           // operators of one group
constexpr int kMaxOperands = kMaxOperators + 1;

// Operator codes: the character itself, or these for the two-character operators.
constexpr int kNotEqual = 9, kLessEqual = 14, kGreaterEqual = 15, kXor = 16;

bool IsOperatorChar(char c);
// Reads the operator at p (an IsOperatorChar character) and returns its code.
int ReadOperator(const char*& p);
// Reads a number literal at p into `number`; returns where it ends (p + 1 at least).
char* ReadNumberLiteral(char* p, double& number);
// Combines values[0..n) with the operators between them, the highest level first and left
// to right within a level, as one group of an expression does. Both arrays are used as
// scratch. Returns 0, or the ErrorCode of a division by zero.
std::uint8_t CombineNumbers(double* values, int* ops, int n, double& result);

}  // namespace quarn
