// The operations of command 222 on an edit control ("EDIT"): undo, clipboard, lines,
// selection and margins.
#include <string>

#include "control_operations.h"

namespace quarn {
namespace {

bool ReadLine(OperationCall& call) { return ReturnControlLine(call, false); }

// EM_SETSEL, then the caret is scrolled into view.
bool Select(OperationCall& call) {
  std::int32_t start = 0, end = 0;
  if (!call.Number(3, start) || !call.Number(4, end)) return false;
  call.Send(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  call.Send(EM_SCROLLCARET);
  return true;
}

// The selection's start and end, written only when both arguments are INT variables.
bool ReadSelection(OperationCall& call) {
  Variable* start = call.IntVariableOrNone(3);
  Variable* end = call.IntVariableOrNone(4);
  if (!start || !end) return true;
  DWORD first = 0, last = 0;
  call.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
  WriteCell(start->Data, first);
  WriteCell(end->Data, last);
  return true;
}

bool SetMargins(OperationCall& call) {
  std::int32_t left = 0, right = 0;
  if (!call.Number(3, left) || !call.Number(4, right)) return false;
  call.Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right));
  return true;
}

const Operation kEdit[] = {
    Result(EM_CANUNDO),                      // 0
    Plain(WM_CLEAR),                         // 1
    Plain(WM_COPY),                          // 2
    Plain(WM_CUT),                           // 3
    Plain(EM_EMPTYUNDOBUFFER),               // 4
    Result(EM_GETFIRSTVISIBLELINE),          // 5
    Plain(EM_LIMITTEXT, Pass::kWParam),      // 6
    Result(EM_GETLIMITTEXT),                 // 7
    Own(ReadLine),                           // 8
    Result(EM_GETLINECOUNT),                 // 9
    Result(EM_GETMODIFY),                    // 10
    Plain(EM_SETMODIFY, Pass::kWParam),      // 11
    Own(Select),                             // 12
    Own(ReadSelection),                      // 13
    Result(EM_LINEFROMCHAR, Pass::kWParam),  // 14
    Result(EM_LINELENGTH, Pass::kWParam),    // 15: a character index, not a line
    Plain(WM_PASTE),                         // 16
    Own(ReplaceSelection),                   // 17
    Own(SetMargins),                         // 18
    Plain(EM_UNDO),                          // 19
};

}  // namespace

OperationTable EditOperations() { return TableOf(kEdit); }

}  // namespace quarn
