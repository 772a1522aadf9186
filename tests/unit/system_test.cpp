// Date and time, system services, the wait until an expression is true, named values,
// automatic variable creation and the pointer and array queries.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>

#include "library_fixture.h"
#include "message_box.h"
#include "system.h"
#include "test_window.h"

namespace quarn {
namespace {

// ---------------------------------------------------------------------------------------
// Clocks for the date and time commands

std::time_t fixedTime = 0;
// Reads fixedTime at the moment of the call, so a test can move the clock after installing this
// function and the next command sees the new time.
std::time_t FixedClock() { return fixedTime; }

int clockReads = 0;
// Counts before it returns: after a reset to 0 the first read gives 1, the second 2, so each read
// looks one second later than the one before.
std::time_t CountingClock() { return ++clockReads; }

// The clock at a local date and time.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t = {};
  // The tm structure counts years from 1900 and months from 0, so March 2004 goes in as year 104
  // and month 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value makes mktime work out whether daylight saving applies on that date. With 0, a
  // summer time would come back one hour off in zones that have it.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class SystemTest : public LibraryTest {
 protected:
  // The clock source outlasts the test, so it is put back here.
  // SystemClockGivesAPlausibleDateAndTime sets no clock of its own and would fail its check of the
  // year if FixedClock stayed installed with a date of 2003.
  void TearDown() override { SetClockSource(nullptr); }
};

TEST_F(SystemTest, DateAndTimeOfTheClock) {
  fixedTime = LocalTime(2004, 3, 5, 9, 5, 7);
  SetClockSource(FixedClock);
  // The default form is month, day, year. March 5 is chosen so that the two numbers differ and a
  // swapped order would show.
  EXPECT_EQ(Text(70, ""), "03-05-2004");
  EXPECT_EQ(Text(71, ""), "09:05:07");
  EXPECT_EQ(Text(70, "\"yyyyMMdd\""), "20040305");
  // The single quotes mark the slashes as literal text, and a single d or M writes no leading
  // zero: March 5, 2004 becomes 5/3/04.
  EXPECT_EQ(Text(70, "\"d'/'M'/'yy\""), "5/3/04");
  // No second SetClockSource is needed, since the installed function reads this variable anew each
  // time.
  fixedTime = LocalTime(1999, 12, 31, 23, 59, 58);
  EXPECT_EQ(Text(70, ""), "12-31-1999");
  EXPECT_EQ(Text(71, ""), "23:59:58");
}

TEST_F(SystemTest, SecondsInTheDayCountFromMidnightUtc) {
  // 12345 whole days and 1 hour, 2 minutes, 3 seconds. The whole days drop out of the remainder by
  // 86400, which leaves 3723. The sum is about 1.07 billion and still fits in a 32-bit int.
  fixedTime = 12345 * 86400 + 3723;
  SetClockSource(FixedClock);
  ASSERT_TRUE(RunLine(Cmd(72)));
  EXPECT_EQ(Line().ResultType, T_FLOAT);
  // The command leaves its answer in the float result cell. A float holds whole numbers exactly up
  // to 2^24, so no second of a day, at most 86399, is rounded and the exact comparison holds.
  EXPECT_EQ(ReadFloat(q.SystemFloat->Data), 3723.0f);
  EXPECT_EQ(Call(72, ""), 3723);
}

TEST_F(SystemTest, SystemClockGivesAPlausibleDateAndTime) {
  std::string date = Text(70, "");
  // The checks below index into the text and cut it at position 6, where the year starts, so a
  // wrong length has to end the test first.
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  EXPECT_GE(std::stoi(date.substr(6)), 2020);
  std::string time = Text(71, "");
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  double seconds = Call(72, "");
  EXPECT_GE(seconds, 0);
  // The bound is strict because the last second of a day is 86399.
  EXPECT_LT(seconds, 86400);
}

TEST_F(SystemTest, ArgumentErrors) {
  struct Case {
    int code;
    const char* args;
    int error;
  };
  // The arguments are program source, hence the inner quotes. In these rows 56 goes with a wrong
  // number of arguments, 14 with a text in place of a number or the reverse, 19 with a text as the
  // second argument of 153 or 155, and 15 with a word that 243 does not know, the empty one
  // included.
  const Case cases[] = {
      {70, "\"d\", \"M\"", 56},
      {70, "5", 14},
      {71, "1", 56},
      {72, "1", 56},
      {36, "", 56},
      {36, "\"a\", \"b\", \"c\"", 56},
      {36, "5", 14},
      {153, "\"x\"", 56},
      {153, "5, 0", 14},
      {153, "\"x\", \"y\"", 19},
      {178, "", 56},
      {178, "1, 2", 56},
      {168, "0, \"text\"", 56},
      {168, "0, \"a\", \"b\", 0, 1", 56},
      {168, "\"x\", \"a\", \"b\"", 14},
      {168, "0, 1, \"b\"", 14},
      {171, "1", 56},
      {155, "\"a\"", 56},
      {155, "1, 2", 14},
      {155, "\"a\", \"b\"", 19},
      {243, "", 56},
      {243, "\"on\", 1", 56},
      {243, "\"yes\"", 15},
      {243, "\"\"", 15},
      {243, "1", 14},
      {213, "", 56},
      {213, "5", 14},
      {214, "", 56},
      {214, "1, 2", 56},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf(c.code, c.args), c.error) << c.code << "(" << c.args << ")";
}

TEST_F(SystemTest, OpenDocumentReportsShellFailureAsOne) {
  // The failure comes back as the command's result and not as a program error: the result is 1
  // while ErrorCode stays 0.
  EXPECT_EQ(Call(36, "\"C:\\\\no such dir\\\\missing.xyz\""), 1);
  EXPECT_EQ(q.ErrorCode, 0);
  char system[MAX_PATH];
  // The success case needs a program that is present on a Windows system wherever it is installed,
  // so the path is asked for. hostname.exe prints a name and ends by itself, leaving no window
  // open.
  GetSystemDirectoryA(system, MAX_PATH);
  std::string program = std::string(system) + "\\hostname.exe";
  ASSERT_TRUE(RunLine(Cmd(36) + " \"" + program + "\", \"\""));
  EXPECT_EQ(Line().ResultType, T_INT);
  EXPECT_EQ(SystemIntValue(), 0);
}

TEST_F(SystemTest, SoundsThatCannotPlayAreSilent) {
  EXPECT_TRUE(RunLine(Cmd(153) + " \"C:\\\\missing.wav\", 0"));
  EXPECT_TRUE(RunLine(Cmd(153) + " \"\", 0"));  // stops whatever plays
  // A whole wave file in a memory block: one byte of silence, 8 kHz, 8 bits, mono.
  const unsigned char wave[] = {'R',  'I',  'F', 'F', 37,   0,    0, 0, 'W', 'A', 'V', 'E',
                                'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                0x40, 0x1F, 0,   0,   0x40, 0x1F, 0, 0, 1,   0,   8,   0,
                                'd',  'a',  't', 'a', 1,    0,    0, 0, 0x80};
  // A memory variable keeps the address of its block in its data cell and the size in bytes in
  // Extra, so both must be set before the command can find the sound.
  Variable* block = NumberVariable("wave", T_MEMORY);
  SetCellPointer(block->Data, wave);
  block->Extra = sizeof wave;
  EXPECT_TRUE(RunLine(Cmd(153) + " wave, 0"));
  EXPECT_EQ(q.ErrorCode, 0);
  // A memory variable without a block must be accepted too and give no result. The type is spelled
  // out because nullptr offers no pointee type to deduce. Clearing the cell also keeps it from
  // pointing at the local array after the test.
  SetCellPointer<const unsigned char>(block->Data, nullptr);
  EXPECT_TRUE(RunLine(Cmd(153) + " wave, 1"));
  EXPECT_EQ(Line().ResultType, kNoResult);
}

TEST_F(SystemTest, KeyStateIsNegativeWhileAKeyIsDown) {
  INPUT key = {};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_SHIFT;
  ASSERT_EQ(SendInput(1, &key, sizeof key), 1u);
  // EXPECT and not ASSERT, so that a failure here still goes on to the release below and does not
  // leave Shift held down for the whole session.
  EXPECT_LT(Call(178, std::to_string(VK_SHIFT)), 0);
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(1, &key, sizeof key), 1u);
  ASSERT_TRUE(RunLine(Cmd(178) + " " + std::to_string(VK_SHIFT)));
  EXPECT_EQ(Line().ResultType, T_INT);
  // The sign alone tells whether the key is down. Windows key states can keep other information in
  // the low bit, so a released key need not give exactly 0.
  EXPECT_GE(SystemIntValue(), 0);
}

