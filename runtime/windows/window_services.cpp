// The smaller window services: timers (58, 59), the cursor (151), a window's user value
// (244, 245), the caret position (248), enabling, finding and focusing controls (186, 198,
// 210), a list box's column width (197) and sending any message (221).
#include <windows.h>

#include <cstring>

#include "arguments.h"
#include "deliver_event.h"
#include "quarn/windows_commands.h"
#include "window_commands.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr std::int32_t kDefaultTimerId = 1;
constexpr int kCursorWait = 0, kCursorArrow = 1, kCursorGiven = 2;
constexpr int kClassNameRoom = 10;  // at most 9 characters are compared

// The number of argument `index`, or `fallback` when the line has no such argument.
bool OptionalNumber(Quarn& q, ParsedLine& line, int index, std::int32_t fallback,
                    std::int32_t& number) {
  number = fallback;
  if (line.Count <= index) return true;
  Value n;
  if (!NumberArgument(q, line, index, n)) return false;
  number = n.Int;
  return true;
}

// A timer's id as the system takes it.
UINT_PTR TimerId(std::int32_t id) { return static_cast<UINT_PTR>(static_cast<UINT>(id)); }

// The control of argument 0's window or dialog with the id of argument 1 (ErrorCode 30
// without one).
HWND ControlArgument(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  if (!OwnerArgument(q, line, 0, owner)) return nullptr;
  return ControlOf(q, owner, line, 1);
}

// The variable that argument `index` names, or nullptr with ErrorCode 57 (or the error of
// its lookup).
Variable* NamedVariable(Quarn& q, ParsedLine& line, int index) {
  if (index >= line.Count) return q.Fail(ERR_WRONG_COUNT), nullptr;
  Variable* v = line.Kinds[index] == kVariableRef ? q.FindVariable(line.Args[index]) : nullptr;
  if (!v && !q.Failed()) q.Fail(ERR_CANNOT_PASS);
  return v;
}

// Whether `candidate` is a variable the program still has, in its globals or in a scope of
// a call that runs.
bool IsLiveVariable(Quarn& q, const Variable* candidate) {
  auto inChain = [candidate](const Variable* chain) {
    for (const Variable* v = chain; v; v = v->Next)
      if (v == candidate) return true;
    return false;
  };
  if (!candidate) return false;
  if (inChain(q.DecimalPrec.Next)) return true;
  for (const Variable* chain : q.ScopeStack)
    if (inChain(chain)) return true;
  return false;
}

// A value for a message's lParam: a text's address, a number's 32 bits, or the 32-bit value
// a block or pointer variable holds. ErrorCode 14 for any other type.
bool MessageParameter(Quarn& q, const Value& value, LPARAM& parameter) {
  switch (value.Type) {
    case T_STRING:
      parameter = reinterpret_cast<LPARAM>(value.Str);
      return true;
    case T_CHAR:
    case T_INT:
    case T_UINT:
    case T_FLOAT:
    case T_WORD:
    case T_DOUBLE:
      parameter = static_cast<LPARAM>(value.Int);
      return true;
    case T_MEMORY:
    case T_POINTER:
      if (!value.Var || !value.Var->Data) break;
      parameter = static_cast<LPARAM>(ReadCell(value.Var->Data));
      return true;
    default:
      break;
  }
  return q.Fail(ERR_WRONG_TYPE), false;
}

// The target of a message: a live window or shown dialog, or an INT or UINT variable that
// holds the handle of an existing window. ErrorCode 25 for anything else.
bool MessageTarget(Quarn& q, ParsedLine& line, HWND& target) {
  Value value;
  if (!q.EvalArg(value, line, 0, kAnyType)) return false;
  target = nullptr;
  if (value.Type == T_WINDOW || value.Type == T_DIALOG) {
    CWnd* owner = q.ModuleOf<WindowsModule>().LiveOwner(value.Object);
    if (owner) target = owner->GetSafeHwnd();
  } else if ((value.Type == T_INT || value.Type == T_UINT) && value.Var) {
    target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<UINT>(value.Int)));
    if (!IsWindow(target)) target = nullptr;
  }
  return target ? true : (q.Fail(ERR_WINDOW_NOT_OPEN), false);
}

}  // namespace

bool StartTimer(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value interval;
  std::int32_t id = 0;
  if (!OwnerArgument(q, line, 0, owner) || !NumberArgument(q, line, 1, interval) ||
      !OptionalNumber(q, line, 2, kDefaultTimerId, id))
    return false;
  SetTimer(owner->GetSafeHwnd(), TimerId(id), static_cast<UINT>(interval.Int), nullptr);
  return true;
}

bool StopTimer(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  std::int32_t id = 0;
  if (!OwnerArgument(q, line, 0, owner) || !OptionalNumber(q, line, 1, kDefaultTimerId, id))
    return false;
  KillTimer(owner->GetSafeHwnd(), TimerId(id));
  return true;
}

