// Argument evaluation and the expression evaluator.
#include <cstring>
#include <string>

#include "conversions.h"
#include "program_text.h"
#include "quarn/engine_commands.h"

namespace quarn {
namespace {

// Evaluates expression texts and command arguments on a live engine and compares the value, the
// error code and the text-or-number flag left behind. Eval hands its text straight to
// EvalExpression, while Arg wraps it in a print line, parses that and evaluates one argument. Both
// clear ErrorCode first, so the code read afterwards belongs to that call and must be read before
// the next one. Tests that need a command inside an expression put their own handler into
// CommandTable. The Conversions tests at the end need no engine and check number conversions
// against the standard library or fixed values.
class ExpressionTest : public EngineTest {
 protected:
  double Eval(const std::string& text) {
    q.ErrorCode = 0;
    return q.EvalExpression(text.c_str());
  }
  // The text comes from the buffer of SYSTEM_STRING0, not from Eval's return value, and is copied
  // at once because a later evaluation may overwrite it. A numeric result fails the test but still
  // returns whatever the buffer holds.
  std::string EvalString(const std::string& text) {
    Eval(text);
    EXPECT_TRUE(q.StringResult) << text;
    return reinterpret_cast<const char*>(q.SystemString->Base);
  }
  // Evaluates argument 0 of a print line whose argument list is `args`.
  Value* Arg(const std::string& args, int expected, int index = 0) {
    // Null stands for two cases, a line that does not parse and an argument that does not
    // evaluate, so tests that care which error it was read ErrorCode as well.
    q.ErrorCode = 0;
    if (Parse(Cmd(57) + args) != 0) return nullptr;
    return q.EvalArg(value, Line(), index, expected);
  }
  // A member and not a local of Arg, so that the storage given to EvalArg outlives the call. The
  // next Arg fills it again, so check one result before asking for another.
  Value value;
};

TEST_F(ExpressionTest, NumericOperatorsAndPrecedence) {
  struct Case {
    const char* text;
    double result;
  };
  // Equal operators group from the left, even powers: 2^3^2 is 8^2 = 64. A leading sign binds
  // tighter than a power, so -2^2 is 4. The operator || is an exclusive or (110 and 011 give 101,
  // 5), a remainder keeps the sign of its left side, and the leading zero of 010 does not mean
  // octal.
  const Case cases[] = {
      {"2+3*4", 14},   {"2^3^2", 64},
      {"-2^2", 4},     {"1+2=3", 1},
      {"5&3", 1},      {"5|3", 7},
      {"6||3", 5},     {"7%3", 1},
      {"-7%3", -1},    {"10-4-3", 3},
      {"2*(3+4)", 14}, {"((1+2)*(3+4))", 21},
      {"1<>2", 1},     {"1~1", 0},
      {"2<=2", 1},     {"3>=4", 0},
      {"1<2", 1},      {"7/2", 3.5},
      {"&H1F", 31},    {"&hff+1", 256},
      {"0x10", 16},    {"010", 10},
      {"1.5*2", 3},    {".5+.5", 1},
      {"+5", 5},       {"4000000000+1", 4000000001.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Eval(c.text), c.result) << c.text;
    EXPECT_EQ(q.ErrorCode, 0) << c.text;
    EXPECT_FALSE(q.StringResult) << c.text;
  }
}

TEST_F(ExpressionTest, Strings) {
  EXPECT_EQ(EvalString("\"ab\"+\"cd\""), "abcd");
  // Parentheses inside quotes are text and must not count when groups are matched.
  EXPECT_EQ(EvalString("(\"a(\")+\"b)\""), "a(b)");
  // Comparing two texts gives a number, so StringResult has to be false again although both
  // operands were texts.
  EXPECT_EQ(Eval("\"ab\"=\"ab\""), 1);
  EXPECT_FALSE(q.StringResult);
  EXPECT_EQ(Eval("\"ab\"<\"b\""), 1);
  EXPECT_EQ(Eval("\"\xE9\">\"z\""), 1);  // bytes compare unsigned
  Eval("\"a\"+1");
  EXPECT_EQ(q.ErrorCode, 1);
  Eval("\"open");
  EXPECT_EQ(q.ErrorCode, 1);
}

TEST_F(ExpressionTest, Errors) {
  struct Case {
    std::string text;
    int code;
  };
  // The text of 1024 digits is one character longer than the working copy holds;
  // WorkingCopyHoldsExactly1023Characters tests the longest that fits. Each failure also returns
  // 0.
  const Case cases[] = {
      {"7%0", 8}, {"1/0", 8},      {"@nothing", 24}, {"nobody+1", 10}, {std::string(1024, '1'), 1},
      {"1+", 1},  {Const(498), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), 0) << c.text;
    EXPECT_EQ(q.ErrorCode, c.code) << c.text;
  }
}

TEST_F(ExpressionTest, WorkingCopyHoldsExactly1023Characters) {
  // 1 + 1020 + 2 characters make 1023. The blanks fill the copy without adding operators, so no
  // other limit is met first.
  std::string text = "1" + std::string(1020, ' ') + "+1";
  ASSERT_EQ(text.size(), 1023u);
  EXPECT_EQ(Eval(text), 2);
  EXPECT_EQ(q.ErrorCode, 0);
}

TEST_F(ExpressionTest, FourteenOperatorsPerLevel) {
  std::string fourteen = "1";
  for (int i = 0; i < 14; ++i) fourteen += "+1";
  EXPECT_EQ(Eval(fourteen), 15);
  // One more operator makes fifteen on a level: the result is 0 and the code 16. The next Eval
  // clears that code before its two groups, which have fourteen operators each and one between
  // them.
  EXPECT_EQ(Eval(fourteen + "+1"), 0);
  EXPECT_EQ(q.ErrorCode, 16);
  EXPECT_EQ(Eval("(" + fourteen + ")+(" + fourteen + ")"), 30);  // one level each
}

TEST_F(ExpressionTest, StringSlotsRunOutAfter28Groups) {
  // Builds n nested groups, innermost first: groups(3) is ((("x")+"x")+"x"). Each group adds one
  // x, so the length of the result shows that none was lost.
  auto groups = [](int n) {
    std::string text = "(\"x\")";
    for (int i = 1; i < n; ++i) text = "(" + text + "+\"x\")";
    return text;
  };
  EXPECT_EQ(EvalString(groups(28)), std::string(28, 'x'));
  Eval(groups(29));
  EXPECT_EQ(q.ErrorCode, 32);
}

TEST_F(ExpressionTest, ConstantsReadAsUnsigned) {
  EXPECT_EQ(Eval(Const(5)), 131072);
  // 2147483648 is 2^31, which a signed 32-bit reading would turn negative; likewise 4294967295
  // below would become -1.
  EXPECT_EQ(Eval(Const(12)), 2147483648.0);
  EXPECT_EQ(Eval(Const(219)), 4294967295.0);
  EXPECT_EQ(Eval("-" + Const(37)), -1);
}

TEST_F(ExpressionTest, NamedValuesAndVariables) {
  // Stored in capitals and asked for as @abc, so the lookup has to ignore the case of the name.
  q.NamedValues["ABC"] = 5;
  EXPECT_EQ(Eval("@abc+1"), 6);
  Variable* x = q.CreateVariable("x", T_INT, true);
  WriteCell(x->Data, static_cast<std::uint32_t>(-5));
  EXPECT_EQ(Eval("x*2"), -10);
  EXPECT_EQ(Eval("(x)"), -5);
  EXPECT_EQ(Eval("-(x)"), 5);
  Variable* w = q.CreateVariable("w", T_WORD, true);
  // Both bytes are set, so the WORD reads as 65535 and not -1. The CHAR below holds the same byte
  // FF but is signed and reads as -1.
  w->Data[0] = 0xFF, w->Data[1] = 0xFF;
  EXPECT_EQ(Eval("w+0"), 65535);
  Variable* c = q.CreateVariable("c", T_CHAR, true);
  c->Data[0] = 0xFF;
  EXPECT_EQ(Eval("c+0"), -1);
  Variable* s = q.CreateVariable("s", T_STRING, true);
  std::strcpy(reinterpret_cast<char*>(s->Data), "hi");
  EXPECT_EQ(EvalString("s+\"!\""), "hi!");
  EXPECT_EQ(EvalString("(s)"), "hi");
  Variable* a = q.CreateVariable("a[3]", T_INT, true);
  // Byte 8 is the start of element 2, as an INT takes 4 bytes. With x = 1 the index x+1 selects
  // it, and 9*2 gives 18.
  WriteCell(a->Base + 8, 9);
  WriteCell(x->Data, 1);
  EXPECT_EQ(Eval("a[x+1]*2"), 18);
  EXPECT_EQ(Eval("a[(x+1)*1]+1"), 10);
}

// A command that returns the sum of its arguments and counts its variable arguments.
bool SumCommand(Quarn& q, ParsedLine& line) {
  double sum = 0;
  int references = 0;
  for (int i = 0; i < line.Count; ++i) {
    Value v;
    if (!q.EvalArg(v, line, i, kAnyNumber)) return false;
    sum += v.Double;
    references += line.Kinds[i] == kVariableRef;
  }
  // Packs two answers into one integer: the last digit counts the variable references and the rest
  // is the sum with one decimal place. For 1, 2.5 and x = 4 that is 75 + 1 = 76.
  q.SetIntResult(line, static_cast<std::int32_t>(sum * 10 + references));
  return true;
}

bool GreetCommand(Quarn& q, ParsedLine& line) {
  Value v;
  if (!q.EvalArg(v, line, 0, T_STRING)) return false;
  // The joined text is a temporary that dies at the end of this statement, so SetStringResult must
  // be done with the pointer when it returns.
  q.SetStringResult(line, (std::string("hello ") + v.Str).c_str());
  return true;
}

// Command codes for the test's own handlers: codes that do nothing or that no layer registers,
// whose rows let any count through to the handler.
int SpareCode(int nth) {
  // Scans an engine of its own, so handlers a test has already replaced in its engine cannot shift
  // which code nth means.
  RecordingEngine q;
  // The decrement stands last in the condition so that it runs only for codes that passed the
  // other checks. With nth = 1 the first match is counted off and the second returned.
  for (int code = 0; code < kCommandCount; ++code)
    if ((q.CommandTable[code] == &Unimplemented || q.CommandTable[code] == &NoOp) &&
        kCommandInfo[code].Least == 0 && kCommandInfo[code].Most == kMaxArgs && nth-- == 0)
      return code;
  ADD_FAILURE() << "no spare command code";
  return 0;
}
TEST_F(ExpressionTest, CommandsCalledInsideExpressions) {
  const int kSum = SpareCode(0), kGreet = SpareCode(1);
  q.CommandTable[kSum] = SumCommand;
  q.CommandTable[kGreet] = GreetCommand;
  Variable* x = q.CreateVariable("x", T_INT, true);
  WriteCell(x->Data, 4);
  EXPECT_EQ(Eval(Cmd(kSum) + "(1, 2.5, x)"), 75 + 1);  // x arrives as a variable reference
  // The call gives 20, which is doubled before 1 is added: 41.
  EXPECT_EQ(Eval("1+" + Cmd(kSum) + "(2)*2"), 41);
  EXPECT_EQ(Eval(Cmd(kSum) + "((x), -x)"), 0 + 1);  // (x) stays a name, -x an expression
  EXPECT_EQ(EvalString(Cmd(kGreet) + "(\"a\"+\"b\")"), "hello ab");
  EXPECT_EQ(Eval(Cmd(kSum) + "()"), 0);
  // The command gets no arguments and gives 0, to which 1 is added. Had +1 been taken as its
  // argument, the result would be 10.
  EXPECT_EQ(Eval(Cmd(kSum) + "+1"), 1);  // without arguments the command runs as a line
}

// A command that gives back the 64-bit form of its argument as an INT64 result.
bool Wide64Command(Quarn& q, ParsedLine& line) {
  Value v;
  if (!q.EvalArg(v, line, 0, kAnyNumber)) return false;
  // Passes on Int64 and not Double, since a double would already have lost the low bits these
  // tests look for.
  q.SetInt64Result(line, v.Int64);
  return true;
}

TEST_F(ExpressionTest, SixtyFourBitIntegersAreExact) {
  q.CommandTable[202] = Wide64Command;
  const std::int64_t big = 9007199254740993;  // 2^53 + 1: no double holds it
  // Copies the eight bytes unchanged, which serves T_INT64 and T_UINT64 alike.
  auto set = [this](const char* name, int type, std::int64_t bits) {
    Variable* v = q.CreateVariable(name, type, true);
    std::memcpy(v->Data, &bits, 8);
  };
  set("a", T_INT64, big);
  set("m", T_INT64, INT64_MAX);
  set("u", T_UINT64, big);
  Variable* d = q.CreateVariable("d", T_DOUBLE, true);
  const double one = 1;
  std::memcpy(d->Data, &one, 8);
  struct Case {
    std::string text;
    std::int64_t exact;
  };
  // Overflow wraps modulo 2^64: m+1 becomes INT64_MIN, and 0-m-2 passes below the minimum to
  // INT64_MAX. A division stays an integer when nothing remains, as with a/3; a/2 leaves a
  // remainder and is found among the doubles below.
  const Case exact[] = {
      {"a+1", big + 1},
      {"a-1", big - 1},
      {"a*3", big * 3},
      {"-a", -big},
      {"(a)", big},
      {"a%10", 3},
      {"a/3", big / 3},
      {"(a+1)/2", (big + 1) / 2},
      {"a&1", 1},
      {"a|2", big | 2},
      {"m+1", INT64_MIN},
      {"m*2", -2},
      {"0-m-2", INT64_MAX},
      {"u+a", 2 * big},
      {"9007199254740993+0", big},
      {"a+2*3", big + 6},
      {"(a+1)+(2*3)", big + 7},
      {Cmd(202) + "(a*2)", 2 * big},
      {Cmd(202) + "(m+1)", INT64_MIN},
      {Cmd(202) + "(a)+1", big + 1},
  };
  for (const Case& c : exact) {
    Eval(c.text);
    EXPECT_EQ(q.ErrorCode, 0) << c.text;
    EXPECT_TRUE(q.WideResult) << c.text;
    // The double that Eval returns cannot show the difference between big and big - 1, so the
    // exact bits are compared.
    EXPECT_EQ(q.WideBits, c.exact) << c.text;
  }
  // Comparisons give 1 or 0; with a DOUBLE, a remainder or a power the result is a double.
  struct Plain {
    const char* text;
    double result;
  };
  // 2147483647*2 passes the 32-bit range but has no 64-bit operand, so it is an ordinary double.
  const Plain plain[] = {
      {"a=9007199254740993", 1},     {"a=9007199254740992", 0},      {"a>9007199254740992", 1},
      {"a+d", 9007199254740992.0},   {"a/2", 4503599627370496.5},    {"a^1", 9007199254740992.0},
      {"a+0.5", 9007199254740992.0}, {"2147483647*2", 4294967294.0},
  };
  for (const Plain& c : plain) {
    EXPECT_EQ(Eval(c.text), c.result) << c.text;
    EXPECT_FALSE(q.WideResult) << c.text;
  }
  // The divisor is a computed 64-bit zero, so the integer path needs its own check for zero.
  const char* byZero[] = {"a/(a-a)", "a%(a-a)"};
  for (const char* text : byZero) {
    Eval(text);
    EXPECT_EQ(q.ErrorCode, 8) << text;
  }
  // An argument: a DOUBLE, whose integer forms are the exact ones.
  Value* v = Arg("a+1", kAnyType);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Type, T_DOUBLE);
  EXPECT_TRUE(v->WideInteger);
  EXPECT_EQ(v->Int64, big + 1);
  // Int holds the low 32 bits; big + 1 is 2^53 + 2, so that is 2.
  EXPECT_EQ(v->Int, static_cast<std::int32_t>(static_cast<std::uint32_t>(big + 1)));
}

