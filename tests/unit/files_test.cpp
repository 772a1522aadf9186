// Text and binary files, records by number, positions, copying and deleting by name,
// directories and directory searches, run as small programs on files of a scratch directory.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "directories.h"
#include "program_text.h"
#include "quarn/constant_names.h"
#include "scratch_dir.h"

namespace quarn {
namespace {

// Three INT members, 12 bytes in a binary file. The text fills three program lines, which matters
// wherever a test expects a stop at a line number after it.
const std::string kRecordType = Program({
    Cmd(74) + " Rec",
    Cmd(21) + " a, b, c : INT",
    Cmd(75),
});

// The tests of a suite share one scratch directory, so files left by one are there for the next. A
// test that needs a file to be missing must pick a name no other test uses.
class FilesTest : public ProgramTest {
 protected:
  // GoogleTest runs this once before the first test of the suite, not before each test.
  static void SetUpTestSuite() { dir = new ScratchDir; }
  static void TearDownTestSuite() { delete dir; }

  // A fresh engine for the next run (files of the previous one are closed).
  void Fresh() { ASSERT_TRUE(q.Load()); }

  // Gives the text of one program line; nothing is opened until the program runs.
  std::string Open(const std::string& variable, const std::string& name, const char* mode) {
    return Cmd(14) + " " + variable + ", " + dir->Literal(name) + ", \"" + mode + "\"";
  }
  // The variable's cell holds the stream pointer, and null means closed. A variable that Must
  // cannot find counts as not open.
  bool IsOpen(const char* variable) {
    Variable* v = Must(variable);
    return v && CellPointer<std::FILE>(v->Data) != nullptr;
  }

