// Assignment (command 20): literals, expressions and variables converted to the target's
// type, several values into consecutive elements, and variables created on assignment.
#include <cstring>
#include <string>
#include <vector>

#include "program_text.h"

namespace quarn {
namespace {

// Runs small source programs through the interpreter and checks what an assignment leaves in its
// target, or the code and line at which the run stops. Programs are built from text, with numbered
// commands spelled by Cmd, and the results are read back by name or straight from the variable's
// memory. Some tests first create variables through q, and the program then uses them as
// assignment sources without declaring them. Table-driven tests go through StoreCase and
// StoreProgram, which put a whole table into one run.
class AssignmentTest : public ProgramTest {
 protected:
  // Creates a variable before the run, with its element set to the bytes of `value`.
  template <class T>
  Variable* Source(const char* name, int type, T value) {
    Variable* v = q.CreateVariable(name, type, true);
    EXPECT_NE(v, nullptr) << name;
    // Copies sizeof value raw bytes without conversion, so T must have the width that `type`
    // stores; hence the explicit std::uint16_t for T_WORD and std::uint8_t for T_CHAR in the
    // callers.
    if (v) std::memcpy(v->Data, &value, sizeof value);
    return v;
  }
};

// One target declared as `type`, assigned `value`, read back as expressions read it.
struct StoreCase {
  const char* type;
  const char* value;
  // Compared exactly, with no tolerance, so the tables use values a double holds exactly, such as
  // 0.125 or 2^40.
  double expected;
};

// Declares t0, t1, ... with the cases' types, assigns each its value in one run.
std::string StoreProgram(const std::vector<StoreCase>& cases) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The tests rebuild the same names from the index to read the results, so the naming here and
    // there must stay in step.
    std::string name = "t" + std::to_string(i);
    lines.push_back(Cmd(21) + " " + name + " : " + cases[i].type);
    lines.push_back(name + " = " + cases[i].value);
  }
  return Program(lines);
}

TEST_F(AssignmentTest, NumberLiteralsAreReadForTheTargetType) {
  // A leading 0 means octal for INT (010 is 8) but not for DOUBLE or INT64 (010 is 10). Values too
  // wide for the target keep their low bits: 321 - 256 = 65 in a CHAR, 70000 - 65536 = 4464 in a
  // WORD.
  const std::vector<StoreCase> cases = {
      {"INT", "3.7", 3},
      {"INT", "010", 8},
      {"INT", "0x1F", 31},
      {"INT", "0xFFFFFFFF", -1},
      {"CHAR", "321", 65},
      {"WORD", "70000", 4464},
      {"UINT", "4294967295", 4294967295.0},
      {"FLOAT", "2.5", 2.5},
      {"DOUBLE", "010", 10},
      {"INT64", "010", 10},
      {"INT64", "9000000000", 9e9},
      {"UINT64", "0x10", 16},
      {"MEMORY", "0x20", 32},
  };
  RunClean(StoreProgram(cases));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = "t" + std::to_string(i);
    // All cases share one run, so the message is what tells which of them went wrong.
    EXPECT_EQ(NumberOf(name.c_str()), cases[i].expected)
        << cases[i].type << " = " << cases[i].value;
  }
}

TEST_F(AssignmentTest, ExpressionsAreTruncatedToTheTargetWidth) {
  // Parentheses or an operator make the value an expression. The fraction is dropped towards zero
  // (-3.7 gives -3), then the low bits are kept: 300+1 is 301, and 301 - 256 = 45 in a CHAR.
  const std::vector<StoreCase> cases = {
      {"INT", "-3.7", -3},           {"INT", "(3.7)", 3},
      {"CHAR", "300+1", 45},         {"WORD", "0-1", 65535},
      {"UINT", "0-1", 4294967295.0}, {"FLOAT", "1/4", 0.25},
      {"DOUBLE", "1/8", 0.125},      {"INT64", "0-2^40", -1099511627776.0},
  };
  RunClean(StoreProgram(cases));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = "t" + std::to_string(i);
    EXPECT_EQ(NumberOf(name.c_str()), cases[i].expected)
        << cases[i].type << " = " << cases[i].value;
  }
}