TEST_F(SystemTest, ProgramDirectoryIsCutAt260Characters) {
  q.ModuleDirectory = "C:\\Programs\\Quarn\\";
  EXPECT_EQ(Text(171, ""), "C:\\Programs\\Quarn\\");
  // This makes 3 + 300 + 1 = 304 characters, so the result must be the first 260: the drive part
  // and 257 letters, without the closing backslash.
  q.ModuleDirectory = "C:\\" + std::string(300, 'd') + "\\";
  EXPECT_EQ(Text(171, ""), q.ModuleDirectory.substr(0, 260));
}

// ---------------------------------------------------------------------------------------
// Waiting until an expression is true

Quarn* engineOfWindow = nullptr;
// Numbers from WM_USER upwards are free for a window class's own use, so these two cannot be
// mistaken for a system message.
constexpr UINT kSetFlag = WM_USER + 1;
constexpr UINT kRunHandler = WM_USER + 2;

// Windows calls this as a plain function with no access to the fixture, which is why the engine is
// reached through engineOfWindow. It runs on the test's thread while the engine's wait dispatches
// messages, so what it changes is visible to the next evaluation of the expression.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSetFlag) {
    // The lookup is used unchecked, so a test has to create "flag" before this message can be
    // dispatched.
    WriteCell(engineOfWindow->FindVariable("flag")->Data, 1);
    return 0;
  }
  if (message == kRunHandler) {
    std::int32_t result = 0;
    // Runs the program's own subroutine from inside the wait, with empty event values. The result
    // is dropped; an error in the subroutine is noticed by the wait, as
    // HandlerErrorDuringTheWaitStopsTheProgram checks.
    engineOfWindow->RunEventSubroutine("handler", EventValues{}, result);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window of the test thread, standing in for a window of the program.
class WaitTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The window procedure uses this pointer, so it is set before a test can post its first
    // message. googletest builds a new fixture for each test, so it is set anew each time.
    engineOfWindow = &q;
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { SetClockSource(nullptr); }
  // Must stay declared before window_, because members are initialised in the order of their
  // declaration and window_ takes its handle from here. When several tests share a process,
  // registering the class name again fails and is ignored, and the window is made from the class
  // already registered.
  TestWindow test_{"QuarnWaitTest", TestWindowProc};
  HWND window_ = test_.Handle();
};

