// Console and text output: print (command 0) and its formats, the decimal precision (37),
// line and key input (1, 39), the console: open, close, clear, cursor, colours
// (76, 77, 86, 27, 88) with its control handler, and the spaces to a print column (250).
//
// Standard streams: when the process starts with its standard output or input redirected
// to a file or a pipe, print output and line reads go there for the whole run, and
// SYSTEM_STDOUT0 / SYSTEM_STDIN0 designate streams on those handles. Only a stream that is
// not redirected is served by a console, which is allocated when the first command needs it.
//
// Limits: one print command produces at most kPrintTextLimit characters plus its line end;
// the rest of a longer output is cut. An input line longer than 254 characters is cut as
// well: its rest is read and dropped, so every read consumes exactly one line.
#include "console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "arguments.h"
#include "quarn/library_commands.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::size_t kLineBufferSize = 255;  // command 1's line buffer
constexpr std::size_t kWriteChunk = 16384;    // bytes per WriteConsoleA / WriteFile call
constexpr int kPromptResult = 1;              // ResultType while command 1 prints its prompt

bool IsEmptyText(const char* text) { return *SkipBlanks(text) == 0; }

// ---------------------------------------------------------------------------------------
// Formatting

void AppendHex8(PrintText& out, std::uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 15];
  out.Append(digits, sizeof digits);
}

template <class Integer>
void AppendDecimal(PrintText& out, Integer value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// Applies one of the print formats (the kPrintFormat table) to a value: %s, %c, %d, %u,
// %I64d, %I64u, %p and %% take the matching form of the value; other characters are copied.
void AppendFormatted(PrintText& out, const char* format, const Value& value) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Append(p, 1);
      continue;
    }
    const char* conversion = p + 1;
    if (std::strncmp(conversion, "I64d", 4) == 0) {
      AppendDecimal(out, value.Int64);
      p += 4;
    } else if (std::strncmp(conversion, "I64u", 4) == 0) {
      AppendDecimal(out, static_cast<std::uint64_t>(value.Int64));
      p += 4;
    } else if (*conversion == 'd') {
      AppendDecimal(out, value.Int);
      ++p;
    } else if (*conversion == 'u') {
      AppendDecimal(out, static_cast<std::uint32_t>(value.Int));
      ++p;
    } else if (*conversion == 'p') {
      AppendHex8(out, static_cast<std::uint32_t>(value.Object));
      ++p;
    } else if (*conversion == 'c') {
      if (value.Char != 0) out.Append(&value.Char, 1);  // a zero character adds nothing
      ++p;
    } else if (*conversion == 's') {
      if (value.Str) out.Append(value.Str);
      ++p;
    } else if (*conversion == '%') {
      out.Append("%", 1);
      ++p;
    } else {
      out.Append(p, 1);
    }
  }
}

// The number rule of FLOAT and DOUBLE values.
void AppendNumber(PrintText& out, double x, int decimals) {
  double whole = 0;
  double fraction = std::modf(x, &whole);
  if (fraction != 0 || std::isnan(x)) {
    out.AppendFloat(" %.*f", decimals, x);
  } else if (std::fabs(x) < 9.2233720368547758e18) {
    AppendDecimal(out, static_cast<std::int64_t>(x));
    out.Append(" ", 1);
  } else {
    out.AppendFloat("%.*f ", 0, x);  // whole numbers beyond 64 bits
  }
}

// ---------------------------------------------------------------------------------------
// Print destinations

// Console mode ends the text with a line break unless the last argument is empty (a source
// line that ends with a comma) or the text is the prompt of a line read.
bool ConsoleLineEnds(const ParsedLine& line) {
  if (line.Count == 0) return true;
  return !IsEmptyText(line.Args[line.Count - 1]) && line.ResultType != kPromptResult;
}

bool WriteToTextFile(Quarn& q, ParsedLine& line, const PrintText& text) {
  Variable* file = q.FindVariable(line.Args[0]);
  if (!file) return false;
  if (file->Type != T_FILE) {
    q.Fail(ERR_WRONG_TYPE);
    return false;
  }
  std::FILE* stream = file->Data ? CellPointer<std::FILE>(file->Data) : nullptr;
  if (!stream) {
    q.Fail(ERR_FILE_NOT_OPEN);
    return false;
  }
  std::fwrite(text.Text(), 1, text.Length(), stream);
  return true;
}

