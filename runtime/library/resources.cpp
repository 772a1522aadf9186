// Resources of the program's own executable (command 240): a resource named by a text or a
// number, of a type named by a text or a number, loaded into a STRING (a copy, cut to the
// capacity minus 2 bytes), an INT (the address of the resource's bytes, valid for the whole
// run) or a MEMORY variable (a new block with a copy; a block of the runtime that the variable
// held before is freed). The result is 1 when loaded, 0 otherwise.
#include <windows.h>

#include <cstring>
#include <string>

#include "arguments.h"
#include "quarn/library_commands.h"
#include "storage.h"

namespace quarn {
namespace {

// A resource name or type: a text, or a 16-bit number.
struct ResourceKey {
  std::string text;
  WORD number = 0;
  bool isNumber = false;
  LPCSTR Get() const { return isNumber ? MAKEINTRESOURCEA(number) : text.c_str(); }
};

bool KeyArgument(Quarn& q, ParsedLine& line, int index, ResourceKey& key) {
  Value value;
  if (!q.EvalArg(value, line, index, kAnyType)) return false;
  if (value.Type == T_STRING) {
    key.text.assign(value.Str ? value.Str : "", TextLength(value));
    return true;
  }
  if (!IsNumericType(value.Type) || value.Type == T_CHAR) return q.Fail(ERR_WRONG_TYPE), false;
  key.number = static_cast<WORD>(value.Int & 0xFFFF);
  key.isNumber = true;
  return true;
}

struct ResourceBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

bool FindProgramResource(const ResourceKey& name, const ResourceKey& type, ResourceBytes& bytes) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name.Get(), type.Get());
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  bytes.data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  bytes.size = found ? SizeofResource(module, found) : 0;
  return bytes.data != nullptr;
}

void CopyIntoString(Variable& v, const ResourceBytes& bytes) {
  std::size_t room = v.Capacity > 2 ? static_cast<std::size_t>(v.Capacity) - 2 : 0;
  std::size_t n = bytes.size < room ? bytes.size : room;
  std::memcpy(v.Data, bytes.data, n);
  if (v.Capacity > 0) v.Data[n] = 0;
}

bool CopyIntoBlock(Quarn& q, Variable& v, std::uint8_t* cell, const ResourceBytes& bytes) {
  std::uint8_t* block = q.Blocks.New(bytes.size + 1);
  if (!block) return false;
  std::memcpy(block, bytes.data, bytes.size);
  q.Blocks.Release(BlockAt(cell));
  StoreBlock(v, cell, block, bytes.size);
  return true;
}

// Stores the resource into the target; its result, or -1 with ErrorCode 1 for a target value
// that is not a variable.
int StoreResource(Quarn& q, const Value& target, const ResourceBytes& bytes) {
  bool storable = target.Type == T_STRING || target.Type == T_INT || target.Type == T_MEMORY;
  if (!storable) return 0;
  if (!target.Var || !target.DataPtr) return q.Fail(ERR_MALFORMED), -1;
  switch (target.Type) {
    case T_STRING:
      CopyIntoString(*target.Var, bytes);
      return 1;
    case T_INT:
      SetCellPointer(target.DataPtr, bytes.data);
      return 1;
    default:
      return CopyIntoBlock(q, *target.Var, target.DataPtr, bytes) ? 1 : 0;
  }
}

}  // namespace

bool LoadProgramResource(Quarn& q, ParsedLine& line) {
  ResourceKey name, type;
  Value target;
  if (!KeyArgument(q, line, 0, name) || !KeyArgument(q, line, 1, type) ||
      !q.EvalArg(target, line, 2, kAnyType))
    return false;
  ResourceBytes bytes;
  if (!FindProgramResource(name, type, bytes)) return ReturnInt(q, line, 0);
  int result = StoreResource(q, target, bytes);
  return result >= 0 && ReturnInt(q, line, result);
}

}  // namespace quarn
