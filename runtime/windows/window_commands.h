// The window, control and output arguments that the window commands share (their handlers are
// declared in the generated quarn/windows_commands.h).
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"

namespace quarn {

// Evaluates argument `index` as a window or dialog and finds the live run-time window it
// names: ErrorCode 25 for 0, for a number that names no live window, and (unless
// `needsSystemWindow` is false) for one whose system window is gone.
bool WindowArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window,
                    bool needsSystemWindow = true);

// The child of `window` whose id is the program id of argument `index` plus 2024, found as
// GetDlgItem finds it (so also a child the program made itself), or nullptr with ErrorCode
// 30 (or the argument's own ErrorCode).
HWND ControlOf(Quarn& q, CQuarnWnd* window, ParsedLine& line, int index);

// Writes `values` into the INT or UINT variables named from argument `first` on: ErrorCode 14
// for an argument that is no variable (with `skipOthers`, such an argument is passed over),
// 20 for a variable of another type, after the values before it were written.
bool StoreOutputs(Quarn& q, ParsedLine& line, int first, const std::int32_t* values, int count,
                  bool skipOthers = false);

}  // namespace quarn