// Moves a line's column over written text: a line end starts the count again.
void AdvanceColumn(int& column, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) column = text[i] == '\n' ? 0 : column + 1;
}

bool WritePrintText(Quarn& q, ParsedLine& line, const PrintText& text) {
  if (line.FileOutput) return WriteToTextFile(q, line, text);
  if (CWnd* target = q.ModuleOf<ConsoleModule>().PrintTarget) {
    if (q.Windows) q.Windows->PrintInto(q, target, text.Text(), text.Length());
    return true;
  }
  EnsureConsole(q);
  WriteStandardOutput(text.Text(), text.Length());
  AdvanceColumn(q.ModuleOf<ConsoleModule>().Column, text.Text(), text.Length());
  return true;
}

// Writes everything, in chunks; stops quietly when the handle refuses.
void WriteAll(HANDLE handle, const char* text, std::size_t length, bool console) {
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(length < kWriteChunk ? length : kWriteChunk);
    DWORD written = 0;
    BOOL ok = console ? WriteConsoleA(handle, text, chunk, &written, nullptr)
                      : WriteFile(handle, text, chunk, &written, nullptr);
    if (!ok || written == 0) return;
    text += written;
    length -= written;
  }
}

// ---------------------------------------------------------------------------------------
// Standard streams

bool IsUsable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

// An unbuffered text-mode C stream on its own duplicate of a system handle, so that closing
// the stream never closes the handle itself.
Stream OpenStreamOn(HANDLE handle, const char* mode) {
  if (!IsUsable(handle)) return nullptr;
  HANDLE process = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(copy), _O_TEXT);
  if (fd < 0) {
    CloseHandle(copy);
    return nullptr;
  }
  Stream stream(_fdopen(fd, mode));
  if (!stream) {
    _close(fd);
    return nullptr;
  }
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  return stream;
}

// A standard handle that the process was started with, when it is a file or a pipe.
HANDLE RedirectionOf(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (!IsUsable(handle)) return nullptr;
  DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? handle : nullptr;
}

// The redirections of the process's standard output and input. They are taken on first
// use, which comes before any console is allocated or a standard handle is cleared: every
// command that does either asks for them first. A fact of the process, not of a program,
// so it is kept once for every engine.
struct Redirections {
  HANDLE output = RedirectionOf(STD_OUTPUT_HANDLE);
  HANDLE input = RedirectionOf(STD_INPUT_HANDLE);
};

const Redirections& ProcessRedirections() {
  static const Redirections redirections;
  return redirections;
}

bool NeedsConsole() { return !ProcessRedirections().output || !ProcessRedirections().input; }

void BindStream(Stream& stream, HANDLE redirect, DWORD which, const char* mode) {
  if (redirect && stream) return;
  Stream fresh = OpenStreamOn(redirect ? redirect : GetStdHandle(which), mode);
  if (fresh) stream = std::move(fresh);
}

// ---------------------------------------------------------------------------------------
// The console

HANDLE ConsoleOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Finds the console window through a unique title and brings it to the front.
void BringConsoleToFront() {
  char saved[1025] = {};
  GetConsoleTitleA(saved, 1024);
  char unique[32];
  std::snprintf(unique, sizeof unique, "%d/%d", static_cast<int>(GetTickCount()),
                static_cast<int>(GetCurrentProcessId()));
  SetConsoleTitleA(unique);
  Sleep(100);
  HWND window = FindWindowA(nullptr, unique);
  SetConsoleTitleA(saved);
  if (window) BringWindowToTop(window);
}

void BringUpConsole(Quarn& q) {
  bool needsConsole = NeedsConsole();
  if (needsConsole) AllocConsole();  // fails harmlessly when one exists
  q.ModuleOf<ConsoleModule>().BindStreams(q, false);
  // The handler is the process's; installing it once serves every engine.
  static const BOOL handlerInstalled = SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
  (void)handlerInstalled;
  if (needsConsole) BringConsoleToFront();
  q.ConsoleOpen = true;
}

// Evaluates argument `index` as a number; false with ErrorCode set when it is not one.
bool NumberArg(Quarn& q, ParsedLine& line, int index, Value& value) {
  return q.EvalArg(value, line, index, kAnyNumber) != nullptr;
}

