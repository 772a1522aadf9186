// CColorToolbar: a toolbar laid out from a list of program ids, with a tooltip text per
// button that the wrapper gives the toolbar's tooltip when it asks.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "color_wnd.h"
#include "gdi.h"

namespace quarn {

class CColorToolbar : public CColorWnd {
 public:
  static constexpr std::size_t kTooltipRoom = 79;
  static constexpr int kSeparatorWidth = 8;

  CColorToolbar() : CColorWnd(ColorRule::kNone, COLOR_BTNFACE) {}

  // Makes the toolbar's window, with an empty rectangle, and takes it over; the toolbar is
  // told the size of a button record before it gets buttons.
  bool Create(DWORD style, HWND parent, UINT systemId);

  // Replaces the buttons: a button of command id + 2024 for each non-zero program id, a
  // separator for each 0; without ids, `count` plain buttons. False when the toolbar refused
  // them.
  bool SetButtons(const std::int32_t* ids, int count);
  // The images of the buttons made by SetButtons, one per button, from `bitmap`; the toolbar
  // deletes it with itself when `owned`.
  bool AddBitmap(HBITMAP bitmap, bool owned);

  // The tooltip of a program id: nothing for id 0 or no text, else a new text for the id's
  // entry or a new entry; texts are cut to 79 characters.
  void SetTooltip(int id, const char* text);
  // The tooltip text of a system id, or nullptr.
  const char* TooltipOf(UINT_PTR systemId) const;

 protected:
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  // WM_NOTIFY that the toolbar's own tooltip sends it.
  bool OnTooltipNotify(WPARAM wParam, LPARAM lParam, LRESULT& result);
  int ButtonCount() const;

  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
  std::vector<std::pair<int, std::string>> tooltips_;
  CBitmap bitmap_;
  int images_ = 0;  // the buttons (not separators) of the last SetButtons
};

}  // namespace quarn
