// The line table, the line parser and label registration.
#include <string>
#include <vector>

#include "program_text.h"

namespace quarn {
namespace {

// Feeds source text to the line table builder, the line parser and the label registration, and
// checks what they leave in the engine q. BuildLines splits a text into LineTable, with
// SourceLines holding each entry's place in the source; RegisterLabels then works on that table,
// so it comes second. Parse takes a single line: 0 means success and 1 failure, with the reason in
// q.ErrorCode. Its result is read through Line(), whose arguments are copied into strings here so
// that whole lists can be compared at once.
std::vector<std::string> Args(const ParsedLine& line) {
  std::vector<std::string> args;
  for (int i = 0; i < line.Count; ++i) args.emplace_back(line.Args[i]);
  return args;
}

using Strings = std::vector<std::string>;

TEST_F(EngineTest, CommentsAndBlankLinesLeaveNoLines) {
  // False means only that no line is left to run; ErrorCode stays 0, so an empty program can be
  // told from a broken one.
  EXPECT_FALSE(BuildLines("; one\r\n' two\r\n\r\n   \t\r\n"));
  EXPECT_EQ(q.LineCount, 0u);
  EXPECT_EQ(q.ErrorCode, 0);
}

TEST_F(EngineTest, CrLfLinesAreNumberedPhysically) {
  ASSERT_TRUE(BuildLines("a\r\n; note\r\n\r\n  b\r\nc"));
  ASSERT_EQ(q.LineCount, 3u);
  EXPECT_STREQ(q.LineTable[1], "b");
  EXPECT_EQ(q.SourceLines[0], 0u);
  EXPECT_EQ(q.SourceLines[1], 3u);
  EXPECT_EQ(q.SourceLines[2], 4u);
}

// A bare LF ends a line without advancing the count, while CR LF advances it, so a and b share 0
// and c gets 1.
TEST_F(EngineTest, BareLfLinesShareTheNextLinesNumber) {
  ASSERT_TRUE(BuildLines("a\nb\r\nc\n; x\nd"));
  ASSERT_EQ(q.LineCount, 4u);
  EXPECT_EQ(q.SourceLines[0], 0u);  // a
  EXPECT_EQ(q.SourceLines[1], 0u);  // b
  EXPECT_EQ(q.SourceLines[2], 1u);  // c
  EXPECT_EQ(q.SourceLines[3], 2u);  // d: the comment advanced the count
}

TEST_F(EngineTest, CodedLineTakesItsCodeAndArguments) {
  ASSERT_EQ(Parse(Cmd(0) + "  \"a,b\", x[1,2], y"), 0);
  EXPECT_EQ(Line().Code, 0);
  // Commas inside quotes or brackets do not split. Blanks before the first argument are dropped,
  // but those after a comma stay in the text, and the kind is found in spite of them.
  EXPECT_EQ(Args(Line()), (Strings{"\"a,b\"", " x[1,2]", " y"}));
  EXPECT_EQ(Line().Kinds[0], kStringLiteral);
  EXPECT_EQ(Line().Kinds[1], kVariableRef);
  EXPECT_EQ(Line().ResultType, kNoResult);
}

TEST_F(EngineTest, CodedLineWithoutArguments) {
  ASSERT_EQ(Parse(Cmd(22) + "   "), 0);
  EXPECT_EQ(Line().Code, 22);
  EXPECT_EQ(Line().Count, 0);
}

TEST_F(EngineTest, ArgumentKinds) {
  struct Case {
    const char* text;
    int kind;
  };
  const Case cases[] = {
      {"5", kNumberLiteral},     {"-5", kExpression},           {".5", kNumberLiteral},
      {"\"s\"", kStringLiteral}, {"\"s\"+b", kExpression},      {"abc", kVariableRef},
      {"#p", kVariableRef},      {"\xFE\xE0\xE5", kExpression}, {"(x)", kExpression},
      {"a[i+1]", kVariableRef},  {"a+1", kExpression},          {"", kEmptyArg},
      {"  ", kEmptyArg},         {"\"a+b\"", kStringLiteral},
  };
  for (const Case& c : cases) {
    // The tested text comes second, behind "1, ", so that an empty one still counts as an
    // argument; a line with nothing after its code has Count 0.
    ASSERT_EQ(Parse(Cmd(0) + "1, " + c.text), 0) << c.text;
    ASSERT_EQ(Line().Count, 2) << c.text;
    EXPECT_EQ(Line().Kinds[1], c.kind) << "argument: " << c.text;
  }
}

// The closing parenthesis leaves a blank in its place, hence " b ". The second list also starts
// and ends with parentheses, but they are not a pair, so nothing is removed.
TEST_F(EngineTest, WholeListInParenthesesIsUnwrapped) {
  ASSERT_EQ(Parse(Cmd(0) + "(a, b)"), 0);
  EXPECT_EQ(Args(Line()), (Strings{"a", " b "}));
  ASSERT_EQ(Parse(Cmd(0) + "(1+2)*3, (4)"), 0);
  EXPECT_EQ(Args(Line()), (Strings{"(1+2)*3", " (4)"}));
}

TEST_F(EngineTest, ConditionalAndCaseKeepTheirParentheses) {
  for (int code : {6, 42}) {
    ASSERT_EQ(Parse(Cmd(code) + "(1, 2)"), 0);
    EXPECT_EQ(Args(Line()), (Strings{"(1, 2)"})) << code;
    EXPECT_EQ(Line().Kinds[0], kExpression);
  }
}

// The arguments are 0 to 25; the last is dropped without an error, which leaves "24" at index 24.
TEST_F(EngineTest, TwentySixArgumentsYieldTwentyFive) {
  std::string list;
  for (int i = 0; i < 26; ++i) list += (i ? "," : "") + std::to_string(i);
  ASSERT_EQ(Parse(Cmd(0) + list), 0);
  EXPECT_EQ(Line().Count, 25);
  EXPECT_STREQ(Line().Args[24], "24");
}

TEST_F(EngineTest, MalformedCodedLinesFail) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {Cmd(0) + "(a", 18}, {Cmd(0) + "a)", 18}, {Cmd(0) + "1, " + std::string(300, 'x'), 1},
      {"\xFF\xEF\xEF", 1},  // code 255 has no handler
      {"\xFF\xEF\xEB", 1},  // code 251 neither
      {"\xFF\xE1", 1},      // a truncated token
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the code checked below cannot be left over from the case
    // before.
    q.ErrorCode = 0;
    EXPECT_EQ(Parse(c.text), 1);
    EXPECT_EQ(q.ErrorCode, c.code);
  }
}