TEST_F(ExpressionTest, LongStringResultsReachCalledCommands) {
  const int kGreet = SpareCode(1);
  q.CommandTable[kGreet] = GreetCommand;
  Variable* s = q.CreateVariable("s", T_STRING, true);
  // No terminator is written: the test relies on the byte after the 200th being zero in a new
  // variable.
  std::memset(s->Data, 'y', 200);
  EXPECT_EQ(EvalString(Cmd(kGreet) + "(s+s)"), "hello " + std::string(400, 'y'));
}

TEST_F(ExpressionTest, ArgumentLiterals) {
  // Too large for an INT, a decimal literal is refused with code 20; without a demanded type it
  // becomes an INT64. The hexadecimal 0xFFFFFFFF below is accepted as a bit pattern and gives -1.
  Value* v = Arg("4000000000", T_INT);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(q.ErrorCode, 20);
  ASSERT_NE(v = Arg("4000000000", kAnyType), nullptr);
  EXPECT_EQ(v->Type, T_INT64);
  EXPECT_EQ(v->Int64, 4000000000LL);
  ASSERT_NE(v = Arg("0xFFFFFFFF", T_INT), nullptr);
  EXPECT_EQ(v->Int, -1);
  EXPECT_EQ(v->Int64, 0xFFFFFFFFLL);
  // A bare fraction is refused where a DOUBLE is demanded, but in parentheses it is evaluated as
  // an expression and accepted.
  EXPECT_EQ(Arg("2.5", T_DOUBLE), nullptr);
  EXPECT_EQ(q.ErrorCode, 14);
  ASSERT_NE(v = Arg("(2.5)", T_DOUBLE), nullptr);
  EXPECT_EQ(v->Double, 2.5);
  ASSERT_NE(v = Arg("2.75", T_FLOAT), nullptr);
  EXPECT_EQ(v->Int, 2);
  ASSERT_NE(v = Arg("7", kWindowOrDialog), nullptr);
  EXPECT_EQ(v->Type, T_WINDOW);
  EXPECT_EQ(v->Object, 7u);
  ASSERT_NE(v = Arg(" \"a,b\"", T_STRING), nullptr);
  EXPECT_STREQ(v->Str, "a,b");
  EXPECT_EQ(Arg("x", kAnyNumber), nullptr);
  EXPECT_EQ(Arg("\"x\"", kAnyNumber), nullptr);
  EXPECT_EQ(q.ErrorCode, 19);
  // An empty argument between commas is code 1, while an index past the last argument is code 56.
  EXPECT_EQ(Arg("1,,2", kAnyType, 1), nullptr);
  EXPECT_EQ(q.ErrorCode, 1);
  EXPECT_EQ(Arg("1", kAnyType, 1), nullptr);
  EXPECT_EQ(q.ErrorCode, 56);
}

