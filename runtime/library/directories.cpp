// Files and directories by name: copy (199), delete (200), create and remove a directory
// (201, 202), and directory searches (205 start, 206 next name, 207 end).
//
// A search is a CFileFinder; the program holds it as an INT that is the object's address. The
// runtime keeps every search it started, so a number that names none is treated like 0.
// Between two calls of command 206 the state of a search lives in the thread's last-error
// value: ERROR_INVALID_NAME marks a search whose last name was returned.
#include "directories.h"

#include <cstdint>
#include <map>
#include <string>

#include "arguments.h"
#include "files.h"
#include "quarn/library_commands.h"

namespace quarn {
namespace {

constexpr std::size_t kPathRoom = MAX_PATH;

std::uint32_t HandleOf(const CFileFinder* finder) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(finder));
}

// The search that an INT argument names, or nullptr.
bool SearchArgument(Quarn& q, ParsedLine& line, CFileFinder*& finder) {
  Value handle;
  if (!q.EvalArg(handle, line, 0, T_INT)) return false;
  finder = q.ModuleOf<DirectorySearches>().Find(static_cast<std::uint32_t>(handle.Int));
  return true;
}

// Commands 200 to 202: one name and the BOOL result of a system function.
bool NameOperation(Quarn& q, ParsedLine& line, BOOL (*operation)(const std::string& name)) {
  std::string name;
  if (!TextArgument(q, line, 0, name)) return false;
  return SetFileResult(q, line, operation(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The searches of a program

std::uint32_t DirectorySearches::Keep(std::unique_ptr<CFileFinder> finder) {
  std::uint32_t number = HandleOf(finder.get());
  searches_[number] = std::move(finder);
  return number;
}

CFileFinder* DirectorySearches::Find(std::uint32_t number) const {
  auto found = searches_.find(number);
  return found != searches_.end() ? found->second.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// FindHandle and CFileFinder

void FindHandle::Reset(HANDLE handle) {
  if (Valid()) FindClose(handle_);
  handle_ = handle;
}

bool CFileFinder::StartSearch(const char* pattern) {
  Release();
  if (!pattern || !*pattern) pattern = "*.*";
  next_ = std::make_unique<WIN32_FIND_DATAA>();
  handle_.Reset(FindFirstFileA(pattern, next_.get()));
  if (!handle_.Valid()) {
    DWORD reason = GetLastError();
    Release();
    SetLastError(reason);
    return false;
  }
  char full[kPathRoom];
  DWORD length = GetFullPathNameA(pattern, kPathRoom, full, nullptr);
  if (length == 0 || length >= kPathRoom) {
    Release();
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  root_.assign(full, length);
  std::size_t separator = root_.find_last_of("\\/");
  root_.resize(separator == std::string::npos ? 0 : separator);
  return true;
}

bool CFileFinder::StepSearch() {
  if (!handle_.Valid()) return false;
  std::swap(next_, found_);
  if (!next_) next_ = std::make_unique<WIN32_FIND_DATAA>();
  return FindNextFileA(handle_.Get(), next_.get()) != FALSE;
}

void CFileFinder::EndSearch() { handle_.Reset(); }

std::string CFileFinder::FoundName() const { return found_ ? found_->cFileName : ""; }

void CFileFinder::Release() {
  EndSearch();
  next_.reset();
  found_.reset();
  root_.clear();
}

// ---------------------------------------------------------------------------------------
// Handlers

bool CopyNamedFile(Quarn& q, ParsedLine& line) {
  std::string source, target;
  Value failIfExists;
  if (!TextArgument(q, line, 0, source) || !TextArgument(q, line, 1, target) ||
      !NumberArgument(q, line, 2, failIfExists))
    return false;
  BOOL copied = CopyFileA(source.c_str(), target.c_str(), failIfExists.Double != 0);
  return SetFileResult(q, line, copied);
}

bool DeleteNamedFile(Quarn& q, ParsedLine& line) {
  return NameOperation(q, line, [](const std::string& name) { return DeleteFileA(name.c_str()); });
}

bool MakeDirectory(Quarn& q, ParsedLine& line) {
  return NameOperation(
      q, line, [](const std::string& name) { return CreateDirectoryA(name.c_str(), nullptr); });
}

bool RemoveNamedDirectory(Quarn& q, ParsedLine& line) {
  return NameOperation(q, line,
                       [](const std::string& name) { return RemoveDirectoryA(name.c_str()); });
}

bool StartDirectorySearch(Quarn& q, ParsedLine& line) {
  std::string pattern;
  if (!TextArgument(q, line, 0, pattern)) return false;
  auto finder = std::make_unique<CFileFinder>();
  if (!finder->StartSearch(pattern.c_str())) return ReturnInt(q, line, 0);
  std::uint32_t handle = q.ModuleOf<DirectorySearches>().Keep(std::move(finder));
  q.SetIntResult(line, static_cast<std::int32_t>(handle));
  SetLastError(0);
  return true;
}

bool NextSearchName(Quarn& q, ParsedLine& line) {
  CFileFinder* finder = nullptr;
  if (!SearchArgument(q, line, finder)) return false;
  if (!finder) return true;
  if (GetLastError() != ERROR_INVALID_NAME && finder->StepSearch()) {
    q.SetStringResult(line, finder->FoundName().c_str());
  } else if (GetLastError() == ERROR_NO_MORE_FILES) {
    q.SetStringResult(line, finder->FoundName().c_str());  // the last entry
    finder->Release();
    SetLastError(ERROR_INVALID_NAME);
  } else {
    q.SetStringResult(line, "");
    SetLastError(0);
  }
  return true;
}

bool EndDirectorySearch(Quarn& q, ParsedLine& line) {
  CFileFinder* finder = nullptr;
  if (!SearchArgument(q, line, finder)) return false;
  if (finder) {
    q.ModuleOf<DirectorySearches>().End(HandleOf(finder));
    SetLastError(0);
  }
  return true;
}

}  // namespace quarn
