// Whole-file reads and all-or-nothing writes (a temporary file renamed into place).
#include "file_io.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "error.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Moves whole files between disk and memory, reporting failed opens, reads, writes and renames as
// an Error that starts with the path. Reading measures the file first, refuses more than this
// limit (1u << 30 is 1,073,741,824 bytes) and fills one buffer of that size. Writing picks a free
// name beside the target, fills and closes that file, then renames it over the target, while a
// guard object deletes it on an exit before Commit.
constexpr std::uintmax_t kMaxFileSize = 1u << 30;

std::string Reason() { return std::strerror(errno); }

// Unique enough among concurrent quarnc runs; existing names are skipped.
fs::path TemporaryPathBeside(const fs::path& target) {
  std::random_device device;
  std::mt19937 generator(
      device() ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(generator()));
    fs::path candidate = target;
    // Extending the target's own name keeps the candidate in the same directory, and so on the
    // same volume, where a rename can replace the target.
    candidate += suffix;
    std::error_code ignored;
    if (!fs::exists(candidate, ignored)) return candidate;
  }
  throw Error(target.string() + ": cannot choose a temporary file name");
}

// Removes the temporary file unless the rename consumed it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    std::error_code ignored;
    if (!committed_) fs::remove(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void Commit() { committed_ = true; }

 private:
  fs::path path_;
  bool committed_ = false;
};

}  // namespace

Bytes ReadFileBytes(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) throw Error(path + ": is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open (" + Reason() + ")");
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, so the sign is tested before the cast to an unsigned type.
  const std::streamoff size = in.tellg();
  if (size < 0) throw Error(path + ": cannot read");
  if (static_cast<std::uintmax_t>(size) > kMaxFileSize) throw Error(path + ": file too large");
  in.seekg(0);
  Bytes bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw Error(path + ": cannot read");
  return bytes;
}

void WriteFileReplacing(const std::string& path, const Bytes& bytes) {
  const fs::path target(path);
  // Declared outside the block below, so the stream is already closed when the destructor removes
  // the file.
  TemporaryFile temporary(TemporaryPathBeside(target));
  {
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out) throw Error(path + ": cannot create (" + Reason() + ")");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the test below and not after the
    // rename.
    out.close();
    if (!out) throw Error(path + ": cannot write");
  }
  std::error_code error;
  fs::rename(temporary.path(), target, error);
  if (error) throw Error(path + ": cannot replace (" + error.message() + ")");
  temporary.Commit();
}

}  // namespace quarn
