// boxwatch: runs a Windows program for a test, records and dismisses its dialog boxes.
//
//   boxwatch.exe [--timeout MS] [--boxes FILE] [--answer N[:TEXT]]... PROGRAM.exe [ARGS...]
//
// A message box blocks a program until someone presses a button, and under Xvfb nobody will.
// boxwatch starts PROGRAM with its own standard handles (so redirections reach it), polls
// every 20 ms for visible top-level dialog windows (class "#32770") of that process, appends
// one record per box to FILE (stderr without --boxes) and answers it with WM_COMMAND.
//
// Record: caption TAB text LF, where backslash, TAB, CR and LF inside the texts are written
// as \\ \t \r \n and other control bytes as \xHH. A run that times out ends with the record
// "TIMEOUT".
//
// Answers: the k-th --answer (a control id such as 1 = IDOK, 2 = IDCANCEL, 6 = IDYES) goes to
// the k-th box; boxes after the last one get the last answer, and IDOK when none was given. An
// answer N:TEXT first types TEXT into the box's first edit control, as a user fills in the file
// name of a file dialog before pressing OK; a box without an edit control just gets N.
//
// Exit code: PROGRAM's exit code; 124 on timeout (PROGRAM is terminated); 125 for a bad
// command line; 127 when PROGRAM cannot be started. PROGRAM also ends if boxwatch is killed:
// it runs in a job object that kills its processes when the last handle closes.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 20;
constexpr int kExitTimeout = 124;
constexpr int kExitUsage = 125;
constexpr int kExitCannotStart = 127;
constexpr int kMessageTextId = 0xFFFF;

// Owns a kernel handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  void Close() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE h_ = nullptr;
};

struct Answer {
  int id = IDOK;
  bool types = false;
  std::string text;  // typed into the box's first edit control when `types`
};

struct Options {
  DWORD timeout_ms = 60000;  // 0: no limit
  std::string boxes_path;
  std::vector<Answer> answers;
  std::vector<std::string> command;
};

void Usage() {
  std::fputs("usage: boxwatch.exe [--timeout MS] [--boxes FILE] [--answer N[:TEXT]]... "
             "PROGRAM [ARGS...]\n",
             stderr);
}

bool ParseNumber(const char* text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, 0);
  return end != text && *end == '\0' && *out >= 0;
}

// N, or N:TEXT.
bool ParseAnswer(const char* text, Answer* out) {
  const std::string answer = text;
  const std::size_t colon = answer.find(':');
  long id = 0;
  if (!ParseNumber(answer.substr(0, colon).c_str(), &id)) return false;
  out->id = static_cast<int>(id);
  out->types = colon != std::string::npos;
  if (out->types) out->text = answer.substr(colon + 1);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    const std::string name = argv[i];
    if (name == "--") {
      ++i;
      break;
    }
    long value = 0;
    Answer answer;
    if (i + 1 >= argc) return false;
    if (name == "--boxes") {
      options->boxes_path = argv[i + 1];
    } else if (name == "--timeout" && ParseNumber(argv[i + 1], &value)) {
      options->timeout_ms = static_cast<DWORD>(value);
    } else if (name == "--answer" && ParseAnswer(argv[i + 1], &answer)) {
      options->answers.push_back(answer);
    } else {
      return false;
    }
  }
  options->command.assign(argv + i, argv + argc);
  return !options->command.empty();
}

// Quotes one argument the way the C run-time's command-line parser splits it again.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string BuildCommandLine(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& arg : command) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(arg);
  }
  return line;
}

std::string EscapeField(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Appends records to the boxes file, opening it for each record so that every record is on
// disk at once, even if boxwatch is killed a moment later.
class RecordSink {
 public:
  explicit RecordSink(std::string path) : path_(std::move(path)) {}
  void Write(const std::string& record) const {
    if (path_.empty()) {
      std::fprintf(stderr, "%s\n", record.c_str());
      return;
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path_.c_str(), "ab"), &std::fclose);
    if (!file) {
      std::fprintf(stderr, "boxwatch: cannot write %s\n", path_.c_str());
      return;
    }
    std::fprintf(file.get(), "%s\n", record.c_str());
  }

 private:
  std::string path_;
};

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

