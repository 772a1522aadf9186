// Memory blocks of MEMORY variables: allocate or resize (142), free (143), and element
// transfers between a block and a variable (144 reads an element, 145 writes one).
//
// Element n (from 1) of a block, for a variable of element size s, starts at byte (n - 1) * s
// plus an optional byte offset. Reads from a block stay inside its recorded size; from a block
// without a recorded size only a record is read, and only as far as the block's bytes are
// reachable. Writes stay inside the block's allocated size, or, for an address the runtime did
// not allocate, inside committed writable memory (storage.h). Anything else is ErrorCode 7.
#include <algorithm>
#include <cstring>

#include "arguments.h"
#include "quarn/library_commands.h"
#include "instances.h"
#include "storage.h"

namespace quarn {
namespace {

// Argument `index` as a MEMORY variable: `memory.DataPtr` is its element, `memory.Var` it.
bool MemoryArgument(Quarn& q, ParsedLine& line, int index, Value& memory) {
  if (!q.EvalArg(memory, line, index, T_MEMORY)) return false;
  if (!memory.Var || !memory.DataPtr) return q.Fail(ERR_WRONG_TYPE), false;
  return true;
}

// One element transfer of command 144 or 145.
struct ElementTransfer {
  std::uint8_t* block = nullptr;
  std::size_t recorded = 0;    // the block's recorded size
  Variable* record = nullptr;  // the variable's instance, when it is a record
  StorageSpan storage;         // the variable's bytes, when it is not
  std::size_t size = 0;        // element size
  long long start = 0;         // first byte of the element in the block
  bool moves = false;          // false: nothing to transfer
};

// The element size of the variable that argument 2 names.
bool MeasureVariable(Quarn& q, ParsedLine& line, bool intoBlock, ElementTransfer& t) {
  Variable* v = q.FindVariable(line.Args[2]);
  if (!v) return q.Failed() ? false : (q.Fail(ERR_NO_VARIABLE), false);
  if (v->Type == USER_0) {
    t.record = RecordOf(*v);
    t.size = t.record ? InstanceSize(t.record) : 0;
    t.moves = t.record != nullptr;  // a record variable without an instance takes nothing
    return true;
  }
  if (!intoBlock && HoldsObjects(v->Type)) return q.Fail(ERR_WRONG_TYPE), false;
  if (!StorageOf(q, *v, intoBlock ? Access::kRead : Access::kWrite, t.storage)) return false;
  t.size = t.storage.size;
  t.moves = true;
  return true;
}

// The bytes of the block that the transfer may touch.
std::size_t TransferLimit(const Quarn& q, const ElementTransfer& t, bool intoBlock) {
  if (intoBlock) return q.Blocks.Reachable(t.block, Access::kWrite);
  std::size_t reachable = q.Blocks.Reachable(t.block, Access::kRead);
  if (t.recorded > 0) return std::min(reachable, t.recorded);
  return t.record ? reachable : 0;  // only a record reads a block of unrecorded size
}

// Places element n at its byte offset; ErrorCode 7 when it does not fit.
bool PlaceElement(Quarn& q, ElementTransfer& t, long long n, long long offset, bool intoBlock) {
  long long limit = static_cast<long long>(TransferLimit(q, t, intoBlock));
  long long size = static_cast<long long>(t.size);
  bool outside = __builtin_mul_overflow(n - 1, size, &t.start) ||
                 __builtin_add_overflow(t.start, offset, &t.start) || t.start < 0 ||
                 t.start > limit || size > limit - t.start;
  if (outside) q.Fail(ERR_OUT_OF_RANGE);
  return !outside;
}

// Evaluates the arguments of 144 and 145: MEMORY, element number, variable, optional offset.
// Without a block nothing else is evaluated and nothing moves.
bool PrepareTransfer(Quarn& q, ParsedLine& line, bool intoBlock, ElementTransfer& t) {
  Value memory, number, offset;
  if (!MemoryArgument(q, line, 0, memory)) return false;
  t.block = BlockAt(memory.DataPtr);
  t.recorded = memory.Var->Extra > 0 ? static_cast<std::size_t>(memory.Var->Extra) : 0;
  if (!t.block) return true;
  if (!NumberArgument(q, line, 1, number)) return false;
  if (number.Int64 < 1) return q.Fail(ERR_OUT_OF_RANGE), false;
  if (!MeasureVariable(q, line, intoBlock, t)) return false;
  if (line.Count == 4 && !NumberArgument(q, line, 3, offset)) return false;
  return !t.moves || PlaceElement(q, t, number.Int64, offset.Int64, intoBlock);
}

}  // namespace

bool AllocateMemory(Quarn& q, ParsedLine& line) {
  Value memory, count, elementSize;
  if (!MemoryArgument(q, line, 0, memory) || !NumberArgument(q, line, 1, count) ||
      !NumberArgument(q, line, 2, elementSize))
    return false;
  std::uint32_t size =
      static_cast<std::uint32_t>(count.Int) * static_cast<std::uint32_t>(elementSize.Int);
  std::uint8_t* block = BlockAt(memory.DataPtr);
  block = q.Blocks.Contains(block) ? q.Blocks.Resize(block, size) : q.Blocks.New(size);
  StoreBlock(*memory.Var, memory.DataPtr, block, block ? size : 0);
  return ReturnInt(q, line, block ? static_cast<std::int32_t>(size) : -1);
}

bool FreeMemory(Quarn& q, ParsedLine& line) {
  Value memory;
  if (!MemoryArgument(q, line, 0, memory)) return false;
  std::uint8_t* block = BlockAt(memory.DataPtr);
  if (!block) return true;
  q.Blocks.Release(block);
  StoreBlock(*memory.Var, memory.DataPtr, nullptr, 0);
  return true;
}

bool ReadElement(Quarn& q, ParsedLine& line) {
  ElementTransfer t;
  if (!PrepareTransfer(q, line, false, t)) return false;
  if (!t.block || !t.moves) return true;
  const std::uint8_t* from = t.block + t.start;
  if (t.record)
    UnpackInstance(from, t.record);
  else
    std::memmove(t.storage.data, from, t.size);
  return true;
}

bool WriteElement(Quarn& q, ParsedLine& line) {
  ElementTransfer t;
  if (!PrepareTransfer(q, line, true, t)) return false;
  if (!t.block || !t.moves) return true;
  std::uint8_t* to = t.block + t.start;
  if (t.record)
    PackInstance(to, t.record);
  else
    std::memmove(to, t.storage.data, t.size);
  return true;
}

}  // namespace quarn
