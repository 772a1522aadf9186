// CColorRichEdit: the OLE callback given to the control, and its background colour.
#include "color_rich_edit.h"

#include <richedit.h>

namespace quarn {

void CColorRichEdit::PreSubclassWindow() {
  PostMessageA(GetSafeHwnd(), EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(callback_.Get()));
  CColorWnd::PreSubclassWindow();
}

void CColorRichEdit::SetFillColor(COLORREF colour) {
  FillColor = colour;
  if (HWND self = GetSafeHwnd())
    SendMessageA(self, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

}  // namespace quarn
