// The window commands, and the window argument they share.
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"

namespace quarn {

// Evaluates argument `index` as a window or dialog and finds the live run-time window it
// names: ErrorCode 25 for 0, for a number that names no live window, and (unless
// `needsSystemWindow` is false) for one whose system window is gone.
bool WindowArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window,
                    bool needsSystemWindow = true);

bool OpenWindow(Quarn& q, ParsedLine& line);
bool CloseWindowCommand(Quarn& q, ParsedLine& line);
bool SetCaption(Quarn& q, ParsedLine& line);
bool ReadCaption(Quarn& q, ParsedLine& line);
bool MoveAndSize(Quarn& q, ParsedLine& line);
bool ReadWindowRectangle(Quarn& q, ParsedLine& line);
bool ReadClientSize(Quarn& q, ParsedLine& line);
bool ShowWindowCommand(Quarn& q, ParsedLine& line);
bool ReadScreenSize(Quarn& q, ParsedLine& line);
bool CenterWindowCommand(Quarn& q, ParsedLine& line);
bool SetWindowIcon(Quarn& q, ParsedLine& line);
bool SetDialogKeys(Quarn& q, ParsedLine& line);

}  // namespace quarn
