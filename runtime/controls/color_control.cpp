// CColorControl: the colour rules, the background brush and the font a control owns.
#include "color_control.h"

namespace quarn {

// Keeps a control's colours, brush and font, and answers colour messages from them. The rule
// methods all write both colours into the device context first and differ only in when they return
// a brush.
CColorControl::CColorControl()
    : ForeColor(GetSysColor(COLOR_BTNTEXT)),
      FillColor(GetSysColor(COLOR_BTNFACE)),
      FillBrush(GetSysColor(COLOR_WINDOW)) {}

void CColorControl::SetFillColor(COLORREF colour) {
  FillColor = colour;
  FillBrush = CBrush(colour);
}

void CColorControl::SetOwnedFont(HFONT font) {
  if (HWND control = ControlWindow())
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  Font.Attach(font);
}

void CColorControl::GiveFontToControl() {
  if (Font) SendMessageA(ControlWindow(), WM_SETFONT, reinterpret_cast<WPARAM>(Font.Get()), TRUE);
}

void CColorControl::SelectColors(HDC dc) const {
  SetTextColor(dc, ForeColor);
  SetBkColor(dc, FillColor);
}

HBRUSH CColorControl::MadeBrush() {
  // SetFillColor replaces the brush together with the colour, so this makes one only when none is
  // held.
  if (!FillBrush) FillBrush = CBrush(FillColor);
  return FillBrush.Get();
}

HBRUSH CColorControl::StandardColors(HDC dc) {
  SelectColors(dc);
  return MadeBrush();
}

HBRUSH CColorControl::ScrollBarColors(HDC dc) {
  SelectColors(dc);
  // The colours are already in the device context when nullptr is returned.
  return FillColor == GetSysColor(COLOR_SCROLLBAR) ? nullptr : MadeBrush();
}

HBRUSH CColorControl::PlainColors(HDC dc) {
  SelectColors(dc);
  return FillBrush.Get();
}

}  // namespace quarn
