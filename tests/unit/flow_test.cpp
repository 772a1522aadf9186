// Loops, conditionals, selections and jumps. Each body line that must not run is a
// command that fails with a code of its own, so the fatal box tells which line ran:
// return outside a call (35), condition loop end without start (40), repeat end
// without start (49).
#include <string>
#include <vector>

#include "conversions.h"
#include "program_text.h"

namespace quarn {
namespace {

// The same else command serves the one-line and the multi-line form.
const std::string kThen = Cmd(218), kElse = Cmd(55);
// The numbers in the names are the error codes, not the command numbers. Cmd(5) and Cmd(79) are
// real loop ends and fail just where no loop of their kind is open, so they cannot mark the body
// of such a loop.
const std::string kFails35 = Cmd(45), kFails40 = Cmd(5), kFails49 = Cmd(79);

struct Case {
  const char* what;
  std::vector<std::string> lines;
  int code;            // expected ErrorCode, 0 for none
  // Counted from 1, and compared only when a code is expected.
  std::uint32_t line;  // expected line of the box
};

TEST_F(EngineTest, ControlFlowTakesTheRightBranches) {
  const Case cases[] = {
      {"multi-line if, false goes to else",
       {Cmd(6) + " 0", kFails35, Cmd(55), kFails40, Cmd(7)},
       40,
       4},
      {"multi-line if, true runs the first branch",
       {Cmd(6) + " 1", kFails40, Cmd(55), kFails35, Cmd(7)},
       40,
       2},
      {"else after a true branch skips to the end",
       {Cmd(6) + " 2>1", Cmd(57), Cmd(55), kFails35, Cmd(7), kFails49},
       49,
       6},
      {"nested if inside a skipped branch",
       {Cmd(6) + " 0", Cmd(6) + " 1", kFails35, Cmd(55), kFails35, Cmd(7), Cmd(55), kFails40,
        Cmd(7)},
       40,
       8},
      {"one-line if, true",
       {Cmd(6) + " 1 " + kThen + " " + kFails40 + " " + kElse + " " + kFails35},
       40,
       1},
      {"one-line if, false with else",
       {Cmd(6) + " 1=2 " + kThen + " " + kFails40 + " " + kElse + " " + kFails35},
       35,
       1},
      {"one-line if, false without else",
       {Cmd(6) + " 0 " + kThen + " " + kFails40, kFails49},
       49,
       2},
      {"one-line if with a jump",
       {Cmd(6) + " 1 " + kThen + " " + Cmd(13) + " away", kFails35, "away:", kFails49},
       49,
       4},
      {"while false skips its body", {Cmd(4) + " 0", kFails35, Cmd(5), kFails49}, 49, 4},
      {"if without end", {Cmd(6) + " 0", Cmd(57)}, 17, 1},
      {"else without end", {Cmd(55)}, 43, 1},
      {"while without end", {Cmd(4) + " 1"}, 39, 1},
      {"repeat without end", {Cmd(78)}, 50, 1},
      {"repeat with an argument", {Cmd(78) + " 1", Cmd(79)}, 1, 1},
      {"repeat end without argument ends after one pass", {Cmd(78), Cmd(79), kFails49}, 49, 3},
      {"selection without end", {Cmd(41) + " 1", Cmd(42) + " 1"}, 36, 1},
      {"case outside a selection", {Cmd(42) + " 1"}, 37, 1},
      {"selection end outside a selection", {Cmd(43)}, 38, 1},
      {"jump to a missing label", {Cmd(13) + " nowhere"}, 12, 1},
      {"jump to a variable that is no label", {Cmd(13) + " SYSTEM_INT0"}, 14, 1},
      {"jump without argument", {Cmd(66)}, 1, 1},
  };
  for (const Case& c : cases) {
    q.Load();
    // Cleared by hand so that a program without a box is not judged by the code of the case before
    // it.
    q.boxCode = 0;
    RunImage(Program(c.lines));
    EXPECT_EQ(q.boxCode, c.code) << c.what;
    if (c.code) {
      EXPECT_EQ(q.boxLine, c.line) << c.what;
    }
  }
}

TEST_F(EngineTest, SelectionRunsTheMatchingCase) {
  auto selection = [](const std::string& selector, bool withDefault) {
    std::vector<std::string> lines = {Cmd(41) + " " + selector,
                                      Cmd(42) + " 1",
                                      kFails35,
                                      Cmd(42) + " 2",
                                      Cmd(42) + " 3",
                                      kFails40,
                                      Cmd(41) + " 9",
                                      Cmd(42) + " 9",
                                      kFails35,
                                      Cmd(43)};
    if (withDefault) lines.insert(lines.end(), {Cmd(52), kFails49});
    lines.push_back(Cmd(43));
    lines.push_back(Cmd(22));
    return Program(lines);
  };
  struct Run {
    std::string selector;
    bool withDefault;
    int code;
    std::uint32_t line;
  };
  const Run runs[] = {
      {"1", true, 35, 3},  // first case
      {"3", true, 40, 6},  // second value of a case with two lines
      {"1+1", false, 40, 6},
      {"9", true, 49, 12},  // the nested case 9 is not one of the outer cases
      {"7", false, 0, 0},   // no match and no default: no body runs
  };
  for (const Run& r : runs) {
    q.Load();
    q.boxCode = 0;
    RunImage(selection(r.selector, r.withDefault));
    EXPECT_EQ(q.boxCode, r.code) << r.selector;
    if (r.code) {
      EXPECT_EQ(q.boxLine, r.line) << r.selector;
    } else {
      // Checked just for the run without a box, since a box stops the program in the middle of a
      // body, before the selection's end is reached.
      EXPECT_EQ(q.Stack.Top(), 0u) << "the selection left its entry";
    }
  }
}

// The jump passes over the end of the selection, so the jump itself has to take the selection's
// entry off the stack.
TEST_F(EngineTest, JumpOutOfASelectionLeavesTheStackAsBefore) {
  RunImage(Program({Cmd(41) + " 1", Cmd(42) + " 1", Cmd(13) + " out", Cmd(43), "out:", Cmd(22)}));
  EXPECT_EQ(q.boxCode, 0);
  EXPECT_EQ(q.Stack.Top(), 0u);
}

TEST_F(EngineTest, CountedLoops) {
  struct Loop {
    const char* header;
    // Value of the variable once the loop is done, one step past the last pass.
    std::int32_t after;
  };
  // The limit is tested after the body, so "1, 0" still makes one pass and leaves 2. With step -3
  // the passes are 10, 7, 4 and 1, leaving -2; with step 2 they are 1, 3 and 5, leaving 7.
  const Loop loops[] = {{"i, 1, 0", 2}, {"i, 10, 1, -3", -2}, {"i, 1, 5", 6}, {"i, 1, 5, 2", 7}};
  for (const Loop& loop : loops) {
    q.Load();
    RunImage(Program({Cmd(2) + " " + loop.header, Cmd(3) + " i"}));
    ASSERT_EQ(q.boxCode, 0) << loop.header;
    Variable* i = q.FindVariable("i");
    ASSERT_NE(i, nullptr);
    // The cast makes the negative result compare as a signed number.
    EXPECT_EQ(static_cast<std::int32_t>(ReadCell(i->Data)), loop.after) << loop.header;
    EXPECT_EQ(i->Extra, 0) << "the loop is no longer active";
  }
  q.Load();
  RunImage(Program({Cmd(2) + " i, 1, 1", Cmd(3) + " i", Cmd(3) + " i"}));
  EXPECT_EQ(q.boxCode, 14);
  EXPECT_EQ(q.boxLine, 3u);
  q.Load();
  // A header without a limit is refused with 56.
  RunImage(Program({Cmd(2) + " i, 1"}));
  EXPECT_EQ(q.boxCode, 56);
}

}  // namespace
}  // namespace quarn
