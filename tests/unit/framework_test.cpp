// The window class library: objects bound to system windows from their first message,
// message tables with a handled flag and a result, destruction and centring.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "wnd.h"

namespace {

constexpr char kClassName[] = "QuarnFrameworkTest";

void RegisterTestClass() {
  WNDCLASSA wc = {};
  // All windows of this class share the library's procedure, which passes each message on to the
  // WindowProc of the bound object.
  wc.lpfnWndProc = CWnd::StandardWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
}

// Records every message it sees; handles WM_SETTEXT when told to, and a user message with a
// result of its own.
class RecordingWnd : public CWnd {
 public:
  static const CRuntimeClass kRuntimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  // Filled before the message is dispatched, so it also holds messages that a handler keeps from
  // default processing, in order of arrival.
  std::vector<UINT> seen;
  bool refuseText = false;
  int nonClientDestroyed = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }

 protected:
  // The return value decides what happens next: true ends the processing with result as the
  // answer, false lets the message go on to default processing.
  bool OnSetText(WPARAM, LPARAM, LRESULT& result) {
    result = TRUE;
    return refuseText;  // handled: the text stays as it was
  }
  bool OnAnswer(WPARAM wParam, LPARAM, LRESULT& result) {
    result = static_cast<LRESULT>(wParam) * 2;
    return true;
  }
  // Counts and does not delete the object, because the tests keep theirs on the stack or in a
  // unique_ptr.
  void PostNcDestroy() override { ++nonClientDestroyed; }
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
};

// Lies in the range from WM_USER up, which Windows leaves to window classes for messages of their
// own.
constexpr UINT kAnswer = WM_USER + 40;
const CRuntimeClass RecordingWnd::kRuntimeClass = {"RecordingWnd", &CWnd::kRuntimeClass};
const MessageEntry RecordingWnd::kEntries[] = {
    OnMessage(WM_SETTEXT, &RecordingWnd::OnSetText),
    OnMessage(kAnswer, &RecordingWnd::OnAnswer),
};
// The first member links to the base class's map, so messages without an entry here are looked up
// there. The 2 must match the number of entries above.
const MessageMap RecordingWnd::kMessages = {&CWnd::kMessages, kEntries, 2};

class FrameworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTestClass(); }
  // The fixed size of 200 by 100 is what the centring tests calculate with.
  bool Create(CWnd& w, DWORD style, HWND parent = nullptr, int x = 100, int y = 100) {
    return w.CreateEx(0, kClassName, "framework", style, x, y, 200, 100, parent, nullptr);
  }
};

TEST_F(FrameworkTest, TheObjectSeesTheFirstMessagesOfItsCreation) {
  RecordingWnd w;
  ASSERT_TRUE(Create(w, WS_OVERLAPPEDWINDOW));
  // Guards the range below, which would run past the end of a shorter list.
  ASSERT_GE(w.seen.size(), 3u);
  std::vector<UINT> first(w.seen.begin(), w.seen.begin() + 3);
  // WM_GETMINMAXINFO comes before WM_NCCREATE, so an object bound as late as WM_NCCREATE would
  // miss it.
  EXPECT_EQ(first, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE}));
  EXPECT_NE(std::find(w.seen.begin(), w.seen.end(), static_cast<UINT>(WM_CREATE)), w.seen.end());
  EXPECT_EQ(CWnd::FromHandlePermanent(w.GetSafeHwnd()), &w);
}

TEST_F(FrameworkTest, HandledMessagesSkipDefaultProcessingAndGiveTheirResult) {
  RecordingWnd w;
  ASSERT_TRUE(Create(w, WS_OVERLAPPEDWINDOW));
  HWND h = w.GetSafeHwnd();
  char text[32] = {};
  // Sends WM_SETTEXT, which reaches OnSetText. Once refuseText is set, the handler returns true
  // and the old text stays.
  SetWindowTextA(h, "changed");
  GetWindowTextA(h, text, sizeof text);
  EXPECT_STREQ(text, "changed");  // not handled: default processing sets the text
  w.refuseText = true;
  SetWindowTextA(h, "refused");
  GetWindowTextA(h, text, sizeof text);
  EXPECT_STREQ(text, "changed");
  // The handler's result travels back to the sender: 21 * 2.
  EXPECT_EQ(SendMessageA(h, kAnswer, 21, 0), 42);
}

