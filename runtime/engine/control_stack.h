// The stack of block and call markers.
#pragma once
#include <cstdint>
#include <vector>

namespace quarn {

constexpr std::int32_t kCallMarker = 90000;
constexpr std::int32_t kSelectMarker = 90001;
constexpr std::int32_t kRepeatMarker = 90002;
constexpr std::int32_t kWhileMarker = 90003;

class ControlStack {
 public:
  static constexpr std::size_t kCapacity = 4096;
  void Allocate() {
    entries_.assign(kCapacity, 0);
    top_ = 0;
  }
  void Release() {
    entries_.clear();
    entries_.shrink_to_fit();
    top_ = 0;
  }
  // Returns false when the stack is full (or not allocated).
  bool Push(std::int32_t value) {
    if (top_ >= entries_.size()) return false;
    entries_[top_++] = value;
    return true;
  }
  // Returns 0 on an empty stack; 0 never equals a marker.
  std::int32_t Pop() { return top_ == 0 ? 0 : entries_[--top_]; }
  std::int32_t Peek(std::size_t depth = 0) const {
    return depth < top_ ? entries_[top_ - 1 - depth] : 0;
  }
  std::size_t Top() const { return top_; }
  void SetTop(std::size_t top) {
    if (top <= top_) top_ = top;
  }

 private:
  std::vector<std::int32_t> entries_;
  std::size_t top_ = 0;
};

}  // namespace quarn
