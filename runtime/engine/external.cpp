// Calls into functions of dynamic-link libraries: declarations (command 83 with a
// library), calls (command 120) and the release of a library (command 203).
//
// A call loads the library, turns every argument into 32-bit stack slots by its value
// type and the declared parameter type, lays user-type instances out as C structures,
// hands the slots to QuarnCallSlots (call_thunk.S), stores the result by the declared
// result type, copies the structures back into their instances and releases the library.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "call_thunk.h"
#include "external.h"
#include "quarn/engine_commands.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::size_t kExportNameLength = 30;
constexpr std::size_t kMaxStructures = 30;  // structure images of one call
constexpr std::int32_t kDefaultPack = 8;
constexpr std::size_t kImageHeader = 8;  // bytes before the structure itself

std::uint32_t AddressSlot(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The system handle of the window or dialog object a value or member holds; 0 for none.
std::uint32_t WindowSlot(Quarn& q, std::uintptr_t object) {
  return AddressSlot(q.WindowHandleOf(reinterpret_cast<CWnd*>(object)));
}

std::string Trimmed(const char* begin, const char* end) {
  begin = SkipBlanks(begin);
  while (end > begin && IsBlank(end[-1])) --end;
  return std::string(begin, end);
}

// A library loaded for the length of one call; released on every way out.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* file) : module_(LoadLibraryA(file)) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  void* Function(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

// ---------------------------------------------------------------------------------------
// Structure images

// Bytes of a member in a structure image, which are also its natural alignment; 0 for a
// member that has no C form.
std::size_t MemberBytes(const Variable* m) {
  if (m->Type == USER_0) return 0;
  if (m->IsArray) return 4;  // the address of its storage; strings are arrays too
  switch (m->Type) {
    case T_CHAR:
      return 1;
    case T_WORD:
      return 2;
    case T_INT:
    case T_UINT:
    case T_MEMORY:
    case T_POINTER:
    case T_WINDOW:
    case T_DIALOG:
      return 4;
    case T_INT64:
    case T_UINT64:
      return 8;
    default:
      return 0;
  }
}

// A string member receives the text a function left the address of; other arrays keep
// their own storage, which the function could write through the address it was given.
void TakeArrayAddress(const std::uint8_t* field, Variable* m) {
  const char* text = CellPointer<const char>(field);
  std::uint8_t* own = StorageStart(m);
  if (!text || !own || reinterpret_cast<const std::uint8_t*>(text) == own) return;
  if (m->Type == T_STRING && m->Limit == 1 && m->Count > 0)
    CopyCut(reinterpret_cast<char*>(own), text, m->Count);
}

// One user-type instance laid out as a C structure: members in member order, each at an
// offset rounded up to the smaller of its size and the pack value.
class StructureImage {
 public:
  // ErrorCode 57 when a member cannot be laid out.
  bool Build(Quarn& q, Variable* head, std::int32_t pack) {
    std::size_t limit = static_cast<std::size_t>(pack > 0 ? pack : kDefaultPack);
    std::size_t end = 0;
    for (Variable* m = head->Next; m; m = m->Next) {
      std::size_t bytes = MemberBytes(m);
      if (bytes == 0) return q.Fail(ERR_CANNOT_PASS), false;
      std::size_t align = std::min(bytes, limit);
      std::size_t offset = (end + align - 1) / align * align;
      places_.push_back({m, offset, bytes});
      end = offset + bytes;
    }
    buffer_.assign((kImageHeader + std::max(end, 8 * places_.size()) + 7) / 8, 0);
    SetCellPointer(Bytes(), head);  // the image refers back to its instance
    for (const Place& p : places_) Put(q, p);
    return true;
  }

  std::uint32_t Address() { return AddressSlot(Image()); }

  // Copies what the function left in the image back into the instance's members.
  void CopyBack() {
    for (const Place& p : places_) {
      const std::uint8_t* field = Image() + p.offset;
      Variable* m = p.member;
      if (m->IsArray) {
        TakeArrayAddress(field, m);
      } else if (m->Type != T_WINDOW && m->Type != T_DIALOG && m->Data) {
        std::memcpy(m->Data, field, p.bytes);
      }
    }
  }

 private:
  struct Place {
    Variable* member;
    std::size_t offset;  // from the start of the image
    std::size_t bytes;
  };

  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(buffer_.data()); }
  std::uint8_t* Image() { return Bytes() + kImageHeader; }

  void Put(Quarn& q, const Place& p) {
    std::uint8_t* field = Image() + p.offset;
    const Variable* m = p.member;
    if (m->IsArray) {
      WriteCell(field, AddressSlot(StorageStart(m)));
    } else if (m->Type == T_WINDOW || m->Type == T_DIALOG) {
      WriteCell(field, m->Data ? WindowSlot(q, ReadCell(m->Data)) : 0);
    } else if (m->Data) {
      std::memcpy(field, m->Data, p.bytes);
    }
  }

  std::vector<Place> places_;
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, zero-filled
};

