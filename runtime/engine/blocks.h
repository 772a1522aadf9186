// Memory blocks of MEMORY variables. The engine remembers every block it allocated with its
// size, so that it never resizes, frees or trusts the size of an address it did not allocate,
// such as one a DLL returned. The blocks of a run are freed when the engine is cleaned up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

namespace quarn {

enum class Access { kRead, kWrite };

// The run of committed memory of the process from `address` on that allows `access`, as
// VirtualQuery reports it (0 for none).
std::size_t CommittedBytes(const void* address, Access access);

class BlockRegistry {
 public:
  BlockRegistry() = default;
  BlockRegistry(const BlockRegistry&) = delete;
  BlockRegistry& operator=(const BlockRegistry&) = delete;
  ~BlockRegistry() { ReleaseAll(); }

  // A zero-filled block; nullptr when the heap has no room.
  std::uint8_t* New(std::size_t size);
  // Resizes a block of New, keeping its bytes up to the smaller size and zero-filling the
  // rest. Out of memory, the block is freed and nullptr returned; any other address gives
  // nullptr and is left alone.
  std::uint8_t* Resize(std::uint8_t* block, std::size_t size);
  // Frees a block of New; any other address is left alone.
  void Release(const void* block);
  bool Contains(const void* block) const { return blocks_.count(block) != 0; }
  // The bytes from `address` on that a transfer may touch: a block's allocated size, for any
  // other address its committed memory.
  std::size_t Reachable(const void* address, Access access) const;
  // True when a zero byte ends a text at `address` inside its readable bytes.
  bool HoldsText(const void* address) const;
  void ReleaseAll();
  std::size_t Count() const { return blocks_.size(); }

 private:
  std::map<const void*, std::size_t> blocks_;
};

}  // namespace quarn
