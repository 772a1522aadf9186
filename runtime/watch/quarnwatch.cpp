// quarnwatch: runs a program for quarnc run and answers the run-time's fatal error box.
//
//   quarnwatch.exe --report FILE PROGRAM.exe [ARGS...]
//
// quarnc run starts programs where their boxes may be seen by nobody (from a terminal, on
// a display without a screen). quarnwatch starts PROGRAM with its own standard handles and
// looks every 20 ms for the fatal error box; it writes the box's line and ErrorCode to
// FILE as "LINE CODE" and presses OK, so that the program ends and quarnc can report the
// error where its user is. Every other box of the program is left to the program's user.
//
// Exit code: PROGRAM's exit code; 125 for a bad command line; 127 when PROGRAM cannot be
// started. PROGRAM ends with quarnwatch: it runs in a job that ends when quarnwatch does.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quarn/fatal_box.h"
#include "watched_process.h"

namespace {

constexpr DWORD kPollMs = 20;
constexpr int kExitUsage = 125;
constexpr int kExitCannotStart = 127;

// Answers the fatal box of one process; the first one is reported.
class FatalBoxWatcher {
 public:
  FatalBoxWatcher(DWORD process_id, std::string report)
      : process_id_(process_id), report_(std::move(report)) {}

  void Poll() {
    for (HWND box : quarn::DialogsOf(process_id_)) {
      unsigned line = 0, code = 0;
      if (!quarn::ReadFatalBox(quarn::WindowText(box), quarn::MessageBoxText(box), line, code))
        continue;
      if (!reported_) Report(line, code);
      quarn::PressButton(box, IDOK);
    }
  }

 private:
  void Report(unsigned line, unsigned code) {
    reported_ = true;
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(report_.c_str(), "wb"),
                                                       &std::fclose);
    if (file) std::fprintf(file.get(), "%u %u\n", line, code);
  }

  DWORD process_id_;
  std::string report_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != "--report") {
    std::fputs("usage: quarnwatch.exe --report FILE PROGRAM [ARGS...]\n", stderr);
    return kExitUsage;
  }
  quarn::Child child;
  if (!quarn::StartChild(std::vector<std::string>(argv + 3, argv + argc), &child)) {
    std::fprintf(stderr, "quarnwatch: cannot start %s (error %lu)\n", argv[3], GetLastError());
    return kExitCannotStart;
  }
  FatalBoxWatcher watcher(child.id, argv[2]);
  while (WaitForSingleObject(child.process.get(), kPollMs) == WAIT_TIMEOUT) watcher.Poll();
  return quarn::ExitCodeOf(child);
}
