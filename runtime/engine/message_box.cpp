// Message boxes tried again when the system refuses them, and their text on standard error
// when it never accepts them.
#include "message_box.h"

#include <string>

namespace quarn {

namespace {
constexpr int kBoxAttempts = 6;
constexpr DWORD kFirstPauseMs = 100;  // doubled after every refused try: 3 s in all
constexpr DWORD kStopCheckMs = 10;

// Standard error as the process got it: the console module clears the standard handles
// (FreeConsole) before the fatal box.
const HANDLE kStandardErrorAtStart = GetStdHandle(STD_ERROR_HANDLE);
}  // namespace

int ShowMessageBoxRetrying(HWND owner, const char* text, const char* caption, UINT type,
                           const std::atomic<bool>* stop) {
  auto stopping = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  DWORD pause = kFirstPauseMs;
  for (int attempt = 1;; ++attempt, pause *= 2) {
    int pressed = MessageBoxA(owner, text, caption, type);
    if (pressed > 0 || attempt == kBoxAttempts || stopping()) return pressed;
    // Short steps, so that a stop request is seen within a few milliseconds.
    for (DWORD slept = 0; slept < pause && !stopping(); slept += kStopCheckMs) Sleep(kStopCheckMs);
  }
}

void WriteBoxToStandardError(const char* text, const char* caption) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) error = kStandardErrorAtStart;
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::string record = std::string(caption) + ": " + text + "\n";
  DWORD written = 0;
  WriteFile(error, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

}  // namespace quarn
