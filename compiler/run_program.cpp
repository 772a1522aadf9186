#include "run_program.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "error.h"

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quarn {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::mt19937 generator(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("quarnc-run-" + std::to_string(generator()));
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

int RunExecutable(const std::string& exe, const std::string& directory) {
#ifdef _WIN32
  if (_chdir(directory.c_str()) != 0) return 127;
  const intptr_t status = _spawnl(_P_WAIT, exe.c_str(), exe.c_str(), nullptr);
  return status < 0 ? 127 : static_cast<int>(status);
#else
  const pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    execlp("wine", "wine", exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
#endif
}

}  // namespace quarn
