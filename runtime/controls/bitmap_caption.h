// The picture of a bitmap button or bitmap static, named by its caption.
#pragma once
#include <windows.h>

#include "color_wnd.h"
#include "gdi.h"

namespace quarn {

// The bitmap a caption names: a text with a colon is a file, one that starts with a digit
// the number of a bitmap resource of the executable, any other the name of one. nullptr for
// a caption of 260 characters or more, and for a picture that cannot be loaded.
HBITMAP LoadCaptionBitmap(const char* caption);

// The picture a control shows from its caption, owned by its wrapper: `setImage` and
// `getImage` are the control's messages (BM_SETIMAGE and BM_GETIMAGE, or STM_...).
class BitmapCaption {
 public:
  BitmapCaption(UINT setImage, UINT getImage) : setImage_(setImage), getImage_(getImage) {}

  // Loads the picture the control's caption names and shows it.
  void ShowFromWindowText(HWND control);
  // The caption becomes `caption` (WM_SETTEXT): the picture it names replaces the one shown,
  // which is deleted once the control holds the new one.
  void Show(HWND control, const char* caption);

 private:
  UINT setImage_, getImage_;
  CBitmap image_;
};

// A wrapper whose control may show its caption as a picture (a bitmap button or static):
// loaded once when the control is taken over, and again whenever the caption changes.
class CPictureCaptionWnd : public CColorWnd {
 public:
  CPictureCaptionWnd(ColorRule rule, int fill, UINT setImage, UINT getImage)
      : CColorWnd(rule, fill), picture_(setImage, getImage) {}

 protected:
  void PreSubclassWindow() override;
  // True when the control's style makes it show a picture.
  virtual bool ShowsPicture() const = 0;
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  bool OnSetText(WPARAM wParam, LPARAM lParam, LRESULT& result);

  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
  BitmapCaption picture_;
};

}  // namespace quarn