  static ScratchDir* dir;
};

ScratchDir* FilesTest::dir = nullptr;

// ---------------------------------------------------------------------------------------
// Opening and closing

TEST_F(FilesTest, OpenModes) {
  struct Case {
    const char* type;
    const char* mode;
    bool exists;
    int status;
    // Content expected once the program has run; nullptr means that no such file may exist, so a
    // failed open must not create one.
    const char* after;
  };
  // A missing file gives 205 for reading, and 207 for mode A on a BFILE, while mode A on a FILE
  // creates it. The modes "r", "a" and "write" show that lower case and longer words are taken
  // too.
  const Case cases[] = {
      {"FILE", "R", false, 205, nullptr},  {"BFILE", "r", false, 205, nullptr},
      {"FILE", "R", true, 0, "old"},       {"FILE", "W", false, 0, ""},
      {"BFILE", "write", true, 0, ""},     {"FILE", "A", false, 0, ""},
      {"BFILE", "A", false, 207, nullptr}, {"BFILE", "a", true, 0, "old"},
  };
  // A new name for each case keeps a file made by one case from turning up in a later "missing"
  // case.
  int serial = 0;
  for (const Case& c : cases) {
    std::string name = "mode" + std::to_string(++serial);
    if (c.exists) dir->Write(name, "old");
    Fresh();
    // The status is copied on the next line because later commands put their own results into
    // SYSTEM_INT0.
    RunClean(Program({Cmd(21) + " f : " + c.type, Open("f", name, c.mode), "st = SYSTEM_INT0"}));
    std::string label = std::string(c.type) + " " + c.mode + (c.exists ? " existing" : " missing");
    EXPECT_EQ(NumberOf("st"), c.status) << label;
    EXPECT_EQ(q.ConstantTable[CONST_FILERESULT], c.status) << label;
    EXPECT_EQ(IsOpen("f"), c.status == 0) << label;
    EXPECT_EQ(dir->Exists(name), c.after != nullptr) << label;
    if (c.after) {
      EXPECT_EQ(dir->Read(name), c.after) << label;
    }
  }
}

// The program reads 'a', goes back to position 0 and writes one byte over it, so "abcdef" becomes
// "Zbcdef": nothing is cut off or appended. The positioning in between is needed, as C streams
// open for update must be repositioned when turning from reading to writing.
TEST_F(FilesTest, ModeAOnABinaryFileReadsAndWritesFromTheStart) {
  dir->Write("binary-a", "abcdef");
  RunClean(Program({Cmd(21) + " f : BFILE", Cmd(21) + " first, c : CHAR",
                    Open("f", "binary-a", "A"), Cmd(16) + " f, first", Cmd(117) + " f, 0",
                    "c = \"Z\"", Cmd(17) + " f, c", Cmd(15) + " f"}));
  EXPECT_EQ(NumberOf("first"), 'a');
  EXPECT_EQ(dir->Read("binary-a"), "Zbcdef");
}

// Here the same mode keeps the old line and adds the new one behind it. The write supplies the
// line end itself: "y" goes out as "y\r\n".
TEST_F(FilesTest, ModeAOnATextFileAppends) {
  dir->Write("text-a", "x\r\n");
  RunClean(Program(
      {Cmd(21) + " f : FILE", Open("f", "text-a", "A"), Cmd(17) + " f, \"y\"", Cmd(15) + " f"}));
  EXPECT_EQ(dir->Read("text-a"), "x\r\ny\r\n");
}

TEST_F(FilesTest, OpeningAnOpenVariableClosesItsStreamFirst) {
  RunClean(Program({Cmd(21) + " f : FILE", Open("f", "first", "W"), Cmd(17) + " f, \"one\"",
                    Open("f", "second", "W")}));
  EXPECT_EQ(dir->Read("first"), "one\r\n");  // flushed: the stream was closed
  // Windows refuses to delete a file that a C stream still holds open, so success proves that the
  // handle is gone too, not just the buffer written.
  EXPECT_TRUE(DeleteFileA(dir->Path("first").c_str()));
  EXPECT_TRUE(IsOpen("f"));
}

// The second close meets a variable without a stream and must pass without an error box.
TEST_F(FilesTest, CloseEndsTheStreamAndMayBeRepeated) {
  RunClean(
      Program({Cmd(21) + " f : BFILE", Open("f", "closed", "W"), Cmd(15) + " f", Cmd(15) + " f"}));
  EXPECT_FALSE(IsOpen("f"));
  EXPECT_TRUE(DeleteFileA(dir->Path("closed").c_str()));
}

TEST_F(FilesTest, WrongArgumentsStop) {
  const std::string prelude = Program({Cmd(21) + " f : FILE", Cmd(21) + " b : BFILE",
                                       Cmd(21) + " n : INT", Cmd(21) + " s : STRING"});
  struct Case {
    std::string line;
    int code;
  };
  // The codes also show the order of the checks. Well-formed commands on the unopened f or b give
  // 52, but a wrong argument count (1), an unknown name (10) or a variable of the wrong type (14)
  // is reported first, although the file is closed in those cases as well. Position and record
  // commands want a BFILE, so a FILE gives 14 there.
  const Case cases[] = {
      {Cmd(14) + " f, \"x\"", 1},
      {Cmd(14) + " f, \"x\", \"R\", 1", 1},
      {Cmd(14) + " n, \"x\", \"R\"", 14},
      {Cmd(14) + " f, \"x\", \"Q\"", 1},
      {Cmd(14) + " f, \"x\", \"\"", 1},
      {Cmd(14) + " f, 1, \"R\"", 14},
      {Cmd(15), 1},
      {Cmd(15) + " n", 14},
      {Cmd(15) + " nothing", 10},
      {Cmd(16) + " f", 1},
      {Cmd(16) + " f, n", 52},
      {Cmd(16) + " n, s", 14},
      {Cmd(16) + " f, nothing", 10},
      {Cmd(17), 1},
      {Cmd(17) + " f, 1", 52},
      {Cmd(17) + " b, n", 52},
      {Cmd(17) + " n, n", 14},
      {Cmd(116) + " f", 52},
      {Cmd(116) + " n", 14},
      {Cmd(117) + " b", 52},
      {Cmd(117) + " f", 14},
      {Cmd(117) + " b, 1, 2", 1},
      {Cmd(118) + " b, 1", 1},
      {Cmd(118) + " b, 1, n", 52},
      {Cmd(119) + " f, 1, n", 14},
      {Cmd(119) + " b, 1, n, n", 1},
  };
  for (const Case& c : cases) ExpectStop(prelude + c.line + "\r\n", c.code, 5);
  const std::string open = prelude + Open("b", "numbers", "W") + "\r\n";
  ExpectStop(open + Cmd(118) + " b, 0, n\r\n", 46, 6);
  ExpectStop(open + Cmd(119) + " b, -1, n\r\n", 46, 6);
  ExpectStop(open + Cmd(118) + " b, \"1\", n\r\n", 19, 6);
}

// ---------------------------------------------------------------------------------------
// Text files

TEST_F(FilesTest, LinesLoseTheirNewlineAndTheLastComesWhole) {
  // Three lines with three endings: "\r\n", "\n" and none. Each result is saved right after its
  // command, before the next one replaces it.
  dir->Write("lines", "one\r\ntwo\nlast");
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " s1, s2, s3, s4 : STRING",
                    "s4 = \"unchanged\"", Open("f", "lines", "R"), Cmd(16) + " f, s1",
                    "r1 = SYSTEM_INT0", Cmd(116) + " f", "e1 = SYSTEM_INT0", Cmd(16) + " f, s2",
                    "r2 = SYSTEM_INT0", Cmd(16) + " f, s3", "r3 = SYSTEM_INT0", Cmd(16) + " f, s4",
                    "r4 = SYSTEM_INT0", Cmd(116) + " f", "e4 = SYSTEM_INT0"}));
  EXPECT_EQ(TextOf("s1"), "one");
  EXPECT_EQ(TextOf("s2"), "two");
  EXPECT_EQ(TextOf("s3"), "last");
  EXPECT_EQ(TextOf("s4"), "unchanged");
  std::vector<double> statuses = {NumberOf("r1"), NumberOf("r2"), NumberOf("r3"), NumberOf("r4")};
  // The unterminated last line still counts as a success. The fourth read finds nothing, reports
  // 999 and leaves its target as it was.
  EXPECT_EQ(statuses, (std::vector<double>{0, 0, 0, 999}));
  EXPECT_EQ(NumberOf("e1"), 0);
  // At the end the check yields 16, not 1, so programs can test it for nonzero but not compare it
  // with 1.
  EXPECT_EQ(NumberOf("e4"), 16);
}

