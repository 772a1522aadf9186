// Declarations and user types: typed declarations (21), type definitions (74), constants
// (123), objects allocated at run time (216, 217) and deletion of variables (25).
//
// A user type is the range of member lines between its definition and its end. Every
// instance of the type gets a member chain of its own by replaying those lines into it;
// a member of a user type replays that type's lines into the member's instances in turn.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quarn/engine_commands.h"
#include "text.h"
#include "typedefs.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

constexpr std::size_t kTypeNameKept = 16;
constexpr int kDefaultPack = 8;

// Member variables that the instances of one declaration may hold in all: nested types
// multiply their counts, and a declaration beyond this is out of memory (ErrorCode 2)
// rather than minutes of building.
constexpr std::size_t kInstanceRecordLimit = 1u << 20;

// The instances being built for one declaration: the user types in progress, innermost last
// (a type met again there contains itself, and its instances would never be complete), and
// the member records made so far.
struct TypeTrail {
  std::vector<const TypeDef*> types;
  std::size_t records = 0;
};

std::string Trimmed(const char* text) {
  std::string s = SkipBlanks(text);
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  return s;
}

// A built-in type code for a declaration's type name, or -1.
int BuiltinTypeCode(const std::string& name) { return TypeCodeFromName(name.c_str()); }

bool DeclareLine(Quarn& q, ParsedLine& line, Variable* chain, TypeTrail& trail);

// Replays one member line of a type into the member chain `head`, parsing it into `member`.
bool DeclareMember(Quarn& q, std::uint32_t lineIndex, Variable* head, ParsedLine& member,
                   TypeTrail& trail) {
  char* text = q.LineTable[lineIndex];
  if (*text == 0) return true;  // a label line, blanked before the run
  if (q.ParseLine(member, text) != 0) return false;
  if (member.Code != CMD_DIM) return q.Fail(ERR_MALFORMED), false;
  return DeclareLine(q, member, head, trail);
}

// Gives every instance of a user-type variable its own member chain.
bool BuildInstances(Quarn& q, Variable* v, const TypeDef& type, TypeTrail& trail) {
  std::uint8_t* cells = StorageStart(v);
  if (!cells) return q.Fail(ERR_OUT_OF_MEMORY), false;
  trail.types.push_back(&type);
  ParsedLine member;
  std::uint32_t count = ElementCount(v);
  std::size_t members = type.LastLine >= type.FirstLine ? type.LastLine - type.FirstLine + 1 : 0;
  std::size_t records = 1 + members;
  for (std::uint32_t i = 0; i < count; ++i) {
    trail.records += records;
    if (trail.records > kInstanceRecordLimit) return q.Fail(ERR_OUT_OF_MEMORY), false;
    if (q.StopIfRequested()) return false;
    Variable* head = NewVariableRecord();
    SetCellPointer(cells + i * 4, head);  // owned by the variable from here on
    for (std::uint32_t m = type.FirstLine; m <= type.LastLine && m < q.LineCount; ++m)
      if (!DeclareMember(q, m, head, member, trail)) return false;
  }
  trail.types.pop_back();
  return true;
}

// Creates a user-type variable in `chain` (nullptr: the current scope) with its instances.
Variable* DeclareUserVariable(Quarn& q, const char* declaration, const TypeDef& type,
                              Variable* chain, TypeTrail& trail) {
  for (const TypeDef* outer : trail.types)
    if (outer == &type) return q.Fail(ERR_TYPE_WITHOUT_END), nullptr;
  Variable* v = q.CreateVariable(declaration, USER_0, true, chain);
  if (!v) return nullptr;
  v->Extra = type.Pack;
  return BuildInstances(q, v, type, trail) ? v : nullptr;
}

// Cuts every argument of a declaration line at its ':' and returns the type name that
// follows the last one; empty when there is none.
std::string SplitTypeName(ParsedLine& line) {
  std::string typeName;
  for (int i = 0; i < line.Count; ++i) {
    char* colon = std::strchr(line.Args[i], ':');
    if (colon) *colon = 0;
    if (i == line.Count - 1 && colon) typeName = Trimmed(colon + 1);
  }
  return typeName;
}

