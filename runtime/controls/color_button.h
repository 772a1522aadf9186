// CColorButton: push buttons that the wrapper draws in its colours, and check boxes, radio
// buttons, group boxes and bitmap buttons that keep the system's look in those colours.
#pragma once
#include <windows.h>

#include <string>

#include "bitmap_caption.h"

namespace quarn {

// How an owner-drawn push button looks: its caption, style, state and colours.
struct PushButtonLook {
  std::string Caption;
  DWORD Style = 0;  // the button's window style (BS_MULTILINE, BS_FLAT)
  UINT State = 0;   // ODS_* of the drawing request
  COLORREF Fill = 0, Ink = 0;
};

// Draws an owner-drawn push button into `dc` within `item`: frame, fill, focus outline and
// caption. The device context comes back with its background mode and text colour.
void DrawPushButton(HDC dc, const RECT& item, const PushButtonLook& look);

// The style a button takes over: push buttons become owner-drawn, every other type (and a
// bitmap push button) keeps its own.
DWORD OwnerDrawnStyle(DWORD style);

class CColorButton : public CPictureCaptionWnd {
 public:
  CColorButton()
      : CPictureCaptionWnd(ColorRule::kStandard, COLOR_BTNFACE, BM_SETIMAGE, BM_GETIMAGE) {}

  void DrawItem(const DRAWITEMSTRUCT& request);
  bool OnDrawItem(DRAWITEMSTRUCT& request) override;

 protected:
  // Push buttons become owner-drawn before the picture and the font.
  void PreSubclassWindow() override;
  bool ShowsPicture() const override;
};

}  // namespace quarn
