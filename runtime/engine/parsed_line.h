// One line parsed into its command code and argument texts.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace quarn {

constexpr int kMaxArgs = 25;
constexpr int kArgSlot = 256;  // bytes of one argument text, zero byte included

enum ArgKind : std::int32_t {
  kNumberLiteral = 0, kStringLiteral = 1, kVariableRef = 2, kExpression = 3, kEmptyArg = 4
};

struct ParsedLine {
  ParsedLine();
  std::uint16_t Code = 0;
  std::uint16_t Count = 0;
  char* Rest = nullptr;
  char* Args[kMaxArgs];
  std::int32_t Kinds[kMaxArgs] = {};
  std::int32_t ResultType = 99;
  std::int32_t FileOutput = 0;
  std::unique_ptr<char[]> Buffer;  // the argument slots, kMaxArgs * kArgSlot + 1 bytes
  // A line rewritten during parsing (a call line) is kept here while Rest points into it.
  std::unique_ptr<char[]> Rewritten;
  // Argument texts longer than a slot, which only calls inside expressions produce.
  std::vector<std::unique_ptr<char[]>> Overflow;
};

// Sets argument text and kind; a text longer than a slot gets a buffer of its own.
void SetArgText(ParsedLine& line, int index, const char* text, int kind);

}  // namespace quarn
