// quarnfuzz: runs program images through the engine in worker processes and records every
// image that crashes, hangs or outgrows the memory bound as a regression case.
//
//   quarnfuzz [--seconds N | --images N] [--workers N] [--random-start N] [--corpus DIR]
//             [--regressions DIR] [--scratch DIR] [--time-limit-ms N] [--grace-ms N]
//             [--memory-mb N]
//   quarnfuzz --replay FILE|DIR... [--expect VERDICT] [limits]
//             runs saved images (NAME.img, standard input NAME.input); every one must end
//             or stop at the time limit, or with --expect get that verdict (crash, hang, ...)
//   quarnfuzz --digest FILE|DIR... [--mutations N] [--random-start N] [--workers N]
//             [--select ID,...] [--save DIR] [--keep] [limits]
//             runs the images given and N mutations of them, each made from its own random
//             state, and lists one line per image in a fixed order: its id, its verdict and
//             the digests of its standard output, files and message boxes (docs/differential.md);
//             --keep leaves each image's folder below --scratch (stdout.txt, boxes.txt, play)
//
// Exit status: 0 when no image failed, 1 when one did, 2 on wrong usage or set-up failure.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "protocol.h"
#include "sources.h"
#include "thread.h"
#include "worker.h"

namespace quarnfuzz {
namespace {

// Filled by ParseOptions and then only read. A zero or an empty string mostly means "not given",
// and each mode picks its own default: workers 0 becomes the processor count in Fuzz but at most 4
// in DigestMode.
struct Options {
  bool worker = false;
  double seconds = 0;
  unsigned long long images = 0;
  unsigned workers = 0;
  std::uint64_t start = 0;
  // Tells a given start of 0 from no start at all. Only Fuzz looks at it; DigestMode takes start
  // as it stands, so without the option its mutations still come out the same in every run.
  bool startGiven = false;
  std::string corpus, regressions, scratch, sandbox, expect;
  std::vector<std::string> replay;
  std::vector<std::string> digest;  // --digest: the images to list
  bool digestWorker = false;        // a worker that makes digests
  unsigned mutations = 0;
  std::set<std::string> select;  // only these ids, when not empty
  std::string save;
  bool keep = false;
  Limits limits;
  // Pipe ends inherited from the parent process, set only together with worker.
  HANDLE jobs = nullptr, replies = nullptr;
};

// Returns false on the first argument it cannot use, and main then prints the usage. Options
// without a value are tested first, because the branch after them takes the next argument as the
// value of whatever begins with "--"; an unknown name is refused only at the end of the chain.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    // Both handles must follow. They travel as decimal numbers, which works because an inherited
    // handle has the same value in the child as in the parent.
    if (a == "--worker" && i + 2 < argc) {
      o.worker = true;
      o.jobs = reinterpret_cast<HANDLE>(std::strtoull(argv[++i], nullptr, 10));
      o.replies = reinterpret_cast<HANDLE>(std::strtoull(argv[++i], nullptr, 10));
    } else if (a == "--replay" || a == "--digest") {
      // Takes paths up to the next argument that begins with "--": "--replay a.img b.img --expect
      // crash" puts two paths in the list and leaves --expect for the next round.
      auto& list = a == "--replay" ? o.replay : o.digest;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) list.push_back(argv[++i]);
      if (list.empty()) return false;
    } else if (a == "--digest-worker") {
      o.digestWorker = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if ((v = (a.rfind("--", 0) == 0 ? value() : nullptr)) == nullptr) {
      // Reached by an argument without leading dashes and by an option that stands last with its
      // value missing.
      return false;
    } else if (a == "--seconds")
      o.seconds = std::atof(v);
    else if (a == "--images")
      o.images = std::strtoull(v, nullptr, 10);
    else if (a == "--workers")
      o.workers = static_cast<unsigned>(std::atoi(v));
    else if (a == "--random-start")
      o.start = std::strtoull(v, nullptr, 10), o.startGiven = true;
    else if (a == "--corpus")
      o.corpus = v;
    else if (a == "--regressions")
      o.regressions = v;
    else if (a == "--scratch")
      o.scratch = v;
    else if (a == "--sandbox")
      o.sandbox = v;
    else if (a == "--expect")
      o.expect = v;
    else if (a == "--mutations")
      o.mutations = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    else if (a == "--save")
      o.save = v;
    else if (a == "--select") {
      // Empty pieces are dropped, so "a,,b," selects a and b, and "," alone leaves the set empty,
      // which means no selection.
      std::stringstream ids(v);
      for (std::string id; std::getline(ids, id, ',');)
        if (!id.empty()) o.select.insert(id);
    } else if (a == "--time-limit-ms")
      o.limits.timeMs = static_cast<std::uint32_t>(std::atoi(v));
    else if (a == "--grace-ms")
      o.limits.graceMs = static_cast<std::uint32_t>(std::atoi(v));
    else if (a == "--memory-mb")
      o.limits.memoryMb = static_cast<std::uint32_t>(std::atoi(v));
    else
      return false;
  }
  return true;
}

