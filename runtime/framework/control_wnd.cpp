// CControlWnd: sorting the messages a parent reflects to its control's object.
#include "control_wnd.h"

const CRuntimeClass CControlWnd::kRuntimeClass = {"CControlWnd", &CWnd::kRuntimeClass};

bool CControlWnd::OnControlColor(UINT, HDC, HBRUSH&) { return false; }
bool CControlWnd::OnDrawItem(DRAWITEMSTRUCT&) { return false; }
bool CControlWnd::OnNotify(NMHDR&, LRESULT&) { return false; }
bool CControlWnd::OnCommandNotify(UINT) { return false; }

bool CControlWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The seven colour messages have consecutive values, 0x0132 to 0x0138, so one range test covers
  // them.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    HBRUSH brush = nullptr;
    // When the hook declines, result stays untouched and any brush it set is dropped.
    if (!OnControlColor(message, reinterpret_cast<HDC>(wParam), brush)) return false;
    result = reinterpret_cast<LRESULT>(brush);
    return true;
  }
  if (message == WM_DRAWITEM) {
    if (!OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return false;
    result = TRUE;
    return true;
  }
  if (message == WM_NOTIFY) return OnNotify(*reinterpret_cast<NMHDR*>(lParam), result);
  // The high word is the notification code: wParam 0x00050003 passes 5, without the control id 3.
  // A refusal falls through to false.
  if (message == WM_COMMAND && OnCommandNotify(HIWORD(wParam))) {
    result = 0;
    return true;
  }
  return false;
}
