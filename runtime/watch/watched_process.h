// Running a Windows program as a child that shares this process's standard handles, and
// finding the dialog boxes it shows. quarnwatch (behind quarnc run) and the tests' boxwatch
// are built on it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace quarn {

// Owns a kernel handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  void Close() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE h_ = nullptr;
};

// Quotes one argument the way the C run-time's command-line parser splits it again.
std::string QuoteArgument(const std::string& arg);
std::string BuildCommandLine(const std::vector<std::string>& command);

// A started program: its process, and the job that ends it when the last handle to the job
// closes, so that it does not outlive its watcher.
struct Child {
  Handle process;
  Handle job;
  DWORD id = 0;
};

// Starts `command` (the program, then its arguments) with this process's standard handles;
// false when it cannot be started (GetLastError tells why).
bool StartChild(const std::vector<std::string>& command, Child* child);

// The exit code of a child that has ended.
int ExitCodeOf(const Child& child);

std::string WindowText(HWND window);

// The visible dialog boxes (class "#32770": message boxes, common dialogs) of a process.
std::vector<HWND> DialogsOf(DWORD process_id);

// The text of a message box (its static text control), or "" for a box without one.
std::string MessageBoxText(HWND box);

// Presses button `id` of a dialog box (1 = OK, 2 = Cancel, ...) as a click would.
void PressButton(HWND box, int id);

}  // namespace quarn