// A file that cannot be opened gives an empty string, not an error. Replay and DigestImages rely
// on this: an image without an .input file runs with empty standard input.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces an existing file. The result is false when the file could not be opened or did not take
// the bytes.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set, so a missing path
  // would otherwise pass as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The *.img files of a directory, sorted by name.
std::vector<std::string> ImageFiles(const std::string& dir) {
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*.img").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  // FindFirstFileA has already delivered the first match, so it is stored before the next one is
  // asked for.
  do files.push_back(dir + "\\" + found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  // The order of the search depends on the file system. Sorting fixes the order of the corpus, and
  // with it what a given random state makes of it.
  std::sort(files.begin(), files.end());
  return files;
}

std::string InputFileOf(const std::string& image) {
  // Counts on a four-character ending: "dir\a.img" becomes "dir\a.input".
  return image.substr(0, image.size() - 4) + ".input";
}

std::string Hex(std::uint32_t n) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(n));
  return text;
}

// ---------------------------------------------------------------------------------------
// Worker processes

std::mutex gSpawnMutex;  // while a worker starts, its pipe ends are inheritable

// One child process running this same executable with --worker, and the two pipes to it. Run
// starts it when needed and keeps it for further jobs until a run fails; after that the next Run
// starts a new one. Run, MoveSandbox and Quit belong to a single thread, while KillIfOverdue is
// called from a monitor thread at any time, which is why process_ changes only under mutex_.
class WorkerProcess {
 public:
  WorkerProcess(std::string sandbox, const Limits& limits, bool digests = false)
      : sandbox_(std::move(sandbox)), limits_(limits), digests_(digests) {}
  ~WorkerProcess() { Close(); }

  // Runs one job; starts the worker first when none runs.
  Reply Run(const std::string& image, const std::string& input) {
    Reply reply;
    // A worker that cannot be started gives the same verdict as one that died during a job, so
    // callers need no separate error path.
    if (!process_ && !Start()) return reply.verdict = static_cast<char>(Verdict::kLost), reply;
    // Set before the first write, since writing can block too: an image larger than the pipe's
    // buffer waits until the worker reads. From here on the monitor can end a stuck worker, which
    // breaks the pipes and makes Write or Read return false.
    busySince_ = GetTickCount();
    // A job is two 32-bit sizes followed by the image and the input. Nothing else marks where one
    // part ends, so the order and the sizes must match what the worker reads.
    std::uint32_t sizes[2] = {static_cast<std::uint32_t>(image.size()),
                              static_cast<std::uint32_t>(input.size())};
    bool sent = Write(sizes, sizeof sizes) && Write(image.data(), sizes[0]) &&
                Write(input.data(), sizes[1]);
    bool answered = sent && Read(&reply, sizeof reply);
    busySince_ = 0;
    if (answered && !IsFailure(static_cast<Verdict>(reply.verdict))) return reply;
    if (!answered) {
      // The pipe may have broken in the middle of a reply, so whatever part of it arrived is
      // thrown away.
      reply = Reply();
      reply.verdict = static_cast<char>(Verdict::kLost);
      // Must come before Close, which ends the process with code 0 and gives up the handle.
      reply.code = ExitCodeAfterEnd();
    }
    // After a failure the process is not used again, even if it answered, so that no state it left
    // can affect the next image.
    Close();
    return reply;
  }

