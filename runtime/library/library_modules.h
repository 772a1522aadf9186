// The runtime library's modules in an engine.
#pragma once
#include "quarn.h"

namespace quarn {

// Installs the library's modules into an engine: the console, the files that programs opened
// and their directory searches.
void InstallLibrary(Quarn& q);

}  // namespace quarn
