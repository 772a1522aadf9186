// The display's mode as a full-screen screen leaves it: checked and given back.
#pragma once
#include <windows.h>

namespace quarn {

// True when the display shows `mode`'s size and depth (or cannot be asked).
bool DisplayIsIn(const DEVMODEA& mode);

// Gives the display `own` back when it shows another mode: `own` itself, else the registry's
// mode (which may hold a full-screen mode by then, so it comes second).
void RestoreDisplayTo(const DEVMODEA& own);

}  // namespace quarn