// No characters are lost when a line does not fit: "abcdefg" is spread over the three targets as
// "abc", "def" and "g", and the newline is dropped with the last piece.
TEST_F(FilesTest, ALineLongerThanTheStringGoesOnInTheNextRead) {
  dir->Write("long", "abcdefg\n");
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " a[4], b[4], c[4] : ISTRING",
                    Open("f", "long", "R"), Cmd(16) + " f, a, b, c"}));
  EXPECT_EQ(TextOf("a"), "abc");  // capacity 5 takes 3 characters
  EXPECT_EQ(TextOf("b"), "def");
  EXPECT_EQ(TextOf("c"), "g");
}

TEST_F(FilesTest, NumbersAndCharactersAreScanned) {
  // White space before a character is skipped, so c gets 'Q' and not the blank after -5. The next
  // number may follow at once, without a separator. The values for u, l and ul do not fit a signed
  // 32-bit integer.
  dir->Write("numbers", "-5 Q4000000000 -9000000000000 18446744073709551615 2.5 -1.25 70000");
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " i : INT", Cmd(21) + " c : CHAR",
                    Cmd(21) + " u : UINT", Cmd(21) + " l : INT64", Cmd(21) + " ul : UINT64",
                    Cmd(21) + " fl : FLOAT", Cmd(21) + " d : DOUBLE", Cmd(21) + " w : WORD",
                    Open("f", "numbers", "R"), Cmd(16) + " f, i, c, u, l, ul, fl, d, w",
                    "st = SYSTEM_INT0", Cmd(16) + " f, i", "end = SYSTEM_INT0"}));
  EXPECT_EQ(NumberOf("i"), -5);
  EXPECT_EQ(NumberOf("c"), 'Q');
  EXPECT_EQ(NumberOf("u"), 4000000000.0);
  EXPECT_EQ(Int64Of("l"), -9000000000000LL);
  // Compared as an integer, because a double cannot hold 2^64 - 1 exactly.
  EXPECT_EQ(static_cast<std::uint64_t>(Int64Of("ul")), 18446744073709551615ULL);
  EXPECT_EQ(NumberOf("fl"), 2.5);
  EXPECT_EQ(NumberOf("d"), -1.25);
  // A WORD keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(NumberOf("w"), 70000 & 0xFFFF);
  EXPECT_EQ(NumberOf("st"), 0);
  EXPECT_EQ(NumberOf("end"), 999);
}

