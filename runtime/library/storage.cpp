// Memory blocks and the bytes of variables for binary transfer.
#include "storage.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace quarn {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr std::size_t kReachLimit = std::size_t{1} << 30;  // how far VirtualQuery is followed

// The blocks the runtime allocated, with their sizes.
std::map<const void*, std::size_t>& HeapBlocks() {
  static std::map<const void*, std::size_t> blocks;
  return blocks;
}

bool Allows(const MEMORY_BASIC_INFORMATION& region, Access access) {
  if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  return (region.Protect & (access == Access::kWrite ? kWritable : kReadable)) != 0;
}

std::size_t CommittedBytes(const void* address, Access access) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(address);
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  while (total < kReachLimit && VirtualQuery(p, &region, sizeof region) == sizeof region &&
         Allows(region, access)) {
    const auto* base = static_cast<const std::uint8_t*>(region.BaseAddress);
    const std::uint8_t* end = base + region.RegionSize;
    total += static_cast<std::size_t>(end - p);
    p = end;
  }
  return total;
}

}  // namespace

std::uint8_t* NewBlock(std::size_t size) {
  void* block = std::calloc(size ? size : 1, 1);
  if (block) HeapBlocks()[block] = size;
  return static_cast<std::uint8_t*>(block);
}

std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t size) {
  auto found = HeapBlocks().find(block);
  if (found == HeapBlocks().end()) return nullptr;
  std::size_t old = found->second;
  HeapBlocks().erase(found);
  void* resized = std::realloc(block, size ? size : 1);
  if (!resized) {
    std::free(block);
    return nullptr;
  }
  auto* bytes = static_cast<std::uint8_t*>(resized);
  if (size > old) std::memset(bytes + old, 0, size - old);
  HeapBlocks()[bytes] = size;
  return bytes;
}

void ReleaseBlock(const void* block) {
  auto found = HeapBlocks().find(block);
  if (found == HeapBlocks().end()) return;
  HeapBlocks().erase(found);
  std::free(const_cast<void*>(block));
}

bool IsHeapBlock(const void* block) { return HeapBlocks().count(block) != 0; }

std::size_t ReachableBytes(const void* address, Access access) {
  if (!address) return 0;
  auto found = HeapBlocks().find(address);
  return found != HeapBlocks().end() ? found->second : CommittedBytes(address, access);
}

bool HoldsText(const void* address) {
  return address && std::memchr(address, 0, ReachableBytes(address, Access::kRead)) != nullptr;
}

void StoreBlock(Variable& v, std::uint8_t* cell, std::uint8_t* block, std::size_t recordedSize) {
  SetCellPointer(cell, block);
  v.Extra = static_cast<std::int32_t>(recordedSize);
}

Variable* RecordOf(const Variable& v) {
  return v.Type == USER_0 && v.Data ? CellPointer<Variable>(v.Data) : nullptr;
}

bool StorageOf(Quarn& q, const Variable& v, Access access, StorageSpan& span) {
  if (v.Type != T_MEMORY) {
    span.data = v.Base ? v.Base : v.Data;
    span.size = span.data ? static_cast<std::size_t>(v.Count) * kTypeSize[v.Type] : 0;
    return true;
  }
  span.data = BlockAt(v.Data);
  span.size = 0;
  if (!span.data) return true;
  std::size_t reachable = ReachableBytes(span.data, access);
  span.size = v.Extra > 0 ? static_cast<std::size_t>(v.Extra) : reachable;
  if (span.size > reachable || (span.size == 0 && !IsHeapBlock(span.data))) {
    q.Fail(ERR_OUT_OF_RANGE);
    return false;
  }
  return true;
}

}  // namespace quarn
