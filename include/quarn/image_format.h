// The program image's format as the compiler writes it and the run-time reads it: token
// bytes, the numbers of commands and constants, and the limits of a line.
#pragma once
#include <cstddef>

namespace quarn {

inline constexpr int kCommandCount = 251;   // command codes 0 to 250
inline constexpr int kConstantCount = 498;  // constant table entries 0 to 497

// A token is three bytes: its kind, then 0xE0 + the high and the low nibble of its number.
// A constant token's second byte is read through kConstantHighMask.
inline constexpr unsigned char kCommandByte = 0xFF;
inline constexpr unsigned char kConstantByte = 0xFE;
inline constexpr unsigned char kNibbleBase = 0xE0;
inline constexpr unsigned char kConstantHighMask = 0x1F;

// The label that the compiler puts after the lines of its helper functions, before the
// program's own lines; an error inside a helper names the line of the program that called it.
inline constexpr char kProgramStartLabel[] = "Q__PROGRAM";

inline constexpr int kMaxArguments = 25;          // arguments of one line
inline constexpr int kArgumentSlot = 256;         // bytes of one argument text, zero byte included
inline constexpr int kMaxNameLength = 30;         // names are cut to this many characters
inline constexpr int kMaxOperatorsPerGroup = 14;  // operators of one parenthesis level
// Parenthesis groups of one expression whose results are held at once: numbers, and texts
// or names (ErrorCode 32 beyond).
inline constexpr int kMaxNumberGroups = 29;
inline constexpr int kMaxTextGroups = 28;

// A token's three bytes and a terminating zero, for comparing with and searching in lines.
struct TokenText {
  char text[4];
};

constexpr TokenText MakeToken(unsigned char kind, int number) {
  return {{static_cast<char>(kind), static_cast<char>(kNibbleBase + number / 16),
           static_cast<char>(kNibbleBase + number % 16), 0}};
}
constexpr TokenText CommandTokenText(int code) { return MakeToken(kCommandByte, code); }
constexpr TokenText ConstantTokenText(int index) { return MakeToken(kConstantByte, index); }

// The number of a token from its second and third byte; -1 when a byte is below 0xE0.
constexpr int CommandNumber(unsigned char high, unsigned char low) {
  return high < kNibbleBase || low < kNibbleBase ? -1
                                                 : (high - kNibbleBase) * 16 + (low - kNibbleBase);
}
constexpr int ConstantNumber(unsigned char high, unsigned char low) {
  return (high & kConstantHighMask) * 16 + (low - kNibbleBase);
}

}  // namespace quarn
