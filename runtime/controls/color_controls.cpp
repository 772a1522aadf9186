// The wrappers of the controls that the system paints: the combo box's children rule, the
// bitmap static and the list view's own colours.
#include "color_controls.h"

#include <commctrl.h>

namespace quarn {

const MessageEntry CColorComboBox::kEntries[] = {
    OnMessage(WM_CTLCOLORMSGBOX, &CColorComboBox::OnChildColor),
    OnMessage(WM_CTLCOLOREDIT, &CColorComboBox::OnChildEditColor),
    OnMessage(WM_CTLCOLORLISTBOX, &CColorComboBox::OnChildListColor),
};
const MessageMap CColorComboBox::kMessages = {&CColorWnd::kMessages, kEntries,
                                              sizeof kEntries / sizeof kEntries[0]};

bool CColorComboBox::OnChildColor(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ChildColor(WM_CTLCOLORMSGBOX, wParam, lParam, result);
}
bool CColorComboBox::OnChildEditColor(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ChildColor(WM_CTLCOLOREDIT, wParam, lParam, result);
}
bool CColorComboBox::OnChildListColor(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ChildColor(WM_CTLCOLORLISTBOX, wParam, lParam, result);
}

// The control's own answer first; then the standard rule gives the colours and the brush.
bool CColorComboBox::ChildColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  DefWindowProc(message, wParam, lParam);
  result = reinterpret_cast<LRESULT>(StandardColors(reinterpret_cast<HDC>(wParam)));
  return true;
}

bool CColorStatic::ShowsPicture() const {
  return (GetWindowLongA(GetSafeHwnd(), GWL_STYLE) & 0x0F) == SS_BITMAP;
}

void CColorListView::SetFillColor(COLORREF colour) {
  CColorWnd::SetFillColor(colour);
  HWND self = GetSafeHwnd();
  if (!self) return;
  SendMessageA(self, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
  SendMessageA(self, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour));
  SendMessageA(self, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ForeColor));
}

}  // namespace quarn
