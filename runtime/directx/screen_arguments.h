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

// What commands 156 and 228 ask for: the window, width and height, and with a fourth
// argument the bits per pixel of a full-screen mode.
struct ScreenRequest {
  CQuarnWnd* window = nullptr;
  std::int32_t sizes[3] = {};
  bool fullScreen = false;
  // Creates `screen` as asked: 0 or the kit's negative code.
  int Create(Screen& screen) const;
};
bool ScreenRequestArguments(Quarn& q, ParsedLine& line, ScreenRequest& request);

// Argument `index` as a live sprite: ErrorCode 63 for 0 and for any number that names none.
bool SpriteArgument(Quarn& q, ParsedLine& line, int index, Sprite*& sprite);

}  // namespace quarn