  // Ends a worker that has been busy longer than the watchdog would ever allow.
  void KillIfOverdue() {
    // Zero means that no job is running. The value is copied once so that the test and the
    // subtraction below see the same time.
    DWORD since = busySince_;
    // With a time limit of 2000 ms and a grace of 1000 ms, a worker is ended after 63,000 ms.
    DWORD allowed = limits_.timeMs + limits_.graceMs + 60000;  // dialogs add to the grace
    std::lock_guard<std::mutex> lock(mutex_);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // is 0x200, or 512 ms. The lock keeps Close from releasing the handle between the test and the
    // call.
    if (since && process_ && GetTickCount() - since > allowed) TerminateProcess(process_, 9);
  }

  // The directory of the next worker started; programs run below it.
  void MoveSandbox(std::string sandbox) { sandbox_ = std::move(sandbox); }

  // Sends kQuit where the size of an image would stand and gives the worker five seconds to end by
  // itself. Close then ends it in any case; without a process only Close has an effect.
  void Quit() {
    std::uint32_t sizes[2] = {kQuit, 0};
    if (process_ && Write(sizes, sizeof sizes)) WaitForSingleObject(process_, 5000);
    Close();
  }

 private:
  bool Start() {
    CreateDirectoryA(sandbox_.c_str(), nullptr);
    // CreateProcessA below hands the child every inheritable handle of this process. Without the
    // lock, a worker started by another thread at this moment would also get these pipe ends, and
    // its copy would keep a dead worker's reply pipe open, so that Read would wait on.
    std::lock_guard<std::mutex> spawn(gSpawnMutex);
    HANDLE childJobs = nullptr, childReplies = nullptr;
    if (!CreatePipe(&childJobs, &jobs_, nullptr, 1 << 16)) return false;
    if (!CreatePipe(&replies_, &childReplies, nullptr, 1 << 12)) return false;
    // Only the child's two ends become inheritable. If the child also held the writing end of its
    // own job pipe, it would never see that pipe end when the parent goes away.
    SetHandleInformation(childJobs, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(childReplies, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    HANDLE in = OpenStandardFile("stdin.bin"), out = OpenStandardFile("stdout.txt");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The child's ParseOptions reads this back, so names and order must agree: the two handles
    // come directly after --worker, and the sandbox is quoted because its path may contain spaces.
    std::string command = "\"" + std::string(self) + "\" --worker " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(childJobs)) + " " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(childReplies)) +
                          " --sandbox \"" + sandbox_ + "\" --time-limit-ms " +
                          std::to_string(limits_.timeMs) + " --grace-ms " +
                          std::to_string(limits_.graceMs) + " --memory-mb " +
                          std::to_string(limits_.memoryMb) + (digests_ ? " --digest-worker" : "");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = startup.hStdError = out;
    PROCESS_INFORMATION info = {};
    // The command line parameter is not const, hence the pointer to the string's own buffer. The
    // sandbox becomes the current directory, so relative file names of a program end up there.
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, sandbox_.c_str(), &startup, &info);
    // The parent must drop its copies of the child's ends. While it held the writing end of the
    // reply pipe itself, Read would not fail when the worker dies.
    for (HANDLE h : {childJobs, childReplies, in, out}) CloseHandle(h);
    if (!started) return false;
    CloseHandle(info.hThread);
    std::lock_guard<std::mutex> lock(mutex_);
    process_ = info.hProcess;
    return true;
  }

  HANDLE OpenStandardFile(const char* name) const {
    // The handle has to be inheritable to serve as a standard stream of the child. CREATE_ALWAYS
    // empties the file, so each worker starts without the output of the one before.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA((sandbox_ + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::uint32_t ExitCodeAfterEnd() {
    DWORD code = 0;
    // The pipe can break a little before the process has ended, so this waits up to ten seconds.
    // The code stays 0 when there is no process or it still runs after that.
    if (process_ && WaitForSingleObject(process_, 10000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process_, &code);
    return code;
  }

  bool Write(const void* data, DWORD size) {
    const char* p = static_cast<const char*>(data);
    // Goes on until all bytes are taken, and gives up when the pipe is broken. A size of 0, as for
    // an empty input, succeeds without a call.
    while (size > 0) {
      DWORD done = 0;
      if (!WriteFile(jobs_, p, size, &done, nullptr) || done == 0) return false;
      p += done;
      size -= done;
    }
    return true;
  }

  bool Read(void* data, DWORD size) {
    char* p = static_cast<char*>(data);
    // ReadFile on a pipe returns as soon as some bytes are there, so a reply may arrive in pieces.
    while (size > 0) {
      DWORD done = 0;
      if (!ReadFile(replies_, p, size, &done, nullptr) || done == 0) return false;
      p += done;
      size -= done;
    }
    return true;
  }

  // May be called repeatedly, since Run, Quit and the destructor all end here; whatever is already
  // null is skipped.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (process_) {
      TerminateProcess(process_, 0);
      // TerminateProcess returns before the process is gone. Waiting lets it release its files,
      // which a caller may remove right afterwards.
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
      RestoreDesktopMode();  // a worker that died in full screen could not
    }
    for (HANDLE* h : {&jobs_, &replies_}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
    process_ = nullptr;
  }

  std::string sandbox_;
  const Limits limits_;
  const bool digests_;
  // Guards process_ between the owning thread and the monitor.
  std::mutex mutex_;
  HANDLE process_ = nullptr, jobs_ = nullptr, replies_ = nullptr;
  // Tick count at the start of the current job, or 0 between jobs. It is atomic because the
  // monitor reads it without the lock.
  std::atomic<DWORD> busySince_{0};
};

