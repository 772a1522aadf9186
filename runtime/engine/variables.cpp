// Variable records and chains: creation, lookup by reference text, deletion, freeing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "conversions.h"
#include "quarn.h"
#include "text.h"
#include "quarn/constant_names.h"

namespace quarn {
namespace {

constexpr std::uint64_t kMaxStorageBytes = 1u << 30;  // beyond this, "out of memory"
constexpr TokenText kCurrentWindowToken = ConstantTokenText(CONST_CURRENTWINDOW);

bool IsSubscriptOperator(char c) {
  static constexpr CharSet kOperators("%&*+-/<=>@^|~(");
  return c != 0 && (kOperators.Has(c) || static_cast<unsigned char>(c) == kConstantByte);
}

// Finds c outside quotes and brackets, or returns nullptr.
const char* FindTopLevel(const char* text, char c) {
  bool inQuote = false;
  int brackets = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (*p == c && brackets == 0) return p;
    if (*p == '[') ++brackets;
    if (*p == ']') --brackets;
  }
  return nullptr;
}

std::size_t NameLength(const char* name) { return std::strcspn(name, " \t"); }

bool OwnsStorage(const Variable* v) { return !v->Static && !v->SharedData; }

}  // namespace

// Splits "a,b,c]" into up to three trimmed texts; returns how many, or -1 without ']'.
int SplitSubscripts(const char* text, char out[3][kArgSlot]) {
  const char* close = std::strrchr(text, ']');
  if (!close) return -1;
  int n = 0;
  const char* p = text;
  int depth = 0;
  const char* start = p;
  for (; p <= close && n < 3; ++p) {
    if (*p == '[' || *p == '(') ++depth;
    if ((*p == ']' || *p == ')') && p != close) --depth;
    if ((*p == ',' && depth == 0) || p == close) {
      std::size_t len = std::min<std::size_t>(p - start, kArgSlot - 1);
      std::memcpy(out[n], start, len);
      out[n][len] = 0;
      ++n;
      start = p + 1;
    }
  }
  return n;
}

// Records are kept for reuse: every subroutine call makes and frees a few, and the
// allocator is slow compared with the rest of a call. A spare record belongs to no program,
// so every engine of the process may share the pool.
static std::vector<std::unique_ptr<Variable>>& SpareRecords() {
  static std::vector<std::unique_ptr<Variable>> spare;
  return spare;
}

Variable* NewVariableRecord() {
  auto& spare = SpareRecords();
  if (spare.empty()) return std::make_unique<Variable>().release();
  Variable* v = spare.back().release();
  spare.pop_back();
  return v;
}

void DestroyRecord(Variable* v) {
  std::unique_ptr<Variable> owned(v);
  auto& spare = SpareRecords();
  if (!owned || spare.size() >= 256) return;
  // Frees its storage now and starts it afresh, in place.
  owned->~Variable();
  new (owned.get()) Variable();
  spare.push_back(std::move(owned));
}

Variable* Quarn::GlobalsChain() const {
  return ScopeStack.empty() ? DecimalPrec.Next : ScopeStack.front();
}

// The head record of a chain of parameters (a call's or a template chain), which is never
// a record of the globals' chain; a subroutine's label is marked as a parameter too.
static bool IsParameterHead(const Variable* v) { return v->IsParam && v->Type != LABEL_0; }

