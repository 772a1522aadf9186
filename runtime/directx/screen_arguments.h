// The window-with-a-screen argument that every DirectX command starts with.
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"
#include "screen.h"

namespace quarn {

// Argument `index` as an open window (ErrorCode 25 otherwise) that has a DirectX screen
// (ErrorCode 23 otherwise).
bool ScreenArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window, Screen*& screen);
bool ScreenArgument(Quarn& q, ParsedLine& line, int index, Screen*& screen);

}  // namespace quarn