TEST_F(WaitTest, TrueExpressionReturnsWithoutDispatching) {
  NumberVariable("flag", T_INT);
  // Posted before the command runs, so a wait that dispatched first and evaluated afterwards would
  // set the flag and fail the check below.
  PostMessageA(window_, kSetFlag, 0, 0);
  ASSERT_TRUE(RunLine(Cmd(187) + " 1 < 2"));
  EXPECT_EQ(ReadCell(q.FindVariable("flag")->Data), 0u);  // the message is still waiting
  MSG message;
  // Finding the message in the queue confirms that it had been posted and was left alone, so the 0
  // in the flag is not due to a lost message.
  EXPECT_TRUE(PeekMessageA(&message, window_, kSetFlag, kSetFlag, PM_REMOVE));
}

TEST_F(WaitTest, DispatchesMessagesUntilTheExpressionIsTrue) {
  NumberVariable("flag", T_INT);
  PostMessageA(window_, kSetFlag, 0, 0);
  // The flag starts at 0 and only the posted message sets it, so the return itself proves that the
  // wait dispatched. A wait that did not would hang here and not fail.
  ASSERT_TRUE(RunLine(Cmd(187) + " flag"));
  EXPECT_EQ(ReadCell(q.FindVariable("flag")->Data), 1u);
  EXPECT_EQ(q.ErrorCode, 0);
}