Variable* Quarn::CreateVariable(const char* declaration, int type, bool allocate, Variable* head) {
  declaration = SkipBlanks(declaration);
  const char* bracket = FindTopLevel(declaration, '[');
  std::size_t nameLength =
      bracket ? static_cast<std::size_t>(bracket - declaration) : std::strlen(declaration);
  while (nameLength > 0 && IsBlank(declaration[nameLength - 1])) --nameLength;
  if (nameLength > kNameLength) nameLength = kNameLength;
  if (type == T_ISTRING && !bracket) {
    Fail(ERR_STRING_WITHOUT_SIZE);
    return nullptr;
  }
  Variable* last = head ? head : &StdIn;
  for (Variable* v = last; v; v = v->Next) {
    if (EqualNoCase(declaration, nameLength, v->Name) && v->Name[0]) {
      Fail(ERR_NAME_EXISTS);
      return nullptr;
    }
    last = v;
  }
  std::unique_ptr<Variable> v(NewVariableRecord());
  std::memcpy(v->Name, declaration, nameLength);
  v->NameKey = NameKeyOf(v->Name, nameLength);
  v->Type = static_cast<TypeCode>(type);
  if (type == T_STRING) v->Capacity = v->Limit = 255;
  if (allocate) {
    std::uint64_t count = type == T_STRING ? 255 : 1;
    if (bracket) {
      char extents[3][kArgSlot];
      int n = SplitSubscripts(bracket + 1, extents);
      if (n < 0) {
        Fail(ERR_MALFORMED);
        return nullptr;
      }
      for (int d = 0; d < n; ++d) {
        const char* e = SkipBlanks(extents[d]);
        unsigned char first = static_cast<unsigned char>(*e);
        double extent = (first == '(' || first == '@' || IsLetter(*e) || first == kCommandByte)
                            ? EvalExpression(e)
                            : static_cast<double>(std::strtoll(e, nullptr, 0));
        if (Failed()) return nullptr;
        if (extent < 1) {
          Fail(ERR_EXTENT_ZERO);  // an extent of 0, or a negative one
          return nullptr;
        }
        if (extent > static_cast<double>(kMaxStorageBytes)) {
          Fail(ERR_OUT_OF_MEMORY);
          return nullptr;
        }
        v->Dims[d] = static_cast<std::int32_t>(extent);
        count *= static_cast<std::uint64_t>(v->Dims[d]);
        if (count > kMaxStorageBytes) {
          Fail(ERR_OUT_OF_MEMORY);
          return nullptr;
        }
      }
    }
    if (type == T_ISTRING) {
      v->Dims[0] += 1;
      v->Limit = 1;
      v->Capacity = v->Dims[0];
      count += 1;
    }
    std::uint64_t bytes = count * static_cast<std::uint64_t>(kTypeSize[type]);
    if (bytes > kMaxStorageBytes) {
      Fail(ERR_OUT_OF_MEMORY);
      return nullptr;
    }
    if (!bracket && type != T_STRING && bytes <= sizeof v->Inline) {
      v->Data = bytes > 0 ? v->Inline : nullptr;
    } else if (bytes > 0) {
      v->Storage.reset(new (std::nothrow) std::uint8_t[bytes]());
      if (!v->Storage) {
        Fail(ERR_OUT_OF_MEMORY);
        return nullptr;
      }
      v->Data = v->Storage.get();
    }
    if (bracket) {
      v->Base = v->Data;
      v->IsArray = true;
    }
    v->Count = static_cast<std::uint32_t>(count);
    if (type == T_STRING && !bracket) {
      v->Limit = 1;
      v->Dims[0] = 255;
      v->Base = v->Data;
      v->IsArray = true;
    }
    if (type == T_ISTRING) v->Type = T_STRING;
  } else {
    v->IsArray = bracket != nullptr || type == T_STRING;
  }
  v->Prev = last;
  last->Next = v.get();
  // The record joins the globals unless it is a parameter or, while a call runs, a local.
  if ((head && IsParameterHead(head)) || (!head && !ScopeStack.empty()))
    ScopeChanged();
  else
    ChainsChanged();
  return v.release();
}

// Looks for the T_WINDOW variable that holds the current event's window.
static Variable* FindCurrentWindowIn(Variable* chain, CWnd* window) {
  for (Variable* v = chain; v; v = v->Next) {
    if (v->Type != T_WINDOW || !v->Base) continue;
    std::uint32_t n = v->IsArray ? ElementCount(v) : 1;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint8_t* cell = v->Base + i * 4;
      if (CellPointer<CWnd>(cell) == window) {
        v->Data = cell;
        return v;
      }
    }
  }
  return nullptr;
}

