// The wait for events of the program's windows.
#pragma once
#include <windows.h>

#include "quarn.h"

namespace quarn {

// One wait of command 12: handles at most one message of the program's windows, in the
// order they were opened, dispatching every other message of the thread's queue on the way.
// When none was waiting it blocks up to `blockMs` (INFINITE: until a message arrives) and
// looks again. False when ErrorCode is set afterwards (an event handler failed) or the host
// asked the program to stop.
bool WaitForEvent(Quarn& q, DWORD blockMs);

// The longest one wait of the wait until true blocks, so that a condition that becomes true
// without a message (the clock, a value a DLL sets) is seen that soon.
constexpr DWORD kWaitSliceMs = 50;

// The program's handler gets the close request posted to a run-time window from the loop
// that took it out of the queue (the window procedure makes no event of it); any other
// message is left alone.
void DeliverCloseRequest(const MSG& message);

// Command 12.
bool WaitEvent(Quarn& q, ParsedLine& line);

}  // namespace quarn
