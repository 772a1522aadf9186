// The event gate, driven the way a window procedure drives it: messages posted to a window
// of the test thread run handler subroutines of the program while one of its commands waits.
#include <windows.h>

#include <string>
#include <vector>

#include "events.h"
#include "quarn/command_codes.h"
#include "library_fixture.h"
#include "test_window.h"

namespace quarn {
namespace {

Quarn* engine = nullptr;
std::vector<std::string> trace;       // what the window procedure saw, in order
constexpr UINT kEvent = WM_USER + 7;  // wParam: index into kHandlers
const char* const kHandlers[] = {"outer", "inner", "failing"};

// The element of the program's array `a` that is current, as "a[n]", and whether the last
// expression gave a text.
std::string CurrentElementOfA() {
  std::string text = engine->StringResult ? "text " : "number ";
  Variable* a = engine->LookUpName("a", 1);
  if (!a || !a->Base) return text + "no a";
  return text + "a[" + std::to_string((a->Data - a->Base) / kTypeSize[T_INT]) + "]";
}

LRESULT CALLBACK GateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kEvent) return DefWindowProcA(window, message, wParam, lParam);
  const char* name = kHandlers[wParam];
  trace.push_back(std::string("enter ") + name + " " + std::to_string(engine->EventDepth + 1) +
                  " " + CurrentElementOfA());
  EventValues event;
  event.Message = static_cast<std::int32_t>(lParam);
  event.MenuId = 9;
  std::int32_t result = 0;
  bool ok = engine->RunEventSubroutine(name, event, result);
  trace.push_back(std::string(ok ? "leave " : "fail ") + name + " " + std::to_string(result) + " " +
                  CurrentElementOfA());
  return 0;
}

class GateTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    engine = &q;
    trace.clear();
    ASSERT_NE(window_.Handle(), nullptr);
  }
  void Post(int handler, LPARAM message = 0) {
    PostMessageA(window_.Handle(), kEvent, handler, message);
  }
  TestWindow window_{"QuarnGateTest", GateWindowProc};
};

// The outer handler selects an element and fills SYSTEM_STRING0, then waits; the inner
// event that arrives during that wait selects another element and writes its own text.
// After the wait the outer handler finds its own state, and so does the main program.
const std::vector<std::string> kNestedProgram = {
    Cmd(21) + " a[4] : INT",
    Cmd(21) + " outerDone, innerDone : INT",
    Cmd(21) + " mainText, outerText : STRING",
    "a[3] = 30",
    "SYSTEM_STRING0 = \"main\"",
    Cmd(187) + " outerDone",
    "mainText = SYSTEM_STRING0",
    Cmd(22),
    Cmd(56) + " outer",
    "a[1] = 10",
    "SYSTEM_STRING0 = \"outer\"",
    Cmd(187) + " innerDone",
    "outerText = SYSTEM_STRING0",
    "outerDone = 1",
    Cmd(45) + " 5",
    Cmd(56) + " inner",
    "a[2] = 20",
    "SYSTEM_STRING0 = \"inner\"",
    "innerDone = 1",
    Cmd(45) + " \"si\" + \"x\"",  // a text: no INT result, and the last expression gave a text
};

TEST_F(GateTest, NestedEventsLeaveTheInterruptedStateAsTheyFoundIt) {
  Post(0, 0x8004);
  Post(1, 0x8003);
  RunClean(Program(kNestedProgram));
  // Each event leaves a's current element where the interrupted code had selected it.
  const std::vector<std::string> expected = {
      "enter outer 1 number a[3]", "enter inner 2 number a[1]", "leave inner 0 number a[1]",
      "leave outer 5 number a[3]"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(TextOf("outerText"), "outer");
  EXPECT_EQ(TextOf("mainText"), "main");
  EXPECT_EQ(q.EventDepth, 0);
  EXPECT_EQ(q.ConstantTable[0], 0);   // the event's message is gone again
  EXPECT_EQ(q.ConstantTable[55], 9);  // the menu id of the last event stays
}

TEST_F(GateTest, AFailingEventEndsTheWaitAndNamesItsLine) {
  Post(2);
  Post(0);  // must not run: the program stops at the failure
  RunFailing(Program({Cmd(187) + " 0", Cmd(22), Cmd(56) + " failing", Cmd(61) + " \"x\"", Cmd(45)}),
             56, 4);
  const std::vector<std::string> expected = {"enter failing 1 number no a",
                                             "fail failing 0 number no a"};
  EXPECT_EQ(trace, expected);
}

TEST_F(GateTest, NoEventEntersOnceAnErrorIsPending) {
  RunClean(Program({Cmd(22), Cmd(56) + " outer", Cmd(45)}));
  q.ErrorCode = 8;
  std::int32_t result = -1;
  EXPECT_FALSE(q.RunEventSubroutine("outer", EventValues{}, result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(q.EventDepth, 0);
}

// A failing event inside a message box closes the box, so that the command returns and the
// program stops with its error, instead of waiting for a click nobody makes.
TEST_F(GateTest, AFailingEventClosesTheMessageBoxItRanIn) {
  Post(2);
  RunFailing(Program({Cmd(168) + " 0, \"text\", \"caption\"", Cmd(22), Cmd(56) + " failing",
                      Cmd(61) + " \"x\"", Cmd(45)}),
             56, 4);
  EXPECT_TRUE(q.ModalLoops.empty());
  EXPECT_EQ(FindWindowA("#32770", "caption"), nullptr);
}

// A command that delivers an event from inside the program, as a command whose window sends a
// message to itself would.
bool DeliverAgain(Quarn& q, ParsedLine&) {
  std::int32_t result = 0;
  q.RunEventSubroutine("again", EventValues{}, result);
  return !q.Failed();
}

// A handler that causes its own event again without end stops with ErrorCode 34 at a bounded
// depth, with the error box naming the handler's line, instead of running out of stack.
TEST_F(GateTest, EventsNestedWithoutEndStopAtTheirBound) {
  q.CommandTable[CMD_ENDIF] = DeliverAgain;
  RunFailing(Program({Cmd(CMD_DIM) + " depth : INT", Cmd(CMD_ENDIF), Cmd(CMD_END),
                      Cmd(56) + " again", "depth = depth + 1", Cmd(CMD_ENDIF), Cmd(45)}),
             34, 6);
  EXPECT_EQ(NumberOf("depth"), kMaxNestedEvents);
  EXPECT_EQ(q.EventDepth, 0);
}

}  // namespace
}  // namespace quarn
