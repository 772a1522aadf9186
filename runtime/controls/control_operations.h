// The operations of command 222 by control class: what an operation gets (the call) and the
// row shape of the class tables.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "quarn.h"

namespace quarn {

// One run of an operation: the owner, the control, and the line whose arguments from 3 on are
// the operation's.
struct OperationCall {
  Quarn& q;
  ParsedLine& line;
  CWnd* owner;
  HWND ownerWindow;
  HWND control;

  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) const {
    return SendMessageA(control, message, w, l);
  }
  // Operation argument `index` (3 on) as a number or a text; a missing one is ErrorCode 56.
  bool Number(int index, std::int32_t& value);
  bool Text(int index, std::string& text);
  // The INT or UINT variable that argument `index` names, or nullptr (no error) when it names
  // none.
  Variable* IntVariableOrNone(int index);
  bool ReturnInt(LRESULT value);
  bool ReturnText(const std::string& text);
};

// How a plain row passes its number arguments to its message.
enum class Pass { kNothing, kWParam, kLParam, kBoth, kSwapped };

// A row: either a message with its arguments and whether its return value is the result, or
// an operation of its own.
struct Operation {
  UINT message;
  Pass pass;
  bool intResult;
  bool (*own)(OperationCall& call);
};
constexpr Operation Plain(UINT message, Pass pass = Pass::kNothing) {
  return {message, pass, false, nullptr};
}
constexpr Operation Result(UINT message, Pass pass = Pass::kNothing) {
  return {message, pass, true, nullptr};
}
constexpr Operation Own(bool (*own)(OperationCall&)) { return {0, Pass::kNothing, false, own}; }

struct OperationTable {
  const Operation* rows;
  std::size_t count;
};
template <std::size_t N>
constexpr OperationTable TableOf(const Operation (&rows)[N]) {
  return {rows, N};
}

// The texts that operations read are cut to this many characters.
constexpr std::size_t kOperationTextRoom = 65535;

// The tables of the classes, each in the file of its class.
OperationTable ListViewOperations();
OperationTable RichEditOperations();
OperationTable StatusBarOperations();
OperationTable ToolbarOperations();
OperationTable EditOperations();

// Read a line (edit op 8, rich edit op 11): the characters that EM_GETLINE copies, at most
// 32766; `withoutBreak` drops a paragraph mark (CR LF or CR) that ends them.
bool ReturnControlLine(OperationCall& call, bool withoutBreak);
// EM_REPLACESEL of the text argument, undoable (edit op 17, rich edit op 24).
bool ReplaceSelection(OperationCall& call);
// The layout step of toolbar operations and status bar sizes: an MDI frame fits its client
// between its bars again.
void LayOutOwner(OperationCall& call);

}  // namespace quarn
