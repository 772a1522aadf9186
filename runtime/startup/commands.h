// Filling an engine's command table with the handlers of every layer.
#pragma once

namespace quarn {

class Quarn;

// Puts the handlers of every layer of the run-time into the engine's command table. Start-up,
// the fuzzer and the unit tests call this and nothing else, so that none leaves a layer out.
void RegisterAllCommands(Quarn& q);

}  // namespace quarn