SubscriptForm ClassifySubscript(const char* text, std::int64_t& literal) {
  text = SkipBlanks(text);
  char* literalEnd = nullptr;
  literal = std::strtoll(text, &literalEnd, 0);
  if ((IsDigit(*text) || *text == '-') && *SkipBlanks(literalEnd) == 0 && literalEnd != text)
    return SubscriptForm::kLiteral;  // a plain integer literal, also a negative one
  for (const char* p = text; *p; ++p)
    if (IsSubscriptOperator(*p)) return SubscriptForm::kExpression;
  if (IsDigit(*text) || *text == '-') {
    literal = std::strtoll(text, nullptr, 0);
    return SubscriptForm::kLiteral;
  }
  return SubscriptForm::kVariable;
}

// Evaluates one subscript text to an index: an expression, a literal or an T_INT variable.
static bool EvaluateSubscript(Quarn& q, const char* text, Variable* chain, std::int64_t& out) {
  text = SkipBlanks(text);
  switch (ClassifySubscript(text, out)) {
    case SubscriptForm::kLiteral:
      return true;
    case SubscriptForm::kExpression:
      out = SubscriptOfNumber(q.EvalExpression(text));
      return !q.Failed();
    default:
      break;
  }
  Variable* index = chain ? q.FindVariable(text, chain) : nullptr;
  if (!index) {
    q.ErrorCode = 0;
    index = q.FindVariable(text);
  }
  return index && q.SubscriptIndex(index, out);
}

Variable* Quarn::ResolveElement(Variable* v, const char* subscripts, Variable* chain) {
  if (v == SystemString) PayStringResult();  // also when a pointer led here
  if (v->Limit == 1 && v->Type == T_STRING) v->Capacity = v->Dims[0];
  if (!v->IsArray) return v;
  if (!subscripts) {
    v->Data = v->Base;
    return v;
  }
  char texts[3][kArgSlot];
  int n = SplitSubscripts(subscripts + 1, texts);
  if (n < 0) {
    Fail(ERR_MALFORMED);
    return nullptr;
  }
  std::int64_t index[3] = {0, 0, 0};
  for (int d = 0; d < n; ++d)
    if (!EvaluateSubscript(*this, texts[d], chain, index[d]) || !SubscriptInRange(v, d, index[d]))
      return nullptr;
  return SelectElement(v, index, n);
}

// The length of a reference that is a plain name (trailing blanks allowed), or 0.
static std::size_t PlainNameLength(const char* text) {
  const char* p = text;
  while (IsLetter(*p) || IsDigit(*p) || *p == '_' || *p == '$') ++p;
  std::size_t length = static_cast<std::size_t>(p - text);
  return *SkipBlanks(p) == 0 && length > 0 && IsLetter(text[0]) ? length : 0;
}

Variable* Quarn::LookUpName(const char* name, std::size_t length, std::uint32_t key) {
  Variable* v = FindInChain(&StdOut, name, length, key);
  if (!v && !ScopeStack.empty()) v = FindInChain(GlobalsChain(), name, length, key);
  if (v == SystemString) PayStringResult();  // the program reads or writes it next
  return v;
}

Variable* Quarn::LookUpName(const char* name, std::size_t length) {
  return LookUpName(name, length, NameKeyOf(name, length));
}

