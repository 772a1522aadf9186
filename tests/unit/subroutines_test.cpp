// Subroutine calls: recursion depth, results, and the entry that window events use.
#include <string>

#include "conversions.h"
#include "program_text.h"

namespace quarn {
namespace {

// depth(n) returns n by calling itself n times, inside an expression.
const std::string kRecursion = Cmd(83) + " depth(n : INT)\r\n" + Cmd(22) + "\r\n" + Cmd(56) +
                               " depth\r\n" + Cmd(6) + " n " + Cmd(218) + " " + Cmd(45) +
                               " depth(n-1)+1 " + Cmd(55) + " " + Cmd(45) + " 0\r\n";

TEST_F(EngineTest, RecursionTwoThousandDeep) {
  ASSERT_TRUE(RunImage(kRecursion));
  EXPECT_EQ(q.EvalExpression("depth(2000)"), 2000);
  EXPECT_EQ(q.ErrorCode, 0);
  EXPECT_EQ(q.Stack.Top(), 0u);
  EXPECT_TRUE(q.ScopeStack.empty());
  EXPECT_EQ(q.EvalExpression("depth(2047)"), 2047);  // 2048 active calls
  EXPECT_EQ(q.ErrorCode, 0);
}

TEST_F(EngineTest, CallNumber2049FailsWithCode34) {
  ASSERT_TRUE(RunImage(kRecursion));
  q.EvalExpression("depth(2048)");
  EXPECT_EQ(q.ErrorCode, 34);
}

TEST_F(EngineTest, ReturnOutsideACall) {
  EXPECT_FALSE(RunImage(Cmd(57) + "\r\n" + Cmd(45) + " 1\r\n"));
  EXPECT_EQ(q.boxCode, 35);
  EXPECT_EQ(q.boxLine, 2u);
}

TEST_F(EngineTest, ErrorInsideASubroutineNamesItsLine) {
  EXPECT_FALSE(RunImage(Cmd(44) + " work\r\n" + Cmd(22) + "\r\n" + Cmd(56) + " work\r\n" + Cmd(57) +
                        "\r\n" + Cmd(5) + "\r\n"));
  EXPECT_EQ(q.boxCode, 40);
  EXPECT_EQ(q.boxLine, 5u);
}

TEST_F(EngineTest, EndOfProgramInsideASubroutineStopsWithoutABox) {
  EXPECT_TRUE(RunImage(Cmd(44) + " work\r\n" + Cmd(56) + " work\r\n" + Cmd(57) + "\r\n"));
  EXPECT_EQ(q.boxCode, 0);
}

TEST_F(EngineTest, ParametersDeclaredTwice) {
  EXPECT_FALSE(
      RunImage(Cmd(83) + " s(a : INT)\r\n" + Cmd(83) + " s(b : INT)\r\n" + Cmd(56) + " s\r\n"));
  EXPECT_EQ(q.boxCode, 51);
  EXPECT_EQ(q.boxLine, 2u);
}

TEST_F(EngineTest, ArgumentsOfTheWrongTypeStopTheCall) {
  const std::string subs = Cmd(83) + " f(x : FLOAT)\r\n" + Cmd(83) + " c(x : CHAR)\r\n";
  struct Case {
    const char* call;
    int code;
  };
  for (const Case& c : {Case{" f, \"text\"", 14}, Case{" c, 1", 62}, Case{" f, 4000000000", 14},
                        Case{" nobody, 1", 12}}) {
    q.Load();
    q.boxCode = 0;
    RunImage(subs + Cmd(44) + c.call + "\r\n" + Cmd(22) + "\r\n" + Cmd(56) + " f\r\n" + Cmd(45) +
             "\r\n" + Cmd(56) + " c\r\n" + Cmd(45) + "\r\n");
    EXPECT_EQ(q.boxCode, c.code) << c.call;
    EXPECT_EQ(q.boxLine, 3u) << c.call;
    EXPECT_TRUE(q.ScopeStack.empty()) << c.call;
  }
}

// The way a window event reaches its handler: from outside the run loop, with the
// event's values in the constant table while the handler runs.
TEST_F(EngineTest, EventSubroutineSeesTheEventAndRestoresEverything) {
  ASSERT_TRUE(RunImage(Cmd(22) + "\r\n" + Cmd(56) + " onEvent\r\n" + Cmd(6) + " " + Const(0) +
                       "=5 & " + Const(63) + "=7 " + Cmd(218) + " " + Cmd(45) + " 42 " + Cmd(55) +
                       " " + Cmd(45) + " 1\r\n"));
  q.LineIndex = 0;
  q.ConstantTable[0] = 11;
  q.ConstantTable[63] = 22;
  EventValues event;
  event.Message = 5;
  event.ControlId = 7;
  std::int32_t result = -1;
  ASSERT_TRUE(q.RunEventSubroutine("onEvent", event, result));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(q.LineIndex, 0u);
  EXPECT_EQ(q.ConstantTable[0], 11);
  EXPECT_EQ(q.ConstantTable[63], 22);
  EXPECT_EQ(q.Stack.Top(), 0u);
  EXPECT_TRUE(q.ScopeStack.empty());
}

TEST_F(EngineTest, EventSubroutineReturningNoIntGivesZero) {
  ASSERT_TRUE(RunImage(Cmd(22) + "\r\n" + Cmd(56) + " quiet\r\n" + Cmd(45) + "\r\n" + Cmd(56) +
                       " real\r\n" + Cmd(45) + " 2.5\r\n"));
  std::int32_t result = -1;
  ASSERT_TRUE(q.RunEventSubroutine("quiet", EventValues{}, result));
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(q.RunEventSubroutine("real", EventValues{}, result));
  EXPECT_EQ(result, 0);
  q.ErrorCode = 8;
  EXPECT_FALSE(q.RunEventSubroutine("quiet", EventValues{}, result));  // no events after an error
}

// The expression `many(3)+1` is kept by text; the subroutine it calls evaluates more texts
// than are kept, so the store of compiled expressions empties while that expression is
// still being evaluated. It must finish with its own compiled form intact.
TEST_F(EngineTest, ExpressionKeptWhileItsCallEmptiesTheStore) {
  std::string program = Cmd(83) + " many(n : INT)\r\n" + Cmd(22) + "\r\n" + Cmd(56) + " many\r\n";
  for (int i = 0; i < 4200; ++i) program += Cmd(37) + " n-n+2+0*" + std::to_string(i) + "\r\n";
  program += Cmd(45) + " n*10\r\n";
  ASSERT_TRUE(RunImage(program));
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(q.EvalExpression("many(3)+1+many(4)"), 71);
    EXPECT_EQ(q.ErrorCode, 0);
  }
  EXPECT_EQ(q.DecimalPlaces, 2);
}

}  // namespace
}  // namespace quarn