// ---------------------------------------------------------------------------------------
// Failures and figures

std::string Signature(const Reply& r) {
  Verdict v = static_cast<Verdict>(r.verdict);
  std::string s = VerdictName(v);
  // Code and offset separate failures of the same kind: a crash with code c0000005 at offset 1a2b
  // gets the ending "-c0000005-00001a2b". Verdicts not named here have one signature each, however
  // many images cause them.
  if (v == Verdict::kCrash || v == Verdict::kException || v == Verdict::kLost)
    s += "-" + Hex(r.code);
  if (v == Verdict::kCrash) s += "-" + Hex(r.offset);
  return s;
}

// Keeps the first images of every distinct failure as regression cases.
class Recorder {
 public:
  explicit Recorder(std::string dir) : dir_(std::move(dir)) {}

  void Record(const Sample& sample, const Reply& reply) {
    // Held while the files are written as well, so that two slots with the same failure get
    // different numbers.
    std::lock_guard<std::mutex> lock(mutex_);
    std::string signature = Signature(reply);
    int seen = ++counts_[signature];
    ++failures_;
    if (seen == 1)
      std::printf("quarnfuzz: new failure %s (%s)\n", signature.c_str(), SourceName(sample.source));
    // Counting goes on after the files stop: images 1 to 3 of a signature are written, the fourth
    // is only counted. Without a directory nothing is written at all.
    if (seen > kKeptPerFailure || dir_.empty()) return;
    CreateDirectoryA(dir_.c_str(), nullptr);
    std::string base = dir_ + "\\" + signature + "-" + std::to_string(seen);
    WriteFileBytes(base + ".img", sample.image);
    if (!sample.input.empty()) WriteFileBytes(base + ".input", sample.input);
    std::printf("quarnfuzz: wrote %s.img\n", base.c_str());
    std::fflush(stdout);
  }
  unsigned long long Failures() const { return failures_; }
  std::size_t Distinct() const { return counts_.size(); }
  const std::map<std::string, int>& Counts() const { return counts_; }

