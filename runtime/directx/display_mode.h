// The display's mode as a full-screen screen leaves it: checked and given back.
#pragma once
#include <windows.h>

namespace quarn {

// True when the display shows `mode`'s size and depth (or cannot be asked).
bool DisplayIsIn(const DEVMODEA& mode);

// Gives the display `own` back when it shows another mode: the registry's mode first, then
// `own` itself (the registry may hold a full-screen mode by then).
void RestoreDisplayTo(const DEVMODEA& own);

}  // namespace quarn
