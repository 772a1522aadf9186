// The declaration of a library function, which the parameter declaration (command 83)
// hands over when it names a library.
#pragma once
#include "quarn.h"

namespace quarn {

// Command 83 with a library: declares a function of a dynamic-link library.
bool DeclareExternalFunction(Quarn& q, ParsedLine& line);

}  // namespace quarn
