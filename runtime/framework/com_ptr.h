// ComPtr: one counted reference to a COM object, released when the holder goes.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a reference the caller already holds (the result of a creating call).
  explicit ComPtr(T* owned) : object_(owned) {}
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // A new reference to `object`, which the caller keeps its own reference to.
  static ComPtr Share(T* object) {
    if (object) object->AddRef();
    return ComPtr(object);
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void Reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }
  // The slot an out-parameter fills: the reference held before is released first.
  T** Receive() {
    Reset();
    return &object_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // The interface `I` of the same object, or an empty pointer.
  template <class I>
  ComPtr<I> As(REFIID iid) const {
    ComPtr<I> other;
    if (object_) object_->QueryInterface(iid, other.ReceiveVoid());
    return other;
  }

 private:
  T* object_ = nullptr;
};

// Two references name the same object when their IUnknown identities are equal.
inline bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  ComPtr<IUnknown> left, right;
  a->QueryInterface(IID_IUnknown, left.ReceiveVoid());
  b->QueryInterface(IID_IUnknown, right.ReceiveVoid());
  return left && left.Get() == right.Get();
}

// COM on this thread for as long as the object lives (a further reference when it was on).
class ComSession {
 public:
  ComSession() : started_(SUCCEEDED(CoInitialize(nullptr))) {}
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;
  ~ComSession() {
    if (started_) CoUninitialize();
  }

 private:
  bool started_;
};
