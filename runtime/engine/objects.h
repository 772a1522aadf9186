// What the engine needs of window and dialog objects, which the windows code provides.
#pragma once

class CWnd;

namespace quarn {

// Destroys and deletes a run-time window or shown modeless dialog of OpenWindows.
void DestroyOpenWindow(CWnd* window);
// Deletes the object held by a T_WINDOW or a T_DIALOG variable's element.
void DeleteWindowObject(CWnd* window);
void DeleteDialogObject(CWnd* dialog);

}  // namespace quarn