// a takes 12, then "x" is no number, so b keeps 77. The 5 behind it is not tried for c, which
// keeps 99, and the whole command reports 999.
TEST_F(FilesTest, AReadOfSeveralTargetsStopsAtTheFirstFailure) {
  dir->Write("stops", "12 x 5");
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " a, b, c : INT", "b = 77", "c = 99",
                    Open("f", "stops", "R"), Cmd(16) + " f, a, b, c", "st = SYSTEM_INT0"}));
  EXPECT_EQ(NumberOf("a"), 12);
  EXPECT_EQ(NumberOf("b"), 77);
  EXPECT_EQ(NumberOf("c"), 99);
  EXPECT_EQ(NumberOf("st"), 999);
}

// Skipping the white space reaches the end of the file before any digit, which reports the same
// 999 as a read at the end.
TEST_F(FilesTest, AnIntFromWhiteSpaceOnlyGives999) {
  dir->Write("blank", "  \r\n\t ");
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " n : INT", Open("f", "blank", "R"),
                    Cmd(16) + " f, n", "st = SYSTEM_INT0"}));
  EXPECT_EQ(NumberOf("st"), 999);
}

TEST_F(FilesTest, TargetsThatTextCannotFillStop) {
  dir->Write("text", "abc\n");
  const std::string prelude =
      Program({Cmd(21) + " f : FILE", Cmd(21) + " m : MEMORY", Cmd(21) + " p : POINTER",
               Cmd(21) + " g : BFILE", Cmd(21) + " s : STRING", kRecordType + Cmd(21) + " r : Rec",
               Open("f", "text", "R")});
  // The file is open and has text to give, so the stop with 14 comes from the target alone. A
  // single string element is refused as well, though a whole string is a valid target.
  for (const char* target : {"m", "p", "g", "r", "s[0]"})
    ExpectStop(prelude + Cmd(16) + " f, " + target + "\r\n", 14, 11);
}

// The values of one write share a line with no separator added between "A" and 5, and the DOUBLE
// comes out with two decimals. A write without values gives just a line end.
TEST_F(FilesTest, TextWritesUsePrintFormats) {
  RunClean(Program({Cmd(21) + " f : FILE", Cmd(21) + " n : INT", Cmd(21) + " d : DOUBLE", "n = 5",
                    "d = 2.5", Open("f", "printed", "W"), Cmd(17) + " f, \"A\", n, d",
                    Cmd(17) + " f", Cmd(15) + " f"}));
  EXPECT_EQ(dir->Read("printed"), "A5  2.50\r\n\r\n");
}

// ---------------------------------------------------------------------------------------
// Binary files

TEST_F(FilesTest, RecordNSitsAtNMinusOneTimesTheRecordSize) {
  // Record 3 starts at (3 - 1) * 12 = 24 and ends at 36, which is the position reported into size.
  // Record 1 is written afterwards at 0, leaving bytes 12 to 23 unwritten. The size used is that
  // of the variable given: for the 4-byte INT n, number 10 starts at 9 * 4 = 36, exactly the end
  // of the file, hence 999. Mode W on a BFILE also allows the reads.
  RunClean(kRecordType +
           Program({Cmd(21) + " r, back : Rec", Cmd(21) + " f : BFILE", Cmd(21) + " n : INT",
                    "r.a = 1", "r.b = 2", "r.c = 3", Open("f", "records", "W"),
                    Cmd(119) + " f, 3, r", Cmd(117) + " f", "size = SYSTEM_INT0", "r.a = 7",
                    Cmd(119) + " f, 1, r", Cmd(118) + " f, 3, back", "found = SYSTEM_INT0",
                    Cmd(118) + " f, 9, back", "beyond = SYSTEM_INT0", Cmd(118) + " f, 10, n",
                    "plain = SYSTEM_INT0", Cmd(15) + " f"}));
  // The lengths are given because the zero bytes would otherwise end the strings early. INTs are
  // stored low byte first.
  const std::string record1("\x07\0\0\0\x02\0\0\0\x03\0\0\0", 12);
  const std::string record3("\x01\0\0\0\x02\0\0\0\x03\0\0\0", 12);
  EXPECT_EQ(dir->Read("records"), record1 + std::string(12, '\0') + record3);
  EXPECT_EQ(NumberOf("size"), 36);
  EXPECT_EQ(NumberOf("back.a"), 1);
  EXPECT_EQ(NumberOf("back.c"), 3);
  EXPECT_EQ(NumberOf("found"), 0);
  EXPECT_EQ(NumberOf("beyond"), 0);  // records report no count
  EXPECT_EQ(NumberOf("plain"), 999);
}

