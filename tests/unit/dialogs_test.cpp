// Dialogs and control objects: the dialog units, a modal dialog ended by the host's stop
// request, the creation hook, subclassing and the reflection of control messages.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_wnd.h"
#include "dialog.h"
#include "dialog_template.h"
#include "library_fixture.h"
#include "quarn_dlg.h"
#include "windows_module.h"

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

// What each kind puts into a dialog's template: its class, the styles added to it, the
// title as its text, the rectangle as it was given.
TEST(DialogControls, GoIntoTheTemplateWithTheirClassesAndStyles) {
  struct Case {
    ControlKind kind;
    const wchar_t* dialogClass;
    DWORD added;
  } cases[] = {
      {ControlKind::kPushButton, L"BUTTON", 0},
      {ControlKind::kEdit, L"EDIT", WS_BORDER},
      {ControlKind::kListBox, L"LISTBOX", 0x800140},
      {ControlKind::kScrollBar, L"SCROLLBAR", 0},
      {ControlKind::kComboBox, L"COMBOBOX", 0x800600},
      {ControlKind::kStatic, L"STATIC", 0},
      {ControlKind::kListView, L"SysListView32", WS_BORDER},
      {ControlKind::kStatusBar, L"msctls_statusbar32", 0},
      {ControlKind::kRichEdit, L"RichEdit", 0},
  };
  CQuarnDlg dialog(nullptr);
  UINT id = 2025;
  for (const Case& c : cases) {
    ASSERT_TRUE(dialog.AddControl(std::make_unique<CControlWnd>(), c.kind, "title", 0x4,
                                  {1, 2, 11, 22}, id++));
  }
  // The hidden flag takes WS_VISIBLE away with itself.
  ASSERT_TRUE(dialog.AddControl(std::make_unique<CControlWnd>(), ControlKind::kPushButton, "",
                                0x80000, {0, 0, 1, 1}, id));
  // A kind no description makes adds nothing.
  EXPECT_FALSE(dialog.AddControl(std::make_unique<CControlWnd>(), ControlKind::kToolbar, "", 0,
                                 {0, 0, 1, 1}, id + 1));
  ASSERT_EQ(dialog.Template->ItemCount(), 10);
  EXPECT_EQ(dialog.Controls.size(), 10u);
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const CDlgItemTempl* item = dialog.Template->GetItem(static_cast<int>(i), true);
    EXPECT_EQ(std::wstring(item->Class.data()), cases[i].dialogClass);
    EXPECT_EQ(item->Style, WS_CHILD | WS_VISIBLE | 0x4 | cases[i].added) << i;
    EXPECT_EQ(std::wstring(item->Title.data()), L"title");
    EXPECT_EQ(item->X, 1);
    EXPECT_EQ(item->Cy, 20);
  }
  EXPECT_EQ(dialog.Template->GetItem(9, true)->Style, static_cast<DWORD>(WS_CHILD));
}

class DialogProgram : public LibraryTest {};

TEST_F(DialogProgram, AModalDialogNobodyAnswersEndsWhenTheHostStops) {
  std::atomic<bool> seen{false};
  std::thread host([&] {
    for (int i = 0; i < 500 && !seen; ++i) {  // up to 10 s: a loaded machine shows it late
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

// A factory that gives every control an object answering its button colour message, so that
// the test sees which controls the windows layer hands to their objects.
struct Answered {
  int colours = 0;
  std::vector<ControlKind> made;
};
class AnsweringControl : public CControlWnd {
 public:
  explicit AnsweringControl(Answered& answered) : answered_(answered) {}
  bool OnControlColor(UINT, HDC, HBRUSH& brush) override {
    ++answered_.colours;
    brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    return true;
  }

 private:
  Answered& answered_;
};
class AnsweringFactory : public ControlFactory {
 public:
  explicit AnsweringFactory(Answered& answered) : answered_(answered) {}
  std::unique_ptr<CControlWnd> MakeControlObject(ControlKind kind, DWORD) override {
    answered_.made.push_back(kind);
    return std::make_unique<AnsweringControl>(answered_);
  }

 private:
  Answered& answered_;
};

HBRUSH ColourAnswer(HWND parent, int id) {
  HWND control = GetDlgItem(parent, id);
  HDC dc = GetDC(control);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
      parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  ReleaseDC(control, dc);
  return brush;
}

TEST_F(DialogProgram, ControlsOfWindowsAndDialogsGetTheirObjectsFromTheFactory) {
  Answered answered;
  q.ModuleOf<WindowsModule>().SetControlFactory(std::make_unique<AnsweringFactory>(answered));
  RunClean(Program({Cmd(21) + " w : WINDOW", Cmd(21) + " d : DIALOG",
                    Cmd(8) + " w,0,0,200,100,0,0,\"factory window\",quiet",
                    Cmd(10) + " w,\"B,a,1,1,50,20,0,1\",\"E,,1,30,50,20,0,2\"",
                    Cmd(128) + " d,0,0,200,100,0,0,\"factory dialog\",quiet",
                    Cmd(10) + " d,\"C,b,1,1,50,20,0,1\"", Cmd(209) + " d", Cmd(22),
                    Cmd(56) + " quiet", Cmd(45)}));
  EXPECT_EQ(answered.made, (std::vector<ControlKind>{ControlKind::kPushButton, ControlKind::kEdit,
                                                     ControlKind::kCheckBox}));
  HWND window = FindWindowA(nullptr, "factory window");
  HWND dialog = FindWindowA("#32770", "factory dialog");
  ASSERT_NE(window, nullptr);
  ASSERT_NE(dialog, nullptr);
  int before = answered.colours;
  EXPECT_EQ(ColourAnswer(window, 2025), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(ColourAnswer(dialog, 2025), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(answered.colours, before + 2);
  // Each control's object is bound to it.
  EXPECT_NE(CWnd::FromHandlePermanent(GetDlgItem(window, 2026)), nullptr);
  EXPECT_NE(CWnd::FromHandlePermanent(GetDlgItem(dialog, 2025)), nullptr);
  q.ModuleOf<WindowsModule>().Reset(q);
  EXPECT_EQ(FindWindowA("#32770", "factory dialog"), nullptr);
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
