// The operations of command 222 on a status bar ("msctls_statusbar32"): its parts, their texts
// and its size.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "control_operations.h"

namespace quarn {
namespace {

// The elements of `v` from its current one to its end: one for a variable that is no array.
std::int64_t ElementsLeft(const Variable& v) {
  if (!v.IsArray || !v.Base) return 1;
  std::int64_t before = (v.Data - v.Base) / 4;
  return static_cast<std::int64_t>(ElementCount(&v)) - before;
}

// The right edges of `count` parts from the INT variable's current element; a count beyond its
// end is ErrorCode 7. A count below 1 changes nothing: the bar would take a negative one for
// its low 16 bits and read that many edges.
bool SetParts(OperationCall& call) {
  std::int32_t count = 0;
  if (!call.Number(3, count)) return false;
  Variable* edges = call.IntVariableOrNone(4);
  if (!edges) return true;
  if (count > ElementsLeft(*edges)) return call.q.Fail(ERR_OUT_OF_RANGE), false;
  if (count < 1) return true;
  call.Send(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(edges->Data));
  return true;
}

bool SetPartText(OperationCall& call) {
  std::int32_t part = 0;
  std::string text;
  if (!call.Number(3, part) || !call.Text(4, text)) return false;
  call.Send(SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

const Operation kStatusBar[] = {
    Own(SetParts),     // 0
    Own(SetPartText),  // 1
    Plain(WM_SIZE),    // 2: the bar fits itself to its parent again
};

}  // namespace

OperationTable StatusBarOperations() { return TableOf(kStatusBar); }

}  // namespace quarn
