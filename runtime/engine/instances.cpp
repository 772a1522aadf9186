// The flat byte layout of user-type instances, member by member.
#include "instances.h"

#include <cstring>

#include "quarn.h"
#include "text.h"

namespace quarn {
namespace {

// Measures, packs, unpacks, writes, reads and copies instances by walking the member chain that
// starts at head->Next. The head itself adds no bytes, and a null head counts as an instance
// without members. Nested instances are handled by recursion, element by element, so the flat
// functions agree on one byte order and must be changed together. CopyInstance works on two live
// instances instead and needs their chains to match in type and length.
std::size_t StorageBytes(const Variable* v) {
  return static_cast<std::size_t>(v->Count) * static_cast<std::size_t>(kTypeSize[v->Type]);
}

// A nested member's storage is a row of 4-byte cells, each leading to the head of one instance;
// element 2 is found at byte 8.
const Variable* InstanceHead(const Variable* member, std::uint32_t i) {
  return CellPointer<Variable>(StorageStart(member) + i * 4);
}

}  // namespace

std::size_t InstanceSize(const Variable* head) {
  std::size_t size = 0;
  for (const Variable* m = head ? head->Next : nullptr; m; m = m->Next) {
    if (m->Type != USER_0) {
      size += StorageBytes(m);
      continue;
    }
    for (std::uint32_t i = 0; i < ElementCount(m); ++i) size += InstanceSize(InstanceHead(m, i));
  }
  return size;
}

// Returns the position just after the last byte written, which is how the recursion and the next
// member know where to go on. The buffer needs room for InstanceSize(head) bytes.
std::uint8_t* PackInstance(std::uint8_t* position, const Variable* head) {
  for (const Variable* m = head ? head->Next : nullptr; m; m = m->Next) {
    if (m->Type == USER_0) {
      for (std::uint32_t i = 0; i < ElementCount(m); ++i)
        position = PackInstance(position, InstanceHead(m, i));
    } else if (StorageStart(m)) {
      std::memcpy(position, StorageStart(m), StorageBytes(m));
      position += StorageBytes(m);
    }
  }
  return position;
}

const std::uint8_t* UnpackInstance(const std::uint8_t* position, Variable* head) {
  for (Variable* m = head ? head->Next : nullptr; m; m = m->Next) {
    if (m->Type == USER_0) {
      for (std::uint32_t i = 0; i < ElementCount(m); ++i)
        position = UnpackInstance(position, const_cast<Variable*>(InstanceHead(m, i)));
    } else if (StorageStart(m)) {
      // Object cells keep their place in the layout but take no bytes.
      if (!HoldsObjects(m->Type)) std::memcpy(StorageStart(m), position, StorageBytes(m));
      position += StorageBytes(m);
    }
  }
  return position;
}

// A false return leaves the members before the failing one in the stream.
bool WriteInstance(std::FILE* stream, const Variable* head) {
  for (const Variable* m = head ? head->Next : nullptr; m; m = m->Next) {
    if (m->Type == USER_0) {
      for (std::uint32_t i = 0; i < ElementCount(m); ++i)
        if (!WriteInstance(stream, InstanceHead(m, i))) return false;
    } else if (StorageStart(m) &&
               std::fwrite(StorageStart(m), 1, StorageBytes(m), stream) != StorageBytes(m)) {
      return false;
    }
  }
  return true;
}

bool ReadInstance(std::FILE* stream, Variable* head) {
  for (Variable* m = head ? head->Next : nullptr; m; m = m->Next) {
    if (m->Type == USER_0) {
      for (std::uint32_t i = 0; i < ElementCount(m); ++i)
        if (!ReadInstance(stream, const_cast<Variable*>(InstanceHead(m, i)))) return false;
    } else if (StorageStart(m) && HoldsObjects(m->Type)) {
      // The seek passes over the stored bytes without touching the live object cells, and leaves
      // the stream at the next member's first byte.
      if (std::fseek(stream, static_cast<long>(StorageBytes(m)), SEEK_CUR) != 0) return false;
    } else if (StorageStart(m) &&
               std::fread(StorageStart(m), 1, StorageBytes(m), stream) != StorageBytes(m)) {
      return false;
    }
  }
  return true;
}

// Members are paired by position and type, not by name. On failure the members before the mismatch
// have already been copied.
bool Quarn::CopyInstance(Variable* destination, const Variable* source) {
  Variable* d = destination ? destination->Next : nullptr;
  const Variable* s = source ? source->Next : nullptr;
  for (; d && s; d = d->Next, s = s->Next) {
    if (d->Type != s->Type) break;
    switch (d->Type) {
      case T_STRING: {
        std::size_t cut = s->Capacity > 0 ? static_cast<std::size_t>(s->Capacity) : 1;
        std::size_t room = d->Capacity > 0 ? static_cast<std::size_t>(d->Capacity) : 1;
        // The scan stops within the source's capacity, then the text is cut to fit. With
        // capacities 10 and 5, "abcdefg" gives n = 7, cut to 4, and "abcd" plus the zero fills the
        // destination.
        std::size_t n = BoundedLength(reinterpret_cast<const char*>(s->Data), cut - 1);
        if (n >= room) n = room - 1;
        std::memmove(d->Data, s->Data, n);
        d->Data[n] = 0;
        break;
      }
      case USER_0:
        for (std::uint32_t i = 0; i < ElementCount(d) && i < ElementCount(s); ++i)
          if (!CopyInstance(const_cast<Variable*>(InstanceHead(d, i)), InstanceHead(s, i)))
            return false;
        break;
      case T_POINTER:
        std::memcpy(d->Data, s->Data, 4);
        // The target goes with the address, so both pointers lead to the same variable afterwards.
        d->Target = s->Target;
        break;
      // File members are not copied: both instances would close the same stream.
      case T_CHAR:
      case T_INT:
      case T_FLOAT:
      case T_MEMORY:
      case T_WORD:
      case T_UINT:
      case T_DOUBLE:
      case T_INT64:
      case T_UINT64:
        std::memcpy(d->Data, s->Data, kTypeSize[d->Type]);
        break;
      default:
        Fail(ERR_CANNOT_ASSIGN);
        return false;
    }
  }
  // Either chain still having a member means a type mismatch ended the loop early or one chain is
  // longer.
  if (d || s) {
    Fail(ERR_CANNOT_ASSIGN);
    return false;
  }
  return true;
}

}  // namespace quarn
