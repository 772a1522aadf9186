// The commands of screens: the DirectX version (223), opening a screen (156), flip (157),
// clear (158), palettes (161, 35).
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "directx_module.h"
#include "palette_file.h"
#include "quarn/directx_commands.h"
#include "screen_arguments.h"
#include "version_probe.h"
#include "window_commands.h"

namespace quarn {

// Runs the commands that act on a window's screen. Those that take arguments read them first and
// return false on failure, before anything is drawn or changed. Opening a screen and asking for
// the version answer with a number; the others find their screen through the window argument and
// report only success.
bool DirectXVersion(Quarn& q, ParsedLine& line) {
  return ReturnInt(q, line, ProbeDirectXVersion());
}

bool OpenScreen(Quarn& q, ParsedLine& line) {
  ScreenRequest request;
  if (!ScreenRequestArguments(q, line, request)) return false;
  // A failed creation step does not fail the command: its negative code is the number returned.
  int result = q.ModuleOf<DirectXModule>().OpenScreen(
      *request.window, [&](Screen& screen) { return request.Create(screen); });
  return ReturnInt(q, line, result);
}

bool FlipScreen(Quarn& q, ParsedLine& line) {
  Screen* screen = nullptr;
  // Defaults for omitted flags: wait for the vertical blank, and stretch over the client area.
  std::int32_t n[2] = {0, 1};
  if (!ScreenArgument(q, line, 0, screen) || !NumberArguments(q, line, 1, line.Count - 1, n))
    return false;
  screen->Flip(n[0] != 0, n[1] != 0);
  return true;
}

bool ClearScreen(Quarn& q, ParsedLine& line) {
  Screen* screen = nullptr;
  std::int32_t colour = 0;
  if (!ScreenArgument(q, line, 0, screen) || !NumberArguments(q, line, 1, 1, &colour)) return false;
  // On an indexed screen ConvertColour returns the number unchanged, so there it acts as a palette
  // index.
  screen->Fill(screen->ConvertColour(static_cast<COLORREF>(colour)));
  return true;
}

bool LoadPalette(Quarn& q, ParsedLine& line) {
  Screen* screen = nullptr;
  std::string name;
  if (!ScreenArgument(q, line, 0, screen) || !TextArgument(q, line, 1, name)) return false;
  // Starts from the entries in use. If the read fails, the screen keeps them and the command still
  // succeeds.
  Palette palette = screen->Entries();
  if (ReadBitmapPalette(name, palette)) screen->SetPalette(palette);
  return true;
}

bool SetPaletteEntry(Quarn& q, ParsedLine& line) {
  Screen* screen = nullptr;
  std::int32_t n[2] = {};
  if (!ScreenArgument(q, line, 0, screen) || !NumberArguments(q, line, 1, 2, n)) return false;
  screen->SetPaletteEntry(n[0], static_cast<COLORREF>(n[1]));
  return true;
}

}  // namespace quarn
