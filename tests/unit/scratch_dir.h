// A directory of its own under the temporary directory, for tests that write files; removed
// with everything in it at the end.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace quarn {

// Makes a uniquely named directory when constructed and deletes it with its contents when
// destroyed, so files written through it last no longer than the object. Callers pass bare names,
// which Path turns into full paths for the other members. Copying is deleted because two owners
// would both remove the same tree.
class ScratchDir {
 public:
  ScratchDir() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    // The process id keeps concurrent test processes apart and the serial keeps instances within
    // one process apart. GetTempPathA ends its result with a backslash, so none is added.
    path_ = std::string(temp) + "quarn-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchDir() { RemoveTree(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Root() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }
  // The name as a string literal of a program line.
  std::string Literal(const std::string& name) const { return "\"" + Path(name) + "\""; }

  bool Exists(const std::string& name) const {
    return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    // A file that cannot be opened reads as empty text; Exists tells the two apart.
    if (std::FILE* f = std::fopen(Path(name).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
      std::fclose(f);
    }
    return bytes;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    if (std::FILE* f = std::fopen(Path(name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }

 private:
  static void RemoveTree(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &entry)) {
      std::string name = entry.cFileName;
      // Following these entries would recurse into the same directory without end, or climb into
      // its parent.
      if (name == "." || name == "..") continue;
      std::string path = directory + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    }
    // The search handle must be closed first, since an open one can keep the directory from being
    // removed.
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    RemoveDirectoryA(directory.c_str());
  }

  std::string path_;
};

}  // namespace quarn
