// The window-with-a-screen and sprite arguments of the DirectX commands.
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"
#include "screen.h"
#include "sprite.h"

namespace quarn {

// Argument `index` as an open window (ErrorCode 25 otherwise) that has a DirectX screen
// (ErrorCode 23 otherwise).
bool ScreenArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window, Screen*& screen);
bool ScreenArgument(Quarn& q, ParsedLine& line, int index, Screen*& screen);

// Argument `index` as a live sprite: ErrorCode 63 for 0 and for any number that names none.
bool SpriteArgument(Quarn& q, ParsedLine& line, int index, Sprite*& sprite);

}  // namespace quarn
