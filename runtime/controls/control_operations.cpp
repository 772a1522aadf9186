// Command 222: finds the control, picks the operation table of its class and runs the row.
#include "control_operations.h"

#include <cstring>
#include <vector>

#include "arguments.h"
#include "quarn/controls_commands.h"
#include "quarn_wnd.h"
#include "window_commands.h"

namespace quarn {
namespace {

// Turns a command line into window messages for one control. ControlOperation resolves owner and
// control, matches the control's class name against kClassTables and uses argument 2 as a row
// index. A row with a function of its own gets the OperationCall; other rows go through RunPlain,
// which fetches their numbers and sends the row's message. OperationCall's methods read arguments
// and hand back results for both kinds of row, and a false return ends the command.
constexpr int kFirstOperationArgument = 3;
constexpr WPARAM kLineRoom = 32766;  // what EM_GETLINE may copy

struct ClassTable {
  const char* className;
  bool exact;  // case included
  OperationTable (*table)();
};
const ClassTable kClassTables[] = {
    {"SysListView32", true, ListViewOperations},
    {"RichEdit", false, RichEditOperations},
    {"msctls_statusbar32", false, StatusBarOperations},
    {"ToolbarWindow32", false, ToolbarOperations},
    {"EDIT", false, EditOperations},
};

const ClassTable* TableOfClass(HWND control) {
  // The longest table name, msctls_statusbar32, takes 18 characters and a terminator. Longer class
  // names are cut to 19 characters and match nothing, so a longer entry needs a larger buffer.
  char name[20] = {};
  GetClassNameA(control, name, sizeof name);
  for (const ClassTable& entry : kClassTables) {
    bool same = entry.exact ? std::strcmp(name, entry.className) == 0
                            : lstrcmpiA(name, entry.className) == 0;
    if (same) return &entry;
  }
  return nullptr;
}

bool RunPlain(OperationCall& call, const Operation& row) {
  std::int32_t a = 0, b = 0;
  int wanted = row.pass == Pass::kNothing                               ? 0
               : row.pass == Pass::kWParam || row.pass == Pass::kLParam ? 1
                                                                        : 2;
  // The numbers are fetched before anything is sent, so a bad argument leaves the control as it
  // was.
  if (wanted > 0 && !call.Number(kFirstOperationArgument, a)) return false;
  if (wanted > 1 && !call.Number(kFirstOperationArgument + 1, b)) return false;
  WPARAM w = 0;
  LPARAM l = 0;
  switch (row.pass) {
    case Pass::kNothing:
      break;
    case Pass::kWParam:
      w = static_cast<WPARAM>(a);
      break;
    case Pass::kLParam:
      l = static_cast<LPARAM>(a);
      break;
    case Pass::kBoth:
      w = static_cast<WPARAM>(a), l = static_cast<LPARAM>(b);
      break;
    // Rich edit operation 22 with 3 lines and 5 characters becomes w = 5, l = 3, the order
    // EM_LINESCROLL expects.
    case Pass::kSwapped:
      w = static_cast<WPARAM>(b), l = static_cast<LPARAM>(a);
      break;
  }
  LRESULT result = call.Send(row.message, w, l);
  return row.intResult ? call.ReturnInt(result) : true;
}

}  // namespace

bool OperationCall::Number(int index, std::int32_t& value) {
  Value v;
  if (index >= line.Count) return q.Fail(ERR_WRONG_COUNT), false;
  if (!NumberArgument(q, line, index, v)) return false;
  value = v.Int;
  return true;
}

bool OperationCall::Text(int index, std::string& text) {
  if (index >= line.Count) return q.Fail(ERR_WRONG_COUNT), false;
  return TextArgument(q, line, index, text);
}

Variable* OperationCall::IntVariableOrNone(int index) {
  if (index >= line.Count || line.Kinds[index] != kVariableRef) return nullptr;
  Variable* v = q.FindVariable(line.Args[index]);
  // A failed lookup just means "no variable" here, so its error is cleared and the command goes
  // on.
  if (q.Failed()) q.ErrorCode = 0;
  return v && (v->Type == T_INT || v->Type == T_UINT) && v->Data ? v : nullptr;
}

bool OperationCall::ReturnInt(LRESULT value) { return quarn::ReturnInt(q, line, value); }

bool OperationCall::ReturnText(const std::string& text) {
  return quarn::ReturnText(
      q, line, text.size() > kOperationTextRoom ? text.substr(0, kOperationTextRoom) : text);
}

bool ReturnControlLine(OperationCall& call, bool withoutBreak) {
  std::int32_t number = 0;
  if (!call.Number(kFirstOperationArgument, number)) return false;
  // EM_GETLINE reads its room from the buffer's first WORD and adds no terminator, so the text's
  // length comes from the message's result.
  std::vector<char> text(kLineRoom + 2, '\0');
  *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(kLineRoom);
  LRESULT copied =
      call.Send(EM_GETLINE, static_cast<WPARAM>(number), reinterpret_cast<LPARAM>(text.data()));
  std::size_t length = copied > 0 ? static_cast<std::size_t>(copied) : 0;
  if (length > kLineRoom) length = kLineRoom;
  // The LF goes before the CR: "abc\r\n" shrinks from 5 to 4 to 3 characters, while "abc\r" loses
  // one.
  if (withoutBreak && length > 0 && text[length - 1] == '\n') --length;
  if (withoutBreak && length > 0 && text[length - 1] == '\r') --length;
  return call.ReturnText(std::string(text.data(), length));
}

bool ReplaceSelection(OperationCall& call) {
  std::string text;
  if (!call.Text(kFirstOperationArgument, text)) return false;
  call.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

void LayOutOwner(OperationCall& call) {
  // The runtime class check is what makes the cast below valid; other owners are left alone.
  if (!call.owner->IsKindOf(&CQuarnWnd::kRuntimeClass)) return;
  auto* window = static_cast<CQuarnWnd*>(call.owner);
  if (window->ClientWnd() != window->GetSafeHwnd()) window->LayoutBars();
}

bool ControlOperation(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HWND control = nullptr;
  Value operation;
  if (!OwnerArgument(q, line, 0, owner) || !(control = ControlOf(q, owner, line, 1))) return false;
  const ClassTable* entry = TableOfClass(control);
  if (!entry) return q.Fail(ERR_OTHER_CONTROL_CLASS), false;
  if (!NumberArgument(q, line, 2, operation)) return false;
  OperationTable table = entry->table();
  // As unsigned, -1 becomes 4294967295, so one comparison covers negative numbers as well as those
  // past the end.
  auto number = static_cast<std::uint32_t>(operation.Int);
  if (number >= table.count) return true;  // beyond the table: nothing, and no error
  const Operation& row = table.rows[number];
  OperationCall call{q, line, owner, owner->GetSafeHwnd(), control};
  return row.own ? row.own(call) : RunPlain(call, row);
}

}  // namespace quarn
