// The wrappers of edits, list boxes, scroll bars, combo boxes, statics, status bars and list
// views: each answers its control's colour messages by its rule.
#pragma once
#include <windows.h>

#include "bitmap_caption.h"
#include "color_wnd.h"

namespace quarn {

class CColorEdit : public CColorWnd {
 public:
  CColorEdit() : CColorWnd(ColorRule::kStandard, COLOR_WINDOW) {}
};

class CColorListBox : public CColorWnd {
 public:
  CColorListBox() : CColorWnd(ColorRule::kStandard, COLOR_WINDOW) {}
};

class CColorScrollBar : public CColorWnd {
 public:
  CColorScrollBar() : CColorWnd(ColorRule::kScrollBar, COLOR_SCROLLBAR) {}
};

class CColorStatus : public CColorWnd {
 public:
  CColorStatus() : CColorWnd(ColorRule::kPlain, COLOR_BTNFACE) {}
};

// The combo box also colours its own edit field and drop-down list, which send their colour
// messages to it.
class CColorComboBox : public CColorWnd {
 public:
  CColorComboBox() : CColorWnd(ColorRule::kStandard, COLOR_WINDOW) {}

 protected:
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  bool OnChildColor(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnChildEditColor(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnChildListColor(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool ChildColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
};

// A static of the SS_BITMAP type shows the picture its caption names.
class CColorStatic : public CPictureCaptionWnd {
 public:
  CColorStatic()
      : CPictureCaptionWnd(ColorRule::kPlain, COLOR_BTNFACE, STM_SETIMAGE, STM_GETIMAGE) {}

 protected:
  bool ShowsPicture() const override;
};

// A list view sends no colour messages: the wrapper gives its colours to the control itself.
class CColorListView : public CColorWnd {
 public:
  CColorListView() : CColorWnd(ColorRule::kPlain, COLOR_BTNFACE) {}
  // Also the control's background, text background and (ForeColor) text colours.
  void SetFillColor(COLORREF colour) override;
};

}  // namespace quarn