TEST_F(EngineTest, ArgumentOfExactly255CharactersFits) {
  ASSERT_EQ(Parse(Cmd(0) + std::string(255, 'x')), 0);
  EXPECT_EQ(std::string(Line().Args[0]).size(), 255u);
}

TEST_F(EngineTest, CallLinesBecomeCallCommands) {
  // The label has to exist before the parse: a line starting with an unknown name is no call and
  // stops with error 1.
  ASSERT_NE(q.CreateVariable("S", LABEL_0, false), nullptr);
  struct Case {
    const char* text;
    Strings args;
  };
  // A parenthesis directly after the name encloses the argument list and is removed; after a blank
  // it belongs to the first argument, so "(1, 2)" stays whole. Empty parentheses add no argument.
  // The name is matched without regard to case but kept as written.
  const Case cases[] = {
      {"S 1, 2", {"S", "1", " 2"}},  {"S(1, 2)", {"S", "1", " 2 "}}, {"s()", {"s"}}, {"S", {"S"}},
      {"S (1, 2)", {"S", "(1, 2)"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Parse(c.text), 0) << c.text;
    EXPECT_EQ(Line().Code, 44) << c.text;
    EXPECT_EQ(Args(Line()), c.args) << c.text;
  }
}

TEST_F(EngineTest, CallOfAnExternalFunctionIsCommand120) {
  Variable* f = q.CreateVariable("GetTickCount", LABEL_0, false);
  ASSERT_NE(f, nullptr);
  // This flag alone turns the call from command 44 into command 120.
  f->IsExternal = true;
  ASSERT_EQ(Parse("GetTickCount"), 0);
  EXPECT_EQ(Line().Code, 120);
}

TEST_F(EngineTest, LineThatIsNeitherCommandNorCallFails) {
  EXPECT_EQ(Parse("nothing 1, 2"), 1);
  EXPECT_EQ(q.ErrorCode, 1);
}

TEST_F(EngineTest, AssignmentLines) {
  struct Case {
    const char* text;
    const char* target;
    const char* value;
    int kind;
  };
  // The first = splits the line, so "a = b = c" has the value "b = c". Blanks and tabs around both
  // sides are trimmed, and a missing value is an empty argument, not an error.
  const Case cases[] = {
      {"a = 1", "a", "1", kNumberLiteral},
      {"  a[2] =\t\"x\" + b ", "a[2]", "\"x\" + b", kExpression},
      {"a = \"x=1\"", "a", "\"x=1\"", kStringLiteral},
      {"a = \"x\" - b", "a", "\"x\" - b", kStringLiteral},
      {"a = b", "a", "b", kVariableRef},
      {"a = b[i+1]", "a", "b[i+1]", kVariableRef},
      {"a = b+1", "a", "b+1", kExpression},
      {"a = -1", "a", "-1", kExpression},
      {"a = 2.5", "a", "2.5", kNumberLiteral},
      {"a = (1)", "a", "(1)", kExpression},
      {"a = @v", "a", "@v", kExpression},
      {"a = b = c", "a", "b = c", kExpression},
      {"a =", "a", "", kEmptyArg},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Parse(c.text), 0) << c.text;
    EXPECT_EQ(Line().Code, 20);
    EXPECT_EQ(Line().Count, 2);
    EXPECT_STREQ(Line().Args[0], c.target) << c.text;
    EXPECT_STREQ(Line().Args[1], c.value) << c.text;
    EXPECT_EQ(Line().Kinds[1], c.kind) << c.text;
  }
}

TEST_F(EngineTest, LabelsOfEveryFormAreRegistered) {
  ASSERT_TRUE(
      BuildLines("top:\r\n" + Cmd(23) + " here\r\nsub Work(a, b)\r\nLABEL there\r\nx = 1\r\n"));
  ASSERT_TRUE(q.RegisterLabels());
  struct Case {
    const char* name;
    std::int32_t line;
  };
  for (const Case& c : {Case{"top", 0}, Case{"HERE", 1}, Case{"work", 2}, Case{"there", 3}}) {
    Variable* label = q.FindVariable(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->Type, LABEL_0);
    // Capacity holds the label's line, counted from 0. With no blank or comment lines in this
    // text, table index and source line are the same.
    EXPECT_EQ(label->Capacity, c.line) << c.name;
  }
  // The entry is emptied but not removed, so the lines recorded for the later labels still hold.
  EXPECT_STREQ(q.LineTable[0], "");  // the name: line is never executed
  EXPECT_EQ(q.FindVariable("x"), nullptr);
}

TEST_F(EngineTest, LabelClashingWithAVariableStopsRegistration) {
  ASSERT_NE(q.CreateVariable("x", T_INT, true), nullptr);
  ASSERT_TRUE(BuildLines("x:\r\n"));
  EXPECT_FALSE(q.RegisterLabels());
  EXPECT_EQ(q.ErrorCode, 1);
}

}  // namespace
}  // namespace quarn
