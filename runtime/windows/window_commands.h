// The window argument that the window commands share (their handlers are declared in the
// generated quarn/windows_commands.h).
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"

namespace quarn {

// Evaluates argument `index` as a window or dialog and finds the live run-time window it
// names: ErrorCode 25 for 0, for a number that names no live window, and (unless
// `needsSystemWindow` is false) for one whose system window is gone.
bool WindowArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window,
                    bool needsSystemWindow = true);

}  // namespace quarn
