// The engine's wait for window messages.
#pragma once
#include "quarn.h"

namespace quarn {

// The one-message wait of command 12: handles at most one message of the program's windows,
// dispatching every other message of the thread's queue on the way. With `mayBlock` it then
// waits a short while for a new message to arrive; it never blocks longer, so callers that
// loop on it get control back even when nothing ever arrives. False when ErrorCode is set
// afterwards (an event handler failed).
bool WaitForOneMessage(Quarn& q, bool mayBlock);

}  // namespace quarn