TEST_F(WaitTest, ReevaluatesWhenNoMessageEverArrives) {
  clockReads = 0;
  SetClockSource(CountingClock);  // each evaluation reads the clock once
  // The clock gives 1, 2 and 3 seconds after midnight, so the third evaluation is the first true
  // one. The exact count of 3 also shows that the expression is not evaluated again after it came
  // true.
  ASSERT_TRUE(RunLine(Cmd(187) + " " + Cmd(72) + " >= 3"));
  EXPECT_EQ(clockReads, 3);
}

TEST_F(WaitTest, ErrorsOfTheExpressionAndTheCount) {
  // An error inside the expression ends the wait with that error's own code, 8 for the division by
  // zero. A missing or a second expression gives 1 here, not the 56 that other commands use for
  // their argument count.
  EXPECT_FALSE(RunLine(Cmd(187) + " 1/0"));
  EXPECT_EQ(q.ErrorCode, 8);
  EXPECT_FALSE(RunLine(Cmd(187)));
  EXPECT_EQ(q.ErrorCode, 1);
  EXPECT_FALSE(RunLine(Cmd(187) + " 1, 2"));
  EXPECT_EQ(q.ErrorCode, 1);
}

TEST_F(WaitTest, HandlerErrorDuringTheWaitStopsTheProgram) {
  PostMessageA(window_, kRunHandler, 0, 0);
  RunFailing(Program({Cmd(187) + " 0", Cmd(22), "sub handler", Cmd(61) + " \"x\"", Cmd(45)}), 56,
             4);
}

// ---------------------------------------------------------------------------------------
// Engine switches and queries

TEST_F(SystemTest, NamedValuesAreStoredUpperCased) {
  ASSERT_TRUE(RunLine(Cmd(155) + " \"width\", 5"));
  EXPECT_EQ(q.NamedValues.at("WIDTH"), 5u);
  q.ErrorCode = 0;
  // The name is stored as WIDTH, and the lookup ignores case as well, so the lower-case spelling
  // finds it.
  EXPECT_EQ(q.EvalExpression("@width+1"), 6);
  // Another spelling of the same name replaces the value. The fraction is cut off, not rounded:
  // 7.9 becomes 7.
  ASSERT_TRUE(RunLine(Cmd(155) + " \"Width\", 7.9"));
  EXPECT_EQ(q.EvalExpression("@WIDTH"), 7);
  ASSERT_TRUE(RunLine(Cmd(155) + " \"all\", 0xFFFFFFFF"));
  // Values are unsigned 32-bit numbers, so all bits set reads as 4294967295 and not as -1.
  EXPECT_EQ(q.EvalExpression("@all"), 4294967295.0);
  // Three values were stored but two names exist, as the first two calls share WIDTH.
  EXPECT_EQ(q.NamedValues.size(), 2u);
}

TEST_F(SystemTest, AutomaticCreationSwitch) {
  ASSERT_TRUE(RunLine(Cmd(243) + " \"off\""));
  EXPECT_FALSE(q.AutoDeclare);
  ASSERT_TRUE(RunLine(Cmd(243) + " \"On\""));
  EXPECT_TRUE(q.AutoDeclare);
  ASSERT_TRUE(RunLine(Cmd(243) + " \"OFF\""));
  EXPECT_FALSE(q.AutoDeclare);
  NumberVariable("block", T_MEMORY);  // holds no block: no text, nothing happens
  ASSERT_TRUE(RunLine(Cmd(243) + " block"));
  EXPECT_FALSE(q.AutoDeclare);
}