TEST_F(AssignmentTest, VariableSourcesConvertByTheTable) {
  Source("c", T_CHAR, std::uint8_t{200});
  Source("i", T_INT, std::int32_t{-2});
  Source("w", T_WORD, std::uint16_t{65535});
  Source("u", T_UINT, std::uint32_t{0xFFFFFFFF});
  Source("f", T_FLOAT, 2.75f);
  Source("d", T_DOUBLE, -7.9);
  Source("l", T_INT64, std::int64_t{-5});
  Source("g", T_UINT64, ~std::uint64_t{0});
  Variable* s = q.CreateVariable("s", T_STRING, true);
  ASSERT_NE(s, nullptr);
  std::strcpy(reinterpret_cast<char*>(s->Data), "hi");
  // The result depends on both types. CHAR 200 widens to 200 in an INT, yet a CHAR target holding
  // the same byte reads back as 200 - 256 = -56. A UINT64 with all bits set arrives in a DOUBLE as
  // -1, so it converts as a signed number. 4294967295 has no exact float and rounds to 4294967296.
  // -7.9 becomes -7, which is 65536 - 7 = 65529 in a WORD.
  const std::vector<StoreCase> cases = {
      {"INT", "c", 200},
      {"INT", "w", 65535},
      {"INT", "f", 2},
      {"INT", "d", -7},
      {"INT", "u", -1},
      {"UINT", "i", 4294967294.0},
      {"FLOAT", "u", 4294967296.0},
      {"FLOAT", "i", -2},
      {"WORD", "i", 65534},
      {"WORD", "d", 65529},
      {"DOUBLE", "g", -1},
      {"DOUBLE", "u", 4294967295.0},
      {"DOUBLE", "f", 2.75},
      {"INT64", "i", -2},
      {"INT64", "u", 4294967295.0},
      {"INT64", "d", -7},
      {"INT64", "g", -1},
      {"UINT64", "l", -5},
      {"CHAR", "s", 'h'},
      {"CHAR", "i", -2},
      {"CHAR", "d", -7},
      {"CHAR", "c", -56},
  };
  RunClean(StoreProgram(cases));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = "t" + std::to_string(i);
    EXPECT_EQ(NumberOf(name.c_str()), cases[i].expected)
        << cases[i].type << " = " << cases[i].value;
  }
}

TEST_F(AssignmentTest, ValuesThatCannotBeStoredGiveCode11) {
  const std::string declarations =
      Cmd(21) + " n : INT\r\n" + Cmd(21) + " s : STRING\r\n" + Cmd(21) + " l : INT64\r\n" +
      Cmd(21) + " u : UINT\r\n" + Cmd(21) + " w : WORD\r\n" + Cmd(21) + " fh : FILE\r\n" + Cmd(21) +
      " win, win2 : WINDOW\r\n" + Cmd(21) + " m : MEMORY\r\n" + Cmd(21) + " d : DOUBLE\r\n" +
      Cmd(23) + " there\r\n";
  // Conversion is not symmetric: n = l and w = u stop here, while INT64 from INT and WORD from INT
  // are accepted in the table test above.
  for (const char* line :
       {"s = 5", "s = 1+2", "n = \"x\"", "n = l", "w = u", "n = s", "fh = 1", "fh = (1)",
        "fh = SYSTEM_STDOUT0", "win = win2", "win = 5", "m = d", "l = win", "there = 1"})
    ExpectStop(declarations + line + "\r\n", 11, 11);
}

TEST_F(AssignmentTest, MalformedAssignments) {
  ExpectStop(Program({"s = \"abc"}), 1, 1);
  ExpectStop(Program({Cmd(20) + " n"}), 56, 1);
  ExpectStop(Program({Cmd(20) + " n,"}), 1, 1);
}

