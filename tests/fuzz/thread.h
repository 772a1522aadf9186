// Threads with a small stack. The executable's own stack reservation is large (subroutine
// calls nest on it), and every thread would get the same: a few dozen of them would fill
// the 32-bit address space.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

namespace quarnfuzz {

class SmallThread {
 public:
  explicit SmallThread(std::function<void()> body)
      : body_(std::make_unique<std::function<void()>>(std::move(body))) {
    handle_ = CreateThread(nullptr, kStackBytes, Start, body_.get(),
                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  }
  SmallThread(SmallThread&& other) noexcept
      : body_(std::move(other.body_)), handle_(std::exchange(other.handle_, nullptr)) {}
  SmallThread(const SmallThread&) = delete;
  SmallThread& operator=(const SmallThread&) = delete;
  ~SmallThread() {
    if (handle_) CloseHandle(handle_);  // a thread not joined runs on, detached
  }
  bool Started() const { return handle_ != nullptr; }
  void Join() {
    if (handle_) WaitForSingleObject(handle_, INFINITE);
  }

 private:
  static constexpr SIZE_T kStackBytes = 1 << 20;
  static DWORD WINAPI Start(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
  }
  std::unique_ptr<std::function<void()>> body_;
  HANDLE handle_ = nullptr;
};

}  // namespace quarnfuzz
