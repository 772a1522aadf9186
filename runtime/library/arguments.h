// Steps that the library commands share: evaluation of number and text arguments, and the
// room of the string result. The dispatcher checks argument counts (kCommandInfo).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <windef.h>

#include "quarn.h"

namespace quarn {

// Evaluates argument `index` as a number of any numeric type.
bool NumberArgument(Quarn& q, ParsedLine& line, int index, Value& value);

// Evaluates `count` arguments from `first` on as numbers, each used as a 32-bit integer.
bool NumberArguments(Quarn& q, ParsedLine& line, int first, int count, std::int32_t* numbers);

// Evaluates argument `index` as a STRING and copies its text, so that evaluating further
// arguments (which may rewrite SYSTEM_STRING0) cannot change it.
bool TextArgument(Quarn& q, ParsedLine& line, int index, std::string& text);

// Characters of an evaluated STRING value: a string variable's text ends at its element's
// capacity, a memory block read as text at the block's recorded size. 0 without a text.
std::size_t TextLength(const Value& value);
// The same, but at most `most`: the text is read no further.
std::size_t TextLength(const Value& value, std::size_t most);

// The most characters a string result can hold: SYSTEM_STRING0's capacity minus one.
std::size_t StringResultRoom(const Quarn& q);

// The system window of a window or dialog value, when the engine knows the object: held
// by a variable, open, or the current event's window. A made-up number names no owner.
HWND OwnerWindow(Quarn& q, const Value& owner);

// Store a command's result and go on.
inline bool ReturnText(Quarn& q, ParsedLine& line, const std::string& text) {
  q.SetStringResult(line, text.c_str());
  return true;
}
inline bool ReturnInt(Quarn& q, ParsedLine& line, std::int64_t value) {
  q.SetIntResult(line, static_cast<std::int32_t>(value));
  return true;
}

// printf into a text of the length it needs.
template <class... Args>
std::string FormatText(const char* format, Args... args) {
  int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(&text[0], text.size() + 1, format, args...);
  return text;
}

}  // namespace quarn
