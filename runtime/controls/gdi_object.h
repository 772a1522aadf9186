// A GDI object that its holder owns: deleted when replaced and when the holder goes.
#pragma once
#include <windows.h>

namespace quarn {

template <class Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle handle) : handle_(handle) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& other) noexcept : handle_(other.Release()) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~GdiObject() { Reset(); }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Takes `handle` and deletes the object held before (after taking the new one, so that a
  // holder may pass the handle it already holds).
  void Reset(Handle handle = nullptr) {
    Handle old = handle_;
    handle_ = handle;
    if (old && old != handle) DeleteObject(old);
  }
  Handle Release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  Handle handle_ = nullptr;
};

}  // namespace quarn
