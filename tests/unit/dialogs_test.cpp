// Dialogs and control objects: the dialog units, a modal dialog ended by the host's stop
// request, the creation hook, subclassing and the reflection of control messages.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "control_wnd.h"
#include "dialog.h"
#include "dialog_template.h"
#include "library_fixture.h"
#include "quarn_dlg.h"

namespace quarn {
namespace {

TEST(DialogUnits, AreMeasuredFromTheDialogFont) {
  DialogUnits units = MeasureDialogUnits();
  EXPECT_EQ(units.x, 6);
  EXPECT_EQ(units.y, 13);
}

TEST(DialogUnits, TruncateEachEdge) {
  // (10, 10) 80 x 24 with units 5 and 8: (8, 10) 64 x 24.
  RECT r = ToDialogUnits({10, 10, 90, 34}, {5, 8});
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_EQ(r.bottom - r.top, 24);
  // With the measured units: (6, 6) 54 x 14, which the dialog puts at (9, 10) 81 x 23.
  r = ToDialogUnits({10, 10, 90, 34}, {6, 13});
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right - r.left, 54);
  EXPECT_EQ(r.bottom - r.top, 14);
}

class DialogProgram : public LibraryTest {};

TEST_F(DialogProgram, AModalDialogNobodyAnswersEndsWhenTheHostStops) {
  std::atomic<bool> seen{false};
  std::thread host([&] {
    for (int i = 0; i < 100 && !seen; ++i) {
      HWND d = FindWindowA("#32770", "unanswered");
      seen = d && IsWindowVisible(d);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    q.RequestStop();
  });
  bool ended = RunImage(
      Program({Cmd(21) + " d : DIALOG", Cmd(128) + " d,0,0,100,50,0,0,\"unanswered\",quiet",
               Cmd(129) + " d", Cmd(22), Cmd(56) + " quiet", Cmd(45)}));
  host.join();
  EXPECT_FALSE(ended);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(q.ModalLoops.empty());
  EXPECT_EQ(FindWindowA("#32770", "unanswered"), nullptr);
}

// ---------------------------------------------------------------------------------------
// The framework: a control's object, and a dialog bound from its first message.

constexpr char kParentClass[] = "QuarnDialogsTestParent";

class Parent : public CWnd {
 public:
  bool Create() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CWnd::StandardWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kParentClass;
    RegisterClassA(&wc);
    return CreateEx(0, kParentClass, "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
  }
};

// Answers the button colour message with its brush, draws nothing, takes BN_CLICKED.
class ColouringControl : public CControlWnd {
 public:
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  std::vector<UINT> seen;
  int presubclassed = 0, clicks = 0;
  ~ColouringControl() override { DeleteObject(brush); }
  bool OnControlColor(UINT message, HDC, HBRUSH& answer) override {
    if (message != WM_CTLCOLORBTN) return false;
    answer = brush;
    return true;
  }
  bool OnCommandNotify(UINT code) override { return code == BN_CLICKED && ++clicks; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CControlWnd::WindowProc(message, wParam, lParam);
  }

 protected:
  void PreSubclassWindow() override { ++presubclassed; }
};

TEST(ControlObjects, TakeOverTheirControlAndAnswerWhatTheParentReflects) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  HWND button = CreateWindowExA(0, "BUTTON", "b", WS_CHILD, 0, 0, 50, 20, parent.GetSafeHwnd(),
                                reinterpret_cast<HMENU>(2025), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  LONG_PTR ownProcedure = GetWindowLongPtrA(button, GWLP_WNDPROC);
  HDC dc = GetDC(button);
  // Without an object the parent answers as the system does.
  LRESULT plain = SendMessageA(parent.GetSafeHwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(button));
  ColouringControl control;
  ASSERT_TRUE(control.SubclassDlgItem(2025, parent.GetSafeHwnd()));
  EXPECT_EQ(control.presubclassed, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(button), &control);
  EXPECT_EQ(SendMessageA(parent.GetSafeHwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(button)),
            reinterpret_cast<LRESULT>(control.brush));
  EXPECT_NE(plain, reinterpret_cast<LRESULT>(control.brush));
  // A colour message the object does not answer gets the system's answer.
  EXPECT_NE(SendMessageA(parent.GetSafeHwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(button)),
            reinterpret_cast<LRESULT>(control.brush));
  ReleaseDC(button, dc);
  SendMessageA(parent.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(2025, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(control.clicks, 1);
  // The control's own procedure still does its work: the text is set.
  SetWindowTextA(button, "changed");
  char text[16] = {};
  GetWindowTextA(button, text, sizeof text);
  EXPECT_STREQ(text, "changed");
  EXPECT_NE(std::find(control.seen.begin(), control.seen.end(), WM_SETTEXT), control.seen.end());
  // Records a program posts with made-up pointers are not read.
  SendMessageA(parent.GetSafeHwnd(), WM_NOTIFY, 2025, 5);
  SendMessageA(parent.GetSafeHwnd(), WM_DRAWITEM, 2025, 12);
  EXPECT_EQ(control.UnsubclassWindow(), button);
  EXPECT_EQ(GetWindowLongPtrA(button, GWLP_WNDPROC), ownProcedure);
  EXPECT_EQ(CWnd::FromHandlePermanent(button), nullptr);
}

// Records what it sees from its creation on, and whether its control existed at
// WM_INITDIALOG.
class RecordingDialog : public CDialog {
 public:
  std::vector<UINT> seen;
  bool controlAtInit = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CDialog::WindowProc(message, wParam, lParam);
  }

 protected:
  bool OnInitDialog() override {
    controlAtInit = GetDlgItem(GetSafeHwnd(), 2025) != nullptr;
    PostMessageA(GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    return true;
  }
};

TEST(Dialogs, SeeEveryMessageFromTheirCreationAndEndModally) {
  CDlgTempl t;
  t.SetHeader(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 50);
  t.SetTitle("recorded");
  t.SetFont(8, "MS Sans Serif");
  t.AddItem(2, 2, 40, 12, 2025, WS_CHILD | WS_VISIBLE, "BUTTON", "b", 0, nullptr, 0);
  RecordingDialog dialog;
  EXPECT_EQ(dialog.RunModalIndirect(t.Build(), nullptr), IDCANCEL);
  ASSERT_FALSE(dialog.seen.empty());
  EXPECT_TRUE(dialog.seen.front() == WM_NCCREATE || dialog.seen.front() == WM_GETMINMAXINFO)
      << dialog.seen.front();
  EXPECT_NE(std::find(dialog.seen.begin(), dialog.seen.end(), WM_CREATE), dialog.seen.end());
  EXPECT_TRUE(dialog.controlAtInit);
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(FindWindowA("#32770", "recorded"), nullptr);
  // A template the system refuses gives -1.
  CDlgTempl bad;
  bad.AddItem(0, 0, 1, 1, 2025, WS_CHILD, "", "x", 0, nullptr, 0);
  RecordingDialog refused;
  EXPECT_EQ(refused.RunModalIndirect(bad.Build(), nullptr), -1);
}

}  // namespace
}  // namespace quarn
