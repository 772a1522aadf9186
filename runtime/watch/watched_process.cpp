// A child program with this process's standard handles, and the dialog boxes it shows.
#include "watched_process.h"

namespace quarn {
namespace {

// Starts a program suspended, ties its life to a job object, and finds and answers the dialog
// boxes it shows. StartChild fills the Child whose process handle and id the later calls take;
// DialogsOf yields windows for WindowText, MessageBoxText and PressButton. No window is remembered
// between calls, so a box found by one call may be gone at the next.
constexpr int kMessageTextId = 0xFFFF;

// Standard handles are passed on only if inheritable; make them so.
HANDLE InheritableStdHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h && h != INVALID_HANDLE_VALUE)
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

Handle CreateKillOnCloseJob() {
  Handle job(CreateJobObjectA(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

bool IsDialogOf(HWND window, DWORD process_id) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != process_id || !IsWindowVisible(window)) return false;
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  return std::string(class_name) == "#32770";
}

struct Search {
  DWORD process_id;
  std::vector<HWND>* found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsDialogOf(window, search->process_id)) search->found->push_back(window);
  return TRUE;
}

}  // namespace

std::string QuoteArgument(const std::string& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: one backslash and a quote become three
    // backslashes and the quote (1 * 2 + 1), while the one in C:\x stays single.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote comes next, so a trailing run is doubled; otherwise its last backslash would
  // escape that quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string BuildCommandLine(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& arg : command) {
    // QuoteArgument never returns an empty string, so an empty line means the first argument.
    if (!line.empty()) line += ' ';
    line += QuoteArgument(arg);
  }
  return line;
}

bool StartChild(const std::vector<std::string>& command, Child* child) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStdHandle(STD_ERROR_HANDLE);
  std::string line = BuildCommandLine(command);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  child->process = Handle(info.hProcess);
  Handle thread(info.hThread);
  child->id = info.dwProcessId;
  // The child is still suspended here: it joins the job before it can run any code or start
  // processes of its own.
  child->job = CreateKillOnCloseJob();
  if (child->job) AssignProcessToJobObject(child->job.get(), child->process.get());
  ResumeThread(thread.get());
  return true;
}

int ExitCodeOf(const Child& child) {
  DWORD code = 0;
  GetExitCodeProcess(child.process.get(), &code);
  // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
  return static_cast<int>(code);
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  // The extra character holds the terminating zero; the resize below drops it and follows a text
  // that has become shorter meanwhile.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

std::vector<HWND> DialogsOf(DWORD process_id) {
  std::vector<HWND> found;
  Search search{process_id, &found};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return found;
}

std::string MessageBoxText(HWND box) {
  const HWND text_item = GetDlgItem(box, kMessageTextId);
  return text_item ? WindowText(text_item) : std::string();
}

// Posted rather than sent, so the caller does not wait while the box handles the click.
void PressButton(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

}  // namespace quarn
