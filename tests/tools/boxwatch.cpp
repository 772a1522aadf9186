// boxwatch: runs a Windows program for a test, records and dismisses its dialog boxes.
//
//   boxwatch.exe [--timeout MS] [--boxes FILE] [--answer N[:TEXT]]... [--drive SCRIPT]
//                PROGRAM.exe [ARGS...]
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
// name of a file dialog before pressing OK; a box without an edit control just gets N. The
// answer 0 records the box and presses nothing: the program drives a dialog of its own.
//
// Drive: SCRIPT is a script of real user input for PROGRAM's windows (window_driver.h), played
// while boxes are answered. A box whose title a dialog step of SCRIPT names is recorded but
// left to the script, and takes no answer. A step that fails ends PROGRAM; the step is named
// on stderr.
//
// Exit code: PROGRAM's exit code; 123 when a step of the script failed; 124 on timeout (PROGRAM is
// terminated); 125 for a bad command line; 127 when PROGRAM cannot be started. PROGRAM also ends if
// boxwatch is killed: it runs in a job object that kills its processes when the last handle closes.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "watched_process.h"
#include "window_driver.h"

namespace {

using quarn::Child;

constexpr DWORD kPollMs = 20;
constexpr int kExitDriveFailed = 123;
constexpr int kExitTimeout = 124;
constexpr int kExitUsage = 125;
constexpr int kExitCannotStart = 127;

struct Answer {
  int id = IDOK;
  bool types = false;
  std::string text;  // typed into the box's first edit control when `types`
};

struct Options {
  DWORD timeout_ms = 60000;  // 0: no limit
  std::string boxes_path;
  std::vector<Answer> answers;
  std::vector<quarn::DriveStep> drive;
  std::vector<std::string> command;
};

void Usage() {
  std::fputs(
      "usage: boxwatch.exe [--timeout MS] [--boxes FILE] [--answer N[:TEXT]]... "
      "[--drive SCRIPT] PROGRAM [ARGS...]\n",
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

bool ReadScript(const char* path, std::vector<quarn::DriveStep>* steps) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!in.eof() && !in) error = "cannot read it";
  if (error.empty() && quarn::ParseDriveScript(text, steps, &error)) return true;
  std::fprintf(stderr, "boxwatch: %s: %s\n", path, error.c_str());
  return false;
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
    } else if (name == "--drive" && ReadScript(argv[i + 1], &options->drive)) {
    } else {
      return false;
    }
  }
  options->command.assign(argv + i, argv + argc);
  return !options->command.empty();
}

std::string EscapeField(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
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
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path_.c_str(), "ab"),
                                                       &std::fclose);
    if (!file) {
      std::fprintf(stderr, "boxwatch: cannot write %s\n", path_.c_str());
      return;
    }
    std::fprintf(file.get(), "%s\n", record.c_str());
  }

 private:
  std::string path_;
};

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
  BoxWatcher(DWORD process_id, const Options& options, const quarn::WindowDriver* driver)
      : process_id_(process_id),
        answers_(options.answers),
        sink_(options.boxes_path),
        driver_(driver) {}

  void Poll() {
    const std::vector<HWND> found = quarn::DialogsOf(process_id_);
    // Forget windows that are gone, so that a new box that reuses a handle is not missed.
    std::set<HWND> live(found.begin(), found.end());
    for (auto it = seen_.begin(); it != seen_.end();) it = live.count(*it) ? ++it : seen_.erase(it);
    for (HWND window : found) {
      if (seen_.insert(window).second) RecordAndAnswer(window);
    }
  }

  void RecordTimeout() const { sink_.Write("TIMEOUT"); }

 private:
  void RecordAndAnswer(HWND window) {
    const std::string title = quarn::WindowText(window);
    sink_.Write(EscapeField(title) + "\t" + EscapeField(quarn::MessageBoxText(window)));
    if (driver_ && driver_->Answers(title)) return;
    const Answer answer = NextAnswer();
    if (answer.types) TypeInto(window, answer.text);
    if (answer.id != 0) quarn::PressButton(window, answer.id);
  }

  Answer NextAnswer() {
    const std::size_t index = boxes_++;
    if (answers_.empty()) return Answer();
    return answers_[index < answers_.size() ? index : answers_.size() - 1];
  }

  DWORD process_id_;
  std::vector<Answer> answers_;
  RecordSink sink_;
  const quarn::WindowDriver* driver_;
  std::set<HWND> seen_;
  std::size_t boxes_ = 0;
};

// A program killed in full screen cannot give the display its mode back, and every later test
// of the session would see its 640 x 480 desktop: it gets the mode it had when boxwatch started.
const DEVMODEA kDisplayAtStart = [] {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) mode.dmSize = 0;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  return mode;
}();

void RestoreDisplayAfterKill() {
  DEVMODEA current = {};
  current.dmSize = sizeof current;
  if (kDisplayAtStart.dmSize && EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current) &&
      (current.dmPelsWidth != kDisplayAtStart.dmPelsWidth ||
       current.dmPelsHeight != kDisplayAtStart.dmPelsHeight))
    ChangeDisplaySettingsA(const_cast<DEVMODEA*>(&kDisplayAtStart), 0);
}

// Waits for the child while answering its boxes; returns boxwatch's exit code.
int Watch(const Child& child, const Options& options) {
  std::unique_ptr<quarn::WindowDriver> driver;
  if (!options.drive.empty())
    driver = std::make_unique<quarn::WindowDriver>(options.drive, child.process.get(), child.id);
  BoxWatcher watcher(child.id, options, driver.get());
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(child.process.get(), kPollMs) == WAIT_TIMEOUT) {
    const bool timed_out = options.timeout_ms && GetTickCount64() - start >= options.timeout_ms;
    if (timed_out || (driver && driver->Failed())) {
      TerminateProcess(child.process.get(), timed_out ? kExitTimeout : kExitDriveFailed);
      WaitForSingleObject(child.process.get(), 5000);
      RestoreDisplayAfterKill();
      if (!timed_out) break;
      watcher.RecordTimeout();
      return kExitTimeout;
    }
    watcher.Poll();
  }
  const std::string failure = driver ? driver->Finish() : "";
  if (failure.empty()) return quarn::ExitCodeOf(child);
  std::fprintf(stderr, "boxwatch: drive %s\n", failure.c_str());
  return kExitDriveFailed;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage();
    return kExitUsage;
  }
  Child child;
  if (!quarn::StartChild(options.command, &child)) {
    std::fprintf(stderr, "boxwatch: cannot start %s (error %lu)\n", options.command[0].c_str(),
                 GetLastError());
    return kExitCannotStart;
  }
  return Watch(child, options);
}