// ---------------------------------------------------------------------------------------
// Argument slots

// What one call hands to the function, and what its slots point into.
struct CallFrame {
  std::vector<std::uint32_t> slots;
  std::vector<std::unique_ptr<StructureImage>> images;
  std::vector<std::unique_ptr<char[]>> texts;  // computed strings, copied for the call

  bool Push(std::uint32_t slot) {
    slots.push_back(slot);
    return true;
  }
  bool PushDouble(double d) {
    std::uint32_t halves[2];
    std::memcpy(halves, &d, sizeof halves);
    slots.push_back(halves[0]);  // low half first
    slots.push_back(halves[1]);
    return true;
  }
};

bool ParamIs(const Variable* p, int type, int other = -1) {
  return p && (p->Type == type || p->Type == other);
}

// A string computed by an expression lives in SYSTEM_STRING0 only until the next
// evaluation; the call gets a copy of its own, at least as large as a literal's slot.
const char* StableText(Quarn& q, CallFrame& frame, const Value& v) {
  if (v.Var || !v.Str || v.Str != reinterpret_cast<char*>(q.SystemString->Base)) return v.Str;
  std::size_t bytes = std::max<std::size_t>(std::strlen(v.Str) + 1, kArgSlot);
  frame.texts.push_back(std::make_unique<char[]>(bytes));
  std::strcpy(frame.texts.back().get(), v.Str);
  return frame.texts.back().get();
}

bool PushText(Quarn& q, CallFrame& frame, const Value& v, const Variable* p) {
  if (!ParamIs(p, T_STRING)) return q.Fail(ERR_CANNOT_PASS), false;
  return frame.Push(AddressSlot(StableText(q, frame, v)));
}

// Parameters written as arrays receive the address of the argument array's storage.
bool IsArrayParameter(const Variable* p) {
  return p->SharedData && (p->Type == T_INT || p->Type == T_FLOAT || p->Type == T_WORD ||
                           p->Type == T_DOUBLE || p->Type == T_UINT);
}

// The number a value stands for; a 64-bit literal's double form holds only its low half.
double NumberOf(const Value& v) {
  if (v.Type == T_INT64) return static_cast<double>(v.Int64);
  if (v.Type == T_UINT64) return static_cast<double>(static_cast<std::uint64_t>(v.Int64));
  return v.Double;
}

bool PushNumber(Quarn& q, CallFrame& frame, const Value& v, const Variable* p) {
  if (!p) return q.Fail(ERR_CANNOT_PASS), false;
  if (IsArrayParameter(p)) {
    if (!v.Var || !v.Var->IsArray) return q.Fail(ERR_WRONG_TYPE), false;
    return frame.Push(AddressSlot(v.Var->Base));
  }
  switch (p->Type) {
    case T_FLOAT: {
      float f = static_cast<float>(NumberOf(v));
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      return frame.Push(bits);
    }
    case T_DOUBLE:
      return frame.PushDouble(NumberOf(v));
    case T_INT:
    case T_WORD:
    case T_UINT:
      return frame.Push(static_cast<std::uint32_t>(v.Int));
    case T_POINTER:
      if (!v.Var) return q.Fail(ERR_CANNOT_PASS), false;
      return frame.Push(AddressSlot(v.DataPtr));
    default:
      return q.Fail(ERR_CANNOT_PASS), false;
  }
}

bool PushStructure(Quarn& q, CallFrame& frame, const Value& v) {
  Variable* head = reinterpret_cast<Variable*>(v.Object);
  if (!head || !v.Var || frame.images.size() == kMaxStructures)
    return q.Fail(ERR_CANNOT_PASS), false;
  auto image = std::make_unique<StructureImage>();
  if (!image->Build(q, head, v.Var->Extra)) return false;
  frame.Push(image->Address());
  frame.images.push_back(std::move(image));
  return true;
}