bool WrongCount(Quarn& q) {
  q.Fail(ERR_WRONG_COUNT);
  return false;
}

// ---------------------------------------------------------------------------------------
// Line input

// Prints the prompt of a line read (argument 0) without a line break.
bool PrintPrompt(Quarn& q, ParsedLine& line) {
  std::uint16_t count = line.Count;
  line.Count = 1;
  line.ResultType = kPromptResult;
  bool ok = PrintValues(q, line);
  line.Count = count;
  line.ResultType = kNoResult;
  return ok;
}

template <class T>
void StoreBytes(Variable& target, T value) {
  std::memcpy(target.Data, &value, sizeof value);
}

// Optional blanks, an optional sign and decimal digits; stops at the first other character.
std::uint64_t ParseDecimal64(const char* text) {
  const char* p = SkipBlanks(text);
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint64_t n = 0;
  for (; IsDigit(*p); ++p) n = n * 10 + static_cast<std::uint64_t>(*p - '0');
  return negative ? 0 - n : n;
}

void StoreString(Variable& target, const char* text) {
  if (target.Capacity > 0)
    CopyCut(reinterpret_cast<char*>(target.Data), text, static_cast<std::size_t>(target.Capacity));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PrintText

std::size_t PrintText::Room() const {
  return length_ < kPrintTextLimit ? kPrintTextLimit - length_ : 0;
}

void PrintText::Append(const char* text, std::size_t length) {
  std::size_t room = Room();
  if (length > room) length = room;
  std::memcpy(buffer_ + length_, text, length);
  length_ += length;
  buffer_[length_] = 0;
}

void PrintText::Append(const char* text) { Append(text, std::strlen(text)); }

void PrintText::AppendFloat(const char* format, int decimals, double value) {
  // Beyond the text limit more decimals cannot show, and a double has no more than 1074
  // significant ones, so capping the count changes nothing visible.
  if (decimals > static_cast<int>(kPrintTextLimit)) decimals = static_cast<int>(kPrintTextLimit);
  std::size_t room = Room();
  int n = std::snprintf(buffer_ + length_, room + 1, format, decimals, value);
  if (n > 0) length_ += static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
  buffer_[length_] = 0;
}

void PrintText::EndLine() {
  if (length_ > kPrintTextLimit) return;  // a print has one line end
  buffer_[length_++] = '\n';
  buffer_[length_] = 0;
}

// ---------------------------------------------------------------------------------------
// The print routine

void AppendValue(PrintText& text, const Value& value, int decimals) {
  switch (value.Type) {
    case T_FLOAT:
    case T_DOUBLE:
      if (value.WideInteger) {  // a 64-bit integer result: its exact value, as a whole number
        AppendDecimal(text, value.Int64);
        text.Append(" ", 1);
      } else {
        AppendNumber(text, value.Double, decimals);
      }
      break;
    case T_WINDOW:
      break;
    default:
      if (value.Type < kTypeCount) AppendFormatted(text, kPrintFormat[value.Type], value);
  }
}

bool FormatPrintLine(Quarn& q, ParsedLine& line, PrintText& text) {
  bool lineEnds = ConsoleLineEnds(line);  // decided on the texts before evaluation edits them
  for (int i = line.FileOutput ? 1 : 0; i < line.Count; ++i) {
    if (IsEmptyText(line.Args[i])) continue;
    Value value;
    if (!q.EvalArg(value, line, i, kAnyType)) return false;
    if (value.Type == T_WINDOW) {
      // A closed window's variable holds 0: its text would go nowhere, unseen.
      if (i == 0 && value.Object == 0) return q.Fail(ERR_WINDOW_NOT_OPEN), false;
      if (i == 0) q.ModuleOf<ConsoleModule>().PrintTarget = reinterpret_cast<CWnd*>(value.Object);
      continue;
    }
    AppendValue(text, value, q.DecimalPlaces);
  }
  if (line.FileOutput || (!q.ModuleOf<ConsoleModule>().PrintTarget && lineEnds)) text.EndLine();
  return true;
}

bool PrintValues(Quarn& q, ParsedLine& line) {
  // An argument may call a subroutine that prints while this print is formatting: the
  // inner print formats in a buffer of its own, and both texts come out whole.
  static int printsFormatting = 0;
  std::unique_ptr<char[]> own;
  if (printsFormatting > 0) own = std::make_unique<char[]>(kPrintBufferSize);
  struct Formatting {
    Formatting() { ++printsFormatting; }
    ~Formatting() { --printsFormatting; }
  } formatting;
  PrintText text(own ? own.get() : q.PrintBuffer.get());
  bool ok = FormatPrintLine(q, line, text) && WritePrintText(q, line, text);
  line.FileOutput = 0;
  return ok;
}

void WriteStandardOutput(const char* text, std::size_t length) {
  HANDLE redirect = ProcessRedirections().output;
  if (redirect)
    WriteAll(redirect, text, length, false);
  else
    WriteAll(ConsoleOutput(), text, length, true);
}

// ---------------------------------------------------------------------------------------
// Line input

bool ReadInputLine(std::FILE* in, char* buffer, std::size_t size) {
  std::size_t n = 0;
  int c = in ? std::fgetc(in) : EOF;
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(in))
    if (n + 1 < size) buffer[n++] = static_cast<char>(c);
  buffer[n] = 0;
  return true;
}

