// Directory searches: the object behind commands 205 to 207.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "quarn.h"

namespace quarn {

// A FindFirstFileA handle, closed with FindClose.
class FindHandle {
 public:
  FindHandle() = default;
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() { Reset(); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE);
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// One directory search. The entry after the found one is always fetched ahead, so that the
// search knows its last entry when it steps over it. Failures leave their reason in the
// thread's last-error value, as the system functions do.
class CFileFinder {
 public:
  CFileFinder() = default;
  CFileFinder(const CFileFinder&) = delete;
  CFileFinder& operator=(const CFileFinder&) = delete;
  virtual ~CFileFinder() = default;

  // Starts a search for `pattern` ("*.*" when empty), ending any earlier one.
  virtual bool StartSearch(const char* pattern);
  // Steps over the next entry, which becomes the found one; false when no entry follows it.
  virtual bool StepSearch();
  virtual void EndSearch();

  // The file name (no directory) of the found entry; empty when there is none.
  std::string FoundName() const;
  // The directory of the search's full pattern path.
  const std::string& Root() const { return root_; }
  // Ends the search and frees its entries.
  void Release();

 private:
  FindHandle handle_;
  std::unique_ptr<WIN32_FIND_DATAA> next_;   // fetched ahead
  std::unique_ptr<WIN32_FIND_DATAA> found_;  // the entry last stepped over
  std::string root_;
};

// The searches a program started and has not ended, by the number the program holds (the
// object's address). A number that names none is treated like 0.
class DirectorySearches : public Module {
 public:
  static constexpr ModuleSlot kSlot = ModuleSlot::kDirectories;
  // Keeps a started search; returns its number.
  std::uint32_t Keep(std::unique_ptr<CFileFinder> finder);
  CFileFinder* Find(std::uint32_t number) const;
  void End(std::uint32_t number) { searches_.erase(number); }
  std::size_t Count() const { return searches_.size(); }
  void Reset(Quarn&) override { searches_.clear(); }

 private:
  std::map<std::uint32_t, std::unique_ptr<CFileFinder>> searches_;
};

}  // namespace quarn
