// Running a built program: directly on Windows, through Wine elsewhere.
#include "run_program.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "error.h"
#include "keywords.h"

#ifdef _WIN32
#include <direct.h>

#include "watched_process.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quarn {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::mt19937 generator(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("quarnc-run-" + std::to_string(generator()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw Error("cannot make a temporary directory in " + fs::temp_directory_path().string());
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// The path a Windows program is given for `path`: the path itself on Windows; under Wine,
// on the drive Z: that is the Unix root.
std::string WindowsPath(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
#endif
}

// Runs the Windows program command[0] with the arguments after it, in `directory`, through
// Wine where quarnc is no Windows program itself; its exit code, or 127.
int RunWindowsProgram(const std::vector<std::string>& command, const std::string& directory) {
#ifdef _WIN32
  if (_chdir(directory.c_str()) != 0) return 127;
  Child child;
  if (!StartChild(command, &child)) return 127;
  WaitForSingleObject(child.process.get(), INFINITE);
  return ExitCodeOf(child);
#else
  std::vector<char*> argv;
  std::string wine = "wine";
  argv.push_back(&wine[0]);
  std::vector<std::string> words = command;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    execvp("wine", argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
#endif
}

}  // namespace

int RunExecutable(const std::string& exe, const std::string& directory) {
  return RunWindowsProgram({exe}, directory);
}

int RunWatched(const std::string& watcher, const std::string& exe, const std::string& report,
               const std::string& directory) {
  return RunWindowsProgram({watcher, "--report", WindowsPath(report), WindowsPath(exe)}, directory);
}

bool ReadFatalReport(const std::string& report, FatalError& error) {
  std::ifstream in(report);
  return static_cast<bool>(in >> error.line >> error.code);
}

std::string FatalErrorMessage(const std::string& source, const FatalError& error) {
  std::string message =
      source + ":" + std::to_string(error.line) + ": run-time error " + std::to_string(error.code);
  if (const ErrorCodeInfo* info = FindErrorCode(static_cast<int>(error.code)))
    message += ": " + info->meaning;
  return message;
}

}  // namespace quarn
