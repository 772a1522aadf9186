// The registry of memory blocks that MEMORY variables hold.
#include "blocks.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace quarn {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
// Copy-on-write pages count as writable, since a write to one succeeds on a private copy.
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr std::size_t kReachLimit = std::size_t{1} << 30;  // how far VirtualQuery is followed

bool Allows(const MEMORY_BASIC_INFORMATION& region, Access access) {
  // PAGE_GUARD is a flag added to a normal protection, so the masks alone would let a guard page
  // through.
  if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  return (region.Protect & (access == Access::kWrite ? kWritable : kReadable)) != 0;
}

}  // namespace

std::size_t CommittedBytes(const void* address, Access access) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(address);
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  // Neighbouring regions are added up until one refuses the access. From 0x10 inside a 0x1000-byte
  // region followed by another such region, the total is 0xFF0 + 0x1000 = 0x1FF0.
  while (total < kReachLimit && VirtualQuery(p, &region, sizeof region) == sizeof region &&
         Allows(region, access)) {
    const auto* base = static_cast<const std::uint8_t*>(region.BaseAddress);
    const std::uint8_t* end = base + region.RegionSize;
    total += static_cast<std::size_t>(end - p);
    p = end;
  }
  return total;
}

std::uint8_t* BlockRegistry::New(std::size_t size) {
  // Size 0 still gets one byte, so null means only failure; the recorded size stays 0.
  void* block = std::calloc(size ? size : 1, 1);
  if (block) blocks_[block] = size;
  return static_cast<std::uint8_t*>(block);
}

std::uint8_t* BlockRegistry::Resize(std::uint8_t* block, std::size_t size) {
  auto found = blocks_.find(block);
  if (found == blocks_.end()) return nullptr;
  std::size_t old = found->second;
  // Removed first because realloc may move the block and leave this key stale.
  blocks_.erase(found);
  void* resized = std::realloc(block, size ? size : 1);
  if (!resized) {
    // A failed realloc keeps the old block, which no entry names any more, so it is freed here.
    std::free(block);
    return nullptr;
  }
  auto* bytes = static_cast<std::uint8_t*>(resized);
  // Growing from 4 to 10 bytes clears bytes 4 to 9, as New does for a whole block.
  if (size > old) std::memset(bytes + old, 0, size - old);
  blocks_[bytes] = size;
  return bytes;
}

void BlockRegistry::Release(const void* block) {
  auto found = blocks_.find(block);
  if (found == blocks_.end()) return;
  blocks_.erase(found);
  std::free(const_cast<void*>(block));
}

std::size_t BlockRegistry::Reachable(const void* address, Access access) const {
  if (!address) return 0;
  auto found = blocks_.find(address);
  // Only a block's start address finds its exact size; other addresses are measured by their
  // pages.
  return found != blocks_.end() ? found->second : CommittedBytes(address, access);
}

bool BlockRegistry::HoldsText(const void* address) const {
  return address && std::memchr(address, 0, Reachable(address, Access::kRead)) != nullptr;
}

void BlockRegistry::ReleaseAll() {
  for (auto& entry : blocks_) std::free(const_cast<void*>(entry.first));
  blocks_.clear();
}

}  // namespace quarn
