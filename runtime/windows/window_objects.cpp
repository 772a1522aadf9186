// Destruction of run-time window and dialog objects on behalf of the engine.
// No command of this build creates windows or dialogs yet, so nothing is ever owned.
#include "../engine/objects.h"

namespace quarn {

void DestroyOpenWindow(CWnd*) {}
void DeleteWindowObject(CWnd*) {}
void DeleteDialogObject(CWnd*) {}
// No window or dialog object exists in this build, so no object has a handle yet.
HWND WindowHandleOf(CWnd*) { return nullptr; }

}  // namespace quarn