bool SetCursorCommand(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value kind;
  if (!OwnerArgument(q, line, 0, owner) || !NumberArgument(q, line, 1, kind)) return false;
  HCURSOR cursor = nullptr;
  switch (kind.Int) {
    case kCursorWait:
      cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
      break;
    case kCursorArrow:
      cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      break;
    case kCursorGiven: {
      Value handle;
      if (!NumberArgument(q, line, 2, handle)) return false;
      cursor =
          reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(static_cast<UINT>(handle.Int)));
      break;
    }
    default:
      return q.Fail(ERR_OUT_OF_RANGE), false;
  }
  SetCursor(cursor);
  // A window shows it over its client area from now on; a dialog keeps no cursor.
  if (owner->IsKindOf(&CQuarnWnd::kRuntimeClass)) static_cast<CQuarnWnd*>(owner)->Cursor = cursor;
  return true;
}

bool SetUserValue(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  if (!OwnerArgument(q, line, 0, owner)) return false;
  Variable* v = NamedVariable(q, line, 1);
  if (!v) return false;
  LONG value = 0;
  if (v->Type == T_INT || v->Type == T_UINT) {
    value = v->Data ? static_cast<LONG>(ReadCell(v->Data)) : 0;
  } else if (v->Type == T_POINTER) {
    value = static_cast<LONG>(reinterpret_cast<std::uintptr_t>(v->Target));
  } else {
    return q.Fail(ERR_WRONG_TYPE), false;
  }
  SetWindowLongA(owner->GetSafeHwnd(), GWL_USERDATA, value);
  return true;
}

bool GetUserValue(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  if (!OwnerArgument(q, line, 0, owner)) return false;
  Variable* v = NamedVariable(q, line, 1);
  if (!v) return false;
  if (!v->Data) return q.Fail(ERR_CANNOT_PASS), false;
  auto stored = static_cast<std::uint32_t>(GetWindowLongA(owner->GetSafeHwnd(), GWL_USERDATA));
  if (v->Type == T_INT || v->Type == T_UINT) {
    WriteCell(v->Data, stored);
    return true;
  }
  if (v->Type != T_POINTER) return q.Fail(ERR_WRONG_TYPE), false;
  // Only a variable the program still has is pointed to: a plain number, or a variable gone
  // with its call, leaves a null pointer.
  auto* target = reinterpret_cast<Variable*>(static_cast<std::uintptr_t>(stored));
  if (!IsLiveVariable(q, target)) target = nullptr;
  v->Target = target;
  WriteCell(
      v->Data,
      target ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target->Data)) : 0);
  return true;
}

bool ReadCaretPosition(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  POINT caret = {};
  GetCaretPos(&caret);
  const std::int32_t values[] = {caret.x, caret.y};
  return StoreOutputs(q, line, 1, values, 2);
}

bool EnableControl(Quarn& q, ParsedLine& line) {
  HWND control = ControlArgument(q, line);
  Value flag;
  if (!control || !NumberArgument(q, line, 2, flag)) return false;
  EnableWindow(control, flag.Int != 0);
  return true;
}

bool HasControl(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value id;
  if (!OwnerArgument(q, line, 0, owner) || !NumberArgument(q, line, 1, id)) return false;
  HWND control = GetDlgItem(owner->GetSafeHwnd(),
                            static_cast<int>(static_cast<UINT>(id.Int) + kProgramIdOffset));
  return ReturnInt(q, line, control ? 1 : 0);
}

bool SetColumnWidth(Quarn& q, ParsedLine& line) {
  HWND control = ControlArgument(q, line);
  Value width;
  if (!control || !NumberArgument(q, line, 2, width)) return false;
  char name[kClassNameRoom] = {};
  GetClassNameA(control, name, sizeof name);
  if (std::strcmp(name, "ListBox") != 0) return q.Fail(ERR_OTHER_CONTROL_CLASS), false;
  SendMessageA(control, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width.Int), 0);
  return true;
}

bool SetFocusCommand(Quarn& q, ParsedLine& line) {
  HWND target = TargetOf(q, line, 1);
  if (!target) return false;
  SetFocus(target);
  return true;
}

bool SendMessageCommand(Quarn& q, ParsedLine& line) {
  HWND target = nullptr;
  Value message, wParam, lValue;
  LPARAM lParam = 0;
  if (!MessageTarget(q, line, target) || !NumberArgument(q, line, 1, message) ||
      !NumberArgument(q, line, 2, wParam) || !q.EvalArg(lValue, line, 3, kAnyType) ||
      !MessageParameter(q, lValue, lParam))
    return false;
  if (line.Count > 4 && !(target = ControlOf(q, target, line, 4))) return false;
  LRESULT result = SendMessageA(target, static_cast<UINT>(message.Int),
                                static_cast<WPARAM>(static_cast<UINT>(wParam.Int)), lParam);
  return !q.Failed() && ReturnInt(q, line, static_cast<std::int32_t>(result));
}

}  // namespace quarn
