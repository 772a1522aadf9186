// Running a built program: directly on Windows, through Wine elsewhere.
#pragma once
#include <string>

namespace quarn {

// Runs `exe` with `directory` as its current directory and this process's standard input
// and output; returns its exit code, or 127 when it could not be started.
int RunExecutable(const std::string& exe, const std::string& directory);

// The same through the watcher quarnwatch.exe, which answers the run-time's fatal error box
// and writes its line and ErrorCode to the file `report`.
int RunWatched(const std::string& watcher, const std::string& exe, const std::string& report,
               const std::string& directory);

// The fatal error that a watched run reported: its source line and ErrorCode.
struct FatalError {
  unsigned line = 0;
  unsigned code = 0;
};
// Reads the file `report` of a watched run; false when the run reported no error.
bool ReadFatalReport(const std::string& report, FatalError& error);

// The line quarnc run writes for a fatal error: "FILE:LINE: run-time error CODE: meaning".
std::string FatalErrorMessage(const std::string& source, const FatalError& error);

// A fresh directory for one run's executable, removed with its contents afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quarn
