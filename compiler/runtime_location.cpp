// Where quarnc finds the run-time it copies when no --runtime is given.
#include "runtime_location.h"

#include "error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quarn {
namespace fs = std::filesystem;

namespace {
constexpr const char* kRuntimeFileName = "quarnrt.exe";
constexpr const char* kWatcherFileName = "quarnwatch.exe";
}  // namespace

fs::path OwnDirectory() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result equal to MAX_PATH means the path was cut short, so it counts as unknown instead of
  // naming a wrong directory.
  if (length == 0 || length >= MAX_PATH) return {};
  return fs::path(std::string(path, length)).parent_path();
#else
  std::error_code error;
  // The link leads to the running executable; where it cannot be read, the error turns into an
  // empty path.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
#endif
}

std::vector<fs::path> RuntimeCandidates(const fs::path& own_directory) {
  // Without this, the candidates would become relative paths, looked up in the current directory.
  if (own_directory.empty()) return {};
  // From /q/build/compiler these are /q/build/compiler/quarnrt.exe and
  // /q/build/win/runtime/quarnrt.exe; the ".." is folded as text, without touching the disk.
  return {own_directory / kRuntimeFileName,
          (own_directory / ".." / "win" / "runtime" / kRuntimeFileName).lexically_normal()};
}

std::string FindRuntime(const std::string& explicit_path, const fs::path& own_directory) {
  // Returned without a look at the disk, so a mistyped path does not fall back to a candidate.
  if (!explicit_path.empty()) return explicit_path;
  const std::vector<fs::path> candidates = RuntimeCandidates(own_directory);
  std::string searched;
  for (const fs::path& candidate : candidates) {
    // With an error code, a place that cannot be examined counts as a miss and the search goes on.
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    searched += (searched.empty() ? "" : ", ") + candidate.string();
  }
  // Still empty only when there were no candidates, that is, when own_directory is empty.
  if (searched.empty()) searched = "nowhere: the location of quarnc is unknown";
  throw Error(std::string(kRuntimeFileName) + " not found (searched " + searched +
              "); use --runtime PATH");
}

std::string FindWatcher(const std::string& runtime, const fs::path& own_directory) {
  // A bare file name as `runtime` has an empty parent, which makes this first candidate relative
  // to the current directory.
  std::vector<fs::path> candidates = {fs::path(runtime).parent_path() / kWatcherFileName};
  for (const fs::path& place : RuntimeCandidates(own_directory))
    candidates.push_back(place.parent_path() / kWatcherFileName);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

}  // namespace quarn
