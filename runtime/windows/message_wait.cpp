// The one-message wait.
//
// This build opens no program windows yet (OpenWindows stays empty), so the wait consists of
// its steps for the thread's queue: dispatch every message waiting there, then wait at most
// kWaitSliceMs for a new one. The scan of OpenWindows for a message of a program window, the
// idle events of DirectX windows and the close request come with the run-time windows.
#include "message_wait.h"

#include <windows.h>

namespace quarn {
namespace {

constexpr DWORD kWaitSliceMs = 50;

// Stops at the first message whose event failed: the program is to end, and what waits
// behind that message must not run more of it.
void DispatchThreadQueue(Quarn& q) {
  MSG message;
  while (!q.Failed() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

bool WaitForOneMessage(Quarn& q, bool mayBlock) {
  DispatchThreadQueue(q);
  if (q.StopIfRequested()) return false;
  if (mayBlock && !q.Failed())
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitSliceMs, QS_ALLINPUT);
  return !q.Failed();
}

}  // namespace quarn
