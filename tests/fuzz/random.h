// The fuzzer's random generator: xorshift64*, small and the same on every platform, so that
// a run is repeated exactly from its start value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnfuzz {

class Random {
 public:
  explicit Random(std::uint64_t start) : state_(start * 0x9E3779B97F4A7C15ull + 1) { Next(); }
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // 0 <= result < n (0 for n == 0).
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  // lo <= result <= hi.
  long long Between(long long lo, long long hi) {
    return lo + static_cast<long long>(Below(static_cast<std::size_t>(hi - lo + 1)));
  }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace quarnfuzz
