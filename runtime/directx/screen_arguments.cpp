// The window-with-a-screen and sprite arguments of the DirectX commands.
#include "screen_arguments.h"

#include "arguments.h"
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

bool SpriteArgument(Quarn& q, ParsedLine& line, int index, Sprite*& sprite) {
  std::int32_t value = 0;
  if (!NumberArguments(q, line, index, 1, &value)) return false;
  sprite = q.ModuleOf<DirectXModule>().LiveSprite(static_cast<std::uint32_t>(value));
  if (!sprite) return q.Fail(ERR_SPRITE_ZERO), false;
  return true;
}

}  // namespace quarn