 private:
  static constexpr int kKeptPerFailure = 3;
  std::string dir_;
  std::mutex mutex_;
  std::map<std::string, int> counts_;
  unsigned long long failures_ = 0;
};

// Shared by all slots without a lock, hence the atomics.
struct Figures {
  std::atomic<unsigned long long> bySource[kSourceCount] = {};
  std::atomic<unsigned long long> ended{0}, boxes{0}, stopped{0};
  void Count(Source source, const Reply& r) {
    ++bySource[static_cast<int>(source)];
    Verdict v = static_cast<Verdict>(r.verdict);
    if (v == Verdict::kEnded) ++ended;
    if (v == Verdict::kStopped) ++stopped;
    // These runs are counted in ended too, so boxes is a part of ended and not a further group.
    if (r.errorCode != 0 && v == Verdict::kEnded) ++boxes;
  }
  unsigned long long Total() const {
    unsigned long long n = 0;
    for (const auto& s : bySource) n += s;
    return n;
  }
};

// ---------------------------------------------------------------------------------------
// Modes

std::string ScratchRoot(const Options& o) {
  // A folder named by the user is used as it is, and the modes leave it in place at the end. The
  // default carries the process id, so runs at the same time do not share one; GetTempPathA
  // already ends its path with a backslash.
  if (!o.scratch.empty()) return o.scratch;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "quarnfuzz-" + std::to_string(GetCurrentProcessId());
}

std::vector<std::string> LoadCorpus(const std::string& dir) {
  std::vector<std::string> corpus;
  if (dir.empty()) return corpus;
  for (const std::string& file : ImageFiles(dir)) {
    std::string image = ReadFileBytes(file);
    // Empty or unreadable files are left out, so a directory can give an empty corpus even though
    // it has *.img files.
    if (!image.empty()) corpus.push_back(image);
  }
  return corpus;
}

void PrintFigures(const Figures& figures, const Recorder& recorder, double seconds,
                  unsigned workers, std::uint64_t start) {
  std::printf("quarnfuzz: %llu images in %.1f s on %u workers (random start %llu)\n",
              figures.Total(), seconds, workers, static_cast<unsigned long long>(start));
  for (int s = 0; s < kSourceCount; ++s)
    std::printf("  %-12s %llu\n", SourceName(static_cast<Source>(s)), figures.bySource[s].load());
  std::printf("  ended %llu (with the fatal box %llu), stopped at the time limit %llu\n",
              figures.ended.load(), figures.boxes.load(), figures.stopped.load());
  std::printf("  failures %llu, distinct %u\n", recorder.Failures(), unsigned(recorder.Distinct()));
  for (const auto& [signature, count] : recorder.Counts())
    std::printf("    %s: %d\n", signature.c_str(), count);
}

