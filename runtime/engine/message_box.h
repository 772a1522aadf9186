// Message boxes that survive a refused first try: under load the window system can fail to
// make a box, and a box that never shows loses what it had to say.
#pragma once
#include <windows.h>

#include <atomic>

namespace quarn {

// MessageBoxA, tried again a few times while the system refuses to make the box (a result of
// 0, or -1 as Wine gives). Returns the button pressed, or that failure when it never showed.
// A set `stop` (the host's stop request) ends the tries: a stopping run does not wait 3 s.
int ShowMessageBoxRetrying(HWND owner, const char* text, const char* caption, UINT type,
                           const std::atomic<bool>* stop = nullptr);

// Writes a box's caption and text to standard error, for a box that could not be shown.
void WriteBoxToStandardError(const char* text, const char* caption);

}  // namespace quarn
