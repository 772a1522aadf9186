// Strings and conversions: parts, joining, length, codes, conversions, repetition, trimming,
// searching, case, hexadecimal text, overwriting in place and formatting by picture.
#include <cstdio>
#include <cstring>
#include <string>

#include "instances.h"
#include "library_fixture.h"

namespace quarn {
namespace {

// Runs string commands, picked by numeric code, on argument lists written as program text, and
// checks the text, number or error code that comes out. Most tests walk a table of such cases; the
// others first set up variables in the engine q and run whole lines, then read the result from the
// engine's system variables. Settings such as DecimalPlaces are changed on q in mid-test, so the
// order of the checks matters there.
class StringsTest : public LibraryTest {};

// The args member holds the argument list exactly as it would stand in a program line, which is
// why text arguments carry their own escaped quotes.
struct TextCase {
  int code;
  const char* args;
  const char* result;
};

TEST_F(StringsTest, TextResults) {
  // Positions count from 1, so 61 with "hello", 2, 3 gives "ell", and a start past the end gives
  // empty text, not an error. The case with 2147483647 twice would overflow a 32-bit sum of start
  // and count. Fractions are dropped: 2.9 acts as 2. Code 69 keeps the low byte, 321 - 256 = 65,
  // hence "A". For 121 and 122 the bytes E9 and C9 stay as they are, since only ASCII letters
  // change case.
  const TextCase cases[] = {
      {61, "\"hello\", 2, 3", "ell"},
      {61, "\"hello\", 3", "llo"},
      {61, "\"hello\", 7", ""},
      {61, "\"hello\", 6", ""},
      {61, "\"hello\", 2, 0", ""},
      {61, "\"hello\", 4, 10", "lo"},
      {61, "\"hello\", 2.9, 2", "el"},
      {61, "\"hello\", 7, 2", ""},
      {61, "\"hello\", 5, 1", "o"},
      {61, "\"hello\", 1, 5", "hello"},
      {61, "\"hello\", 2147483647, 2147483647", ""},
      {62, "\"hello\", 2", "he"},
      {62, "\"hello\", 0", ""},
      {62, "\"hi\", 10", "hi"},
      {63, "\"hello\", 2", "lo"},
      {63, "\"abc\", 10", "abc"},
      {63, "\"abc\", 0", ""},
      {64, "\"ab\", \"\", \"cd\", \"e\"", "abcde"},
      {64, "\"x\"", "x"},
      {69, "65", "A"},
      {69, "321", "A"},
      {69, "0", ""},
      {81, "3, \"xyz\"", "xxx"},
      {81, "3, 66", "BBB"},
      {81, "2, 67.9", "CC"},
      {81, "0, \"x\"", ""},
      {81, "-2, \"x\"", ""},
      {81, "3, 0", ""},
      {81, "3, \"\"", ""},
      {82, "3", "   "},
      {82, "-1", ""},
      {84, "\" \t ab \"", "ab "},
      {85, "\" ab \t\r\n\v\f \"", " ab"},
      {85, "\"\t\t\"", ""},
      {121, "\"abc\xE9z1\"", "ABC\xE9Z1"},
      {122, "\"ABC\xC9Z1\"", "abc\xC9z1"},
      {53, "255", "FF"},
      {53, "0", "0"},
      {53, "-1", "FFFFFFFFFFFFFFFF"},
      {53, "3.9", "3"},
      {53, "4294967296", "100000000"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Text(c.code, c.args), c.result) << c.code << "(" << c.args << ")";
}

TEST_F(StringsTest, HexTextOfIntAndUintVariables) {
  // Both variables get the same 32 bits, so any difference in the hexadecimal text comes from the
  // declared type alone.
  WriteCell(NumberVariable("i", T_INT)->Data, 0xFFFFFFFFu);
  WriteCell(NumberVariable("u", T_UINT)->Data, 0xFFFFFFFFu);
  EXPECT_EQ(Text(53, "(i)"), "FFFFFFFFFFFFFFFF");  // INT is sign-extended
  ASSERT_TRUE(RunLine(Cmd(53) + " u"));
  EXPECT_EQ(SystemText(), "FFFFFFFF");  // UINT is zero-extended
  EXPECT_EQ(Line().ResultType, T_STRING);
}

TEST_F(StringsTest, TextFromNumberTakesSinglePrecision) {
  EXPECT_EQ(Text(80, "7"), " 7");
  EXPECT_EQ(Text(80, "-3"), " -3");
  EXPECT_EQ(Text(80, "2.5"), " 2.50");
  // Whole in single precision: the value's own integer form is written.
  EXPECT_EQ(Text(80, "1.00000001"), " 1");
  // 16777217 is 2^24 + 1, which single precision rounds to 16777216. The expected text still ends
  // in 7, so the digits must come from the unrounded value.
  EXPECT_EQ(Text(80, "16777217"), " 16777217");
  EXPECT_EQ(Text(80, "0.1"), " 0.10");
  q.DecimalPlaces = 1;
  EXPECT_EQ(Text(80, "2.5"), " 2.5");
}

TEST_F(StringsTest, IntResults) {
  struct Case {
    int code;
    const char* args;
    int result;
  };
  // The optional leading number is where the search starts, but the result still counts from the
  // beginning of the text: from 3, "bc" in "abcabc" is found at 5. Starts below 1 act as 1, and an
  // empty search text gives 0. For 68, byte E9 must give 233, not the negative value of a signed
  // char.
  const Case cases[] = {
      {87, "\"abcabc\", \"bc\"", 2},
      {87, "3, \"abcabc\", \"bc\"", 5},
      {87, "2, \"abcabc\", \"bc\"", 2},
      {87, "0, \"abc\", \"a\"", 1},
      {87, "-5, \"abc\", \"c\"", 3},
      {87, "3, \"abc\", \"c\"", 3},
      {87, "4, \"abc\", \"c\"", 0},
      {87, "\"abc\", \"\"", 0},
      {87, "\"abc\", \"d\"", 0},
      {87, "\"aBc\", \"b\"", 0},
      {87, "\"ab\", \"abc\"", 0},
      {68, "\"A\"", 65},
      {68, "\"\xE9x\"", 233},
      {68, "\"\"", 0},
      {65, "\"hello\"", 5},
      {65, "\"\"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.code, c.args), c.result) << c.code << "(" << c.args << ")";
    // Zero is a valid result in this table, so the error code is checked too, to tell it from a
    // failed call.
    EXPECT_EQ(q.ErrorCode, 0) << c.code << "(" << c.args << ")";
  }
}

TEST_F(StringsTest, NumberFromTextReadsTheLongestNumberPrefix) {
  struct Case {
    const char* args;
    double result;
  };
  // Reading stops at the first character that cannot extend the number: "-12.5e1xyz" gives -12.5 *
  // 10 = -125, "1e" gives 1 because the exponent has no digits, and "0x10" gives 0 because x ends
  // it. Text without a leading number gives 0.
  const Case cases[] = {
      {"\"  -12.5e1xyz\"", -125},
      {"\"abc\"", 0},
      {"\"0x10\"", 0},
      {"\"1e\"", 1},
      {"\".5\"", 0.5},
      {"\"+3\"", 3},
      {"\"inf\"", 0},
      {"\"\t\n 7\"", 7},
      {"\"-.e5\"", 0},
      {"\"2.\"", 2},
      {"\"1E+2x\"", 100},
      {"\"\"", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RunLine(Cmd(73) + " " + c.args)) << c.args;
    EXPECT_EQ(Line().ResultType, T_DOUBLE);
    EXPECT_DOUBLE_EQ(ReadDouble(q.SystemDouble->Data), c.result) << c.args;
  }
}

TEST_F(StringsTest, ArgumentErrors) {
  struct Case {
    int code;
    const char* args;
    int error;
  };
  // In these cases 56 answers a wrong number of arguments, 46 a start or count out of range, 14 a
  // number where text is needed, and 19 text where a number is needed. A picture sets its own
  // argument count: "### ###" has two fields, so one value gives 56.
  const Case cases[] = {
      {61, "\"abc\"", 56},
      {61, "\"abc\", 1, 2, 3", 56},
      {61, "\"abc\", 0", 46},
      {61, "\"abc\", -1", 46},
      {61, "\"abc\", 1, -1", 46},
      {61, "5, 1", 14},
      {61, "\"abc\", \"x\"", 19},
      {62, "\"abc\"", 56},
      {62, "\"abc\", -1", 46},
      {63, "\"abc\", -1", 46},
      {63, "\"abc\", 1, 2", 56},
      {64, "", 56},
      {64, "\"a\", 5", 14},
      {65, "", 56},
      {65, "\"a\", \"b\"", 56},
      {65, "1+2", 10},
      {68, "", 56},
      {69, "", 56},
      {69, "\"A\"", 19},
      {73, "1", 14},
      {80, "\"7\"", 19},
      {80, "1, 2", 56},
      {81, "3", 56},
      {82, "", 56},
      {84, "", 56},
      {85, "\"a\", \"b\"", 56},
      {87, "\"a\"", 56},
      {87, "1, \"a\", \"b\", \"c\"", 56},
      {121, "", 56},
      {122, "1", 14},
      {53, "", 56},
      {53, "\"1\"", 19},
      {204, "\"a\", 1, 1", 56},
      {215, "\"###\"", 56},
      {215, "\"### ###\", 1", 56},
      {215, "\"###\", \"x\"", 19},
      {215, "\"&\", 1", 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf(c.code, c.args), c.error) << c.code << "(" << c.args << ")";
}

TEST_F(StringsTest, RepeatedCharacterTypes) {
  NumberVariable("w", T_WORD)->Data[0] = 65;
  Variable* c = NumberVariable("c", T_CHAR);
  c->Data[0] = 'q';
  ASSERT_TRUE(RunLine(Cmd(81) + " 2, c"));
  EXPECT_EQ(SystemText(), "qq");
  // The literal 66 is accepted as a character code in TextResults, yet a WORD variable holding 65
  // is refused with 14.
  EXPECT_FALSE(RunLine(Cmd(81) + " 2, w"));
  EXPECT_EQ(q.ErrorCode, 14);
}

TEST_F(StringsTest, LengthOfVariables) {
  NumberVariable("a[10]", T_INT);
  NumberVariable("d", T_DOUBLE);
  NumberVariable("m3[2,3]", T_WORD);
  StringVariable("s", "abc");
  StringVariable("f[10]", "abcdefghij");
  Variable* block = NumberVariable("block", T_MEMORY);
  block->Extra = 123;
  struct Case {
    const char* arg;
    int length;
  };
  // Numeric variables report bytes, and an index does not narrow them: a and a[3] both give 10 * 4
  // = 40, and m3 gives 2 * 3 * 2 = 12. Strings report their current text, with s[1,0] giving 2,
  // the length of "bc". The memory block reports its Extra field.
  const Case cases[] = {{"a", 40}, {"a[3]", 40}, {"d", 8},      {"m3", 12},
                        {"s", 3},  {"f", 10},    {"s[1,0]", 2}, {"block", 123}};
  for (const Case& c : cases) {
    ASSERT_TRUE(RunLine(Cmd(65) + " " + c.arg)) << c.arg;
    EXPECT_EQ(Line().ResultType, T_INT);
    EXPECT_EQ(SystemIntValue(), c.length) << c.arg;
  }
}

TEST_F(StringsTest, LengthOfRecordAndFiles) {
  Variable* head = NewVariableRecord();
  q.CreateVariable("x", T_INT, true, head);
  q.CreateVariable("y", T_DOUBLE, true, head);
  q.CreateVariable("name", T_STRING, true, head);
  SetCellPointer(NumberVariable("r", USER_0)->Data, head);  // the chain frees the instance
  ASSERT_TRUE(RunLine(Cmd(65) + " r"));
  // The string field counts as its full 255 bytes although nothing was stored in it.
  EXPECT_EQ(SystemIntValue(), 4 + 8 + 255);

  Variable* file = NumberVariable("file", T_FILE);
  // No stream has been stored in the variable yet, so asking for its length must fail.
  EXPECT_FALSE(RunLine(Cmd(65) + " file"));
  EXPECT_EQ(q.ErrorCode, 52);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fputs("eleven char", stream);
  // Without the flush the characters could still sit in the stream's buffer, and a size taken from
  // the file itself would miss them.
  std::fflush(stream);
  SetCellPointer(file->Data, stream);  // closed when the chain is freed
  ASSERT_TRUE(RunLine(Cmd(65) + " file"));
  EXPECT_EQ(SystemIntValue(), 11);
}

TEST_F(StringsTest, TextArgumentsSurviveLaterExpressions) {
  // Both texts are expressions, so both pass through SYSTEM_STRING0.
  ASSERT_TRUE(RunLine(Cmd(87) + " \"ab\"+\"cd\", \"c\"+\"d\""));
  // Had the second text replaced the first in the shared buffer, "cd" would be searched for in
  // "cd" and the result would be 1.
  EXPECT_EQ(SystemIntValue(), 3);
  ASSERT_TRUE(RunLine(Cmd(215) + " \"&:&\", \"a\"+\"b\", \"c\"+\"d\""));
  EXPECT_EQ(SystemText(), "ab:cd");
  ASSERT_TRUE(RunLine(Cmd(64) + " \"a\"+\"b\", \"c\"+\"d\""));
  EXPECT_EQ(SystemText(), "abcd");
}

TEST_F(StringsTest, OverwriteInPlace) {
  struct Case {
    const char* args;
    const char* result;
  };
  // The arguments after the variable are position, count and new text. The text never grows: at 2
  // with count 10, "XYZ" fills the three places left and gives "aXYZ", while at 4 only X fits. A
  // position outside the text, or a count below 1, changes nothing and raises no error.
  const Case cases[] = {
      {"2, 10, \"XYZ\"", "aXYZ"}, {"1, 2, \"XYZ\"", "XYcd"}, {"4, 5, \"XY\"", "abcX"},
      {"0, 2, \"XY\"", "abcd"},   {"5, 1, \"X\"", "abcd"},   {"2, 0, \"X\"", "abcd"},
      {"2, -1, \"X\"", "abcd"},   {"2, 3, \"\"", "abcd"},
  };
  Variable* s = StringVariable("s", "");
  for (const Case& c : cases) {
    // Each case overwrites the variable, so it has to be refilled before the next one.
    std::strcpy(reinterpret_cast<char*>(s->Data), "abcd");
    ASSERT_TRUE(RunLine(Cmd(204) + " s, " + c.args)) << c.args;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s->Data)), c.result) << c.args;
    EXPECT_EQ(Line().ResultType, kNoResult);
  }
  // An element of a string array is changed in place as well.
  Variable* names = q.CreateVariable("names[3]", T_STRING, true);
  // Elements lie 255 bytes apart and are indexed from 0, so names[1] begins at Base + 255.
  std::strcpy(reinterpret_cast<char*>(names->Base + 255), "hello");
  ASSERT_TRUE(RunLine(Cmd(204) + " names[1], 1, 1, \"J\""));
  EXPECT_STREQ(reinterpret_cast<char*>(names->Base + 255), "Jello");
}

TEST_F(StringsTest, PictureFormats) {
  // A field's width is its count of # and commas, and a longer number is written in full: 65535 in
  // "#,###" takes six places, not five. A leading 0 fills with zeros without adding width, so
  // "0###" turns 42 into "042". A leading - aligns left and is not printed. A minus sign uses up
  // width, as in "( -5)".
  const TextCase cases[] = {
      {215, "\"###\", 3.7", "  3"},
      {215, "\"#,###\", 65535", "65,535"},
      {215, "\"0###\", 42", "042"},
      {215, "\"##.##\", 3.14159", " 3.14"},
      {215, "\"Item-&\", \"A\"", "ItemA"},
      {215, "\"[-###]\", 42", "[42 ]"},
      {215, "\"(###)\", -5", "( -5)"},
      {215, "\"&: ###!\", \"n\", 12", "n:  12!"},
      {215, "\"#######\", 1234567", "1234567"},
      {215, "\"#,######\", 1234567", "1,234,567"},
      {215, "\"#,###\", -1234", "-1,234"},
      {215, "\"#,###.##\", 1234.5", "1,234.50"},
      {215, "\"#,####.##\", 1234.5", " 1,234.50"},
      {215, "\"-#,####|\", 1234", "1,234 |"},
      {215, "\"0#,#####\", 42", "000,042"},
      {215, "\"0##.##\", 3.14159", "03.14"},
      {215, "\"#\", 4000000000", "4000000000"},
      {215, "\"## ##\", 1, 2", " 1  2"},
      {215, "\"plain\", 1", "plain"},
      {215, "\"x.y\", 1", "xy"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.code, c.args), c.result) << c.args;
}

TEST_F(StringsTest, PictureTakesSixtyFourBitValues) {
  Variable* big = NumberVariable("big", T_INT64);
  std::int64_t value = -5000000000;
  std::memcpy(big->Data, &value, 8);
  Variable* huge = NumberVariable("huge", T_UINT64);
  // This is 2^64 - 1, which a double would round up to 18446744073709551616, so the expected
  // digits show that the value is not passed through one.
  std::uint64_t all = ~0ull;
  std::memcpy(huge->Data, &all, 8);
  ASSERT_TRUE(RunLine(Cmd(215) + " \"#,# / #\", big, huge"));
  EXPECT_EQ(SystemText(), "-5,000,000,000 / 18446744073709551615");
}

TEST_F(StringsTest, LongResultsAreCutAtTheirBuffers) {
  // One byte of the system string is kept for the terminating zero.
  const std::size_t room = static_cast<std::size_t>(q.SystemString->Dims[0]) - 1;
  EXPECT_EQ(Text(81, "70000, \"x\"").size(), room);
  EXPECT_EQ(Text(82, "70000").size(), room);
  StringVariable("big[20000]", std::string(20000, 'x'));
  ASSERT_TRUE(RunLine(Cmd(64) + " big, big, \"tail\""));
  EXPECT_EQ(SystemText().size(), 32766u);  // the join buffer of 32767 bytes
  // Four times 20000 characters overrun the result buffer, so the cut falls among the x's and the
  // final 5 never appears.
  ASSERT_TRUE(RunLine(Cmd(215) + " \"&&&&#\", big, big, big, big, 5"));
  EXPECT_EQ(SystemText(), std::string(room, 'x'));
  // With 70000 decimals the number text alone is longer than the buffer; the checks below show
  // that its end is cut and its beginning kept.
  q.DecimalPlaces = 70000;
  EXPECT_EQ(Text(80, "2.5").size(), room);
  EXPECT_EQ(Text(80, "2.5").substr(0, 5), " 2.50");
}

}  // namespace
}  // namespace quarn