// Runs one thread per worker process, each with its own random state: make a sample, run it, count
// it, record it if it failed. A monitor thread ends stuck workers and prints progress.
int Fuzz(const Options& o) {
  std::vector<std::string> corpus = LoadCorpus(o.corpus);
  if (!o.corpus.empty() && corpus.empty()) {
    std::fprintf(stderr, "quarnfuzz: no images in %s\n", o.corpus.c_str());
    return 2;
  }
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  unsigned workers = o.workers ? o.workers : std::max(1u, unsigned(system.dwNumberOfProcessors));
  // Without --random-start the tick count and the process id give a value that differs between
  // runs. It is printed, so that it can be passed in again.
  std::uint64_t start = o.startGiven ? o.start : GetTickCount() ^ (GetCurrentProcessId() << 16);
  // Zero means no limit on the number. With --seconds alone only the time counts, with both the
  // first limit reached ends the run, and with neither it ends after 1000 images.
  unsigned long long images = o.images ? o.images : (o.seconds > 0 ? 0 : 1000);
  std::string root = ScratchRoot(o);
  CreateDirectoryA(root.c_str(), nullptr);
  std::printf("quarnfuzz: %u workers, random start %llu, corpus of %u images\n", workers,
              static_cast<unsigned long long>(start), unsigned(corpus.size()));
  std::fflush(stdout);

  Recorder recorder(o.regressions);
  Figures figures;
  std::atomic<unsigned long long> taken{0};
  ULONGLONG began = GetTickCount64();
  ULONGLONG deadline = o.seconds > 0 ? began + static_cast<ULONGLONG>(o.seconds * 1000) : 0;
  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<WorkerProcess>> processes;
  // All elements exist before any thread starts, since the threads use the vector without a lock;
  // it is not changed again until they are joined.
  for (unsigned w = 0; w < workers; ++w)
    processes.push_back(
        std::make_unique<WorkerProcess>(root + "\\w" + std::to_string(w), o.limits));

  SmallThread monitor([&] {
    for (unsigned tick = 1; !done; ++tick) {
      Sleep(100);
      for (auto& p : processes) p->KillIfOverdue();
      // A tick is at least 100 ms, so 600 of them make a minute and tick / 10 is roughly the time
      // in seconds.
      if (tick % 600 == 0)  // a line a minute, for long runs
        std::printf("quarnfuzz: %llu images, %llu failures after %u s\n", figures.Total(),
                    recorder.Failures(), tick / 10);
    }
  });
  std::vector<SmallThread> slots;
  for (unsigned w = 0; w < workers; ++w) {
    slots.emplace_back([&, w] {
      // Gives each slot its own sequence: start 5 and slot 2 make 5000017. The sequences repeat
      // only per slot, so the same start needs the same number of workers to cover the same
      // images.
      Random random(start * 1000003u + w);
      WorkerProcess& worker = *processes[w];
      for (;;) {
        // Checked between images only, so a run that began just before the deadline is still
        // finished.
        if (deadline && GetTickCount64() >= deadline) break;
        // fetch_add returns the value before the addition: with a limit of 3 the slots draw 0, 1
        // and 2 and go on, and whoever draws 3 or more stops.
        if (images && taken.fetch_add(1) >= images) break;
        Sample sample = NextSample(corpus, random);
        Reply reply = worker.Run(sample.image, sample.input);
        figures.Count(sample.source, reply);
        if (IsFailure(static_cast<Verdict>(reply.verdict))) recorder.Record(sample, reply);
      }
      worker.Quit();
    });
  }
  for (auto& t : slots) t.Join();
  // Set only after the slots have ended, because a last run may still hang and need the monitor.
  done = true;
  monitor.Join();

  processes.clear();
  // The workers must be gone by now, since their open files and current directories would keep
  // parts of the tree on disk.
  if (o.scratch.empty()) RemoveTree(root);
  double seconds = double(GetTickCount64() - began) / 1000.0;
  PrintFigures(figures, recorder, seconds, workers, start);
  return recorder.Failures() ? 1 : 0;
}

