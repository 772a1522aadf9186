// Running a built program: directly on Windows, through Wine elsewhere.
#pragma once
#include <string>

namespace quarn {

// Runs `exe` with `directory` as its current directory and this process's standard input
// and output; returns its exit code, or 127 when it could not be started.
int RunExecutable(const std::string& exe, const std::string& directory);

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
