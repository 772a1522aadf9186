// Drawing into run-time windows: the GDI objects a window and its commands own, counted by
// the framework's wrappers, and the printer and event contexts that stand in for a window's.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "drawing_context.h"
#include "engine_fixture.h"
#include "windows_module.h"

namespace quarn {
namespace {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(q.Load());
    q.StartWindowSystem();
    before = CGdiObject::LiveObjects();
  }

  // A run-time window of the engine, made as OPENWINDOW makes one, without its events.
  CQuarnWnd* Open(bool buffered) {
    WindowsModule& windows = q.ModuleOf<WindowsModule>();
    CQuarnWnd* window = windows.NewWindow();
    window->Buffered = buffered;
    EXPECT_TRUE(window->CreateEx(0, windows.WindowClassName.c_str(), "drawing", WS_POPUP, 0, 0, 200,
                                 100, nullptr, nullptr));
    return window;
  }

  void Close(CQuarnWnd* window) { q.ModuleOf<WindowsModule>().CloseWindow(q, window, true); }

  // What a drawing-colour command does: a new pen left selected.
  static void SetColour(CQuarnWnd& window, COLORREF colour) {
    DrawingContext context(window, false);
    context.LeaveSelected(CPen(PS_SOLID, 1, colour));
  }

  RecordingEngine q;
  long before = 0;
};

TEST_F(DrawingTest, AWindowOwnsItsPenFontAndBufferAndFreesThemWhenItCloses) {
  CQuarnWnd* window = Open(true);
  EXPECT_EQ(CGdiObject::LiveObjects(), before + 3);  // pen, font, back buffer
  Close(window);
  EXPECT_EQ(CGdiObject::LiveObjects(), before);
}

TEST_F(DrawingTest, CommandsThatReplaceThePenOrFontKeepOneOfEach) {
  for (bool buffered : {true, false}) {
    CQuarnWnd* window = Open(buffered);
    long open = CGdiObject::LiveObjects();
    for (int i = 0; i < 1000; ++i) {
      SetColour(*window, RGB(i & 255, 0, 0));
      DrawingContext context(*window, true);
      LOGFONTA font = {};
      font.lfHeight = -(8 + i % 5);
      context.LeaveSelected(CFont(font));
    }
    EXPECT_EQ(CGdiObject::LiveObjects(), open) << "buffered " << buffered;
    EXPECT_EQ(window->DrawPen.Colour(), RGB(999 & 255, 0, 0));
    Close(window);
    EXPECT_EQ(CGdiObject::LiveObjects(), before);
  }
}

TEST_F(DrawingTest, NestedHoldsKeepTheLastPenTillTheOutermostEnd) {
  CQuarnWnd* window = Open(true);
  long open = CGdiObject::LiveObjects();
  HDC held = BeginDrawing(*window);
  for (int i = 0; i < 100; ++i) SetColour(*window, RGB(0, i, 0));
  EXPECT_EQ(window->HoldCount, 1u);
  EXPECT_EQ(CGdiObject::LiveObjects(), open + 1);  // the last pen, selected in the held context
  std::vector<CGdiObject> none;
  EndDrawing(*window, held, true, none);
  EXPECT_EQ(window->HoldCount, 0u);
  EXPECT_EQ(window->HeldDC, nullptr);
  EXPECT_EQ(window->DrawPen.Colour(), RGB(0, 99, 0));
  EXPECT_EQ(CGdiObject::LiveObjects(), open);
  Close(window);
}

// A printer context (set while a window is printed) or the erase event's context replaces the
// window's: commands draw on it, nothing is held or stored back, and what they leave selected
// there is deleted once the context is restored.
TEST_F(DrawingTest, APrinterOrEventContextShortCircuitsBothOperations) {
  for (HDC CQuarnWnd::*stand_in : {&CQuarnWnd::PrintDC, &CQuarnWnd::EventDC}) {
    CQuarnWnd* window = Open(true);
    CMemoryDC other(nullptr);
    int saved = SaveDC(other.Get());
    window->*stand_in = other.Get();
    HPEN stored = window->DrawPen.Get();
    long open = CGdiObject::LiveObjects();
    HDC dc = BeginDrawing(*window);
    EXPECT_EQ(dc, other.Get());
    EXPECT_EQ(window->HoldCount, 0u);
    EXPECT_EQ(window->HeldDC, nullptr);
    std::vector<CGdiObject> left;
    left.emplace_back(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    HGDIOBJ pen = left.back().GetSafeHandle();
    SelectObject(dc, pen);
    EndDrawing(*window, dc, true, left);
    EXPECT_EQ(window->DrawPen.Get(), stored);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(CGdiObject::LiveObjects(), open + 1);
    RestoreDC(other.Get(), saved);
    window->*stand_in = nullptr;
    CanvasOf(*window).EventObjects.clear();
    EXPECT_EQ(CGdiObject::LiveObjects(), open);
    EXPECT_EQ(GetObjectType(pen), 0u) << "deleted once deselected";
    Close(window);
  }
}

TEST_F(DrawingTest, TheWindowsLiveCountsGoBackAfterAnEngineReset) {
  Open(true);
  Open(false);
  q.ModuleOf<WindowsModule>().Reset(q);
  EXPECT_EQ(CGdiObject::LiveObjects(), before);
}

}  // namespace
}  // namespace quarn
