// CColorRichEdit: a rich edit with its OLE callback, whose background the control paints
// itself in the wrapper's fill colour.
#pragma once
#include <windows.h>

#include "color_wnd.h"
#include "reole_callback.h"

namespace quarn {

class CColorRichEdit : public CColorWnd {
 public:
  CColorRichEdit() : CColorWnd(ColorRule::kNone, -1), callback_(REOLECallback::Create()) {}

  // The colour goes to the control; no brush is made.
  void SetFillColor(COLORREF colour) override;

  REOLECallback* Callback() const { return callback_.Get(); }

 protected:
  // The control takes the callback once it runs: the request is posted.
  void PreSubclassWindow() override;

 private:
  // The wrapper's own reference: the callback lives as long as the wrapper, also when the
  // control never took it (its window gone before the posted request arrived).
  ComReference<REOLECallback> callback_;
};

}  // namespace quarn