Variable* Quarn::FindVariable(const char* reference, Variable* start, bool callFallback) {
  const char* text = SkipBlanks(reference);
  bool defaultStart = start == nullptr;
  Variable* chain = start ? start : &StdOut;
  // Most references are plain names: no members, subscripts or dereference to cut off.
  if (std::size_t plain = PlainNameLength(text)) {
    Variable* v = defaultStart ? LookUpName(text, plain) : FindInChain(chain, text, plain);
    if (v) return ResolveElement(v, nullptr, start);
  }
  std::size_t length = std::strlen(text);
  const char* dot = length > 1 ? FindTopLevel(text, '.') : nullptr;
  std::size_t headLength = dot ? static_cast<std::size_t>(dot - text) : length;
  char head[kArgSlot];
  if (headLength >= kArgSlot) headLength = kArgSlot - 1;
  std::memcpy(head, text, headLength);
  head[headLength] = 0;

  bool dereference = head[0] == '#';
  const char* name = dereference ? SkipBlanks(head + 1) : head;
  const char* bracket = std::strlen(name) > 1 ? std::strchr(name, '[') : nullptr;
  if (!bracket && std::strcmp(name, kCurrentWindowToken.text) == 0) {
    Variable* w = FindCurrentWindowIn(chain, CurrentWindow());
    if (!w && defaultStart && !ScopeStack.empty())
      w = FindCurrentWindowIn(GlobalsChain(), CurrentWindow());
    return w;
  }
  std::size_t nameLength = bracket ? static_cast<std::size_t>(bracket - name) : NameLength(name);
  while (nameLength > 0 && IsBlank(name[nameLength - 1])) --nameLength;
  Variable* v = !nameLength    ? nullptr
                : defaultStart ? LookUpName(name, nameLength)
                               : FindInChain(chain, name, nameLength);
  if (v && dereference) v = v->Type == T_POINTER ? v->Target : nullptr;
  if (v) v = ResolveElement(v, bracket, start);
  if (!v) {
    if (!Failed()) Fail(ERR_NO_VARIABLE);
    if (callFallback && ErrorCode != ERR_OUT_OF_RANGE && !dereference) return RunFallbackCall(text);
    return nullptr;
  }
  if (dot && v->Type == USER_0) {
    // A record parameter that got no argument has no instance, and so no members.
    Variable* members = v->Data ? CellPointer<Variable>(v->Data) : nullptr;
    return members ? FindVariable(dot + 1, members, true) : nullptr;
  }
  return v;
}

Variable* Quarn::FindCallee(const std::string& name, CalleeCache& cache) {
  if (cache.label && cache.epoch == GlobalsEpoch) {
    // Found in this scope with these globals: it finds the same again. In another scope
    // only a name of the call's own can hide it.
    if (cache.scope == ChainEpoch) return cache.label;
    if (ScopeStack.empty() ||
        !FindInChain(DecimalPrec.Next, name.c_str(), cache.plain, cache.key)) {
      cache.scope = ChainEpoch;
      return cache.label;
    }
  }
  std::size_t plain = PlainNameLength(name.c_str());
  if (plain == 0) return FindVariable(name.c_str());
  // The names of the call's own scope come before the globals (the built-in names are
  // never a label's).
  bool inScope = !ScopeStack.empty() && FindInChain(DecimalPrec.Next, name.c_str(), plain);
  Variable* v = FindVariable(name.c_str());
  bool global = v && v->Type == LABEL_0 && !inScope;
  cache = {global ? v : nullptr, GlobalsEpoch, ChainEpoch, plain, NameKeyOf(name.c_str(), plain)};
  return v;
}

// A reference that names no variable may be a command or subroutine call of its own.
Variable* Quarn::RunFallbackCall(const char* text) {
  ErrorCode = 0;
  std::size_t length = std::strlen(text);
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  auto lease = Lines.Take();
  ParsedLine& line = *lease;
  if (ParseLine(line, copy.get()) != 0) {
    ErrorCode = ERR_NO_VARIABLE;
    return nullptr;
  }
  ErrorCode = 0;
  if (!RunCommand(line) || Failed()) return nullptr;
  switch (line.ResultType) {
    case T_STRING:
      return SystemString;
    case T_INT:
    case T_UINT:
      return SystemInt;
    case T_FLOAT:
      return SystemFloat;
    case T_DOUBLE:
      return SystemDouble;
    case T_POINTER:
      return SystemPointer;
    case T_INT64:
    case T_UINT64:
      return SystemInt64;
    default:
      return nullptr;
  }
}