int Replay(const Options& o) {
  std::vector<std::string> files;
  for (const std::string& path : o.replay) {
    if (IsDirectory(path)) {
      auto inside = ImageFiles(path);
      files.insert(files.end(), inside.begin(), inside.end());
    } else {
      files.push_back(path);
    }
  }
  std::string root = ScratchRoot(o);
  CreateDirectoryA(root.c_str(), nullptr);
  WorkerProcess worker(root + "\\replay", o.limits);
  int failed = 0;
  for (const std::string& file : files) {
    Reply r = worker.Run(ReadFileBytes(file), ReadFileBytes(InputFileOf(file)));
    Verdict v = static_cast<Verdict>(r.verdict);
    // With --expect the meaning turns round: when a crash is expected, an image that ends normally
    // counts as failed.
    bool bad = o.expect.empty() ? IsFailure(v) : o.expect != VerdictName(v);
    std::printf("%s: %s, box %d%s\n", file.c_str(), Signature(r).c_str(), r.errorCode,
                bad ? "  FAILED" : "");
    failed += bad;
  }
  worker.Quit();
  if (o.scratch.empty()) RemoveTree(root);
  std::printf("quarnfuzz: %u images replayed, %d failed\n", unsigned(files.size()), failed);
  return failed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Digests: the same images through two builds give the same listing

struct DigestImage {
  // The id is the name in the listing and in --select, and also the name of the image's scratch
  // folder and of its saved files.
  std::string id, image, input;
};

// The images of --digest: the files given (corpus order: by name within a directory), then
// the mutations. Mutation k is made from a random state of its own, so that it is the same
// whatever else is selected. Every image loses the commands that reach outside the process.
std::vector<DigestImage> DigestImages(const Options& o) {
  std::vector<DigestImage> images;
  for (const std::string& path : o.digest) {
    std::vector<std::string> files =
        IsDirectory(path) ? ImageFiles(path) : std::vector<std::string>{path};
    for (const std::string& file : files) {
      std::size_t slash = file.find_last_of("\\/");
      std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
      // Needs more than four characters, so "play.img" becomes "play" while a file named just
      // ".img" keeps its name.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".img") == 0)
        name.resize(name.size() - 4);
      images.push_back({name, ReadFileBytes(file), ReadFileBytes(InputFileOf(file))});
    }
  }
  // Built before the selection is applied. If it held only the selected files, the same mutation
  // number would give a different image for each --select.
  std::vector<std::string> corpus;
  for (const DigestImage& d : images)
    if (!d.image.empty()) corpus.push_back(d.image);
  for (unsigned k = 0; k < o.mutations && !corpus.empty(); ++k) {
    char id[32];
    std::snprintf(id, sizeof id, "mutation-%06u", k);
    // Can skip without changing the later mutations, since none of them continues another's random
    // state.
    if (!o.select.empty() && !o.select.count(id)) continue;
    Random random(o.start * 1000003u + k);
    // Image and input draw from the same state, first the image and then the input; swapping them
    // would change both for every number.
    DigestImage d{id, MutatedImage(corpus, random), ""};
    d.input = RandomInput(random);
    images.push_back(std::move(d));
  }
  if (!o.select.empty())
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const DigestImage& d) { return !o.select.count(d.id); }),
                 images.end());
  // Comes last because the corpus still held these commands when the mutations were made from it.
  for (DigestImage& d : images) RemoveExcludedCommands(d.image);
  return images;
}

std::string Hex64(std::uint64_t n) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n));
  return text;
}

// One line of the listing. A crash is named by its exception code only: its address is not
// the same in two builds. A run stopped at the time limit got as far as its build's speed
// allowed, so nothing of what it left is listed.
std::string DigestLine(const std::string& id, const Reply& r) {
  Verdict v = static_cast<Verdict>(r.verdict);
  std::string line = id + " ";
  if (v == Verdict::kEnded) {
    line += r.errorCode ? "error-" + std::to_string(r.errorCode) + "-line-" + std::to_string(r.line)
                        : std::string("ended");
    line += " out=" + Hex64(r.output) + ":" + std::to_string(r.outputSize) +
            " files=" + Hex64(r.files) + " boxes=" + Hex64(r.boxes);
  } else {
    line += VerdictName(v);
    if (v == Verdict::kCrash || v == Verdict::kException || v == Verdict::kLost)
      line += "-" + Hex(r.code);
  }
  return line;
}

