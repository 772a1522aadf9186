// Console and text output: the print formats and number rule, line ends, print targets,
// file mode, line input and its conversions, and the argument checks of the console commands.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "program_text.h"
#include "windows_module.h"
#include "quarn/library_commands.h"

namespace quarn {
namespace {

// The tests drive console output and line input at three depths: the value and buffer functions
// called directly with hand-built values, parsed print lines formatted without being written, and
// whole commands run through the dispatcher. Commands leave their outcome in the engine's
// ErrorCode and in the parsed line, which the tests read afterwards. Window output is caught by a
// replacement windows module that appends to one global text, so a test clears that text before it
// prints. Input comes from temporary streams put in place of the engine's standard input and taken
// out again in TearDown. The fixture marks the console as open before each test.
Value Number(std::uint8_t type, double d) {
  Value v;
  v.Type = type;
  v.Double = d;
  v.Float = static_cast<float>(d);
  // Converting a double that does not fit the integer type is undefined, so out-of-range values
  // leave the field alone: 4294967296.0 sets only Int64, and 1e20 sets neither.
  if (d > -2e9 && d < 2e9) v.Int = static_cast<std::int32_t>(d);
  if (d > -9e18 && d < 9e18) v.Int64 = static_cast<std::int64_t>(d);
  return v;
}

// Int keeps the low 32 bits of n and Double follows Int, not n. For 0xFFFFFFFF, Int64 is
// 4294967295 while Int and Double are -1, so a printer that reads the wrong field shows up in the
// output.
Value Integer(std::uint8_t type, std::int64_t n) {
  Value v;
  v.Type = type;
  v.Int64 = n;
  v.Int = static_cast<std::int32_t>(n);
  v.Double = static_cast<double>(v.Int);
  return v;
}

Value Handle(std::uint8_t type, std::uint32_t object) {
  Value v;
  v.Type = type;
  v.Object = object;
  return v;
}

// PrintText writes into the caller's buffer, which must hold kPrintBufferSize bytes. Comparing
// strlen with Length proves that the terminator stands exactly at the counted end and that no zero
// byte was put inside the text.
std::string Format(const Value& v, int decimals = 2) {
  std::vector<char> buffer(kPrintBufferSize);
  PrintText text(buffer.data());
  AppendValue(text, v, decimals);
  EXPECT_EQ(std::strlen(text.Text()), text.Length());
  return std::string(text.Text(), text.Length());
}

TEST(PrintFormat, EachTypeAsPrintShowsIt) {
  Value text;
  text.Type = T_STRING;
  text.Str = const_cast<char*>("abc");
  Value noText;
  noText.Type = T_STRING;
  Value letter = Integer(T_CHAR, 'A');
  // Integer does not fill Char, the field a CHAR is printed from, so it is set by hand.
  letter.Char = 'A';
  struct Case {
    const char* what;
    Value value;
    const char* printed;
  };
  // Numbers other than WORD are followed by a blank. Handles print as eight upper-case hex digits
  // and a blank, files and arrays as a bare percent sign, and labels, system values and windows as
  // nothing. UINT64 -1 has all 64 bits set, hence 18446744073709551615.
  const Case cases[] = {
      {"INT 5", Integer(T_INT, 5), "5 "},
      {"INT -7", Integer(T_INT, -7), "-7 "},
      {"WORD 5", Integer(T_WORD, 5), "5"},
      {"UINT all ones", Integer(T_UINT, 0xFFFFFFFFll), "4294967295 "},
      {"INT64", Integer(T_INT64, -9000000000ll), "-9000000000 "},
      {"UINT64 all ones", Integer(T_UINT64, -1), "18446744073709551615 "},
      {"CHAR", letter, "A"},
      {"CHAR zero", Integer(T_CHAR, 0), ""},
      {"STRING", text, "abc"},
      {"STRING without text", noText, ""},
      {"MEMORY", Handle(T_MEMORY, 0xAB12), "0000AB12 "},
      {"POINTER", Handle(T_POINTER, 0xDEADBEEF), "DEADBEEF "},
      {"DIALOG", Handle(T_DIALOG, 1), "00000001 "},
      {"BFILE", Handle(T_BFILE, 0x00C0FFEE), "00C0FFEE "},
      {"USER_0", Handle(USER_0, 0x10), "00000010 "},
      {"FILE", Handle(T_FILE, 0x1234), "%"},
      {"ARRAY_0", Handle(ARRAY_0, 0), "%"},
      {"LABEL_0", Handle(LABEL_0, 0x1234), ""},
      {"SYSTEM_0", Handle(SYSTEM_0, 0x1234), ""},
      {"WINDOW", Handle(T_WINDOW, 0x1234), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.value), c.printed) << c.what;
}

TEST(PrintFormat, NumberRuleForFloatAndDouble) {
  struct Case {
    std::uint8_t type;
    double value;
    int decimals;
    const char* printed;
  };
  // A whole value prints without decimals and with a blank after it; any other gets a blank before
  // it and the asked number of decimals. So 2.7 with 0 decimals gives " 3", not "3 ". The rule
  // looks at the value itself: 1e20 is beyond 64-bit integers and still prints as whole, and -0.0
  // loses its sign. A negative count makes printf use its default of six decimals.
  const Case cases[] = {
      {T_DOUBLE, 3.0, 2, "3 "},
      {T_DOUBLE, 6.0, 2, "6 "},
      {T_DOUBLE, 2.5, 2, " 2.50"},
      {T_DOUBLE, -2.5, 2, " -2.50"},
      {T_DOUBLE, -3.0, 2, "-3 "},
      {T_DOUBLE, -0.0, 2, "0 "},
      {T_DOUBLE, 2.56, 1, " 2.6"},
      {T_DOUBLE, 2.7, 0, " 3"},
      {T_DOUBLE, 0.125, 5, " 0.12500"},
      {T_DOUBLE, 2.5, -1, " 2.500000"},  // the count goes to printf unchanged
      {T_FLOAT, static_cast<double>(0.1f), 2, " 0.10"},
      {T_FLOAT, 4.0, 2, "4 "},
      {T_DOUBLE, 4294967296.0, 2, "4294967296 "},
      {T_DOUBLE, 1e20, 2, "100000000000000000000 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(Number(c.type, c.value), c.decimals), c.printed)
        << c.value << " with " << c.decimals << " decimals";
}

TEST(PrintText, OutputIsCutAndNeverOverflows) {
  const std::size_t guard = 64;
  // The 64 extra bytes past the buffer hold 'G', so a write beyond the end can be seen.
  std::vector<char> buffer(kPrintBufferSize + guard, 'G');
  PrintText text(buffer.data());
  std::string big(70000, 'x');
  text.Append(big.c_str());
  EXPECT_EQ(text.Length(), kPrintTextLimit);
  // Appending to a full text must leave its length as it is.
  text.AppendFloat(" %.*f", 100000, 2.5);
  EXPECT_EQ(text.Length(), kPrintTextLimit);
  // The text limit keeps room for the line end even when the text is full: the newline lands in
  // the last byte but one and the terminator in the last.
  text.EndLine();
  EXPECT_EQ(text.Length(), kPrintBufferSize - 1);
  EXPECT_EQ(buffer[kPrintBufferSize - 2], '\n');
  EXPECT_EQ(buffer[kPrintBufferSize - 1], '\0');
  for (std::size_t i = kPrintBufferSize; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'G') << i;
}

TEST(PrintText, HugePrecisionIsCutAtTheLimit) {
  std::vector<char> buffer(kPrintBufferSize);
  PrintText text(buffer.data());
  // A precision of 2^30 asks for over a billion digits. The start of the number and a '0' in the
  // last place show that the text was filled and cut, not dropped.
  text.AppendFloat(" %.*f", 1 << 30, 2.5);
  ASSERT_EQ(text.Length(), kPrintTextLimit);
  EXPECT_EQ(std::string(text.Text(), 8), " 2.50000");
  EXPECT_EQ(text.Text()[kPrintTextLimit - 1], '0');
}

TEST(ConsoleCtrlHandler, HandlesCtrlCAndCloseOnly) {
  struct Case {
    unsigned long event;
    int handled;
  };
  // Windows numbers these events 0 for Ctrl+C, 1 for Ctrl+Break, 2 for close, 5 for logoff and 6
  // for shutdown. Zero from the handler passes the event on to the next one.
  const Case cases[] = {{0, 1}, {1, 0}, {2, 1}, {5, 0}, {6, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ConsoleCtrlHandler(c.event) != 0, c.handled != 0) << c.event;
}

// A row's index is the command's code, the same number the later tests pass to Cmd. Load is not
// called, so the table must be filled once the engine is constructed.
TEST(CommandTable, ConsoleRowsHoldTheConsoleHandlers) {
  RecordingEngine q;
  const Handler* table = q.CommandTable;
  struct Row {
    int code;
    Handler handler;
  };
  const Row rows[] = {{0, &Print},
                      {1, &ReadLine},
                      {27, &SetConsoleCursor},
                      {37, &SetDecimalPrecision},
                      {39, &ReadKey},
                      {76, &OpenConsole},
                      {77, &CloseConsole},
                      {86, &ClearConsole},
                      {88, &SetConsoleColors}};
  for (const Row& r : rows) EXPECT_EQ(table[r.code], r.handler) << r.code;
}

// A stream with the given contents, positioned at its start.
class MemoryFile {
 public:
  // tmpfile opens in binary update mode, so newlines stay single bytes. The rewind is needed
  // because a stream must be repositioned between writing and reading.
  explicit MemoryFile(const std::string& contents) : file_(std::tmpfile()) {
    std::fwrite(contents.data(), 1, contents.size(), file_);
    std::rewind(file_);
  }
  ~MemoryFile() {
    // After release() the pointer is null and the new owner does the closing.
    if (file_) std::fclose(file_);
  }
  // A copy would close the same stream twice.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }
  // Hands the stream to an owner that closes it.
  std::FILE* release() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f;
  }

 private:
  std::FILE* file_;
};

// Flushing and rewinding lets a stream just written to be read back from its start. The int keeps
// a 0xFF byte distinct from EOF.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s.push_back(static_cast<char>(c));
  return s;
}

// An empty line is a success with empty text, and a last line without a newline still counts. Only
// the return value tells the end of input, and a null stream gives the same answer.
TEST(ReadInputLine, ReadsLinesWithoutTheirNewline) {
  MemoryFile in("abc\n\nlast");
  char line[255];
  ASSERT_TRUE(ReadInputLine(in.get(), line, sizeof line));
  EXPECT_STREQ(line, "abc");
  ASSERT_TRUE(ReadInputLine(in.get(), line, sizeof line));
  EXPECT_STREQ(line, "");
  ASSERT_TRUE(ReadInputLine(in.get(), line, sizeof line));
  EXPECT_STREQ(line, "last");
  EXPECT_FALSE(ReadInputLine(in.get(), line, sizeof line));
  EXPECT_FALSE(ReadInputLine(nullptr, line, sizeof line));
}

// With room for 255 bytes, 254 characters and the terminator are stored. The other 46 of the 300
// are read and thrown away up to the newline, so the next call starts at "next" and not in the
// middle of the long line.
TEST(ReadInputLine, LongLineIsCutAndItsRestDropped) {
  std::vector<char> line(255 + 16, 'G');
  MemoryFile in(std::string(300, 'x') + "\nnext\n");
  ASSERT_TRUE(ReadInputLine(in.get(), line.data(), 255));
  EXPECT_EQ(std::string(line.data()), std::string(254, 'x'));
  for (std::size_t i = 255; i < line.size(); ++i) ASSERT_EQ(line[i], 'G');
  ASSERT_TRUE(ReadInputLine(in.get(), line.data(), 255));
  EXPECT_STREQ(line.data(), "next");
}

class ConsoleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    q.ConsoleOpen = true;  // keeps these tests off any real console
  }
  // Some tests install a recording module and set a print target that is no real window; both are
  // undone here.
  void TearDown() override {
    InstallWindows(q);
    q.ModuleOf<ConsoleModule>().PrintTarget = nullptr;
  }