TEST_F(AssignmentTest, StringTargets) {
  Source("c", T_CHAR, 'J');
  // t takes its copy before s = c changes s, so t must still read "hello" afterwards. short has
  // room for 3 characters, and the rest of "abcdef" is cut off without an error.
  RunClean(Program({
      Cmd(21) + " s, t, e : STRING",
      Cmd(21) + " short[3] : ISTRING",
      "s = \"hello\"",
      "t = s",
      "s = c",
      "short = \"abcdef\"",
      "e = \"a\" + \"b\"",
  }));
  EXPECT_EQ(TextOf("s"), "Jello");  // a CHAR replaces only the first character
  EXPECT_EQ(TextOf("t"), "hello");
  EXPECT_EQ(TextOf("short"), "abc");
  EXPECT_EQ(TextOf("e"), "ab");
}

TEST_F(AssignmentTest, SeveralValuesFillConsecutiveElements) {
  RunClean(Program({
      Cmd(21) + " a[3] : INT",
      Cmd(21) + " names[2] : STRING",
      Cmd(20) + " a[0], 1, 2, 3",
      Cmd(20) + " names[0], \"x\", \"y\"",
  }));
  EXPECT_EQ(NumberOf("a[0]"), 1);
  EXPECT_EQ(NumberOf("a[1]"), 2);
  EXPECT_EQ(NumberOf("a[2]"), 3);
  EXPECT_EQ(TextOf("names[0]"), "x");
  EXPECT_EQ(TextOf("names[1]"), "y");
}

TEST_F(AssignmentTest, ValuesBeyondTheEndOfTheArray) {
  // Storing starts at a[1], so 7 and 8 fit and 9 would need a[3], one past the end.
  RunFailing(Program({Cmd(21) + " a[3] : INT", Cmd(20) + " a[1], 7, 8, 9"}), 65, 2);
  EXPECT_EQ(NumberOf("a[1]"), 7);  // the values before the end are stored
  EXPECT_EQ(NumberOf("a[2]"), 8);
  ExpectStop(Program({Cmd(21) + " a[3] : INT", Cmd(20) + " a[0], 1, 2, 3, 4"}), 65, 2);
  ExpectStop(Program({Cmd(21) + " s : STRING", Cmd(20) + " s, \"x\", \"y\""}), 65, 2);
  // A plain INT given two values stops with code 1, not with the 65 that a STRING or an array
  // gives.
  ExpectStop(Program({Cmd(21) + " n : INT", Cmd(20) + " n, 1, 2"}), 1, 2);
}

TEST_F(AssignmentTest, ValuesFromTheTargetArrayItself) {
  // Reading a[0] moves the array's current element; the values still go to a[1], a[2].
  RunClean(Program({Cmd(21) + " a[3] : INT", "a[0] = 7", Cmd(20) + " a[1], a[0], 9"}));
  EXPECT_EQ(NumberOf("a[0]"), 7);
  EXPECT_EQ(NumberOf("a[1]"), 7);
  EXPECT_EQ(NumberOf("a[2]"), 9);
}

TEST_F(AssignmentTest, AutoDeclareChoosesTheTypeFromTheValue) {
  q.CreateVariable("a", T_STRING, true);
  q.CreateVariable("b", T_STRING, true);
  Source("i", T_INT, std::int32_t{2});
  // A lone variable passes on its own type, so v becomes INT, but the numeric expression i + i
  // gives a FLOAT even though both operands are INT.
  RunClean(
      Program({"x = 1.5", "n = 2", "s$ = a + b", "t = i + i", "v = i", "v$ = a", "q = \"x\""}));
  struct Case {
    const char* name;
    int type;
  };
  for (const Case& c :
       {Case{"x", T_FLOAT}, Case{"n", T_INT}, Case{"s$", T_STRING}, Case{"t", T_FLOAT},
        Case{"v", T_INT}, Case{"v$", T_STRING}, Case{"q", T_STRING}}) {
    Variable* v = Must(c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Type, c.type) << c.name;
  }
  EXPECT_EQ(NumberOf("t"), 4);
  EXPECT_EQ(NumberOf("x"), 1.5);
}

