// CColorWnd: the colour rules applied to a wrapper's control, and its take-over.
#include "color_wnd.h"

namespace quarn {

// Answers a control's colour messages by the rule fixed here, and on take-over records its id and
// passes on its font. SetFillColor runs this class's version here, not a derived override.
CColorWnd::CColorWnd(ColorRule rule, int fill) : rule_(rule) {
  if (fill >= 0) SetFillColor(GetSysColor(fill));
}

HBRUSH CColorWnd::ControlColor(HDC dc, UINT) {
  switch (rule_) {
    case ColorRule::kStandard:
      return StandardColors(dc);
    case ColorRule::kScrollBar:
      return ScrollBarColors(dc);
    case ColorRule::kPlain:
      return PlainColors(dc);
    case ColorRule::kNone:
      break;
  }
  return nullptr;
}

bool CColorWnd::OnControlColor(UINT message, HDC dc, HBRUSH& brush) {
  // The messages are numbered consecutively, so WM_CTLCOLOREDIT, one above the base, gives kind 1.
  brush = ControlColor(dc, message - WM_CTLCOLORMSGBOX);
  return brush != nullptr;
}

void CColorWnd::PreSubclassWindow() {
  ControlId = GetDlgCtrlID(GetSafeHwnd());
  GiveFontToControl();
}

}  // namespace quarn
