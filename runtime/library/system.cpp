// Date and time (70, 71, 72), system services (36 open a document, 153 play a sound,
// 178 key state, 168 message box, 171 program directory), the wait until an expression is
// true (187), and the engine switches and queries: named values (155), automatic variable
// creation (243), the type behind a pointer (213) and the array test (214).
#include "system.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "arguments.h"
#include "message_box.h"
#include "quarn/library_commands.h"
#include "system_dialogs.h"
#include "text.h"

namespace quarn {
namespace {

constexpr int kDatePictureRoom = 256;  // GetDateFormatA's buffer, its zero included
constexpr std::size_t kDirectoryRoom = 260;
constexpr std::time_t kSecondsPerDay = 86400;
constexpr UINT kDefaultBoxStyle = MB_ICONEXCLAMATION | MB_OK;
constexpr DWORD kIdleWaitMs = 50;

std::time_t SystemClock() { return std::time(nullptr); }
// The clock the date and time commands read: the system's, or a test's (SetClockSource).
ClockSource clockSource = SystemClock;

std::tm LocalNow() {
  std::time_t now = clockSource();
  const std::tm* local = std::localtime(&now);
  return local ? *local : std::tm{};
}

std::string DateWithPicture(const std::string& picture) {
  std::tm t = LocalNow();
  SYSTEMTIME date = {};
  date.wYear = static_cast<WORD>(t.tm_year + 1900);
  date.wMonth = static_cast<WORD>(t.tm_mon + 1);
  date.wDay = static_cast<WORD>(t.tm_mday);
  date.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  char text[kDatePictureRoom] = {};
  if (GetDateFormatA(0, 0, &date, picture.c_str(), text, kDatePictureRoom) == 0) text[0] = 0;
  return text;
}

// The owner of a message box: the system window of a window or dialog object. Only objects the
// engine knows are asked for their window (held by a variable, open, or the event's window);
// 0 and any other number mean no owner.
}  // namespace

void SetClockSource(ClockSource clock) { clockSource = clock ? clock : SystemClock; }

// ---------------------------------------------------------------------------------------
// Date and time

bool CurrentDate(Quarn& q, ParsedLine& line) {
  if (line.Count == 1) {
    std::string picture;
    if (!TextArgument(q, line, 0, picture)) return false;
    return ReturnText(q, line, DateWithPicture(picture));
  }
  std::tm t = LocalNow();
  return ReturnText(q, line,
                    FormatText("%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900));
}

bool CurrentTime(Quarn& q, ParsedLine& line) {
  std::tm t = LocalNow();
  return ReturnText(q, line, FormatText("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec));
}

bool SecondsInDay(Quarn& q, ParsedLine& line) {
  q.SetFloatResult(line, static_cast<float>(clockSource() % kSecondsPerDay));
  return true;
}

// ---------------------------------------------------------------------------------------
// System services

bool OpenDocument(Quarn& q, ParsedLine& line) {
  std::string file, parameters;
  if (!TextArgument(q, line, 0, file)) return false;
  if (line.Count == 2 && !TextArgument(q, line, 1, parameters)) return false;
  q.StartWindowSystem();  // the shell may hand the document to a COM extension
  HINSTANCE done =
      ShellExecuteA(nullptr, "open", file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
  return ReturnInt(q, line, reinterpret_cast<INT_PTR>(done) <= 32 ? 1 : 0);
}

bool PlaySoundEffect(Quarn& q, ParsedLine& line) {
  Value sound, flags;
  if (!q.EvalArg(sound, line, 0, kAnyType)) return false;
  if (sound.Type != T_STRING && sound.Type != T_MEMORY) return q.Fail(ERR_WRONG_TYPE), false;
  std::string name;  // copied now: evaluating the flags may rewrite SYSTEM_STRING0
  if (sound.Type == T_STRING && sound.Str) name.assign(sound.Str, TextLength(sound));
  if (!NumberArgument(q, line, 1, flags)) return false;
  DWORD mode = static_cast<DWORD>(flags.Int) | SND_NODEFAULT;
  if (sound.Type == T_MEMORY) {
    PlaySoundA(sound.Str, nullptr, mode | SND_MEMORY);
  } else {
    PlaySoundA(name.empty() ? nullptr : name.c_str(), nullptr, mode | SND_FILENAME);
  }
  return true;
}

bool KeyState(Quarn& q, ParsedLine& line) {
  Value key;
  if (!NumberArgument(q, line, 0, key)) return false;
  return ReturnInt(q, line, static_cast<SHORT>(GetAsyncKeyState(key.Int)));
}

bool ShowMessageBox(Quarn& q, ParsedLine& line) {
  Value owner, style;
  std::string text, caption;
  if (!q.EvalArg(owner, line, 0, kWindowOrDialog) || !TextArgument(q, line, 1, text) ||
      !TextArgument(q, line, 2, caption))
    return false;
  if (line.Count == 4 && !NumberArgument(q, line, 3, style)) return false;
  UINT type = line.Count == 4 ? static_cast<UINT>(style.Int) : kDefaultBoxStyle;
  HWND window = OwnerWindow(q, owner);
  SystemDialogLoop loop(q);
  return ReturnInt(
      q, line,
      ShowMessageBoxRetrying(window, text.c_str(), caption.c_str(), type, &q.StopRequested));
}

bool ProgramDirectory(Quarn& q, ParsedLine& line) {
  return ReturnText(q, line, q.ModuleDirectory.substr(0, kDirectoryRoom));
}

namespace {

// One step of the wait: the window system handles what arrived. An engine without windows
// has nothing that could arrive, so the step only lets time pass.
bool WaitForMessage(Quarn& q) {
  if (q.Windows) return q.Windows->WaitForMessage(q, true);
  Sleep(kIdleWaitMs);
  return !q.StopIfRequested();
}

}  // namespace

bool WaitUntilTrue(Quarn& q, ParsedLine& line) {
  line.Count = 0;
  const std::string condition = line.Args[0];
  for (;;) {
    double value = q.EvalExpression(condition.c_str());
    if (value != 0) return true;
    if (q.Failed() || !WaitForMessage(q)) return false;
  }
}

// ---------------------------------------------------------------------------------------
// Engine switches and queries

bool DefineNamedValue(Quarn& q, ParsedLine& line) {
  std::string name;
  Value value;
  if (!TextArgument(q, line, 0, name) || !NumberArgument(q, line, 1, value)) return false;
  for (char& c : name) c = UpperAscii(c);
  q.NamedValues[name] = static_cast<std::uint32_t>(value.Int);
  return true;
}

bool SetAutoDeclare(Quarn& q, ParsedLine& line) {
  Value text;
  if (!q.EvalArg(text, line, 0, T_STRING)) return false;
  if (!text.Str) return true;
  std::string word(text.Str, TextLength(text));
  if (EqualNoCase(word.c_str(), "ON"))
    q.AutoDeclare = true;
  else if (EqualNoCase(word.c_str(), "OFF"))
    q.AutoDeclare = false;
  else
    return q.Fail(ERR_BAD_SWITCH), false;
  return true;
}

bool PointerTargetType(Quarn& q, ParsedLine& line) {
  Value pointer;
  if (!q.EvalArg(pointer, line, 0, T_POINTER)) return false;
  const Variable* target = pointer.Var ? pointer.Var->Target : nullptr;
  return ReturnInt(q, line, target ? target->Type : -1);
}

bool IsArrayVariable(Quarn& q, ParsedLine& line) {
  Value value;
  if (!q.EvalArg(value, line, 0, kAnyType)) return false;
  const Variable* v = value.Var;
  if (v && v->Type == T_POINTER && v->Target) v = v->Target;
  return ReturnInt(q, line, v && v->IsArray ? 1 : 0);
}

}  // namespace quarn