TEST_F(AssignmentTest, AutoDeclareMakesNoArraysNorMembers) {
  ExpectStop(Program({"z[1] = 2"}), 10, 1);
  ExpectStop(Program({"p.x = 1"}), 10, 1);
  ExpectStop(Program({"#p = 1"}), 10, 1);
  // The three stops above come from the form of the target and are checked before the switch is
  // turned off; from here even a plain name is refused, and no variable is left behind.
  q.AutoDeclare = false;
  RunFailing(Program({"m = 1"}), 10, 1);
  EXPECT_EQ(q.FindVariable("m"), nullptr);
}

TEST_F(AssignmentTest, Pointers) {
  // z is pointed at n before it is set to 0, so the null Target checked below must come from the
  // second assignment.
  RunClean(Program({
      Cmd(21) + " n, arr[3] : INT",
      Cmd(21) + " p, r, e, z : POINTER",
      "p = n",
      "#p = 42",
      "r = p",
      "e = arr[2]",
      "z = n",
      "z = 0",
  }));
  Variable* n = Must("n");
  Variable* p = Must("p");
  Variable* r = Must("r");
  ASSERT_TRUE(n && p && r);
  // n is never assigned by name; 42 reaches it through #p.
  EXPECT_EQ(NumberOf("n"), 42);
  EXPECT_EQ(p->Target, n);
  EXPECT_EQ(ReadCell(p->Data), reinterpret_cast<std::uintptr_t>(n->Data));
  EXPECT_EQ(r->Target, n);
  EXPECT_EQ(ReadCell(r->Data), ReadCell(p->Data));
  Variable* e = Must("e");
  ASSERT_NE(e, nullptr);
  // Element 2 of an INT array lies 2 * 4 = 8 bytes past Base.
  EXPECT_EQ(ReadCell(e->Data), reinterpret_cast<std::uintptr_t>(q.FindVariable("arr")->Base + 8));
  Variable* z = Must("z");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->Target, nullptr);  // a plain number names no variable
  EXPECT_EQ(ReadCell(z->Data), 0u);
}

TEST_F(AssignmentTest, AnExpressionIntoAPointerTakesTheLastPointerResult) {
  // The parentheses make (0) an expression, so its value is ignored and p takes what SystemPointer
  // refers to after command 216; the bare 0 in the Pointers test clears the pointer instead.
  RunClean(Program({Cmd(21) + " p : POINTER", Cmd(216) + " INT, 1", "p = (0)"}));
  Variable* p = Must("p");
  ASSERT_NE(p, nullptr);
  // Without this check, two null targets would pass the comparison that follows.
  ASSERT_NE(p->Target, nullptr);
  EXPECT_EQ(p->Target, q.SystemPointer->Target);
  EXPECT_EQ(ReadCell(p->Data), ReadCell(q.SystemPointer->Data));
}

TEST_F(AssignmentTest, UserTypeInstancesAreCopiedMemberByMember) {
  // a.name changes after b = a, so b.name still reading "Ann" shows that b holds its own copy of
  // the string.
  RunClean(Program({
      Cmd(74) + " Person",
      Cmd(21) + " name : STRING",
      Cmd(21) + " age : INT",
      Cmd(75),
      Cmd(21) + " a, b : Person",
      "a.name = \"Ann\"",
      "a.age = 5",
      "b = a",
      "a.name = \"Zed\"",
  }));
  EXPECT_EQ(TextOf("b.name"), "Ann");
  EXPECT_EQ(NumberOf("b.age"), 5);
  EXPECT_EQ(TextOf("a.name"), "Zed");
}

TEST_F(AssignmentTest, AWindowIntoAnIntStoresItsSystemHandle) {
  // No window objects exist in this build: a window variable without object gives 0.
  RunClean(Program({Cmd(21) + " w : WINDOW", Cmd(21) + " n : INT", "n = 7", "n = w"}));
  EXPECT_EQ(NumberOf("n"), 0);
}

}  // namespace
}  // namespace quarn
