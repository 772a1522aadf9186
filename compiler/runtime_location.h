// Where quarnc finds the run-time it copies when no --runtime is given.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

// The directory holding the running quarnc executable; empty when unknown.
std::filesystem::path OwnDirectory();

// Where the run-time is looked for, in order: beside quarnc (an installed
// copy), then ../win/runtime/ (quarnc in build/compiler/ of a build tree).
std::vector<std::filesystem::path> RuntimeCandidates(const std::filesystem::path& own_directory);

// `explicit_path` when given, else the first candidate that exists.
// Throws Error listing the places searched.
std::string FindRuntime(const std::string& explicit_path,
                        const std::filesystem::path& own_directory);

// quarnwatch.exe, which runs programs for quarnc run: beside the run-time `runtime`, else
// where the run-time is looked for; empty when there is none.
std::string FindWatcher(const std::string& runtime, const std::filesystem::path& own_directory);

}  // namespace quarn
