// Memory blocks of MEMORY variables, and the bytes of a variable as binary transfer moves them.
// Binary files and memory blocks share these rules: a record (a user-type instance) moves
// member by member in its flat layout, a MEMORY variable as its block, any other variable as
// its whole storage.
#pragma once
#include <cstddef>
#include <cstdint>

#include "blocks.h"
#include "quarn.h"

namespace quarn {

// ---------------------------------------------------------------------------------------
// Blocks (the engine's BlockRegistry, blocks.h)

// The block that a MEMORY element holds, or nullptr.
inline std::uint8_t* BlockAt(const std::uint8_t* cell) {
  return cell ? CellPointer<std::uint8_t>(cell) : nullptr;
}
// Stores a block into a MEMORY element and records its size in the variable.
void StoreBlock(Variable& v, std::uint8_t* cell, std::uint8_t* block, std::size_t recordedSize);

// ---------------------------------------------------------------------------------------
// Storage

struct StorageSpan {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The member chain of the instance that a record variable's current element holds; nullptr
// for any other variable and for a record element without an instance.
Variable* RecordOf(const Variable& v);

// The bytes of a variable that is not a record: a MEMORY variable's block with its recorded
// size (the reachable size when none is recorded), any other variable's whole storage.
// ErrorCode 7 when a block's bytes are not all reachable with `access`.
bool StorageOf(Quarn& q, const Variable& v, Access access, StorageSpan& span);

}  // namespace quarn
