// Steps that the library commands share.
#include "arguments.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace quarn {

bool NumberArgument(Quarn& q, ParsedLine& line, int index, Value& value) {
  return q.EvalArg(value, line, index, kAnyNumber) != nullptr;
}

bool NumberArguments(Quarn& q, ParsedLine& line, int first, int count, std::int32_t* numbers) {
  for (int i = 0; i < count; ++i) {
    Value n;
    // A failure at argument first + i returns with numbers[0] to numbers[i - 1] already
    // overwritten.
    if (!NumberArgument(q, line, first + i, n)) return false;
    numbers[i] = n.Int;
  }
  return true;
}

bool TextArgument(Quarn& q, ParsedLine& line, int index, std::string& text) {
  Value value;
  if (!q.EvalArg(value, line, index, T_STRING)) return false;
  // The length comes from TextLength rather than from a search for a terminating zero; a null Str
  // gives an empty text.
  text.assign(value.Str ? value.Str : "", TextLength(value));
  return true;
}

std::size_t TextLength(const Value& value) { return TextLength(value, SIZE_MAX); }

std::size_t TextLength(const Value& value, std::size_t most) {
  return StoredTextLength(value, most);
}

std::size_t StringResultRoom(const Quarn& q) {
  // One place stays free for the terminating zero: Dims[0] of 256 gives 255.
  return static_cast<std::size_t>(q.SystemString->Dims[0]) - 1;
}

HWND OwnerWindow(Quarn& q, const Value& owner) {
  CWnd* object = reinterpret_cast<CWnd*>(owner.Object);
  if (!object) return nullptr;
  // The pointer may be an arbitrary number, so WindowHandleOf gets it only after one test accepts
  // it; without q.Windows the last test fails.
  bool known = owner.Var || object == q.CurrentWindow() || (q.Windows && q.Windows->IsOpen(object));
  return known ? q.WindowHandleOf(object) : nullptr;
}

}  // namespace quarn