TEST_F(SystemTest, PointerAndArrayQueries) {
  Variable* n = NumberVariable("n", T_INT);
  Variable* list = NumberVariable("list[4]", T_DOUBLE);
  NumberVariable("w", T_WINDOW);
  StringVariable("s", "text");
  Variable* p = NumberVariable("p", T_POINTER);
  NumberVariable("none", T_POINTER);
  struct Case {
    int code;
    const char* arg;
    int result;
  };
  // Command 214 answers for the variable, so a subscript changes nothing: "list[2]" counts as an
  // array like "list" itself. A string variable is an array too, but a string constant is not.
  // Command 213 gives -1 for a pointer without a target.
  const Case cases[] = {{214, "n", 0},     {214, "list", 1}, {214, "list[2]", 1},
                        {214, "s", 1},     {214, "w", 0},    {214, "5", 0},
                        {214, "\"s\"", 0}, {214, "none", 0}, {213, "none", -1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(RunLine(Cmd(c.code) + " " + c.arg)) << c.arg;
    EXPECT_EQ(Line().ResultType, T_INT);
    EXPECT_EQ(SystemIntValue(), c.result) << c.code << " " << c.arg;
  }
  // Both commands now answer for the target and not for the pointer: type and shape follow when
  // the same pointer is moved from a plain number to an array.
  p->Target = n;
  ASSERT_TRUE(RunLine(Cmd(213) + " p"));
  EXPECT_EQ(SystemIntValue(), T_INT);
  ASSERT_TRUE(RunLine(Cmd(214) + " p"));
  EXPECT_EQ(SystemIntValue(), 0);
  p->Target = list;
  ASSERT_TRUE(RunLine(Cmd(213) + " p"));
  EXPECT_EQ(SystemIntValue(), T_DOUBLE);
  ASSERT_TRUE(RunLine(Cmd(214) + " p"));
  EXPECT_EQ(SystemIntValue(), 1);
}

// ---------------------------------------------------------------------------------------
// Message boxes the system refuses

TEST(MessageBoxRetrying, ARefusedBoxIsTriedAgainThenReportedAsNotShown) {
  HWND gone = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);  // an owner that no longer exists: the system makes no box for it
  ULONGLONG start = GetTickCount64();
  EXPECT_LE(ShowMessageBoxRetrying(gone, "text", "caption", MB_OK), 0);  // -1 under Wine
  // Refusing a box takes hardly any time, so the elapsed time comes from the pauses; a single try
  // would stay far below this bound.
  EXPECT_GE(GetTickCount64() - start, 600u);  // the pauses between the tries
}

TEST(MessageBoxRetrying, AStopRequestEndsTheTries) {
  HWND gone = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  // Already set before the call: the first try is still made, and the request is honoured before
  // the first pause.
  std::atomic<bool> stop{true};
  ULONGLONG start = GetTickCount64();
  EXPECT_LE(ShowMessageBoxRetrying(gone, "text", "caption", MB_OK, &stop), 0);
  EXPECT_LT(GetTickCount64() - start, 300u);  // one try, no pauses
}

TEST(MessageBoxRetrying, ABoxThatNeverShowedGoesToStandardError) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  // The function under test must look up the standard error handle when it writes, so swapping the
  // handle in the process is enough to catch its output. The old handle goes back before the
  // checks, so that later messages do not end up in the pipe.
  SetStdHandle(STD_ERROR_HANDLE, write);
  WriteBoxToStandardError("An error has occured\nLine number: 3", "Error");
  SetStdHandle(STD_ERROR_HANDLE, saved);
  // With the write end closed, ReadFile on an empty pipe fails at once instead of waiting for
  // ever. The short text fits in the pipe's buffer, so writing and reading on one thread works.
  CloseHandle(write);
  char got[128] = {};
  DWORD count = 0;
  // One byte less than the array is read, so the zero at its end survives and the text can be
  // compared as a string.
  ReadFile(read, got, sizeof got - 1, &count, nullptr);
  CloseHandle(read);
  EXPECT_STREQ(got, "Error: An error has occured\nLine number: 3\n");
}

}  // namespace
}  // namespace quarn