TEST_F(FrameworkTest, DestroyingTheSystemWindowDetachesButKeepsTheObject) {
  // The object outlives its window: after WM_NCDESTROY, the last message it gets, it is detached
  // from the handle and PostNcDestroy has run once. A second DestroyWindow then reports false.
  auto w = std::make_unique<RecordingWnd>();
  ASSERT_TRUE(Create(*w, WS_OVERLAPPEDWINDOW));
  HWND h = w->GetSafeHwnd();
  EXPECT_TRUE(w->DestroyWindow());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w->GetSafeHwnd(), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(w->nonClientDestroyed, 1);
  EXPECT_EQ(w->seen.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(w->DestroyWindow());  // nothing left to destroy
}

TEST_F(FrameworkTest, DeletingTheObjectDestroysItsWindow) {
  // Kept outside the block so that the handle can still be checked when the object is gone.
  // RecordingWnd has no destructor of its own, so the base class destroys the window, at a time
  // when the overrides of RecordingWnd no longer run.
  HWND h = nullptr;
  {
    RecordingWnd w;
    ASSERT_TRUE(Create(w, WS_OVERLAPPEDWINDOW));
    h = w.GetSafeHwnd();
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(FrameworkTest, RunTimeClassesNameTheirBase) {
  RecordingWnd w;
  EXPECT_STREQ(w.GetRuntimeClass()->Name, "RecordingWnd");
  // The check follows the links from a class to its base, so it holds in one direction: a
  // RecordingWnd is a CWnd, but a plain CWnd is no RecordingWnd.
  EXPECT_TRUE(w.IsKindOf(&CWnd::kRuntimeClass));
  EXPECT_TRUE(w.IsKindOf(&RecordingWnd::kRuntimeClass));
  CWnd plain;
  EXPECT_FALSE(plain.IsKindOf(&RecordingWnd::kRuntimeClass));
}

TEST_F(FrameworkTest, ChildrenCentreInTheirParentsClientArea) {
  RecordingWnd parent, child;
  // A popup without a border has a client area as large as the window, so the 400 by 300 set below
  // can be used directly.
  ASSERT_TRUE(Create(parent, WS_POPUP | WS_VISIBLE, nullptr, 0, 0));
  SetWindowPos(parent.GetSafeHwnd(), nullptr, 0, 0, 400, 300, SWP_NOZORDER);
  ASSERT_TRUE(Create(child, WS_CHILD | WS_VISIBLE, parent.GetSafeHwnd(), 0, 0));
  child.CenterWindow();
  RECT r;
  GetWindowRect(child.GetSafeHwnd(), &r);
  // GetWindowRect gives screen coordinates; mapping the two corners turns them into coordinates of
  // the parent's client area.
  MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 100);  // (400 - 200) / 2
  EXPECT_EQ(r.top, 100);   // (300 - 100) / 2
}

TEST_F(FrameworkTest, TopLevelWindowsCentreInTheWorkAreaAndStayInside) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RecordingWnd w;
  // Starts well off the centre, so the checks cannot pass unless the window is moved.
  ASSERT_TRUE(Create(w, WS_POPUP, nullptr, -500, -500));
  w.CenterWindow();
  RECT r;
  GetWindowRect(w.GetSafeHwnd(), &r);
  EXPECT_EQ(r.left, (work.left + work.right - 200) / 2);
  EXPECT_EQ(r.top, (work.top + work.bottom - 100) / 2);
  RecordingWnd owned;  // over an owner near the corner: pushed back inside the work area
  ASSERT_TRUE(Create(owned, WS_POPUP, w.GetSafeHwnd(), 0, 0));
  // Centred over this 40 by 40 owner, the window would start at (40 - 200) / 2 = -80 and (40 -
  // 100) / 2 = -30 from the corner of the work area. Both are raised to the corner itself.
  SetWindowPos(w.GetSafeHwnd(), nullptr, work.left, work.top, 40, 40, SWP_NOZORDER);
  owned.CenterWindow();
  GetWindowRect(owned.GetSafeHwnd(), &r);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);
}

}  // namespace

// A holder that passes the object it already holds keeps it: the handle stays valid and is
// counted once; replacing it deletes the old one.
TEST(GdiObjects, AttachingTheObjectHeldKeepsItAndReplacingDeletesIt) {
  // Counts are compared with this starting value, as other objects may already be alive.
  const long before = CGdiObject::LiveObjects();
  CBrush brush(RGB(1, 2, 3));
  HBRUSH held = brush.Get();
  brush.Attach(held);
  LOGBRUSH description{};
  // GetObject returns the number of bytes filled in for a live handle and 0 for a deleted one,
  // which makes it a test of whether the brush still exists.
  EXPECT_EQ(GetObjectA(held, sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(description.lbColor, RGB(1, 2, 3));
  EXPECT_EQ(CGdiObject::LiveObjects(), before + 1);
  // One object is deleted and one taken over, so the count stays the same.
  brush.Attach(CreateSolidBrush(RGB(4, 5, 6)));
  EXPECT_EQ(GetObjectA(held, sizeof description, &description), 0);  // deleted
  EXPECT_EQ(CGdiObject::LiveObjects(), before + 1);
  brush.DeleteObject();
  EXPECT_EQ(CGdiObject::LiveObjects(), before);
}