// Declares the names of a command 21 line in `chain` (nullptr: the current scope).
bool DeclareLine(Quarn& q, ParsedLine& line, Variable* chain, TypeTrail& trail) {
  std::string typeName = SplitTypeName(line);
  if (typeName.empty()) return q.Fail(ERR_MALFORMED), false;
  int type = BuiltinTypeCode(typeName);
  const TypeDef* user = type < 0 ? q.FindTypeDef(typeName.c_str()) : nullptr;
  if (type < 0 && !user) return q.Fail(ERR_NO_TYPE), false;
  for (int i = 0; i < line.Count; ++i) {
    const char* name = line.Args[i];
    if (*SkipBlanks(name) == 0) return q.Fail(ERR_MALFORMED), false;
    Variable* v = user ? DeclareUserVariable(q, name, *user, chain, trail)
                       : q.CreateVariable(name, type, true, chain);
    if (!v) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Type definitions

bool FirstWordIs(const char* text, const char* word) {
  text = SkipBlanks(text);
  return EqualNoCase(text, std::strcspn(text, " \t"), word);
}

// The line that ends the type definition at LineIndex, or -1 with ErrorCode 47.
std::int64_t FindTypeEnd(Quarn& q) {
  for (std::uint32_t i = q.LineIndex + 1; i < q.LineCount; ++i) {
    int code = q.LineCode(i);
    const char* text = q.LineTable[i];
    if (code == CMD_ENDTYPE || (code < 0 && FirstWordIs(text, "ENDTYPE"))) return i;
    if (code == CMD_TYPE || (code < 0 && FirstWordIs(text, "TYPE"))) break;
  }
  q.Fail(ERR_TYPE_WITHOUT_END);
  return -1;
}

// ---------------------------------------------------------------------------------------
// Deletion

// Deletes a variable of the program; a pointer result that names it is cleared first.
bool DeleteOne(Quarn& q, Variable* v) {
  if (q.IsResultVariable(v)) return q.Fail(ERR_BUILTIN_NOT_DELETED), false;
  if (q.SystemPointer->Target == v) {
    q.SystemPointer->Target = nullptr;
    WriteCell(q.SystemPointer->Data, 0);
  }
  q.DeleteVariable(v);
  return !q.Failed();
}

// Links a detached object first into the engine's list of allocated objects.
void KeepObject(Quarn& q, Variable* object) {
  Variable* head = &q.AllocatedObjects;
  q.ChainsChanged();
  object->Prev = head;
  object->Next = head->Next;
  if (head->Next) head->Next->Prev = object;
  head->Next = object;
}

// Creates the variable of an allocated object, of a built-in `type` or else of the user
// type `user`, in the chain `scratch`.
Variable* CreateObject(Quarn& q, int type, const TypeDef* user, std::int32_t count,
                       Variable* scratch) {
  char name[32];
  if (count > 1)
    std::snprintf(name, sizeof name, "temp[%d]", static_cast<int>(count));
  else
    std::snprintf(name, sizeof name, "temp");
  if (type >= 0) return q.CreateVariable(name, type, true, scratch);
  TypeTrail trail;
  return DeclareUserVariable(q, name, *user, scratch, trail);
}

std::uint32_t AddressOf(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

TypeDef* Quarn::FindTypeDef(const char* name) {
  std::size_t length = std::min(std::strlen(name), kTypeNameKept);
  for (const auto& type : TypeDefs)
    if (EqualNoCase(name, length, type->Name)) return type.get();
  return nullptr;
}

void Quarn::FreeAllocatedObjects() {
  Variable* first = AllocatedObjects.Next;
  if (!first) return;
  ChainsChanged();
  AllocatedObjects.Next = nullptr;
  first->Prev = nullptr;
  FreeChain(first, false);
}

bool DeclareVariables(Quarn& q, ParsedLine& line) {
  TypeTrail trail;
  return DeclareLine(q, line, nullptr, trail);
}

bool DefineType(Quarn& q, ParsedLine& line) {
  std::int64_t end = FindTypeEnd(q);
  if (end < 0) return false;
  auto type = std::make_unique<TypeDef>();
  CopyCut(type->Name, Trimmed(line.Args[0]).c_str(), kTypeNameKept + 1);
  type->FirstLine = q.LineIndex + 1;
  type->LastLine = static_cast<std::uint32_t>(end) - 1;
  type->Pack = kDefaultPack;
  if (line.Count == 2) {
    Value pack;
    if (!q.EvalArg(pack, line, 1, T_INT)) return false;
    type->Pack = pack.Int;
  }
  q.TypeDefs.push_back(std::move(type));
  q.LineIndex = static_cast<std::uint32_t>(end);
  return true;
}

bool DeclareConstants(Quarn& q, ParsedLine& line) {
  for (int i = 0; i < line.Count; ++i) {
    if (!std::strchr(line.Args[i], '=')) return q.Fail(ERR_MALFORMED), false;
    std::string text = line.Args[i];
    ParsedLine assignment;
    if (q.ParseLine(assignment, &text[0]) != 0) return false;
    if (assignment.Code != CMD_LET) return q.Fail(ERR_MALFORMED), false;
    Variable* constant = q.Assign(assignment, true);
    if (!constant) return false;
    constant->ReadOnly = true;
  }
  return true;
}

bool AllocateObject(Quarn& q, ParsedLine& line) {
  const char* typeText = SkipBlanks(line.Args[0]);
  std::string typeName(typeText, std::strcspn(typeText, " \t"));
  Value count;
  if (!q.EvalArg(count, line, 1, kAnyNumber)) return false;
  int type = BuiltinTypeCode(typeName);
  const TypeDef* user = type < 0 ? q.FindTypeDef(typeName.c_str()) : nullptr;
  if (type < 0 && !user) {
    q.SetPointerResult(line, 0, nullptr);
    return true;
  }
  Variable scratch;
  Variable* object = CreateObject(q, type, user, count.Int, &scratch);
  if (!object) {
    if (scratch.Next) q.FreeChain(scratch.Next, false);  // a partly built object
    return false;
  }
  scratch.Next = nullptr;
  q.ChainsChanged();
  KeepObject(q, object);
  q.SetPointerResult(line, AddressOf(StorageStart(object)), object);
  return true;
}

bool FreeObject(Quarn& q, ParsedLine& line) {
  Value v;
  if (!q.EvalArg(v, line, 0, T_POINTER)) return false;
  if (!v.Var) return q.Fail(ERR_WRONG_TYPE), false;
  // Clear the pointers first: the pointer variable may live inside the object itself.
  Variable* object = v.Var->Target;
  v.Var->Target = nullptr;
  if (v.Var->Data) WriteCell(v.Var->Data, 0);
  return !object || DeleteOne(q, object);
}

bool DeleteVariables(Quarn& q, ParsedLine& line) {
  for (int i = 0; i < line.Count; ++i) {
    Variable* v = q.FindVariable(line.Args[i]);
    if (!v || !DeleteOne(q, v)) return false;
  }
  return true;
}

}  // namespace quarn
