// Files read whole through C's stdio (not C++ streams: they would bring the standard library's
// locale machinery, a megabyte, into every shipped program).
#include "whole_file.h"

#include <cstdio>
#include <memory>

namespace quarn {

bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::size_t most) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  bytes.clear();
  std::unique_ptr<std::FILE, Closer> file(std::fopen(name.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  long size = std::ftell(file.get());
  if (size < 0 || static_cast<unsigned long>(size) > most ||
      std::fseek(file.get(), 0, SEEK_SET) != 0)
    return false;
  bytes.resize(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size()) return true;
  bytes.clear();
  return false;
}

}  // namespace quarn