bool StoreInputText(Quarn& q, Variable& target, const char* text) {
  // A parameter that got no argument has no storage to take the text, as in assignment.
  if (!target.Data) {
    q.Fail(ERR_CANNOT_ASSIGN);
    return false;
  }
  switch (target.Type) {
    case T_STRING:
      StoreString(target, text);
      break;
    case T_CHAR:
      *target.Data = static_cast<std::uint8_t>(text[0]);
      break;
    case T_INT:
      StoreBytes(target, static_cast<std::int32_t>(std::strtol(text, nullptr, 0)));
      break;
    case T_UINT:
      StoreBytes(target, static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)));
      break;
    case T_WORD:
      StoreBytes(target, static_cast<std::uint16_t>(std::strtol(text, nullptr, 0)));
      break;
    case T_FLOAT:
      StoreBytes(target, static_cast<float>(std::atof(text)));
      break;
    case T_DOUBLE:
      StoreBytes(target, std::atof(text));
      break;
    case T_INT64:
    case T_UINT64:
      StoreBytes(target, ParseDecimal64(text));
      break;
    default:
      q.Fail(ERR_WRONG_TYPE);
      return false;
  }
  return true;
}

void EnsureConsole(Quarn& q) {
  if (!q.ConsoleOpen) BringUpConsole(q);
}

// ---------------------------------------------------------------------------------------
// The console module

void ConsoleModule::BindStreams(Quarn& q, bool redirectedOnly) {
  const Redirections& redirections = ProcessRedirections();
  if (!redirectedOnly || redirections.output)
    BindStream(output_, redirections.output, STD_OUTPUT_HANDLE, "w");
  if (!redirectedOnly || redirections.input)
    BindStream(input_, redirections.input, STD_INPUT_HANDLE, "r");
  if (output_) SetCellPointer(q.StdOut.Data, output_.get());
  if (input_) SetCellPointer(q.StdIn.Data, input_.get());
}

void ConsoleModule::BeforeErrorBox(Quarn&) {
  ProcessRedirections();  // taken before the handles are cleared
  FreeConsole();
}

BOOL WINAPI ConsoleCtrlHandler(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_CLOSE_EVENT;
}

// ---------------------------------------------------------------------------------------
// Handlers

bool Print(Quarn& q, ParsedLine& line) { return PrintValues(q, line); }

bool ReadLine(Quarn& q, ParsedLine& line) {
  int target = 0;
  if (*SkipBlanks(line.Args[0]) == '"') {
    if (line.Count < 2) return WrongCount(q);
    if (!PrintPrompt(q, line)) return false;
    target = 1;
  } else {
    EnsureConsole(q);
  }
  Variable* v = q.FindVariable(line.Args[target]);
  if (!v) return !q.Failed();
  char text[kLineBufferSize];
  if (!ReadInputLine(CellPointer<std::FILE>(q.StdIn.Data), text, sizeof text)) {
    q.Fail(ERR_END_OF_INPUT);
    return false;
  }
  // A line typed at the console ends with the Enter that the console echoes.
  if (!ProcessRedirections().input && !ProcessRedirections().output)
    q.ModuleOf<ConsoleModule>().Column = 0;
  return StoreInputText(q, *v, text);
}