TEST_F(ExpressionTest, ArgumentVariables) {
  Variable* u = q.CreateVariable("u", T_UINT, true);
  WriteCell(u->Data, 0xFFFFFFFFu);
  Value* v = Arg("u", T_INT);
  ASSERT_NE(v, nullptr);
  // The variable's own type decides how it is read: a UINT keeps its large value although an INT
  // was asked for.
  EXPECT_EQ(v->Double, 4294967295.0);
  EXPECT_EQ(v->Var, u);
  Variable* label = q.CreateVariable("here", LABEL_0, false);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Arg("here", kAnyType), nullptr);
  EXPECT_EQ(q.ErrorCode, 1);
}

TEST(Conversions, DecimalReadingMatchesTheLibrary) {
  for (const char* text :
       {"0", "7", "010", "123 ", "2147483648", "999999999999999999", "9223372036854775807",
        "9223372036854775808", "99999999999999999999", "12abc", "x", ""}) {
    char* ours = nullptr;
    char* theirs = nullptr;
    EXPECT_EQ(ParseDecimal(text, &ours), std::strtoll(text, &theirs, 10)) << text;
    // Both readers get the same text, so equal end pointers mean that they stopped at the same
    // character. For "x" and the empty text that is the start.
    EXPECT_EQ(ours, theirs) << text;
  }
}

