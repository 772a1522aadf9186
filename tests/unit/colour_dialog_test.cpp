// The colour dialog's custom colours: one table for the whole run, so that a colour the user
// adds in one dialog is offered by the next.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include "engine_fixture.h"
#include "font_and_colour_dialogs.h"

namespace quarn {
namespace {

constexpr WPARAM kAddCustomColour = 0x2C8;  // the dialog's "Add to Custom Colors" button

// What each dialog was given as it opened; the first one adds its colour to the custom ones.
struct Seen {
  int dialogs = 0;
  COLORREF* table = nullptr;
  COLORREF firstCustom = 0;
};
Seen seen;

LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && message->message == WM_INITDIALOG) {
    char name[8] = {};
    GetClassNameA(message->hwnd, name, sizeof name);
    if (lstrcmpA(name, "#32770") == 0) {
      auto* request = reinterpret_cast<CHOOSECOLORA*>(message->lParam);
      ++seen.dialogs;
      seen.table = request->lpCustColors;
      seen.firstCustom = request->lpCustColors[0];
      if (seen.dialogs == 1) PostMessageA(message->hwnd, WM_COMMAND, kAddCustomColour, 0);
      PostMessageA(message->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(ColourDialogTest, ACustomColourAddedInOneDialogIsOfferedByTheNext) {
  RecordingEngine q;
  ASSERT_TRUE(q.Load());
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchDialogs, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  COLORREF colour = RGB(0x12, 0x34, 0x56);
  EXPECT_TRUE(AskColour(q, nullptr, colour));
  EXPECT_EQ(seen.firstCustom, 0u);  // the table starts as zeros
  COLORREF second = RGB(1, 2, 3);
  EXPECT_TRUE(AskColour(q, nullptr, second));
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(seen.dialogs, 2);
  EXPECT_EQ(seen.table, CustomColours());
  EXPECT_EQ(seen.firstCustom, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(second, RGB(1, 2, 3));
}

}  // namespace
}  // namespace quarn
