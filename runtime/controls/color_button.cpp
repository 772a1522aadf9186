// CColorButton: the owner-drawn look of push buttons, the style a button takes over, and
// its colours and bitmap caption.
#include "color_button.h"

namespace quarn {
namespace {

// Makes push buttons owner-drawn when their control is taken over, then paints them on request.
// PreSubclassWindow changes the style, so that draw requests for the button reach OnDrawItem;
// DrawItem gathers caption, style, state and colours into a PushButtonLook, and DrawPushButton
// paints from it, frame and fill first, caption on top. Other button types keep their style and
// are not turned into owner-drawn ones.
constexpr DWORD kTypeMask = 0x0F;

bool Has(UINT bits, UINT flag) { return (bits & flag) != 0; }

// The caption's place, and its height as the text fills it when it wraps.
RECT CaptionRect(HDC dc, const RECT& item, const PushButtonLook& look) {
  RECT caption = item;
  if (Has(look.Style, BS_MULTILINE))
    InflateRect(&caption, -2 * GetSystemMetrics(SM_CXEDGE), -2 * GetSystemMetrics(SM_CYEDGE));
  if (Has(look.State, ODS_SELECTED)) OffsetRect(&caption, 1, 1);
  if (Has(look.Style, BS_MULTILINE) && !look.Caption.empty()) {
    RECT measured = caption;
    DrawTextA(dc, look.Caption.c_str(), -1, &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER);
    // DT_VCENTER has no effect on wrapped text, so the top moves down by half the spare height: in
    // a rectangle 40 pixels high, text of 26 starts 7 lower. Text taller than the rectangle moves
    // the top up instead.
    caption.top += ((caption.bottom - caption.top) - (measured.bottom - measured.top)) / 2;
  }
  return caption;
}

void DrawFrameAndFill(HDC dc, const RECT& item, const PushButtonLook& look) {
  bool pressed = Has(look.State, ODS_SELECTED);
  bool outlined = Has(look.State, ODS_FOCUS) || Has(look.State, ODS_DEFAULT);
  RECT frame = item;
  // Leaves a one-pixel ring around the frame for the outline drawn last.
  if (outlined) InflateRect(&frame, -1, -1);
  // With the null brush, Rectangle draws only a border; a solid brush would cover the fill when
  // the outline is drawn at the end.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (Has(look.Style, BS_FLAT)) {
    Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    InflateRect(&frame, -1, -1);
  } else {
    // DFCS_ADJUSTRECT shrinks the frame to the area inside the edges, so the fill leaves them
    // visible; the flat branch shrinks it by hand.
    DrawFrameControl(dc, &frame, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
  }
  CBrush fill(look.Fill);
  FillRect(dc, &frame, fill.Get());
  if (outlined) Rectangle(dc, item.left, item.top, item.right, item.bottom);
  SelectObject(dc, oldBrush);
}

// A disabled single-line caption: embossed, centred on the caption rectangle.
void DrawEmbossedCaption(HDC dc, const RECT& caption, const std::string& text) {
  SIZE extent = {};
  GetTextExtentPointA(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  int x = (caption.left + caption.right) / 2 - extent.cx / 2;
  int y = (caption.top + caption.bottom) / 2 - extent.cy / 2 - 1;
  DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()),
             static_cast<WPARAM>(text.size()), x, y, extent.cx, extent.cy,
             DST_PREFIXTEXT | DSS_DISABLED);
}

void DrawCaption(HDC dc, const RECT& item, const PushButtonLook& look) {
  RECT caption = CaptionRect(dc, item, look);
  bool multiline = Has(look.Style, BS_MULTILINE);
  UINT flags = DT_CENTER | DT_VCENTER | (multiline ? DT_WORDBREAK : DT_SINGLELINE);
  bool disabled = Has(look.State, ODS_DISABLED);
  SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : look.Ink);
  if (disabled && !multiline)
    DrawEmbossedCaption(dc, caption, look.Caption);
  else
    DrawTextA(dc, look.Caption.c_str(), -1, &caption, flags);
}

}  // namespace

void DrawPushButton(HDC dc, const RECT& item, const PushButtonLook& look) {
  DrawFrameAndFill(dc, item, look);
  if (look.Caption.empty()) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldInk = GetTextColor(dc);
  DrawCaption(dc, item, look);
  SetTextColor(dc, oldInk);
  SetBkMode(dc, oldMode);
}

DWORD OwnerDrawnStyle(DWORD style) {
  DWORD type = style & kTypeMask;
  bool pushButton = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  if (!pushButton || Has(style, BS_BITMAP)) return style;
  // The type is a number in the low four bits, not a set of flags, so it is cleared before the new
  // one goes in: 0x2001 becomes 0x200B.
  return (style & ~kTypeMask) | BS_OWNERDRAW;
}

bool CColorButton::ShowsPicture() const {
  return Has(static_cast<DWORD>(GetWindowLongA(GetSafeHwnd(), GWL_STYLE)), BS_BITMAP);
}

void CColorButton::PreSubclassWindow() {
  HWND self = GetSafeHwnd();
  DWORD style = static_cast<DWORD>(GetWindowLongA(self, GWL_STYLE));
  DWORD drawn = OwnerDrawnStyle(style);
  if (drawn != style) SetWindowLongA(self, GWL_STYLE, static_cast<LONG>(drawn));
  CPictureCaptionWnd::PreSubclassWindow();
}

void CColorButton::DrawItem(const DRAWITEMSTRUCT& request) {
  PushButtonLook look;
  int length = GetWindowTextLengthA(request.hwndItem);
  // One character more than the length, for the terminator that GetWindowTextA writes.
  look.Caption.assign(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(request.hwndItem, &look.Caption[0], static_cast<int>(look.Caption.size()));
  // The reported length can exceed the text copied, so the string is cut at the first terminator;
  // an empty result makes DrawPushButton skip the caption.
  look.Caption.resize(std::char_traits<char>::length(look.Caption.c_str()));
  look.Style = static_cast<DWORD>(GetWindowLongA(request.hwndItem, GWL_STYLE));
  look.State = request.itemState;
  look.Fill = FillColor;
  look.Ink = ForeColor;
  DrawPushButton(request.hDC, request.rcItem, look);
}

bool CColorButton::OnDrawItem(DRAWITEMSTRUCT& request) {
  if (request.CtlType != ODT_BUTTON || request.hwndItem != GetSafeHwnd()) return false;
  DrawItem(request);
  return true;
}

}  // namespace quarn