TEST_F(FilesTest, RecordsMoveMemberByMemberInTheirFlatLayout) {
  // The members are written one after another without padding: 4 bytes for s, 1 for c, 2 + 2 for
  // the two WORDs and 4 for n, 13 in all. Thus n starts at offset 9, where a C++ struct with
  // default alignment would not put an int.
  RunClean(Program({Cmd(74) + " Inner",
                    Cmd(21) + " c : CHAR",
                    Cmd(21) + " w[2] : WORD",
                    Cmd(75),
                    Cmd(74) + " Outer",
                    Cmd(21) + " s[3] : ISTRING",
                    Cmd(21) + " i : Inner",
                    Cmd(21) + " n : INT",
                    Cmd(75),
                    Cmd(21) + " o, copy : Outer",
                    Cmd(21) + " f : BFILE",
                    "o.s = \"ab\"",
                    "o.i.c = \"Z\"",
                    "o.i.w[1] = 258",
                    "o.n = -1",
                    Open("f", "flat", "W"),
                    Cmd(17) + " f, o",
                    Cmd(117) + " f, 0",
                    Cmd(16) + " f, copy",
                    "st = SYSTEM_INT0",
                    Cmd(16) + " f, copy",
                    "end = SYSTEM_INT0",
                    Cmd(15) + " f"}));
  // 258 is 0x0102 and appears as 02 01; the two zero bytes before it are w[0], which was never
  // set.
  EXPECT_EQ(dir->Read("flat"), std::string("ab\0\0Z\0\0\x02\x01\xFF\xFF\xFF\xFF", 13));
  EXPECT_EQ(TextOf("copy.s"), "ab");
  EXPECT_EQ(NumberOf("copy.i.c"), 'Z');
  EXPECT_EQ(NumberOf("copy.i.w[1]"), 258);
  EXPECT_EQ(NumberOf("copy.n"), -1);
  EXPECT_EQ(NumberOf("st"), 0);
  // Unlike a read by record number, this sequential read of a whole record does report the end of
  // the file.
  EXPECT_EQ(NumberOf("end"), 999);
}

TEST_F(FilesTest, PositionAndEndOfFile) {
  // The bytes of n spell "ABCD", so two writes make "ABCDABCD" and position 6, counted from 0,
  // holds 'C'. One byte then remains and the end is not yet reported. The next INT needs four
  // bytes, runs into the end, and the check changes to 16.
  RunClean(
      Program({Cmd(21) + " f : BFILE", Cmd(21) + " n : INT", Cmd(21) + " c : CHAR",
               "n = 0x44434241", Open("f", "position", "W"), Cmd(117) + " f", "fresh = SYSTEM_INT0",
               Cmd(17) + " f, n, n", Cmd(117) + " f", "written = SYSTEM_INT0", Cmd(117) + " f, 6",
               Cmd(16) + " f, c", Cmd(116) + " f", "before = SYSTEM_INT0", Cmd(16) + " f, n",
               Cmd(116) + " f", "after = SYSTEM_INT0"}));
  EXPECT_EQ(NumberOf("fresh"), 0);
  EXPECT_EQ(NumberOf("written"), 8);
  EXPECT_EQ(NumberOf("c"), 'C');
  EXPECT_EQ(NumberOf("before"), 0);
  EXPECT_EQ(NumberOf("after"), 16);
}