// Appends the slots of one argument; `p` is the parameter template at its position.
bool PushArgument(Quarn& q, CallFrame& frame, const Value& v, const Variable* p) {
  switch (v.Type) {
    case T_STRING:
      return PushText(q, frame, v, p);
    case T_INT:
    case T_FLOAT:
    case T_WORD:
    case T_DOUBLE:
    case T_INT64:
    case T_UINT64:
    case T_UINT:
      return PushNumber(q, frame, v, p);
    case T_MEMORY:
      if (!ParamIs(p, T_MEMORY)) return q.Fail(ERR_CANNOT_PASS), false;
      return frame.Push(static_cast<std::uint32_t>(v.Object));
    case T_WINDOW:
    case T_DIALOG:
      if (!ParamIs(p, T_INT, v.Type)) return q.Fail(ERR_CANNOT_PASS), false;
      return frame.Push(WindowSlot(q, v.Object));
    case T_POINTER:
      if (!ParamIs(p, T_POINTER)) return q.Fail(ERR_CANNOT_PASS), false;
      return frame.Push(static_cast<std::uint32_t>(v.Object));
    case USER_0:
      return PushStructure(q, frame, v);
    default:
      return q.Fail(ERR_CANNOT_PASS), false;
  }
}

bool BuildSlots(Quarn& q, ParsedLine& line, const Variable* function, CallFrame& frame) {
  const Variable* p = function->Params ? function->Params->Next : nullptr;
  for (int i = 1; i < line.Count; ++i) {
    Value v;
    if (!q.EvalArg(v, line, i, kAnyType) || !PushArgument(q, frame, v, p)) return false;
    if (p) p = p->Next;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Results

// A function returns CHAR and WORD values in the low bits of EAX only; the rest of the
// register is whatever the function left there.
void StoreResult(Quarn& q, ParsedLine& line, int type, std::uint64_t returned, double st0) {
  std::uint32_t low = static_cast<std::uint32_t>(returned);
  switch (type) {
    case T_STRING:
      q.SetStringResult(line, low ? reinterpret_cast<const char*>(low) : "");
      return;
    case T_CHAR:
      q.SetIntResult(line, static_cast<std::int32_t>(low & 0xFF));
      return;
    case T_WORD:
      q.SetIntResult(line, static_cast<std::int32_t>(low & 0xFFFF));
      return;
    case T_INT:
      q.SetIntResult(line, static_cast<std::int32_t>(low));
      return;
    case T_UINT:
      q.SetIntResult(line, static_cast<std::int32_t>(low), T_UINT);
      return;
    case T_FLOAT:
      q.SetFloatResult(line, static_cast<float>(st0));
      return;
    case T_DOUBLE:
      q.SetDoubleResult(line, st0);
      return;
    case T_INT64:
    case T_UINT64:
      q.SetInt64Result(line, static_cast<std::int64_t>(returned), type);
      return;
    case T_POINTER:
      q.SetPointerResult(line, low, nullptr);
      return;
    default:
      line.ResultType = type;
      return;  // no value
  }
}

const char* ExportName(const Variable* function) {
  return function->Data ? reinterpret_cast<const char*>(function->Data) : function->Name;
}

// ---------------------------------------------------------------------------------------
// Declarations

// "name(parameters)" or "name| export(parameters)": the exported name starts two
// characters after the bar.
struct DeclarationText {
  std::string name, exportName;
  const char* open = nullptr;
  const char* close = nullptr;
};

bool SplitDeclaration(Quarn& q, const char* text, DeclarationText& out) {
  out.open = std::strchr(text, '(');
  out.close = out.open ? std::strrchr(out.open, ')') : nullptr;
  if (!out.close) return q.Fail(ERR_MALFORMED), false;
  const char* bar = std::find(text, out.open, '|');
  out.name = Trimmed(text, bar);
  if (bar != out.open)
    out.exportName = Trimmed(std::min(bar + 2, out.open), out.open).substr(0, kExportNameLength);
  if (out.name.empty()) return q.Fail(ERR_MALFORMED), false;
  return true;
}

// The result type named by argument 2; kNoResult without one, -1 for an unknown name.
int DeclaredResultType(const ParsedLine& line) {
  if (line.Count < 3) return kNoResult;
  const char* text = line.Args[2];
  std::string name = Trimmed(text, text + std::strlen(text));
  return TypeCodeFromName(name.c_str());
}

// A new label among the program's globals, also while a subroutine runs.
Variable* CreateGlobalLabel(Quarn& q, const std::string& name) {
  Variable* globals = q.ScopeStack.empty() ? nullptr : q.ScopeStack.front();
  return q.CreateVariable(name.c_str(), LABEL_0, false, globals);
}

void MarkExternal(Variable* label, const char* library, bool callerPops,
                  const std::string& exportName, int resultType) {
  label->IsExternal = true;
  label->CallerPops = callerPops;
  CopyCut(label->Library, library, sizeof label->Library);
  label->Extra = resultType;
  if (exportName.empty()) return;
  label->Storage = std::make_unique<std::uint8_t[]>(kExportNameLength + 1);
  label->Data = label->Storage.get();
  CopyCut(reinterpret_cast<char*>(label->Data), exportName.c_str(), kExportNameLength + 1);
}

std::int32_t CountParameters(const Variable* label) {
  std::int32_t n = 0;
  for (const Variable* p = label->Params ? label->Params->Next : nullptr; p; p = p->Next) ++n;
  return n;
}

}  // namespace

bool DeclareExternalFunction(Quarn& q, ParsedLine& line) {
  Value library;
  if (!q.EvalArg(library, line, 0, T_STRING)) return false;
  DeclarationText text;
  if (!SplitDeclaration(q, SkipBlanks(line.Args[1]), text)) return false;
  int resultType = DeclaredResultType(line);
  if (resultType < 0) return q.Fail(ERR_NO_TYPE), false;
  Variable* label = q.FindVariable(text.name.c_str());
  if (!label && q.ErrorCode != ERR_NO_VARIABLE) return false;
  q.ErrorCode = 0;
  if (label && label->Type != LABEL_0) return true;
  if (label && label->Params) return q.Fail(ERR_PARAMETERS_TWICE), false;

  const char* file = library.Str ? library.Str : "";
  bool callerPops = *file == '!';
  char name[sizeof label->Library];
  CopyCut(name, file + (callerPops ? 1 : 0), sizeof name);
  // This load only proves that the library exists; it stays until command 203 releases it.
  q.StartWindowSystem();
  if (!LoadLibraryA(name)) return q.Fail(ERR_LIBRARY_NOT_LOADED), false;
  if (!label && !(label = CreateGlobalLabel(q, text.name))) return false;
  MarkExternal(label, name, callerPops, text.exportName, resultType);
  if (!q.DeclareParameterList(label, text.open, text.close)) return false;
  label->Limit = CountParameters(label);
  return true;
}

// Both conventions go through the same routine: it restores the stack pointer after the
// call, so it does not matter whether the function popped its arguments (CallerPops only
// records how the function was declared).
bool CallExternal(Quarn& q, ParsedLine& line) {
  Variable* function = q.FindVariable(line.Args[0]);
  if (!function && q.ErrorCode != ERR_NO_VARIABLE)
    return false;  // a faulty subscript keeps its code
  if (!function || function->Type != LABEL_0 || !function->IsExternal)
    return q.Fail(ERR_WRONG_TYPE), false;
  if (function->Limit != 0 && line.Count - 1 != function->Limit)
    return q.Fail(ERR_WRONG_COUNT), false;
  q.StartWindowSystem();
  LoadedLibrary library(function->Library);
  if (!library.Loaded()) return q.Fail(ERR_LIBRARY_NOT_LOADED), false;
  void* entry = library.Function(ExportName(function));
  if (!entry) return q.Fail(ERR_FUNCTION_NOT_FOUND), false;
  CallFrame frame;
  if (!BuildSlots(q, line, function, frame)) return false;
  double st0 = 0;
  std::uint64_t returned = QuarnCallSlots(entry, frame.slots.data(),
                                          static_cast<std::uint32_t>(frame.slots.size()), &st0);
  StoreResult(q, line, function->Extra, returned, st0);
  for (auto& image : frame.images) image->CopyBack();
  return true;
}

bool ReleaseLibrary(Quarn& q, ParsedLine& line) {
  Value name;
  if (!q.EvalArg(name, line, 0, T_STRING)) return false;
  // An empty name would give the executable's own handle.
  if (!name.Str || !*name.Str) return true;
  if (HMODULE module = GetModuleHandleA(name.Str)) FreeLibrary(module);
  return true;
}

}  // namespace quarn