bool ReadKey(Quarn& q, ParsedLine& line) {
  Value flag;
  if (line.Count == 1 && !NumberArg(q, line, 0, flag)) return false;
  bool raw = line.Count == 1 && flag.Double != 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  INPUT_RECORD record = {};
  DWORD n = 0;
  char key[2] = {0, 0};
  if (PeekConsoleInputA(input, &record, 1, &n) && n == 1 &&
      ReadConsoleInputA(input, &record, 1, &n) && n == 1 && record.EventType == KEY_EVENT &&
      record.Event.KeyEvent.bKeyDown) {
    FlushConsoleInputBuffer(input);
    key[0] = raw ? static_cast<char>(record.Event.KeyEvent.wVirtualKeyCode & 0xFF)
                 : record.Event.KeyEvent.uChar.AsciiChar;
  }
  q.SetStringResult(line, key);
  return true;
}

bool SetConsoleCursor(Quarn& q, ParsedLine& line) {
  EnsureConsole(q);
  Value row, column;
  if (!NumberArg(q, line, 0, row) || !NumberArg(q, line, 1, column)) return false;
  COORD at;
  at.X = static_cast<SHORT>(column.Int - 1);
  at.Y = static_cast<SHORT>(row.Int - 1);
  SetConsoleCursorPosition(ConsoleOutput(), at);
  if (!ProcessRedirections().output) q.ModuleOf<ConsoleModule>().Column = column.Int - 1;
  return true;
}

bool SetConsoleColors(Quarn& q, ParsedLine& line) {
  EnsureConsole(q);
  Value fore, back;
  int f = 0;
  if (!IsEmptyText(line.Args[0])) {
    if (!NumberArg(q, line, 0, fore)) return false;
    f = fore.Int;
    SetConsoleTextAttribute(ConsoleOutput(), static_cast<WORD>(f));
  }
  if (line.Count == 2 && !IsEmptyText(line.Args[1])) {
    if (!NumberArg(q, line, 1, back)) return false;
    SetConsoleTextAttribute(ConsoleOutput(), static_cast<WORD>((back.Int << 4) | f));
  }
  return true;
}

bool ClearConsole(Quarn& q, ParsedLine&) {
  EnsureConsole(q);
  HANDLE out = ConsoleOutput();
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(out, &info);
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD origin = {0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterA(out, ' ', cells, origin, &done);
  GetConsoleScreenBufferInfo(out, &info);
  FillConsoleOutputAttribute(out, info.wAttributes, cells, origin, &done);
  SetConsoleCursorPosition(out, origin);
  if (!ProcessRedirections().output) q.ModuleOf<ConsoleModule>().Column = 0;
  return true;
}

bool OpenConsole(Quarn& q, ParsedLine&) {
  BringUpConsole(q);
  return true;
}

bool CloseConsole(Quarn& q, ParsedLine&) {
  ProcessRedirections();  // taken before the handles are cleared
  FreeConsole();
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  q.ConsoleOpen = false;
  return true;
}

bool SetDecimalPrecision(Quarn& q, ParsedLine& line) {
  Value count;
  if (!NumberArg(q, line, 0, count)) return false;
  q.DecimalPlaces = count.Int;
  return true;
}

// The text that moves the console's print position to a column (from 1; below 1 is 1):
// spaces up to it, or a line end and spaces when the line is already past it. Print into a
// window has no lines: there it is empty.
bool TabSpaces(Quarn& q, ParsedLine& line) {
  constexpr int kWidestColumn = 32767;
  Value column;
  if (!NumberArg(q, line, 0, column)) return false;
  const ConsoleModule& console = q.ModuleOf<ConsoleModule>();
  if (console.PrintTarget) return ReturnText(q, line, "");
  const double wanted = column.Double < 1 ? 1 : column.Double;
  const int before = static_cast<int>(wanted < kWidestColumn ? wanted : kWidestColumn) - 1;
  if (console.Column > before) return ReturnText(q, line, "\n" + std::string(before, ' '));
  return ReturnText(q, line, std::string(before - console.Column, ' '));
}

}  // namespace quarn
