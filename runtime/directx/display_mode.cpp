// The display's mode checked and given back after a full-screen screen.
#include "display_mode.h"

namespace quarn {

// Compares the display with a wanted mode by size and depth, and puts a saved mode back. A display
// that cannot be asked counts as matching, so RestoreDisplayTo then leaves it alone.
bool DisplayIsIn(const DEVMODEA& mode) {
  DEVMODEA current = {};
  current.dmSize = sizeof current;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return true;
  return current.dmPelsWidth == mode.dmPelsWidth && current.dmPelsHeight == mode.dmPelsHeight &&
         current.dmBitsPerPel == mode.dmBitsPerPel;
}

void RestoreDisplayTo(const DEVMODEA& own) {
  // A dmSize of 0 means that no mode was saved.
  if (!own.dmSize || DisplayIsIn(own)) return;
  DEVMODEA mode = own;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  if (ChangeDisplaySettingsA(&mode, 0) != DISP_CHANGE_SUCCESSFUL || !DisplayIsIn(own))
    ChangeDisplaySettingsA(nullptr, 0);
}

}  // namespace quarn
