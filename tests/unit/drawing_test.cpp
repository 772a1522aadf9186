// Drawing into run-time windows: the GDI objects a window and its commands own, counted by
// the framework's wrappers, and the printer and event contexts that stand in for a window's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "drawing_context.h"
#include "engine_fixture.h"
#include "program_text.h"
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

// A line of `code` with `count` arguments: the window, then ones.
std::string CommandLine(int code, int count) {
  std::string line = Cmd(code) + (count > 0 ? "w" : "");
  for (int i = 1; i < count; ++i) line += ",1";
  return line;
}

struct CountCase {
  int code, count, error;
};

// Each count the drawing commands refuse, below and above what they take, stops on its line
// before the window (here none) is looked at; so do the rectangles' and circles' own checks.
TEST(DrawingCounts, EveryRefusedCountStopsOnItsLine) {
  const CountCase cases[] = {
      {26, 1, 56},  {26, 3, 56},  {30, 1, 56},  {30, 3, 56},  {31, 1, 56},  {31, 3, 56},
      {32, 1, 56},  {32, 3, 56},  {34, 1, 56},  {34, 3, 56},  {28, 2, 56},  {28, 4, 56},
      {141, 2, 56}, {141, 4, 56}, {219, 2, 56}, {219, 4, 56}, {246, 2, 56}, {246, 4, 56},
      {40, 2, 56},  {40, 4, 56},  {38, 3, 56},  {38, 5, 56},  {211, 3, 56}, {211, 5, 56},
      {33, 3, 56},  {33, 7, 56},  {46, 2, 56},  {46, 7, 56},  {49, 2, 56},  {49, 7, 56},
      {47, 2, 56},  {47, 5, 56},  {48, 4, 56},  {50, 4, 56},  {50, 8, 1},   {18, 0, 56},
      {18, 2, 56},  {146, 0, 56}, {146, 2, 56}, {147, 1, 56}, {147, 3, 56}, {225, 1, 56},
      {225, 3, 56}, {29, 2, 56},  {48, 8, 25},  {48, 5, 25},  {29, 1, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " count " + std::to_string(c.count));
    std::string program = Program({Cmd(21) + "w:WINDOW", CommandLine(c.code, c.count)});
    if (c.error) {
      ExpectStop(program, c.error, 2);
      continue;
    }
    RecordingEngine engine;  // PRINTTARGET of a WINDOW that holds none: back to the console
    ASSERT_TRUE(engine.Load());
    std::string image = program + '\0';
    engine.ProgramImage = reinterpret_cast<std::uint8_t*>(&image[0]);
    EXPECT_TRUE(engine.Run());
    EXPECT_EQ(engine.boxCode, 0);
  }
}

TEST(DrawingCounts, RgbTakesThreeNumbers) {
  ExpectStop(Program({Cmd(0) + Cmd(89) + "(1,2)"}), 56, 1);
  ExpectStop(Program({Cmd(0) + Cmd(89) + "(1,2,3,4)"}), 56, 1);
}

}  // namespace
}  // namespace quarn
