// The worker: one engine per image, a watchdog thread that asks a run to stop at the time
// limit or the memory bound and ends the process when the run does not stop, an exception
// filter that reports a crash, and a CBT hook that answers every dialog box at once.
//
// A worker that makes digests (the --digest mode of the fuzzer) also makes each run
// repeatable and reports what it left behind: every job starts in an empty sandbox with the
// same random state, and the reply carries hashes of standard output, of the sandbox's files
// and of the message boxes.
//
// Every job gets exactly one Reply: the job's number is claimed by whoever answers first (the
// run itself, the watchdog or the exception filter), so a late answer never lands on the
// next job.
#include "worker.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "display_mode.h"
#include "quarn.h"
#include "subsystems.h"
#include "thread.h"

namespace quarnfuzz {
namespace {

HANDLE gReplies = nullptr;
std::atomic<int> gDialogs{0};  // dialog boxes and top-level windows of the current job
// A dialog box of the system, or a window of the program, takes its time to come and go
// (seconds, on a busy machine), and the run waits for it: each one adds this much to the
// grace time of its job.
constexpr DWORD kDialogGraceMs = 5000;
std::atomic<long> gJob{0};       // number of the job being served, from 1
std::atomic<long> gAnswered{0};  // number of the last job answered
bool gDigests = false;           // the worker makes digests of every run
std::string gBoxTexts;           // the current job's message boxes: caption TAB text LF
// The random state every run starts from when the worker makes digests (Load starts it from
// the clock).
constexpr std::uint32_t kDigestRandomState = 20240601u;

bool WriteAll(HANDLE h, const void* data, DWORD size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD done = 0;
    if (!WriteFile(h, p, size, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

bool ReadAll(HANDLE h, void* data, DWORD size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    DWORD done = 0;
    if (!ReadFile(h, p, size, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

// Sends the reply of the current job unless it has been answered already.
void Answer(const Reply& reply) {
  long job = gJob.load();
  long previous = job - 1;
  if (!gAnswered.compare_exchange_strong(previous, job)) return;
  WriteAll(gReplies, &reply, sizeof reply);
}

void Answer(Verdict verdict, std::uint8_t errorCode = 0, std::uint32_t code = 0,
            std::uint32_t offset = 0) {
  Reply reply;
  reply.verdict = static_cast<char>(verdict);
  reply.errorCode = errorCode;
  reply.code = code;
  reply.offset = offset;
  Answer(reply);
}

// Answers for a process that cannot go on, and ends it at once.
[[noreturn]] void AnswerAndDie(Verdict verdict, std::uint32_t code, std::uint32_t offset = 0) {
  Answer(verdict, 0, code, offset);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(1000);
}

std::uint32_t ModuleOffset(const void* address) {
  MEMORY_BASIC_INFORMATION info = {};
  if (!VirtualQuery(address, &info, sizeof info)) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.AllocationBase));
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  AnswerAndDie(Verdict::kCrash, record->ExceptionCode, ModuleOffset(record->ExceptionAddress));
}

void OnTerminate() { AnswerAndDie(Verdict::kException, 0xE0000001u); }
void OnAbortSignal(int) { AnswerAndDie(Verdict::kException, 0xE0000002u); }

// Dialog boxes (message boxes, file dialogs) are answered as soon as they are activated; the
// program's top-level windows are counted as they are made.
LRESULT CALLBACK AnswerDialogs(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    if (create && create->lpcs && !(create->lpcs->style & WS_CHILD)) ++gDialogs;
  }
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0) {
      ++gDialogs;
      if (gDigests) {
        static char text[65536];
        GetWindowTextA(window, text, sizeof text);
        gBoxTexts += text;
        gBoxTexts += '\t';
        text[0] = 0;
        GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // a message box's text
        gBoxTexts += text;
        gBoxTexts += '\n';
      }
      PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      PostMessageA(window, WM_COMMAND, IDNO, 0);
      PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::size_t CommitChargeMb() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage >> 20;
}

// An engine that keeps the fatal box's code and line instead of showing the box.
class FuzzEngine : public quarn::Quarn {
 public:
  FuzzEngine() { quarn::InstallSubsystems(*this); }
  void ReportError() override {
    boxCode = ErrorCode;
    if (ErrorCode) boxLine = ErrorSourceLine();
  }
  std::uint8_t boxCode = 0;
  std::uint32_t boxLine = 0;
};

// Watches the run of one image at a time.
class Watchdog {
 public:
  explicit Watchdog(const Limits& limits) : limits_(limits), thread_([this] { Loop(); }) {}
  ~Watchdog() {
    quit_ = true;
    thread_.Join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // The run of a job starts; `engine` may be asked to stop until Release.
  void Begin(quarn::Quarn* engine) {
    std::lock_guard<std::mutex> lock(mutex_);
    engine_ = engine;
    start_ = GetTickCount();
    gDialogs = 0;
    active_ = true;
    stopAsked_ = false;
    overMemory_ = false;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    engine_ = nullptr;
  }
  // The job is over; true when the process grew past the bound during it.
  bool End() {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = false;
    return overMemory_;
  }

 private:
  void Loop() {
    while (!quit_) {
      Sleep(5);
      std::lock_guard<std::mutex> lock(mutex_);
      if (active_) Check();
    }
  }
  void Check() {
    DWORD elapsed = GetTickCount() - start_;
    if (CommitChargeMb() > limits_.memoryMb) {
      overMemory_ = true;
      AskToStop();
    }
    if (elapsed > limits_.timeMs) AskToStop();
    if (elapsed > limits_.timeMs + limits_.graceMs + gDialogs * kDialogGraceMs)
      AnswerAndDie(overMemory_ ? Verdict::kMemory : Verdict::kHang, elapsed);
  }
  void AskToStop() {
    if (!engine_ || stopAsked_) return;
    engine_->RequestStop();
    stopAsked_ = true;
  }

  const Limits limits_;
  std::mutex mutex_;
  quarn::Quarn* engine_ = nullptr;
  DWORD start_ = 0;
  bool active_ = false, stopAsked_ = false, overMemory_ = false;
  std::atomic<bool> quit_{false};
  SmallThread thread_;  // last: it starts once everything else is in place
};

}  // namespace

namespace {
// The display's mode when this process started, before any program ran.
const DEVMODEA kDesktopAtStart = [] {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) mode.dmSize = 0;
  return mode;
}();
}  // namespace

void RestoreDesktopMode() { quarn::RestoreDisplayTo(kDesktopAtStart); }

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(dir.c_str());
}

namespace {

// The scratch directories: programs run in play\d\e\f, so that names with up to three ".."
// still stay inside `play`, which is emptied now and then.
class Sandbox {
 public:
  explicit Sandbox(const std::string& root) : root_(root), top_(root + "\\play") {}
  void Enter() const {
    std::string dir = top_;
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const char* part : {"\\d", "\\e", "\\f"}) {
      dir += part;
      CreateDirectoryA(dir.c_str(), nullptr);
    }
    SetCurrentDirectoryA(dir.c_str());
    current_ = dir + "\\";
  }
  const std::string& Directory() const { return current_; }
  const std::string& Top() const { return top_; }
  const std::string& Root() const { return root_; }
  void Empty() const {
    SetCurrentDirectoryA("\\");
    RemoveTree(top_);
    Enter();
  }

 private:
  std::string root_, top_;
  mutable std::string current_;
};

// Standard input and output are files of the worker: each job's input is written into the
// input file, and the output file is emptied.
void PrepareStandardStreams(const std::string& input) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  SetFilePointer(in, 0, nullptr, FILE_BEGIN);
  WriteAll(in, input.data(), static_cast<DWORD>(input.size()));
  SetEndOfFile(in);
  SetFilePointer(in, 0, nullptr, FILE_BEGIN);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetFilePointer(out, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(out);
}

// The engine's stream on standard input starts each run at the beginning, with its end
// and error flags cleared.
void RewindEngineInput(quarn::Quarn& q) {
  std::FILE* in = nullptr;
  std::memcpy(&in, q.StdIn.Data, sizeof in);
  if (in) std::fseek(in, 0, SEEK_SET);
}

// Standard output of the run that has just ended, from the worker's output file.
std::string StandardOutputWritten() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD size = GetFileSize(out, nullptr);
  if (size == INVALID_FILE_SIZE) return {};
  std::string text(size, '\0');
  SetFilePointer(out, 0, nullptr, FILE_BEGIN);
  DWORD done = 0;
  if (size && (!ReadFile(out, &text[0], size, &done, nullptr) || done != size)) text.resize(done);
  return text;
}

// Adds every entry below `dir` to `digest`: names relative to the top (folders end with a
// backslash), sorted, and the contents of files.
void AddTree(Digest& digest, const std::string& dir, const std::string& relative) {
  std::vector<std::pair<std::string, bool>> entries;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..")
        entries.emplace_back(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, isDirectory] : entries) {
    std::string path = dir + "\\" + name, shown = relative + name;
    if (isDirectory) {
      digest.Add(shown + "\\");
      AddTree(digest, path, shown + "\\");
      continue;
    }
    digest.Add(shown);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      digest.Add("(unreadable)");
      continue;
    }
    static char buffer[1 << 16];
    DWORD done = 0;
    std::uint64_t size = 0;
    while (ReadFile(file, buffer, sizeof buffer, &done, nullptr) && done > 0) {
      digest.Add(buffer, done);
      size += done;
    }
    CloseHandle(file);
    digest.Add(&size, sizeof size);
  }
}

