// The whole run-time in an engine: every layer's modules and command handlers.
#pragma once
#include "quarn.h"

namespace quarn {

// Gives an engine everything a program may use. The executable, the fuzzer and the tests
// all start their engines through here, so that none misses a layer.
void InstallSubsystems(Quarn& q);

}  // namespace quarn
