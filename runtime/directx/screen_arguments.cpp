// The window-with-a-screen and sprite arguments of the DirectX commands.
#include "screen_arguments.h"

#include "arguments.h"
#include "directx_module.h"
#include "window_commands.h"

namespace quarn {

// Turns command arguments into what the DirectX commands work on: an open window with its screen,
// a live sprite, or the sizes for a new screen. Each reader stops at the first step that fails and
// returns false, so a caller must use the outputs only after true. A screen request is filled in
// first and makes its screen later, when Create is called with the window already found.
bool ScreenArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window, Screen*& screen) {
  if (!WindowArgument(q, line, index, window)) return false;
  screen = DirectXModule::ScreenOf(*window);
  if (!screen) return q.Fail(ERR_NO_DIRECTX_SCREEN), false;
  return true;
}

bool ScreenArgument(Quarn& q, ParsedLine& line, int index, Screen*& screen) {
  CQuarnWnd* window = nullptr;
  return ScreenArgument(q, line, index, window, screen);
}

int ScreenRequest::Create(Screen& screen) const {
  HWND handle = window->GetSafeHwnd();
  return fullScreen ? screen.CreateFullScreen(handle, sizes[0], sizes[1], sizes[2])
                    : screen.CreateWindowed(handle, sizes[0], sizes[1]);
}

bool ScreenRequestArguments(Quarn& q, ParsedLine& line, ScreenRequest& request) {
  int count = line.Count - 1;
  // Three numbers after the window, such as 640, 480, 16, mean full screen; two mean windowed, and
  // sizes[2] stays 0.
  request.fullScreen = count == 3;
  return WindowArgument(q, line, 0, request.window) &&
         NumberArguments(q, line, 1, count, request.sizes);
}

bool SpriteArgument(Quarn& q, ParsedLine& line, int index, Sprite*& sprite) {
  std::int32_t value = 0;
  if (!NumberArguments(q, line, index, 1, &value)) return false;
  sprite = q.ModuleOf<DirectXModule>().LiveSprite(static_cast<std::uint32_t>(value));
  if (!sprite) return q.Fail(ERR_SPRITE_ZERO), false;
  return true;
}

}  // namespace quarn