// The block is set up with 2 * 3 = 6 bytes, so 6 of the 8 bytes in the file are read and the
// status is still 0.
TEST_F(FilesTest, BinaryReadsFillABlockUpToItsRecordedSize) {
  dir->Write("block", "abcdefgh");
  RunClean(Program({Cmd(21) + " f : BFILE", Cmd(21) + " m : MEMORY", Cmd(142) + " m, 2, 3",
                    Open("f", "block", "R"), Cmd(16) + " f, m", "first = SYSTEM_INT0"}));
  Variable* m = Must("m");
  // Must stop the test here, since the next check dereferences the pointer.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(CellPointer<char>(m->Data), 6), "abcdef");
  EXPECT_EQ(NumberOf("first"), 0);
}

// File variables hold stream pointers in their cells; bytes from a file put there would later be
// used as a pointer. Both the sequential and the record read refuse them with 14, though f itself
// is open.
TEST_F(FilesTest, NoFileBytesGoIntoElementsThatHoldObjects) {
  dir->Write("objects", "abcdefgh");
  const std::string prelude =
      Program({Cmd(21) + " f, g : BFILE", Cmd(21) + " t : FILE", Open("f", "objects", "R")});
  for (const std::string& line : {Cmd(16) + " f, g", Cmd(118) + " f, 1, t"})
    ExpectStop(prelude + line + "\r\n", 14, 4);
}

// ---------------------------------------------------------------------------------------
// Files and directories by name

TEST_F(FilesTest, CopyDeleteAndDirectoriesReturnTheSystemResult) {
  dir->Write("source", "data");
  auto name = [](const std::string& n) { return dir->Literal(n); };
  // The steps build on each other, so their order matters: the directory cannot be removed while
  // the copy is in it, and goes once the copy is deleted. The last argument of the copy decides
  // whether an existing target makes it fail.
  const std::vector<std::string> steps = {
      Cmd(201) + " " + name("sub"),                                        // 1
      Cmd(201) + " " + name("sub"),                                        // 0: exists
      Cmd(199) + " " + name("source") + ", " + name("sub\\copy") + ", 0",  // 1
      Cmd(199) + " " + name("source") + ", " + name("sub\\copy") + ", 1",  // 0: fail if exists
      Cmd(199) + " " + name("source") + ", " + name("sub\\copy") + ", 0",  // 1: overwrite
      Cmd(199) + " " + name("missing") + ", " + name("other") + ", 0",     // 0
      Cmd(202) + " " + name("sub"),                                        // 0: not empty
      Cmd(200) + " " + name("sub\\copy"),                                  // 1
      Cmd(200) + " " + name("sub\\copy"),                                  // 0: gone
      Cmd(202) + " " + name("sub"),                                        // 1
  };
  std::vector<std::string> lines;
  // Each step is followed by a line that saves its result, before the next step overwrites
  // SYSTEM_INT0. Step i lands in results[i], matching the list above.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    lines.push_back(steps[i]);
    lines.push_back(Cmd(20) + " results[" + std::to_string(i) + "], SYSTEM_INT0");
  }
  // The array must be declared before its first use, so this line goes in front. Its size, the
  // expected list and the loop bound below must change along with the number of steps.
  lines.insert(lines.begin(), Cmd(21) + " results[10] : INT");
  RunClean(Program(lines));
  const int expected[] = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 10; ++i) {
    std::string element = "results[" + std::to_string(i) + "]";
    // Windows promises just nonzero for success, so truth is compared and not the value.
    EXPECT_EQ(NumberOf(element.c_str()) != 0, expected[i] != 0) << "step " << i;
  }
  EXPECT_FALSE(dir->Exists("sub"));
  EXPECT_EQ(dir->Read("source"), "data");
}