bool ReadJob(HANDLE jobs, std::string& image, std::string& input) {
  std::uint32_t sizes[2];
  if (!ReadAll(jobs, sizes, sizeof sizes) || sizes[0] == kQuit) return false;
  image.assign(sizes[0], '\0');
  input.assign(sizes[1], '\0');
  return ReadAll(jobs, &image[0], sizes[0]) && ReadAll(jobs, &input[0], sizes[1]);
}

// Runs one image; answers unless the watchdog or the exception filter does.
void RunJob(Watchdog& watchdog, const Sandbox& sandbox, std::size_t memoryMb,
            const std::string& image, const std::string& input) {
  PrepareStandardStreams(input);
  gBoxTexts.clear();
  if (gDigests)
    sandbox.Empty();  // nothing of an earlier run can be read
  else
    sandbox.Enter();
  std::string text = image;
  text.push_back('\0');
  auto engine = std::make_unique<FuzzEngine>();
  watchdog.Begin(engine.get());
  bool stopped = false;
  Reply reply;
  if (engine->Load()) {
    engine->ModuleDirectory = sandbox.Directory();
    if (gDigests) engine->RandomState = kDigestRandomState;
    RewindEngineInput(*engine);
    engine->ProgramImage = reinterpret_cast<std::uint8_t*>(&text[0]);
    engine->Run();
    reply.errorCode = engine->boxCode;
    reply.line = engine->boxLine;
    stopped = engine->StopRequested.load();
  }
  watchdog.Release();
  engine.reset();  // closes the program's files
  if (gDigests) {
    std::string output = StandardOutputWritten();
    Digest out, files, boxes;
    out.Add(output.data(), output.size());
    AddTree(files, sandbox.Top(), "");
    boxes.Add(gBoxTexts.data(), gBoxTexts.size());
    reply.outputSize = static_cast<std::uint32_t>(output.size());
    reply.output = out.Value();
    reply.files = files.Value();
    reply.boxes = boxes.Value();
    // Beside stdout.txt, for whoever looks into a run that differs.
    std::ofstream(sandbox.Root() + "\\boxes.txt", std::ios::binary) << gBoxTexts;
  }
  // Memory that stays after the engine is gone counts against the bound as well.
  bool overMemory = watchdog.End() || CommitChargeMb() > memoryMb;
  reply.verdict = static_cast<char>(overMemory ? Verdict::kMemory
                                    : stopped  ? Verdict::kStopped
                                               : Verdict::kEnded);
  Answer(reply);
}

}  // namespace

int RunWorker(HANDLE jobs, HANDLE replies, const Limits& limits, const std::string& sandboxRoot,
              bool digests) {
  gReplies = replies;
  gDigests = digests;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbortSignal);
  SetWindowsHookExA(WH_CBT, AnswerDialogs, nullptr, GetCurrentThreadId());
  Watchdog watchdog(limits);
  Sandbox sandbox(sandboxRoot);
  sandbox.Empty();
  std::string image, input;
  for (long served = 0; ReadJob(jobs, image, input); ++served) {
    gJob.store(gJob.load() + 1);
    if (served % 256 == 255) sandbox.Empty();
    try {
      RunJob(watchdog, sandbox, limits.memoryMb, image, input);
    } catch (...) {
      AnswerAndDie(Verdict::kException, 0xE0000003u);
    }
  }
  return 0;
}

}  // namespace quarnfuzz
