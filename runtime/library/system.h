// Time and system services of the runtime library.
#pragma once
#include <ctime>

namespace quarn {

// The clock of the date and time commands: a count of seconds since 1970 as the time function
// gives it. SetClockSource(nullptr) restores the system clock; tests put a fixed one in.
using ClockSource = std::time_t (*)();
void SetClockSource(ClockSource clock);

}  // namespace quarn