TEST_F(FilesTest, CommandsByNameAndTheDialogCheckTheirArguments) {
  struct Case {
    std::string line;
    int code;
  };
  // A wrong argument count gives 56 here, where the commands on file variables give 1; Cmd(24)
  // also gives 1. An argument of the wrong type gives 14 where text is wanted and 20 where a
  // handle is wanted.
  const Case cases[] = {
      {Cmd(199) + " \"a\", \"b\"", 56},
      {Cmd(200), 56},
      {Cmd(200) + " \"a\", \"b\"", 56},
      {Cmd(201), 56},
      {Cmd(202) + " \"a\", 1", 56},
      {Cmd(200) + " 5", 14},
      {Cmd(205), 56},
      {Cmd(206) + " 1, 2", 56},
      {Cmd(207), 56},
      {Cmd(206) + " \"x\"", 20},
      {Cmd(24), 1},
      {Cmd(24) + " 5", 14},
  };
  for (const Case& c : cases) ExpectStop(c.line + "\r\n", c.code, 1);
}

// ---------------------------------------------------------------------------------------
// Directory searches

class SearchTest : public FilesTest {
 protected:
  // This hides the function of the base class, and GoogleTest calls just this one, so the base
  // version must be called first to create dir. The matching teardown is inherited. The
  // subdirectory has to exist before files are written into it.
  static void SetUpTestSuite() {
    FilesTest::SetUpTestSuite();
    CreateDirectoryA(dir->Path("search").c_str(), nullptr);
    for (const char* name : {"one.qq", "two.qq", "three.txt"})
      dir->Write(std::string("search\\") + name, "x");
  }
};

TEST_F(SearchTest, TwoNamesThenEmptyStringsForGood) {
  // The start gives a handle, and each step puts the next name into SYSTEM_STRING0. Past the last
  // match the steps give an empty string, however often they are repeated.
  RunClean(Program({Cmd(21) + " a, b, c, d : STRING", Cmd(205) + " " + dir->Literal("search\\*.qq"),
                    "h = SYSTEM_INT0", Cmd(206) + " h", "a = SYSTEM_STRING0", Cmd(206) + " h",
                    "b = SYSTEM_STRING0", Cmd(206) + " h", "c = SYSTEM_STRING0", Cmd(206) + " h",
                    "d = SYSTEM_STRING0", Cmd(207) + " h"}));
  EXPECT_NE(NumberOf("h"), 0);
  std::vector<std::string> names = {TextOf("a"), TextOf("b")};
  // The order in which the file system lists names is not guaranteed, so they are sorted before
  // comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.qq", "two.qq"}));
  EXPECT_EQ(TextOf("c"), "");
  EXPECT_EQ(TextOf("d"), "");
}

TEST_F(SearchTest, NoMatchGivesHandle0AndHandle0GivesNoResult) {
  // Steps with handle 0 or with a number that belongs to no search leave SYSTEM_STRING0 alone,
  // unlike a finished search, which sets it to an empty string. Ending handle 0 is accepted too.
  RunClean(Program({Cmd(205) + " " + dir->Literal("search\\*.none"), "h = SYSTEM_INT0",
                    "SYSTEM_STRING0 = \"kept\"", Cmd(206) + " 0", Cmd(206) + " 12345",
                    Cmd(207) + " 0"}));
  EXPECT_EQ(NumberOf("h"), 0);
  EXPECT_EQ(TextOf("SYSTEM_STRING0"), "kept");
  // Running the parsed line directly exposes its result type, which tells "no result" apart from
  // an empty text.
  ASSERT_EQ(Parse(Cmd(206) + " 0"), 0);
  ASSERT_TRUE(q.RunCommand(Line()));
  EXPECT_EQ(Line().ResultType, kNoResult);
}

TEST_F(SearchTest, TheFinderSteppedOverNothingHasNoFoundName) {
  CFileFinder finder;
  // Starting finds the first match but does not present it; the first step does that.
  ASSERT_TRUE(finder.StartSearch(dir->Path("search\\*.txt").c_str()));
  EXPECT_EQ(finder.FoundName(), "");
  EXPECT_EQ(finder.Root(), dir->Path("search"));
  // The return value tells whether another match follows, not whether this step found one. A loop
  // must therefore still use the name after the step that returns false.
  EXPECT_FALSE(finder.StepSearch());  // one match: nothing follows it
  EXPECT_EQ(finder.FoundName(), "three.txt");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  // A failed start also clears the name left from the search before.
  EXPECT_FALSE(finder.StartSearch(dir->Path("nowhere\\*").c_str()));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(finder.FoundName(), "");
}

}  // namespace
}  // namespace quarn
