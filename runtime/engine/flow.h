// Steps of the control-flow commands that compiled lines share with their handlers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "quarn.h"

namespace quarn {

// The line index where a depth counter, started at 1 after LineIndex, returns to 0; -1
// when never. `opens` raises the depth and `closes` lowers it.
std::int64_t FindBlockEnd(const Quarn& q, int opens, int closes);
// Where a block conditional at LineIndex goes when its condition is false: its else or
// end line; -1 when it has none.
std::int64_t FindConditionalEnd(const Quarn& q);
// Pushes a block's line and marker; ErrorCode 34 when the stack is full.
bool PushBlock(Quarn& q, std::int32_t line, std::int32_t marker);
// Parses a statement text as a line of its own into `line` and runs it.
bool RunStatement(Quarn& q, ParsedLine& line, const char* text, std::size_t length);
void StartCountedLoop(Quarn& q, Variable* v, std::int32_t start, std::int32_t end,
                      std::int32_t step);
// The end of a counted loop's body: steps the variable, and jumps back unless finished.
bool AdvanceCountedLoop(Quarn& q, Variable* v);
// A condition loop's start line once its condition is known; `end` is its end line.
bool EnterConditionLoop(Quarn& q, bool condition, std::int64_t end);
// A jump to line index `target` (the line of a label): leaving a selection on the way leaves
// its entries behind.
void JumpToLine(Quarn& q, std::uint32_t target);
// The rest of a return once its value (or nullptr for none) is known: back to the line
// after the call, the value in the result variables and `line`'s ResultType.
bool ReturnFromCall(Quarn& q, ParsedLine& line, const Value* value);

}  // namespace quarn
