// What the engine needs of window and dialog objects, which the windows code provides.
#pragma once

#include <windef.h>

class CWnd;

namespace quarn {

// Destroys and deletes a run-time window or shown modeless dialog of OpenWindows.
void DestroyOpenWindow(CWnd* window);
// Deletes the object held by a T_WINDOW or a T_DIALOG variable's element.
void DeleteWindowObject(CWnd* window);
void DeleteDialogObject(CWnd* dialog);
// The system window handle of a window or dialog object; nullptr for none.
HWND WindowHandleOf(CWnd* window);

}  // namespace quarn
