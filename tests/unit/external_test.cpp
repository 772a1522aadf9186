// Calls into library functions: declarations, argument slots, structures, results, both
// calling conventions and the release of libraries. quarnprobe.dll (tests/dll/probe.c)
// sits beside this test and checks from its side what arrived.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "program_text.h"

namespace quarn {
namespace {

// Declares functions of a test DLL by lines of a program, calls them, and compares the results and
// changed variables with what the DLL should have done. Declare builds the declaration line, with
// Probe and CProbe choosing who cleans the stack. RunClean runs the declarations, and later calls
// through EvalExpression or RunLine use the engine state that program left. A successful
// declaration holds one reference to the DLL until something releases it, so tests count
// references to find leaks, and TearDown drops the rest so that counters inside the DLL start
// fresh.
constexpr char kProbe[] = "quarnprobe.dll";
const std::string kIntToken = "\xFF\xE6\xEB";  // command 107, which stands for INT

// A declaration line (command 83) of a function of `library`.
std::string Declare(const std::string& library, const std::string& declaration,
                    const std::string& resultType) {
  // With an empty result type the third argument is left out altogether, which declares a function
  // without a result. The declaration itself stays unquoted, unlike the library name.
  return Cmd(83) + " \"" + library + "\", " + declaration +
         (resultType.empty() ? "" : ", " + resultType);
}
// A callee-cleans and a caller-cleans function of the probe library.
std::string Probe(const std::string& declaration, const std::string& resultType = "INT") {
  return Declare(kProbe, declaration, resultType);
}
std::string CProbe(const std::string& declaration, const std::string& resultType = "INT") {
  // The exclamation mark asks for the caller-cleans convention. It is not part of the file name:
  // DeclarationRecordsTheFunction finds CallerPops set and the stored library name without the
  // mark.
  return Declare(std::string("!") + kProbe, declaration, resultType);
}

std::uint32_t FloatBits(float f) {
  std::uint32_t bits;
  // Copies the bits; a cast would convert the value, turning 2.5 into 2 instead of 0x40200000.
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

std::uint32_t Address(const void* p) {
  // Variables of the program hold addresses in 32-bit cells, so this relies on pointers of that
  // size.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Releases every reference held to the probe library; returns how many there were.
int ReleaseProbe() {
  int n = 0;
  // GetModuleHandleA adds no reference, so each round takes off exactly one, and the rounds
  // counted equal the references held. The bound ends the loop if the module can never be
  // unloaded.
  for (HMODULE m; n < 1000 && (m = GetModuleHandleA(kProbe)) != nullptr; ++n) FreeLibrary(m);
  return n;
}

// A function of the loaded probe library, for the test to call itself.
template <class F>
F ProbeFunction(const char* name) {
  // The lookup takes no reference either, so the returned pointer is good only while a declaration
  // keeps the library loaded. Null means that the library is not loaded or has no such function.
  HMODULE module = GetModuleHandleA(kProbe);
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

// RunLine works on the state a finished program left, so its variables and declarations can be
// used one call at a time. Results are read from the system variable of their type, which a later
// call may overwrite.
class ExternalTest : public ProgramTest {
 protected:
  // Every test starts with the library unloaded, with its state fresh.
  void TearDown() override { ReleaseProbe(); }

  // Runs one more line after the program; returns the ResultType it left.
  int RunLine(const std::string& text) {
    EXPECT_EQ(Parse(text), 0) << text;
    EXPECT_TRUE(q.RunCommand(Line())) << text << ": " << int(q.ErrorCode);
    return Line().ResultType;
  }
  // INT, UINT, WORD and CHAR results all land in this one cell; it is read unsigned so that the
  // tests compare bit patterns.
  std::uint32_t IntResult() { return ReadCell(q.SystemInt->Data); }
  std::string StringResult() { return reinterpret_cast<const char*>(q.SystemString->Base); }
};

TEST_F(ExternalTest, SlotsByValueAndParameterType) {
  struct Case {
    const char* params;
    const char* args;
    std::vector<std::uint32_t> words;
  };
  // The words are the 32-bit slots the function should see. A DOUBLE takes two and the other types
  // one, and 7.9 for an INT is cut to 7.
  const Case cases[] = {
      {"a : INT, b : INT", "5, -3", {5, 0xFFFFFFFDu}},
      {"w : WORD, u : UINT", "65535, 0xFFFFFFFF", {0xFFFF, 0xFFFFFFFFu}},
      {"i : INT", "7.9", {7}},
      {"f : FLOAT", "2", {FloatBits(2.0f)}},  // the value, not the integer's bits
      {"f : FLOAT", "2.5", {FloatBits(2.5f)}},
      {"f : FLOAT", "5000000000", {FloatBits(5e9f)}},
      {"d : DOUBLE", "3", {0, 0x40080000}},  // low half first
      {"d : DOUBLE", "-1.25", {0, 0xBFF40000}},
      {"d : DOUBLE", "5000000000", {0x20000000, 0x41F2A05F}},  // a 64-bit literal, whole
      {"w : WINDOW", "win", {0}},                              // no window object: handle 0
      {"h : INT", "win", {0}},
  };
  for (const Case& c : cases) {
    // Each case declares the name record again, and a name declared twice in one program is error
    // 51, so the engine is reset in between. The library references survive this, which is why the
    // count after the loop equals the number of cases.
    q.Load();
    // The declaration gives ProbeRecord a different number of slots in each case, so it uses the
    // convention in which the caller cleans up.
    RunClean(Program({Cmd(21) + " win : WINDOW",
                      CProbe(std::string("record| ProbeRecord(") + c.params + ", last : INT)"),
                      std::string("record ") + c.args + ", 31337"}));
    auto recorded = ProbeFunction<unsigned(__stdcall*)(int)>("ProbeRecorded");
    ASSERT_NE(recorded, nullptr);
    std::vector<std::uint32_t> words, expected = c.words;
    // If an argument took too many or too few slots, 31337 would not be found at this position.
    expected.push_back(31337);  // the last argument right after the slots
    for (std::size_t i = 0; i < expected.size(); ++i) words.push_back(recorded(int(i)));
    EXPECT_EQ(words, expected) << c.params << " <- " << c.args;
  }
  // One reference per declaration; the calls released theirs.
  EXPECT_EQ(ReleaseProbe(), int(sizeof cases / sizeof cases[0]));
}

TEST_F(ExternalTest, TypedArgumentsArriveInBothConventions) {
  // The values are chosen to expose a wrong conversion: 40000 is negative as a signed 16-bit
  // number and 3000000000 as a signed 32-bit one. The DOUBLE in the middle takes two slots, so a
  // mistake there also shifts what follows.
  const std::string params = "(i : INT, f : FLOAT, d : DOUBLE, w : WORD, u : UINT, last : INT)";
  RunClean(Program({Probe("mixstd| ProbeMixStd" + params), CProbe("mixc| ProbeMixC" + params)}));
  for (const char* name : {"mixstd", "mixc"}) {
    std::string call = std::string(name) + "(-7, 2.5, 0.125, 40000, 3000000000, 99)";
    // The function returns a mask of its complaints, so 0 means that the arguments arrived intact.
    EXPECT_EQ(q.EvalExpression(call.c_str()), 0) << call << " (bit k: argument k was wrong)";
    EXPECT_EQ(q.ErrorCode, 0) << call;
  }
}

TEST_F(ExternalTest, ArraysPassTheirStorage) {
  RunClean(Program({
      Cmd(21) + " a[3] : INT",
      Cmd(21) + " d[2] : DOUBLE",
      Cmd(21) + " f[2] : FLOAT",
      Cmd(21) + " w[2] : WORD",
      "a[0] = 1",
      "a[1] = 2",
      "a[2] = 3",
      "d[0] = 0.5",
      "d[1] = 0.75",
      "f[0] = 1.25",
      "f[1] = 2",
      "w[0] = 40000",
      "w[1] = 5",
      Probe("ProbeSumInts(v[] : INT, n : INT)"),
      Probe("ProbeSumDoubles(v[] : DOUBLE, n : INT)", "DOUBLE"),
      Probe("ProbeSumFloats(v[] : FLOAT, n : INT)", "FLOAT"),
      Probe("ProbeSumWords(v[] : WORD, n : INT)"),
  }));
  EXPECT_EQ(q.EvalExpression("ProbeSumInts(a, 3)"), 6);
  // The function writes into the array after adding it up: 1 + 2 + 3 gave 6, and a[0] is now -1. A
  // passed copy would have given the same sum but left the variable unchanged.
  EXPECT_EQ(NumberOf("a[0]"), -1);
  EXPECT_EQ(q.EvalExpression("ProbeSumDoubles(d, 2)"), 1.25);
  EXPECT_EQ(NumberOf("d[1]"), 0.25);
  EXPECT_EQ(q.EvalExpression("ProbeSumFloats(f, 2)"), 3.25);
  EXPECT_EQ(NumberOf("f[0]"), 1.5);
  EXPECT_EQ(q.EvalExpression("ProbeSumWords(w, 2)"), 40005);
  // A WORD element reads unsigned, so with all bits set it is 65535.
  EXPECT_EQ(NumberOf("w[0]"), 65535);
}

TEST_F(ExternalTest, StringsPassTheirAddress) {
  RunClean(Program({
      Cmd(21) + " s : STRING",
      Cmd(21) + " n : INT",
      "s = \"abc\"",
      Probe("ProbeAppend(t : STRING, tail : STRING)"),
      "n = ProbeAppend(s, \"def\")",
      // Both texts are computed: each must keep its own buffer during the call.
      "ProbeAppend \"ab\" + \"c\", \"d\" + \"e\"",
  }));
  // The tail was added in the variable's own buffer, and the 6 stored in n is the new length. The
  // last line of the program joins abc and de, hence the 5 below.
  EXPECT_EQ(TextOf("s"), "abcdef");
  EXPECT_EQ(NumberOf("n"), 6);
  EXPECT_EQ(IntResult(), 5u);
}

TEST_F(ExternalTest, PointerAndMemoryArguments) {
  RunClean(Program({
      Cmd(21) + " n : INT",
      Cmd(21) + " p : POINTER",
      Cmd(21) + " m : MEMORY",
      "n = 11",
      Probe("ProbeSwapInt(p : POINTER, v : INT)"),
      Probe("swapm| ProbeSwapInt(m : MEMORY, v : INT)"),
  }));
  // The function returns the old value and stores the new one: 11 comes back and 42 is left in n.
  EXPECT_EQ(q.EvalExpression("ProbeSwapInt(n, 42)"), 11);  // a variable: its element's address
  EXPECT_EQ(NumberOf("n"), 42);
  std::int32_t cell = 5;
  // Points the variable at a local of this test, so the call has to follow the stored address and
  // leave the variable's own cell alone.
  WriteCell(Must("p")->Data, Address(&cell));
  EXPECT_EQ(q.EvalExpression("ProbeSwapInt(p, 6)"), 5);  // a pointer: the address it holds
  EXPECT_EQ(cell, 6);
  std::int32_t block[2] = {70, 0};
  WriteCell(Must("m")->Data, Address(block));
  EXPECT_EQ(q.EvalExpression("swapm(m, 71)"), 70);
  EXPECT_EQ(block[0], 71);
  // Both cells still hold addresses of locals; they are cleared so that nothing that runs later
  // finds an address whose storage is gone.
  WriteCell(Must("p")->Data, 0);
  WriteCell(Must("m")->Data, 0);
}

// CHAR, INT, CHAR, INT64: offsets 0 1 5 6 under pack 1, 0 4 8 12 under pack 4 and
// 0 4 8 16 under pack 8; each probe function reads its own C layout.
TEST_F(ExternalTest, StructuresFollowThePackValue) {
  for (int pack : {1, 4, 8}) {
    q.Load();
    // Selects the function compiled for the same packing, so a wrong offset shows as a wrong
    // member on one side or the other.
    std::string function = "ProbePack" + std::to_string(pack);
    RunClean(Program({
        Cmd(74) + " Packed, " + std::to_string(pack),
        Cmd(21) + " c : CHAR",
        Cmd(21) + " i : INT",
        Cmd(21) + " d : CHAR",
        Cmd(21) + " q : INT64",
        Cmd(75),
        Cmd(21) + " r : Packed",
        "r.c = 65",
        "r.i = 1000",
        "r.d = 66",
        "r.q = 1099511627779",
        Probe(function + "(s : Packed)"),
    }));
    // A result of 1 means that the members arrived. The function then overwrites them, and the
    // checks below show the copy back. The number in r.q is 2^40 + 3, so losing either half of the
    // INT64 would be noticed.
    EXPECT_EQ(q.EvalExpression((function + "(r)").c_str()), 1) << "pack " << pack;
    EXPECT_EQ(NumberOf("r.c"), 'z') << "pack " << pack;
    EXPECT_EQ(NumberOf("r.i"), -2) << "pack " << pack;
    EXPECT_EQ(NumberOf("r.d"), 'y') << "pack " << pack;
    EXPECT_EQ(Int64Of("r.q"), -3) << "pack " << pack;
  }
}

TEST_F(ExternalTest, AnEmptyParameterListStillTakesStructures) {
  // An empty list does not check a structure argument, yet a plain number passed to such a
  // function is error 57, as ErrorCodesLeaveNoReferenceBehind shows.
  RunClean(Program({Cmd(74) + " Packed, 1", Cmd(21) + " c : CHAR", Cmd(21) + " i : INT",
                    Cmd(21) + " d : CHAR", Cmd(21) + " q : INT64", Cmd(75), Cmd(21) + " r : Packed",
                    "r.c = 65", "r.i = 1000", "r.d = 66", "r.q = 1099511627779",
                    Probe("ProbePack1()")}));
  EXPECT_EQ(q.EvalExpression("ProbePack1(r)"), 1);
  EXPECT_EQ(NumberOf("r.i"), -2);
}

TEST_F(ExternalTest, EveryMemberKindGoesThereAndBack) {
  RunClean(Program({
      Cmd(74) + " Mixed",
      Cmd(21) + " w : WORD",
      Cmd(21) + " u : UINT",
      Cmd(21) + " text : STRING",
      Cmd(21) + " numbers[2] : INT",
      Cmd(21) + " pointer : POINTER",
      Cmd(21) + " memory : MEMORY",
      Cmd(21) + " window : WINDOW",
      Cmd(21) + " big : UINT64",
      Cmd(75),
      Cmd(21) + " m : Mixed",
      Cmd(21) + " target : INT",
      Cmd(21) + " block : MEMORY",
      "m.w = 7",
      "m.text = \"in\"",
      "m.numbers[1] = 5",
      "target = 11",
      Probe("ProbeMixed(s : Mixed, block : MEMORY)"),
  }));
  char buffer[16] = {};
  std::uint64_t big = 0xFFFFFFFF00000001ull;
  WriteCell(Must("m.u")->Data, 0x80000000u);
  // The member holds the address of another program variable, so the function changes target
  // itself, from 11 to 12, and not a copy inside the structure.
  WriteCell(Must("m.pointer")->Data, Address(Must("target")->Data));
  // The member and the separate argument get the same address. Afterwards the member holds that
  // address plus 4, so a changed MEMORY member is copied back as an address.
  WriteCell(Must("m.memory")->Data, Address(buffer));
  WriteCell(Must("block")->Data, Address(buffer));
  std::memcpy(Must("m.big")->Data, &big, 8);

  EXPECT_EQ(q.EvalExpression("ProbeMixed(m, block)"), 0) << "bit k: member k arrived wrong";
  EXPECT_EQ(NumberOf("m.w"), 8);
  EXPECT_EQ(NumberOf("m.u"), 9);
  EXPECT_EQ(TextOf("m.text"), "out");
  EXPECT_EQ(NumberOf("m.numbers[1]"), 6);
  EXPECT_EQ(NumberOf("target"), 12);
  EXPECT_EQ(ReadCell(Must("m.memory")->Data), Address(buffer + 4));
  EXPECT_EQ(ReadCell(Must("m.window")->Data), 0u);  // window members are not copied back
  EXPECT_EQ(Int64Of("m.big"), 42);
  // These two hold addresses inside the local buffer and must be cleared before it goes. m.pointer
  // may stay, as it points to a variable of the program.
  WriteCell(Must("m.memory")->Data, 0);
  WriteCell(Must("block")->Data, 0);
}

TEST_F(ExternalTest, StringMemberPointedElsewhereKeepsItsOwnStorage) {
  RunClean(Program({Cmd(74) + " Text", Cmd(21) + " text : STRING", Cmd(75), Cmd(21) + " t : Text",
                    "t.text = \"orig\"", Probe("ProbeRepoint(s : Text, toNothing : INT)", "")}));
  // Remembered so that the end of the test can prove that the variable did not take over the
  // address the function put into the structure. The text found there is copied into the
  // variable's own storage instead.
  const std::uint8_t* storage = Must("t.text")->Base;
  q.EvalExpression("ProbeRepoint(t, 0)");
  EXPECT_EQ(TextOf("t.text"), "moved");
  // With toNothing set, the member brings back no text: the earlier one stays and no error is
  // raised.
  q.EvalExpression("ProbeRepoint(t, 1)");
  EXPECT_EQ(q.ErrorCode, 0);
  EXPECT_EQ(TextOf("t.text"), "moved");
  EXPECT_EQ(Must("t.text")->Base, storage);
}

TEST_F(ExternalTest, ResultsByDeclaredType) {
  RunClean(Program({
      Cmd(21) + " s : STRING",
      Probe("ProbeLongText(n : INT)", "STRING"),
      Probe("ProbeNoText()", "STRING"),
      Probe("ProbeHalf(n : INT)", "DOUBLE"),
      Probe("ProbeTwice(f : FLOAT)", "FLOAT"),
      Probe("wide| ProbeWide(high : INT, low : UINT)", "INT64"),
      Probe("uwide| ProbeWide(high : INT, low : UINT)", "UINT64"),
      Probe("ProbeOffset(p : STRING, n : INT)", "POINTER"),
      Probe("echoword| ProbeEcho(v : UINT)", "WORD"),
      Probe("echochar| ProbeEcho(v : UINT)", "CHAR"),
      Probe("echouint| ProbeEcho(v : UINT)", "UINT"),
      Probe("echonone| ProbeEcho(v : UINT)", ""),
  }));
  EXPECT_EQ(RunLine("ProbeLongText 70000"), T_STRING);
  EXPECT_EQ(StringResult(), std::string(65535, 'q'));  // cut to SYSTEM_STRING0's capacity
  EXPECT_EQ(RunLine("ProbeNoText"), T_STRING);
  // The empty text must replace the 65535 characters that the call before left in the same buffer.
  EXPECT_EQ(StringResult(), "");
  EXPECT_EQ(RunLine("ProbeHalf 7"), T_DOUBLE);
  EXPECT_EQ(ReadDouble(q.SystemDouble->Data), 3.5);
  EXPECT_EQ(RunLine("ProbeTwice 1.25"), T_FLOAT);
  EXPECT_EQ(ReadFloat(q.SystemFloat->Data), 2.5f);
  EXPECT_EQ(RunLine("wide 1, 2"), T_INT64);
  // The two arguments are the halves of the result: 1 * 2^32 + 2 = 4294967298.
  EXPECT_EQ(ReadInt64(q.SystemInt64->Data), 4294967298LL);
  EXPECT_EQ(RunLine("uwide -1, 5"), T_UINT64);
  // INT64 and UINT64 results share one system variable; only the ResultType tells them apart, so
  // the bits are reread as unsigned here.
  EXPECT_EQ(static_cast<std::uint64_t>(ReadInt64(q.SystemInt64->Data)), 0xFFFFFFFF00000005ull);
  EXPECT_EQ(RunLine("ProbeOffset s, 3"), T_POINTER);
  // A POINTER result is stored as an address, here three bytes into the buffer of s, and the text
  // behind it is not fetched.
  EXPECT_EQ(ReadCell(q.SystemPointer->Data), Address(Must("s")->Data) + 3);
  // CHAR and WORD results are the low bits of EAX only.
  EXPECT_EQ(RunLine("echoword 0x12345678"), T_INT);
  EXPECT_EQ(IntResult(), 0x5678u);
  EXPECT_EQ(RunLine("echochar 0x12345678"), T_INT);
  EXPECT_EQ(IntResult(), 0x78u);
  EXPECT_EQ(RunLine("echouint 0xFFFFFFFE"), T_UINT);
  EXPECT_EQ(IntResult(), 0xFFFFFFFEu);
  EXPECT_EQ(RunLine("echonone 1"), kNoResult);
  // The same results inside expressions.
  EXPECT_EQ(q.EvalExpression("ProbeHalf(9) + 1"), 5.5);
  EXPECT_EQ(q.EvalExpression("wide(1, 0)"), 4294967296.0);
}

TEST_F(ExternalTest, FloatingPointStackStaysBalanced) {
  RunClean(
      Program({Probe("halfint| ProbeHalf(n : INT)", "INT"), Probe("ProbeHalf(n : INT)", "DOUBLE"),
               Probe("echodouble| ProbeEcho(v : UINT)", "DOUBLE")}));
  // Each call leaves a double in ST0 that nobody declared; eight would fill the x87 stack.
  for (int i = 0; i < 20; ++i) q.EvalExpression("halfint(3)");
  EXPECT_EQ(q.EvalExpression("1.5 * 3"), 4.5);
  // This function returns its value in ST0, so a register stack still full from the loop would
  // give a NaN instead of 4.5.
  EXPECT_EQ(q.EvalExpression("ProbeHalf(9)"), 4.5);
  // A function declared DOUBLE that leaves nothing in ST0: 0, not a NaN from an empty stack.
  EXPECT_EQ(q.EvalExpression("echodouble(5)"), 0.0);
  EXPECT_EQ(q.EvalExpression("1.5 * 3"), 4.5);
}

TEST_F(ExternalTest, TenThousandCallsOfEachConventionLeaveTheStackAsItWas) {
  const std::string params = "(a : INT, b : INT, c : INT)";
  // Two functions are declared once correctly and once with the opposite convention. Trusting the
  // declaration would move the stack pointer by the three arguments, 12 bytes, on each wrong call,
  // so the caller has to restore it itself.
  RunClean(Program({
      Probe("std| ProbeStackStd" + params),
      CProbe("cdc| ProbeStackC" + params),
      // Each function declared with the other convention as well.
      CProbe("stdbang| ProbeStackStd" + params),
      Probe("cnobang| ProbeStackC" + params),
      Cmd(21) + " s, after : INT",
      Cmd(2) + " i, 1, 10000",
      "s = s + std(i, 1, 2)",
      "s = s + cdc(i, 1, 2)",
      "s = s + stdbang(i, 1, 2)",
      "s = s + cnobang(i, 1, 2)",
      Cmd(3) + " i",
      "after = std(s, 1, 2)",
  }));
  // Each call returns the sum of its arguments, i + 3. Over 10000 rounds that is 50005000 + 30000,
  // and four functions add it. The extra call after the loop returns this total plus 1 and 2.
  EXPECT_EQ(NumberOf("s"), 4.0 * (50005000 + 30000));
  EXPECT_EQ(NumberOf("after"), 4.0 * (50005000 + 30000) + 3);
  auto calls = ProbeFunction<int(__stdcall*)()>("ProbeStackCalls");
  auto drifts = ProbeFunction<int(__stdcall*)()>("ProbeStackDrifts");
  ASSERT_TRUE(calls && drifts);
  // Four calls in each of 10000 rounds and one after the loop. The counter lives in the DLL, so it
  // is right only if the library was loaded fresh for this test.
  EXPECT_EQ(calls(), 40001);
  EXPECT_EQ(drifts(), 0);  // every call found the stack where the first one did
}

TEST_F(ExternalTest, ErrorCodesLeaveNoReferenceBehind) {
  struct Case {
    std::vector<std::string> lines;
    int code;
    std::uint32_t line;
    int references;  // those of the declarations that succeeded
  };
  const std::string echo = Probe("ProbeEcho(v : UINT)");
  const std::string swap = Probe("ProbeSwapInt(p : POINTER, v : INT)");
  // A missing library fails at its declaration with code 53, while a missing function is noticed
  // only at the call with code 54, so its declaration still holds a reference. Code 56 is a wrong
  // number of arguments and 57 a type that does not match. A declaration that fails, such as the
  // repeated one with code 51, must not keep a reference.
  const Case cases[] = {
      {{Declare("no_such_library.dll", "f()", "INT")}, 53, 1, 0},
      {{Probe("ProbeNothing()"), "ProbeNothing"}, 54, 2, 1},
      {{swap, "ProbeSwapInt 1, 2, 3"}, 56, 2, 1},
      {{swap, "ProbeSwapInt 1"}, 56, 2, 1},
      {{echo, "ProbeEcho \"text\""}, 57, 2, 1},
      {{Probe("ProbeEcho()"), "ProbeEcho 5"}, 57, 2, 1},  // no parameter to match
      {{Cmd(21) + " c : CHAR", echo, "ProbeEcho c"}, 57, 3, 1},
      {{Cmd(21) + " mem : MEMORY", echo, "ProbeEcho mem"}, 57, 3, 1},
      {{Probe("ProbeEcho(v : INT64)"), "ProbeEcho 1"}, 57, 2, 1},
      {{swap, "ProbeSwapInt 5, 1"}, 57, 2, 1},  // a pointer needs a variable
      {{Probe("ProbeSumInts(v[] : INT, n : INT)"), "ProbeSumInts 5, 1"}, 14, 2, 1},
      {{Cmd(74) + " F", Cmd(21) + " f : FLOAT", Cmd(75), Cmd(21) + " r : F",
        Probe("ProbeEcho(s : F)"), "ProbeEcho r"},
       57,
       6,
       1},
      {{Cmd(83) + " 5, f(), INT"}, 14, 1, 0},
      {{Cmd(83) + " \"quarnprobe.dll\", f, INT"}, 1, 1, 0},
      {{Probe("f()", "BOGUS")}, 55, 1, 0},
      {{echo, echo}, 51, 2, 1},
      {{Cmd(120) + " work", Cmd(22), Cmd(56) + " work", Cmd(45)}, 14, 1, 0},
      {{Cmd(120) + " nobody"}, 14, 1, 0},
      {{Cmd(203) + " \"a.dll\", \"b.dll\""}, 56, 1, 0},
  };
  for (const Case& c : cases) {
    q.Load();
    std::string program = Program(c.lines);
    RunFailing(program, c.code, c.line);
    // Counting also unloads the library, so references from one case cannot be added to the next.
    EXPECT_EQ(ReleaseProbe(), c.references) << program;
  }
}

TEST_F(ExternalTest, DeclarationRecordsTheFunction) {
  RunClean(
      Program({Cmd(21) + " taken : INT", CProbe("echo| ProbeEcho(a : INT, b : STRING)", kIntToken),
               Probe("ProbeHalf(n : INT)", ""),
               Probe("taken| ProbeEcho()")}));  // a variable of that name: nothing happens
  Variable* echo = q.FindVariable("echo");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->Type, LABEL_0);
  EXPECT_TRUE(echo->IsExternal);
  EXPECT_TRUE(echo->CallerPops);
  EXPECT_STREQ(echo->Library, kProbe);
  // The name before the bar is the one the program uses; the DLL's own name after it is kept in
  // Data. Without a bar both are the same and Data stays null, as for ProbeHalf below.
  EXPECT_STREQ(reinterpret_cast<const char*>(echo->Data), "ProbeEcho");
  // For a declared function Limit holds the number of parameters and Extra the type of the result.
  // INT was given here as a command token and still becomes T_INT.
  EXPECT_EQ(echo->Limit, 2);
  EXPECT_EQ(echo->Extra, T_INT);
  Variable* half = q.FindVariable("ProbeHalf");
  ASSERT_NE(half, nullptr);
  EXPECT_FALSE(half->CallerPops);
  EXPECT_EQ(half->Data, nullptr);
  EXPECT_EQ(half->Limit, 1);
  EXPECT_EQ(half->Extra, kNoResult);
  EXPECT_EQ(Must("taken")->Type, T_INT);
  // Three declarations but two references: the one whose name was already a variable took none.
  EXPECT_EQ(ReleaseProbe(), 2);
}

TEST_F(ExternalTest, DeclaredInsideASubroutineTheFunctionIsGlobal) {
  // The call stands in the main program, after the subroutine that declared the function has
  // returned. A local name would be gone by then.
  RunClean(Program({Cmd(44) + " setup", "ProbeEcho 4", Cmd(22), Cmd(56) + " setup",
                    Probe("ProbeEcho(v : UINT)"), Cmd(45)}));
  EXPECT_EQ(IntResult(), 4u);
}

TEST_F(ExternalTest, ReleaseUndoesTheLoadOfTheDeclaration) {
  RunClean(Program({Probe("ProbeEcho(v : UINT)"), "ProbeEcho 1", Cmd(203) + " \"quarnprobe.dll\"",
                    Cmd(203) + " \"not_loaded_anywhere.dll\""}));
  // Null means that no reference is left: the command gave back the one of the declaration, and
  // the call kept none. Naming a library that is not loaded raises no error, or RunClean would
  // have failed.
  EXPECT_EQ(GetModuleHandleA(kProbe), nullptr);
}

}  // namespace
}  // namespace quarn
