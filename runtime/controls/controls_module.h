// The controls layer in an engine: the wrappers that own the controls windows and dialogs
// make.
#pragma once
#include "quarn.h"

namespace quarn {

// Gives the engine's windows the coloured wrappers for their controls.
void InstallControls(Quarn& q);

}  // namespace quarn