  // Formats a print line of the given argument text.
  std::string Formatted(const std::string& args, int resultType = kNoResult) {
    // Only the formatter runs here, so nothing reaches a console, window or file. ResultType is
    // set after parsing because it belongs to the parsed line, and it decides whether a line end
    // is added.
    EXPECT_EQ(Parse(Cmd(0) + args), 0);
    Line().ResultType = resultType;
    PrintText text(q.PrintBuffer.get());
    EXPECT_TRUE(FormatPrintLine(q, Line(), text)) << args << ": ErrorCode " << int(q.ErrorCode);
    return std::string(text.Text(), text.Length());
  }

  // Runs a line through the dispatcher, whose table must hold `handler` for it.
  bool RunLine(const std::string& text, Handler handler) {
    EXPECT_EQ(Parse(text), 0);
    // The table entry is checked before the run, so a wrong code is reported as such. ErrorCode is
    // cleared so that a code found afterwards comes from this command.
    EXPECT_EQ(q.CommandTable[Line().Code], handler) << text.substr(3);
    q.ErrorCode = 0;
    return q.RunCommand(Line());
  }

  Variable* Declare(const char* name, int type) { return q.CreateVariable(name, type, true); }
};

TEST_F(ConsoleTest, LineEndsAndValues) {
  struct Case {
    const char* args;
    const char* printed;
  };
  // Decimal 4000000000 is too large for a signed 32-bit number and stays positive, while
  // 0xFFFFFFFF is taken as a 32-bit pattern and gives -1.
  const Case cases[] = {
      {"", "\n"},
      {" 5", "5 \n"},
      {" 2+3*4", "14 \n"},
      {" 3.0", "3 \n"},
      {" 2.5", " 2.50\n"},
      {" \"ab\", 1, \"cd\"", "ab1 cd\n"},
      {" \"a\", 5,", "a5 "},   // a trailing comma: no line end
      {" \"a\", 5, ", "a5 "},  // nor with a blank after it
      {" ,", ""},              // nothing at all, not even the line end
      {" 4000000000", "4000000000 \n"},
      {" 0xFFFFFFFF", "-1 \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c.args), c.printed) << c.args;
}

TEST_F(ConsoleTest, IntegerTypesFromVariables) {
  Variable* w = Declare("w", T_WORD);
  Variable* n = Declare("n", T_INT);
  Variable* u = Declare("u", T_UINT);
  Variable* c = Declare("c", T_CHAR);
  ASSERT_TRUE(w && n && u && c);
  const std::uint16_t five = 5;
  // A WORD is two bytes wide, so it is copied at its own size and not with WriteCell, which stores
  // a 32-bit cell.
  std::memcpy(w->Data, &five, sizeof five);
  WriteCell(n->Data, 5);
  WriteCell(u->Data, 0x80000000u);
  *c->Data = 'Z';
  // INT and UINT bring their blank, WORD and CHAR do not, so "5 " and "5" and "Z" run together.
  // The UINT with only its top bit set prints as 2147483648, not as a negative number.
  EXPECT_EQ(Formatted(" n, w, c, u"), "5 5Z2147483648 \n");
  EXPECT_EQ(Formatted(" SYSTEM_STDOUT0"), "%\n");
}

TEST_F(ConsoleTest, PromptHasNoLineEnd) { EXPECT_EQ(Formatted(" \"Name? \"", 1), "Name? "); }

// The precision stays in the engine until it is set again. Here 1/8 is 0.125 and prints with four
// places, while 8/4 is whole and ignores the setting.
TEST_F(ConsoleTest, PrecisionChangesDecimals) {
  EXPECT_TRUE(RunLine(Cmd(37) + " 1", SetDecimalPrecision));
  EXPECT_EQ(q.DecimalPlaces, 1);
  EXPECT_EQ(Formatted(" 2.56"), " 2.6\n");
  EXPECT_TRUE(RunLine(Cmd(37) + " 4", SetDecimalPrecision));
  EXPECT_EQ(Formatted(" (1/8)"), " 0.1250\n");
  EXPECT_EQ(Formatted(" 8/4"), "2 \n");
}

TEST_F(ConsoleTest, WrongArgumentCountsGiveCode56) {
  struct Case {
    std::string line;
    Handler handler;
  };
  // ReadLine with nothing but a prompt is among the wrong counts: it has no variable to fill.
  const Case cases[] = {
      {Cmd(37), SetDecimalPrecision},
      {Cmd(37) + " 1, 2", SetDecimalPrecision},
      {Cmd(1), ReadLine},
      {Cmd(1) + " \"Name? \"", ReadLine},
      {Cmd(27) + " 1", SetConsoleCursor},
      {Cmd(27) + " 1, 2, 3", SetConsoleCursor},
      {Cmd(88), SetConsoleColors},
      {Cmd(88) + " 1, 2, 3", SetConsoleColors},
      {Cmd(86) + " 1", ClearConsole},
      {Cmd(76) + " 1", OpenConsole},
      {Cmd(77) + " 1", CloseConsole},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(RunLine(c.line, c.handler)) << c.line.substr(3);
    EXPECT_EQ(q.ErrorCode, 56) << c.line.substr(3);
  }
  EXPECT_TRUE(q.ConsoleOpen);  // the commands that failed did not close it
}

// Unlike the commands above, this one reports a surplus argument with code 1, not 56.
TEST_F(ConsoleTest, ReadKeyWithTwoArgumentsGivesCode1) {
  EXPECT_FALSE(RunLine(Cmd(39) + " 1, 2", ReadKey));
  EXPECT_EQ(q.ErrorCode, 1);
}

TEST_F(ConsoleTest, ReadKeyWithoutConsoleInputIsEmptyAtOnce) {
  // The result string is filled with 'A' bytes first, so the empty text found later must have been
  // written by the command.
  WriteCell(q.SystemString->Data, 0x41414141);
  EXPECT_TRUE(RunLine(Cmd(39), ReadKey));
  EXPECT_EQ(Line().ResultType, T_STRING);
  EXPECT_STREQ(reinterpret_cast<char*>(q.SystemString->Data), "");
}

// Text printed to a window reaches the window system, with no line end.
std::string windowText;
CWnd* windowSeen = nullptr;
// The window pointer is recorded and never followed, so the tests can use 0x1234 as a window. Text
// is appended, which lets a test check several prints at once.
class RecordingWindows : public WindowsModule {
 public:
  void PrintInto(Quarn&, CWnd* window, const char* text, std::size_t length) override {
    windowSeen = window;
    windowText.append(text, length);
  }
};
void RecordWindowPrints(Quarn& q) {
  q.InstallModule(ModuleSlot::kWindows, std::make_unique<RecordingWindows>());
}

TEST_F(ConsoleTest, WindowAsFirstArgumentBecomesThePrintTarget) {
  Variable* w = Declare("win", T_WINDOW);
  ASSERT_TRUE(w);
  WriteCell(w->Data, 0x1234);
  windowText.clear();
  RecordWindowPrints(q);
  EXPECT_TRUE(RunLine(Cmd(0) + " win, 5", Print));
  EXPECT_EQ(q.ModuleOf<ConsoleModule>().PrintTarget, reinterpret_cast<CWnd*>(0x1234));
  // The window in second place neither prints nor changes the target, so "ab" joins the "5 " of
  // the line before.
  EXPECT_TRUE(RunLine(Cmd(0) + " \"a\", win, \"b\"", Print));  // elsewhere it prints nothing
  EXPECT_EQ(windowSeen, reinterpret_cast<CWnd*>(0x1234));
  EXPECT_EQ(windowText, "5 ab");
  // A window that was closed (its variable 0) stops PRINT and keeps the target.
  WriteCell(w->Data, 0);
  EXPECT_FALSE(RunLine(Cmd(0) + " win, 6", Print));
  EXPECT_EQ(q.ErrorCode, 25);
  EXPECT_EQ(q.ModuleOf<ConsoleModule>().PrintTarget, reinterpret_cast<CWnd*>(0x1234));
  EXPECT_EQ(windowText, "5 ab");
}

TEST_F(ConsoleTest, FailedArgumentWritesNothing) {
  q.ModuleOf<ConsoleModule>().PrintTarget = reinterpret_cast<CWnd*>(0x1234);
  windowText.clear();
  RecordWindowPrints(q);
  // The first argument is good and the second divides by zero. Nothing may be written, which holds
  // only if the whole line is formatted before any of it goes out.
  EXPECT_FALSE(RunLine(Cmd(0) + " \"before\", 1/0", Print));
  EXPECT_EQ(q.ErrorCode, 8);
  EXPECT_EQ(windowText, "");
}

TEST_F(ConsoleTest, FileModeWritesArgumentsFromOneWithLineEnd) {
  Variable* f = Declare("f", T_FILE);
  ASSERT_TRUE(f);
  MemoryFile file("");
  // The stream must leave MemoryFile here, or it would be closed twice.
  std::FILE* stream = file.release();
  SetCellPointer(f->Data, stream);  // the engine closes it with the variable
  ASSERT_EQ(Parse(Cmd(17) + " f, \"A\", 5, (2.5)"), 0);
  // The flag is set by hand on the parsed line, and PrintValues clears it again. Argument 0 is
  // then the file, and printing starts with argument 1.
  Line().FileOutput = 1;
  EXPECT_TRUE(PrintValues(q, Line()));
  EXPECT_EQ(Line().FileOutput, 0);
  ASSERT_EQ(Parse(Cmd(17) + " f, \"B\","), 0);
  Line().FileOutput = 1;
  EXPECT_TRUE(PrintValues(q, Line()));
  // The two blanks are the one after the whole 5 and the one before 2.50. In file mode the
  // trailing comma after "B" does not hold back the line end, as it does in a plain print line.
  EXPECT_EQ(Contents(stream), "A5  2.50\nB\n");
}

TEST_F(ConsoleTest, FileModeWithoutStreamGivesCode52) {
  ASSERT_TRUE(Declare("f", T_FILE));
  ASSERT_EQ(Parse(Cmd(17) + " f, 1"), 0);
  Line().FileOutput = 1;
  EXPECT_FALSE(PrintValues(q, Line()));
  EXPECT_EQ(q.ErrorCode, 52);
}

TEST_F(ConsoleTest, StoreInputTextConvertsToTheTargetType) {
  struct Case {
    const char* declaration;
    int type;
    const char* text;
    std::int64_t stored;
  };
  // INT text follows C prefixes, so 0x1F is 31 and 010 is octal 8. The 64-bit types read decimal
  // only, so 0x1F stops at the x and gives 0. WORD keeps the low 16 bits: 70000 becomes 4464.
  // Reading stops at the first character that does not fit.
  const Case cases[] = {
      {"i1", T_INT, "0x1F", 31},
      {"i2", T_INT, "010", 8},
      {"i3", T_INT, "-5 apples", -5},
      {"i4", T_INT, "", 0},
      {"u1", T_UINT, "4000000000", 4000000000ll},
      {"w1", T_WORD, "70000", 70000 & 0xFFFF},
      {"l1", T_INT64, "0x1F", 0},
      {"l2", T_INT64, "-12345678901x", -12345678901ll},
      {"l3", T_UINT64, "18446744073709551615", -1},
      {"c1", T_CHAR, "xy", 'x'},
      {"c2", T_CHAR, "", 0},
  };
  for (const Case& c : cases) {
    Variable* v = Declare(c.declaration, c.type);
    ASSERT_TRUE(v) << c.declaration;
    // A pattern in the cell shows up any byte that the conversion fails to write, which matters
    // most where 0 is expected.
    std::memset(v->Data, 0x55, kTypeSize[c.type]);
    EXPECT_TRUE(StoreInputText(q, *v, c.text)) << c.declaration;
    std::int64_t stored = 0;
    std::memcpy(&stored, v->Data, kTypeSize[c.type]);
    // The copy fills only the low bytes of a zeroed 64-bit number, so an INT of -5 would read as
    // 4294967291 without this sign extension.
    if (c.type == T_INT) stored = static_cast<std::int32_t>(stored);
    EXPECT_EQ(stored, c.stored) << c.declaration << " <- " << c.text;
  }
}

TEST_F(ConsoleTest, StoreInputTextFloatsStringsAndOtherTypes) {
  Variable* f = Declare("f", T_FLOAT);
  Variable* d = Declare("d", T_DOUBLE);
  Variable* s = Declare("s[3]", T_ISTRING);
  Variable* m = Declare("m", T_MEMORY);
  ASSERT_TRUE(f && d && s && m);
  EXPECT_TRUE(StoreInputText(q, *f, "2.5"));
  EXPECT_TRUE(StoreInputText(q, *d, "1e3x"));
  // The variable was declared as "s[3]" but is looked up by its bare name. Three characters of the
  // input are kept.
  EXPECT_TRUE(StoreInputText(q, *q.FindVariable("s"), "abcdef"));
  float fv;
  double dv;
  std::memcpy(&fv, f->Data, sizeof fv);
  std::memcpy(&dv, d->Data, sizeof dv);
  EXPECT_EQ(fv, 2.5f);
  EXPECT_EQ(dv, 1000.0);
  EXPECT_STREQ(reinterpret_cast<char*>(s->Data), "abc");
  EXPECT_FALSE(StoreInputText(q, *m, "1"));
  EXPECT_EQ(q.ErrorCode, 14);
}

class ReadLineTest : public ConsoleTest {
 protected:
  // Call this once in a test: a second call would save the first temporary stream as the one to
  // restore.
  void Feed(const std::string& input) {
    in_ = std::make_unique<MemoryFile>(input);
    saved_ = CellPointer<std::FILE>(q.StdIn.Data);
    SetCellPointer(q.StdIn.Data, in_->get());
  }
  void TearDown() override {
    // The engine gets its own stream back before in_ is destroyed and closes the temporary one.
    if (in_) SetCellPointer(q.StdIn.Data, saved_);
    ConsoleTest::TearDown();
  }

 private:
  std::unique_ptr<MemoryFile> in_;
  std::FILE* saved_ = nullptr;
};

TEST_F(ReadLineTest, ReadsIntoTheTargetUntilTheInputEnds) {
  Variable* n = Declare("n", T_INT);
  Variable* s = Declare("s", T_STRING);
  ASSERT_TRUE(n && s);
  Feed("0x1F\nhello world\n");
  EXPECT_TRUE(RunLine(Cmd(1) + " n", ReadLine));
  EXPECT_EQ(static_cast<std::int32_t>(ReadCell(n->Data)), 31);
  EXPECT_TRUE(RunLine(Cmd(1) + " s", ReadLine));
  EXPECT_STREQ(reinterpret_cast<char*>(s->Data), "hello world");
  // Both lines are used up, so this read fails with code 13.
  EXPECT_FALSE(RunLine(Cmd(1) + " s", ReadLine));
  EXPECT_EQ(q.ErrorCode, 13);
}

TEST_F(ReadLineTest, PromptGoesWherePrintGoes) {
  Variable* s = Declare("s", T_STRING);
  ASSERT_TRUE(s);
  Feed("Ann\n");
  q.ModuleOf<ConsoleModule>().PrintTarget = reinterpret_cast<CWnd*>(0x1234);
  windowText.clear();
  RecordWindowPrints(q);
  EXPECT_TRUE(RunLine(Cmd(1) + " \"Name? \", s", ReadLine));
  EXPECT_EQ(windowText, "Name? ");
  EXPECT_STREQ(reinterpret_cast<char*>(s->Data), "Ann");
  // The prompt is printed from the same parsed line, so its count and result type must be back to
  // their parsed values for the line to run again.
  EXPECT_EQ(Line().Count, 2);
  EXPECT_EQ(Line().ResultType, kNoResult);
}

TEST_F(ReadLineTest, UnknownTargetAndWrongType) {
  // Two lines are supplied so that neither failure can be the end of input, which has a code of
  // its own.
  Feed("1\n2\n");
  EXPECT_FALSE(RunLine(Cmd(1) + " nosuch", ReadLine));
  EXPECT_EQ(q.ErrorCode, 10);
  ASSERT_TRUE(Declare("m", T_MEMORY));
  EXPECT_FALSE(RunLine(Cmd(1) + " m", ReadLine));
  EXPECT_EQ(q.ErrorCode, 14);
}

}  // namespace
}  // namespace quarn