static void ReleaseOwned(Quarn& q, Variable* v);

Variable* Quarn::DeleteVariable(const char* name) {
  Variable* v = FindVariable(name);
  return v ? DeleteVariable(v) : nullptr;
}

Variable* Quarn::DeleteVariable(Variable* v) {
  // The engine keeps pointers to its result variables, so they count as built in.
  bool isResult = v == SystemString || v == SystemInt || v == SystemFloat || v == SystemDouble ||
                  v == SystemPointer || v == SystemInt64;
  if (v->Static || isResult) {
    Fail(ERR_BUILTIN_NOT_DELETED);
    return nullptr;
  }
  if ((v->Type == T_WINDOW || v->Type == T_DIALOG) && v->Count != 0) {
    Fail(ERR_WINDOW_NOT_DELETED);
    return nullptr;
  }
  if (v->Type == USER_0 && v->Base && OwnsStorage(v)) {
    std::uint32_t n = ElementCount(v);
    for (std::uint32_t i = 0; i < n; ++i) FreeChain(CellPointer<Variable>(v->Base + i * 4), false);
  } else if (v->Type == USER_0 && v->Data && OwnsStorage(v)) {
    FreeChain(CellPointer<Variable>(v->Data), false);
  }
  if ((v->Type == T_FILE || v->Type == T_BFILE) && OwnsStorage(v)) ReleaseOwned(*this, v);
  ChainsChanged();
  Variable* previous = v->Prev;
  if (v->Prev) v->Prev->Next = v->Next;
  if (v->Next) v->Next->Prev = v->Prev;
  if (v->Type == LABEL_0 && v->Params) FreeChain(v->Params, false);
  DestroyRecord(v);
  return previous;
}

// Releases what one record owns besides its storage: streams, windows, instances.
static void ReleaseOwned(Quarn& q, Variable* v) {
  std::uint8_t* cells = StorageStart(v);
  if (!cells || v->SharedData || v->Static) return;
  std::uint32_t n = v->IsArray ? ElementCount(v) : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint8_t* cell = cells + i * 4;
    switch (v->Type) {
      case T_WINDOW:
      case T_DIALOG:
      case T_FILE:
      case T_BFILE:
        // Windows and dialogs belong to the windows module, streams to the files module.
        if (ReadCell(cell) != 0) {
          q.ReleaseObject(v->Type, cell);
          if (v->Type == T_WINDOW) q.SetCurrentWindow(nullptr);
        }
        break;
      case USER_0:
        if (Variable* members = CellPointer<Variable>(cell)) q.FreeChain(members, false);
        break;
      default:
        return;
    }
    WriteCell(cell, 0);
  }
}

void Quarn::FreeChain(Variable* record, bool keepParams) {
  if (!record) return;
  if (IsParameterHead(record))
    ScopeChanged();  // a call's parameters and locals, or a template chain
  else
    ChainsChanged();
  Variable* last = record;
  while (last->Next) last = last->Next;
  for (Variable* v = last;; v = v->Prev) {
    if (!v->IsParam) ReleaseOwned(*this, v);
    if (v == record) break;
  }
  for (Variable* v = last;;) {
    if (keepParams && v->IsParam) {
      v->Next = nullptr;
      return;
    }
    Variable* previous = v->Prev;
    bool isHead = v == record;
    if (v->Type == LABEL_0 && v->Params) {
      FreeChain(v->Params, false);
      v->Params = nullptr;
    }
    if (isHead && previous) previous->Next = nullptr;
    if (v->Static) {
      v->Next = nullptr;
    } else {
      DestroyRecord(v);
    }
    if (isHead || !previous) return;
    v = previous;
  }
}

}  // namespace quarn
