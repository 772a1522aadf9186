// Memory blocks and the bytes of variables for binary transfer.
#include "storage.h"

namespace quarn {

void StoreBlock(Variable& v, std::uint8_t* cell, std::uint8_t* block, std::size_t recordedSize) {
  SetCellPointer(cell, block);
  // StorageOf takes zero here as no recorded size.
  v.Extra = static_cast<std::int32_t>(recordedSize);
}

Variable* RecordOf(const Variable& v) {
  return v.Type == USER_0 && v.Data ? CellPointer<Variable>(v.Data) : nullptr;
}

bool StorageOf(Quarn& q, const Variable& v, Access access, StorageSpan& span) {
  if (v.Type != T_MEMORY) {
    // Base goes first because Data can point at the current element instead of the first.
    span.data = v.Base ? v.Base : v.Data;
    span.size = span.data ? static_cast<std::size_t>(v.Count) * kTypeSize[v.Type] : 0;
    return true;
  }
  span.data = BlockAt(v.Data);
  span.size = 0;
  // A MEMORY variable without a block succeeds with an empty span.
  if (!span.data) return true;
  std::size_t reachable = q.Blocks.Reachable(span.data, access);
  span.size = v.Extra > 0 ? static_cast<std::size_t>(v.Extra) : reachable;
  // A recorded 100 bytes with 60 reachable fails; zero bytes pass only for a block the registry
  // contains.
  if (span.size > reachable || (span.size == 0 && !q.Blocks.Contains(span.data))) {
    q.Fail(ERR_OUT_OF_RANGE);
    return false;
  }
  return true;
}

}  // namespace quarn
