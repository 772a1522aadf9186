// The window-with-a-screen argument of the DirectX commands.
#include "screen_arguments.h"

#include "directx_module.h"
#include "window_commands.h"

namespace quarn {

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

}  // namespace quarn