bool IsDialogOf(HWND window, DWORD process_id) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != process_id || !IsWindowVisible(window)) return false;
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  return std::string(class_name) == "#32770";
}

BOOL CALLBACK FindEdit(HWND child, LPARAM param) {
  char class_name[16] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  if (lstrcmpiA(class_name, "Edit") != 0 || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(param) = child;
  return FALSE;
}

// Puts TEXT into the first visible edit control of a dialog, as typing would.
void TypeInto(HWND dialog, const std::string& text) {
  HWND edit = nullptr;
  EnumChildWindows(dialog, FindEdit, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return;
  DWORD_PTR result = 0;
  SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                      5000, &result);
}

// Finds the dialog boxes of one process, records each once and answers it.
class BoxWatcher {
 public:
  BoxWatcher(DWORD process_id, const Options& options)
      : process_id_(process_id), answers_(options.answers), sink_(options.boxes_path) {}

  void Poll() {
    std::vector<HWND> found;
    Search search{process_id_, &found};
    EnumWindows(&BoxWatcher::Collect, reinterpret_cast<LPARAM>(&search));
    // Forget windows that are gone, so that a new box that reuses a handle is not missed.
    std::set<HWND> live(found.begin(), found.end());
    for (auto it = seen_.begin(); it != seen_.end();) it = live.count(*it) ? ++it : seen_.erase(it);
    for (HWND window : found) {
      if (seen_.insert(window).second) RecordAndAnswer(window);
    }
  }

  void RecordTimeout() const { sink_.Write("TIMEOUT"); }

 private:
  struct Search {
    DWORD process_id;
    std::vector<HWND>* found;
  };

  static BOOL CALLBACK Collect(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (IsDialogOf(window, search->process_id)) search->found->push_back(window);
    return TRUE;
  }

  void RecordAndAnswer(HWND window) {
    const std::string caption = WindowText(window);
    const HWND text_item = GetDlgItem(window, kMessageTextId);
    const std::string text = text_item ? WindowText(text_item) : std::string();
    sink_.Write(EscapeField(caption) + "\t" + EscapeField(text));
    const Answer answer = NextAnswer();
    if (answer.types) TypeInto(window, answer.text);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer.id, BN_CLICKED), 0);
  }

  Answer NextAnswer() {
    const std::size_t index = boxes_++;
    if (answers_.empty()) return Answer();
    return answers_[index < answers_.size() ? index : answers_.size() - 1];
  }

  DWORD process_id_;
  std::vector<Answer> answers_;
  RecordSink sink_;
  std::set<HWND> seen_;
  std::size_t boxes_ = 0;
};

// Standard handles are passed on only if inheritable; make them so.
HANDLE InheritableStdHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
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

struct Child {
  Handle process;
  Handle job;
  DWORD id = 0;
};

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
  child->job = CreateKillOnCloseJob();
  if (child->job) AssignProcessToJobObject(child->job.get(), child->process.get());
  ResumeThread(thread.get());
  return true;
}

// Waits for the child while answering its boxes; returns boxwatch's exit code.
int Watch(const Child& child, const Options& options) {
  BoxWatcher watcher(child.id, options);
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(child.process.get(), kPollMs) == WAIT_TIMEOUT) {
    if (options.timeout_ms && GetTickCount64() - start >= options.timeout_ms) {
      TerminateProcess(child.process.get(), kExitTimeout);
      WaitForSingleObject(child.process.get(), 5000);
      watcher.RecordTimeout();
      return kExitTimeout;
    }
    watcher.Poll();
  }
  DWORD code = 0;
  GetExitCodeProcess(child.process.get(), &code);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage();
    return kExitUsage;
  }
  Child child;
  if (!StartChild(options.command, &child)) {
    std::fprintf(stderr, "boxwatch: cannot start %s (error %lu)\n", options.command[0].c_str(),
                 GetLastError());
    return kExitCannotStart;
  }
  return Watch(child, options);
}