TEST(Conversions, TruncationKeepsBitPatterns) {
  // Too large for 32 signed bits, the number keeps its low 32 bits, all ones, and so reads as -1.
  // The 64-bit form instead stops at its limits, and a NaN gives 0.
  EXPECT_EQ(TruncateToInt32(4294967295.0), -1);
  EXPECT_EQ(TruncateToInt32(-3.7), -3);
  EXPECT_EQ(TruncateToInt64(1e300), INT64_MAX);
  EXPECT_EQ(TruncateToInt64(-1e300), INT64_MIN);
  EXPECT_EQ(TruncateToInt64(0.0 / 0.0), 0);
}

// Below 2^63 in magnitude truncation is the plain conversion, whichever way it is computed.
TEST(Conversions, TruncationIsThePlainConversionWithinRange) {
  std::vector<double> values;
  // The bases lie around powers of two such as 2^31, 2^32 and 2^53, and the deltas step across
  // each. Near the largest ones small deltas vanish in rounding, which only repeats a value.
  for (double base : {2147483647.0, 2147483648.0, 4294967295.0, 4294967296.0, 6442450944.0, 1e12,
                      4503599627370496.0, 9007199254740991.0, 9007199254740992.0, 1e17})
    for (double delta : {-1.0, -0.75, -0.5, -0.25, 0.0, 0.25, 0.5, 0.75, 1.0})
      values.push_back(base + delta);
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps by definition, and the fixed start gives the same numbers on each
    // run, so a failure can be repeated.
    state = state * 1103515245u + 12345u;
    // The first factor stays under 100000, less than 2^17, and the exponent runs from 10 to 45, so
    // the product stays below 2^62.
    double magnitude = std::ldexp(static_cast<double>(state % 100000) + (state >> 20) / 4096.0,
                                  static_cast<int>(state % 36) + 10);  // below 2^63
    values.push_back(magnitude);
  }
  for (double value : values) {
    for (double d : {value, -value}) {
      volatile double plain = d;  // the library's 64-bit conversion, not the function's path
      EXPECT_EQ(TruncateToInt64(d), static_cast<std::int64_t>(plain)) << std::fixed << d;
    }
  }
}

}  // namespace
}  // namespace quarn
