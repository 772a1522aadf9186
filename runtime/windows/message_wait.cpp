// The wait for events (command 12), and the one-message step of the wait until true.
//
// One wait handles at most one message of a program window (scanned in opening order),
// dispatching every other message of the thread on the way. The blocking form waits until a
// message arrives, in slices, so that a stop request of the host still ends it.
#include "message_wait.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "deliver_event.h"
#include "dialog.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr int kMostDispatchedPerWait = 10000;

// Open windows whose system window went behind the program's back (destroyed with their
// parent, or through a DLL) leave the list, so that no scan looks at a dead handle.
void DropDeadWindows(WindowsModule& windows) {
  auto dead = [](CWnd* w) { return !w->GetSafeHwnd() || !IsWindow(w->GetSafeHwnd()); };
  auto& list = windows.OpenWindows;
  list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
}

// The first open window with a message waiting, which is taken out of the queue.
CWnd* TakeProgramMessage(WindowsModule& windows, MSG& message) {
  DropDeadWindows(windows);
  for (CWnd* window : windows.OpenWindows)
    if (PeekMessageA(&message, window->GetSafeHwnd(), 0, 0, PM_REMOVE)) return window;
  return nullptr;
}

CQuarnWnd* RunTimeWindow(CWnd* window) {
  return window && window->IsKindOf(&CQuarnWnd::kRuntimeClass) ? static_cast<CQuarnWnd*>(window)
                                                               : nullptr;
}

// Stops at the first message whose event failed: the program is to end, and what waits
// behind that message must not run more of it. A queue that never empties (a window whose
// painting is never done makes WM_PAINT for ever) ends the step after a bounded number of
// messages, so that the wait returns to the program.
void DispatchThreadQueue(Quarn& q) {
  MSG message;
  for (int n = 0; n < kMostDispatchedPerWait && !q.Failed() && !q.StopIfRequested(); ++n) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    // A close request that arrived just now still reaches the program.
    DeliverCloseRequest(message);
  }
}

void HandleTaken(CWnd* window, const MSG& message) {
  CQuarnWnd* runTime = RunTimeWindow(window);
  // A shown modeless dialog has the dialog keys always: Tab, Enter, Escape.
  bool dialogKeys = runTime ? runTime->DialogKeys : window->IsKindOf(&CDialog::kRuntimeClass);
  MSG copy = message;
  // A browser's keys go to the control and to the window's keyboard navigation first.
  bool navigated = window->PreTranslateMessage(&copy) ||
                   (dialogKeys && IsDialogMessageA(window->GetSafeHwnd(), &copy));
  if (!navigated) {
    TranslateMessage(&copy);
    DispatchMessageA(&copy);
  }
  // The close request reaches the program from here, with the record from the queue.
  if (message.message == kCloseRequest && runTime) DeliverEvent(runTime, message);
}

// A window with a DirectX screen takes part in the frame loop while it, or the top-level
// window it is in, is active.
bool WantsIdle(CQuarnWnd* window) {
  if (!window || !window->DxScreen) return false;
  if (window->Active) return true;
  CQuarnWnd* top =
      RunTimeWindow(CWnd::FromHandlePermanent(GetAncestor(window->GetSafeHwnd(), GA_ROOT)));
  return top && top->Active;
}

// The idle event for every such window of the list; true when one was delivered. The
// handlers may close windows: the list is walked as it was, each window only while open.
bool DeliverIdleEvents(Quarn& q, WindowsModule& windows) {
  bool delivered = false;
  std::vector<CWnd*> list = windows.OpenWindows;
  for (CWnd* window : list) {
    if (q.Failed()) break;
    CQuarnWnd* runTime = windows.IsOpen(window) ? RunTimeWindow(window) : nullptr;
    if (!WantsIdle(runTime)) continue;
    MSG idle = {};
    idle.hwnd = runTime->GetSafeHwnd();
    idle.message = kIdleEvent;
    DeliverEvent(runTime, idle);
    delivered = true;
  }
  return delivered;
}

// Blocks until a message arrives for the thread, `limitMs` pass, or the host asks the program
// to stop.
void BlockUntilMessage(Quarn& q, DWORD limitMs) {
  DWORD start = GetTickCount();
  while (!q.StopIfRequested()) {
    DWORD waited = GetTickCount() - start;
    if (limitMs != INFINITE && waited >= limitMs) return;
    DWORD slice = limitMs == INFINITE ? kWaitSliceMs : std::min(kWaitSliceMs, limitMs - waited);
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT) == WAIT_OBJECT_0) return;
  }
}

}  // namespace

void DeliverCloseRequest(const MSG& message) {
  if (message.message != kCloseRequest) return;
  if (CQuarnWnd* window = RunTimeWindow(CWnd::FromHandlePermanent(message.hwnd)))
    DeliverEvent(window, message);
}

bool WaitForEvent(Quarn& q, DWORD blockMs) {
  WindowsModule& windows = q.ModuleOf<WindowsModule>();
  COleControlSite::CloseRetired();
  MSG message;
  CWnd* taken = TakeProgramMessage(windows, message);
  if (!taken) {
    DispatchThreadQueue(q);
    bool idled = !q.Failed() && DeliverIdleEvents(q, windows);
    if (blockMs != 0 && !idled && !q.Failed()) BlockUntilMessage(q, blockMs);
    if (!q.Failed()) taken = TakeProgramMessage(windows, message);
  }
  if (taken && !q.Failed()) HandleTaken(taken, message);
  return !q.Failed();
}

bool WaitEvent(Quarn& q, ParsedLine& line) {
  // The argument is never evaluated: its presence alone makes the wait not block.
  if (line.Count > 1) return q.Fail(ERR_MALFORMED), false;
  return WaitForEvent(q, line.Count == 0 ? INFINITE : 0);
}

}  // namespace quarn
