// The modal loop of a dialog that the system runs for a command (a message box, the file
// dialog): when an event inside it fails, the dialog is closed, so that the command returns
// and the program can stop with its error box.
#pragma once
#include <windows.h>

#include <cstring>

#include "events.h"

namespace quarn {

class SystemDialogLoop : public ModalLoop {
 public:
  using ModalLoop::ModalLoop;
  // The program is about to stop: every dialog of its thread goes.
  void End() override { EnumThreadWindows(GetCurrentThreadId(), EndDialogWindow, 0); }

 private:
  static BOOL CALLBACK EndDialogWindow(HWND window, LPARAM) {
    char name[8] = {};
    if (GetClassNameA(window, name, sizeof name) && std::strcmp(name, "#32770") == 0)
      EndDialog(window, IDCANCEL);
    return TRUE;
  }
};

}  // namespace quarn
