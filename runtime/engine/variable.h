// Records of named variables and of evaluated arguments.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "quarn/image_format.h"
#include "types.h"

namespace quarn {

constexpr int kNameLength = kMaxNameLength;  // names are cut to this many characters

// One named variable, array, label, subroutine or external function. Records live in
// doubly linked chains; the chain owns them (see NewVariableRecord / DestroyRecord).
struct Variable {
  char Name[32] = {};
  std::uint32_t NameKey = 0;  // NameKeyOf(Name): lookups test it before the whole name
  Variable* Prev = nullptr;
  Variable* Next = nullptr;
  Variable* Params = nullptr;  // LABEL: head of the parameter template chain
  Variable* Target = nullptr;  // T_POINTER: the variable pointed to
  TypeCode Type = T_STRING;
  std::int32_t Capacity = 0;     // T_STRING: usable bytes; LABEL: line index; loop: start line
  std::int32_t Limit = 0;        // T_STRING: element stride; loop: end value; external: params
  std::int32_t Extra = 0;        // loop: step; USER: pack value; external: result type
  std::uint32_t Count = 0;       // elements of storage (strings: bytes)
  std::uint8_t* Data = nullptr;  // current element
  std::uint8_t* Base = nullptr;  // start of an array's storage
  bool Static = false;           // storage not owned; cannot be deleted
  bool IsParam = false;          // parameter template or parameter copy of a call
  bool IsExternal = false;       // LABEL of an external library function
  bool ReadOnly = false;         // constant
  bool IsArray = false;          // addressed through Base and subscripts (always for strings)
  bool SharedData = false;       // storage belongs to another variable
  bool CallerPops = false;       // external function: caller-cleans convention
  char Library[80] = {};
  std::int32_t Dims[3] = {};
  std::unique_ptr<std::uint8_t[]> Storage;  // the bytes this record owns, if any
  // A single number of up to 8 bytes lives here instead, without an allocation of its own
  // (parameters of every call are such variables).
  alignas(8) std::uint8_t Inline[8] = {};
};

// The first four characters of a name of `length` characters, upper-cased, in one number;
// the characters after a shorter name count as zeros.
inline std::uint32_t NameKeyOf(const char* name, std::size_t length) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < 4 && i < length && name[i]; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << (8 * i);
  }
  return key;
}

// The number of elements of an array (the product of its extents, at least 1); for a
// user-type variable, the number of its instances.
inline std::uint32_t ElementCount(const Variable* v) {
  std::uint32_t n = 1;
  for (int d = 0; d < 3; ++d)
    if (v->Dims[d] > 0) n *= static_cast<std::uint32_t>(v->Dims[d]);
  return n;
}

// The first byte of a variable's storage, whichever element is current.
inline std::uint8_t* StorageStart(const Variable* v) { return v->Base ? v->Base : v->Data; }

// Creates and destroys chain records; a chain's links are plain pointers.
Variable* NewVariableRecord();
void DestroyRecord(Variable* v);

// A 32-bit cell of a handle-like element (FILE, T_WINDOW, USER, ...), read and written
// without alignment assumptions.
inline std::uint32_t ReadCell(const std::uint8_t* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
inline void WriteCell(std::uint8_t* p, std::uint32_t value) {
  std::memcpy(p, &value, sizeof value);
}
template <class T>
T* CellPointer(const std::uint8_t* p) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(ReadCell(p)));
}
template <class T>
void SetCellPointer(std::uint8_t* p, T* object) {
  WriteCell(p, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)));
}

// One evaluated argument.
struct Value {
  std::int32_t Int = 0;
  float Float = 0;
  double Double = 0;
  Variable* Var = nullptr;
  char* Str = nullptr;
  std::uintptr_t Object = 0;
  std::uint8_t* DataPtr = nullptr;
  std::int64_t Int64 = 0;
  char Char = 0;
  std::uint8_t Type = 0;
  // An expression's result that is a 64-bit integer: a DOUBLE whose Int64 is exact.
  bool WideInteger = false;
};

// Characters of an evaluated STRING value, at most `most`: a string variable's text ends
// at its element's capacity, a memory block read as text at the block's recorded size. 0
// without a text.
std::size_t StoredTextLength(const Value& value, std::size_t most);

}  // namespace quarn
