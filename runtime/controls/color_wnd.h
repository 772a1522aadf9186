// CColorWnd: the part every control wrapper shares: the object that owns the control, its
// colour support, and the rule by which it answers the control's colour messages.
#pragma once
#include <windows.h>

#include "color_control.h"
#include "control_wnd.h"
#include "gdi.h"

namespace quarn {

// Which answer a wrapper gives to its control's colour messages.
enum class ColorRule {
  kStandard,   // colours and brush (button, combo box, edit, list box)
  kScrollBar,  // as standard, but no brush while the fill is the system scroll bar colour
  kPlain,      // colours, and the brush only if there is one (static, status bar, list view)
  kNone,       // the control sends none (rich edit, toolbar)
};

// The colour part comes first, so that the control window is gone before its font and brush.
class CColorWnd : public CColorControl, public CControlWnd {
 public:
  // `fill` is the system colour index (COLOR_*) of the first background, or -1 for none.
  CColorWnd(ColorRule rule, int fill);

  HWND ControlWindow() const override { return GetSafeHwnd(); }
  HBRUSH ControlColor(HDC dc, UINT kind) override;
  // The parent's colour message about the control: answered by the rule, or left to the
  // parent when the rule gives no brush.
  bool OnControlColor(UINT message, HDC dc, HBRUSH& brush) override;
  // SETFONT's font for the control: the wrapper owns it from now on.
  bool TakeFont(CFont& font) override {
    SetOwnedFont(static_cast<HFONT>(font.Detach()));
    return true;
  }

 protected:
  // The control is being taken over: the wrapper learns its id, and the control gets the
  // wrapper's font.
  void PreSubclassWindow() override;

 private:
  ColorRule rule_;
};

}  // namespace quarn