// Prepares the list of images, runs them on several workers and prints only when all are done, in
// list order. A crash is one line among the others and does not change the exit status of this
// mode.
int DigestMode(const Options& o) {
  std::vector<DigestImage> images = DigestImages(o);
  if (images.empty()) {
    std::fprintf(stderr, "quarnfuzz: no images to digest\n");
    return 2;
  }
  if (!o.save.empty()) {
    CreateDirectoryA(o.save.c_str(), nullptr);
    for (const DigestImage& d : images) {
      std::string base = o.save + "\\" + d.id;
      bool written = WriteFileBytes(base + ".img", d.image);
      // An earlier save under the same id may have left an input file, and a replay would feed it
      // to an image that has none now.
      DeleteFileA((base + ".input").c_str());
      if (!d.input.empty()) written = written && WriteFileBytes(base + ".input", d.input);
      if (!written) {
        std::fprintf(stderr, "quarnfuzz: cannot write %s.img\n", base.c_str());
        return 2;
      }
    }
  }
  // Never more workers than images and at least one: 3 images with --workers 8 get 3, and 100
  // images without the option get 4.
  unsigned workers = std::max(1u, std::min(o.workers ? o.workers : 4u, unsigned(images.size())));
  std::string root = ScratchRoot(o);
  CreateDirectoryA(root.c_str(), nullptr);
  std::vector<std::unique_ptr<WorkerProcess>> processes;
  for (unsigned w = 0; w < workers; ++w)
    processes.push_back(std::make_unique<WorkerProcess>(root, o.limits, true));
  // One element per image, sized in advance, so the slots can write their own elements without a
  // lock and the listing does not depend on who finishes first.
  std::vector<Reply> replies(images.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> done{false};
  SmallThread monitor([&] {
    while (!done) {
      Sleep(100);
      for (auto& p : processes) p->KillIfOverdue();
    }
  });
  std::vector<SmallThread> slots;
  for (unsigned w = 0; w < workers; ++w) {
    slots.emplace_back([&, w] {
      // A fresh process for every image, as a program gets when it is started: a run can
      // leave state behind in its process (a closed standard stream, a window class). Its
      // directory is named by the image, so that a program that shows where it runs shows the
      // same in every run with the same --scratch.
      for (std::size_t i; (i = next.fetch_add(1)) < images.size();) {
        std::string sandbox = root + "\\" + images[i].id;
        // Has to precede Run, which starts the process in this directory. Quit below ends that
        // process, so the next Run finds none and starts another.
        processes[w]->MoveSandbox(sandbox);
        replies[i] = processes[w]->Run(images[i].image, images[i].input);
        processes[w]->Quit();
        if (!o.keep) RemoveTree(sandbox);
      }
    });
  }
  for (auto& t : slots) t.Join();
  done = true;
  monitor.Join();
  processes.clear();
  if (o.scratch.empty() && !o.keep) RemoveTree(root);
  for (std::size_t i = 0; i < images.size(); ++i)
    std::printf("%s\n", DigestLine(images[i].id, replies[i]).c_str());
  return 0;
}

}  // namespace
}  // namespace quarnfuzz

int main(int argc, char** argv) {
  using namespace quarnfuzz;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: quarnfuzz [--seconds N | --images N] [--workers N] [--random-start N]\n"
        "                 [--corpus DIR] [--regressions DIR] [--scratch DIR]\n"
        "                 [--time-limit-ms N] [--grace-ms N] [--memory-mb N]\n"
        "       quarnfuzz --replay FILE|DIR... [--expect VERDICT] [limits]\n"
        "       quarnfuzz --digest FILE|DIR... [--mutations N] [--random-start N]\n"
        "                 [--workers N] [--select ID,...] [--save DIR] [--keep] [limits]\n");
    return 2;
  }
  // Must be decided first: the child started by WorkerProcess runs this same main and must not
  // enter one of the modes.
  if (options.worker)
    return RunWorker(options.jobs, options.replies, options.limits, options.sandbox,
                     options.digestWorker);
  // Lines appear at once even when the output goes to a file or a pipe.
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (!options.digest.empty()) return DigestMode(options);
  return options.replay.empty() ? Fuzz(options) : Replay(options);
}
