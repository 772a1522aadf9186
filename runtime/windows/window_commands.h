// The window, control and output arguments that the window commands share (their handlers are
// declared in the generated quarn/windows_commands.h).
#pragma once
#include <memory>
#include <string>

#include "quarn.h"
#include "quarn_wnd.h"

namespace quarn {

// The arguments that open a window (command 8) or make a dialog (command 128): the variable,
// the place, the flags or style, the parent, the title (at most 254 characters) and the
// handler.
struct WindowRequest {
  Variable* variable = nullptr;
  std::int32_t x = 0, y = 0, width = 0, height = 0, flags = 0;
  CWnd* parent = nullptr;  // a live run-time window or shown dialog
  std::string title;
  std::string handler;
};
// Reads them: ErrorCode 14 for a first argument that is no variable of `variableType` or a
// last that is no LABEL, 26 for a variable that holds an object already.
bool ReadWindowRequest(Quarn& q, ParsedLine& line, int variableType, WindowRequest& r);
// Argument 6 of those commands: any value that is no open window or shown dialog leaves no
// parent; only an argument that cannot be evaluated at all stops the command.
bool ParentArgument(Quarn& q, ParsedLine& line, CWnd*& parent);

// Evaluates argument `index` as a window or dialog and finds the live run-time window it
// names: ErrorCode 25 for 0, for a number that names no live window, and (unless
// `needsSystemWindow` is false) for one whose system window is gone.
bool WindowArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window,
                    bool needsSystemWindow = true);

// The same for a command that takes a window or a dialog: the live CQuarnWnd or CQuarnDlg
// it names. ErrorCode 25 also for a dialog that is not shown, when `needsSystemWindow`.
// Controls are found in `owner` by system id: GetDlgItem(owner->GetSafeHwnd(), id + 2024),
// and their objects with CWnd::FromHandlePermanent (a CControlWnd, or none for a control a
// DLL made).
bool OwnerArgument(Quarn& q, ParsedLine& line, int index, CWnd*& owner,
                   bool needsSystemWindow = true);

// The control of `owner` whose program id is `id`: ErrorCode 30 when it has none.
HWND ControlById(Quarn& q, CWnd* owner, std::int32_t id);
HWND ControlById(Quarn& q, HWND owner, std::int32_t id);

// The INT or UINT variable that argument `index` names, for a command to write into:
// ErrorCode 14 for an argument that is no variable, `otherType` for a variable of another
// type.
Variable* OutputVariable(Quarn& q, ParsedLine& line, int index,
                         ErrorNumber otherType = ERR_INTEGER_EXPECTED);

// Adds a control's object to the controls of a window or dialog, which own it from then on.
void AttachControl(CWnd* owner, std::unique_ptr<CWnd> control);

// The child of `window` whose id is the program id of argument `index` plus 2024, found as
// GetDlgItem finds it (so also a child the program made itself), or nullptr with ErrorCode
// 30 (or the argument's own ErrorCode).
HWND ControlOf(Quarn& q, CWnd* window, ParsedLine& line, int index);
// The same for a system window the program names by its handle.
HWND ControlOf(Quarn& q, HWND window, ParsedLine& line, int index);
// The system window a command acts on: the window or dialog of argument 0, or with the
// optional control id at `controlIndex` that control.
HWND TargetOf(Quarn& q, ParsedLine& line, int controlIndex);

// Writes `values` into the INT or UINT variables named from argument `first` on: ErrorCode 14
// for an argument that is no variable (with `skipOthers`, such an argument is passed over),
// 20 for a variable of another type, after the values before it were written.
bool StoreOutputs(Quarn& q, ParsedLine& line, int first, const std::int32_t* values, int count,
                  bool skipOthers = false);

}  // namespace quarn
