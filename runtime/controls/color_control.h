// CColorControl: the colours, background brush and font that every control wrapper keeps,
// and the rules by which a wrapper answers its control's colour messages.
#pragma once
#include <windows.h>

#include "gdi.h"

namespace quarn {

class CColorControl {
 public:
  CColorControl();
  CColorControl(const CColorControl&) = delete;
  CColorControl& operator=(const CColorControl&) = delete;
  virtual ~CColorControl() = default;

  // Stores the background colour and makes its brush. Neither setter repaints.
  virtual void SetFillColor(COLORREF colour);
  void SetForeColor(COLORREF colour) { ForeColor = colour; }

  // Takes ownership of `font` and gives it to the control, if it has its window yet, else
  // when it is taken over. The font held before is deleted only once the control holds the
  // new one; the last one goes with the wrapper.
  void SetOwnedFont(HFONT font);

  // The answer to a colour message (WM_CTLCOLOR*) that the control sends about itself, with
  // its device context and kind (CTLCOLOR_*): a brush, or nullptr for the default answer.
  virtual HBRUSH ControlColor(HDC dc, UINT kind) = 0;

  // The control's system window, or nullptr before it is taken over.
  virtual HWND ControlWindow() const = 0;

  int ControlId = 0;  // the system id, for a control taken over when its dialog is shown
  CFont Font;
  COLORREF ForeColor;
  COLORREF FillColor;
  CBrush FillBrush;

 protected:
  // The control has just been taken over: it gets the wrapper's font, if there is one.
  void GiveFontToControl();

  // Button, combo box, edit and list box: the colours, and the brush (made if missing).
  HBRUSH StandardColors(HDC dc);
  // Scroll bar: as the standard rule, but the system paints a bar of the system colour.
  HBRUSH ScrollBarColors(HDC dc);
  // Static, status bar and list view: the colours, and the brush only if there is one.
  HBRUSH PlainColors(HDC dc);

 private:
  void SelectColors(HDC dc) const;
  // The background brush, made from FillColor when there is none.
  HBRUSH MadeBrush();
};

}  // namespace quarn
