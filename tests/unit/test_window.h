// A message-only window of the test thread, standing in for a window of the program: its
// procedure is the test's, and messages posted to it arrive while the program waits.
#pragma once
#include <windows.h>

namespace quarn {

class TestWindow {
 public:
  TestWindow(const char* className, WNDPROC procedure) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    handle_ =
        CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow() { DestroyWindow(handle_); }
  HWND Handle() const { return handle_; }

 private:
  HWND handle_ = nullptr;
};

}  // namespace quarn
