// Subroutines: parameter declarations, calls with their own scope, and return.
//
// A call runs the subroutine's lines in a loop of its own, nested inside the calling
// handler; its parameters and locals form the chain after DECIMAL_PREC while it runs,
// and the caller's chain waits on ScopeStack.
#include <algorithm>
#include <cstring>
#include <string>

#include "conversions.h"
#include "flow.h"
#include "external.h"
#include "quarn/constant_names.h"
#include "quarn/engine_commands.h"
#include "text.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

bool TemplateSharesStorage(int type, bool subscripted) {
  return subscripted || type == T_STRING || type == T_FILE || type == T_WINDOW ||
         type == T_DIALOG || type == T_BFILE || type == T_POINTER;
}

// Creates one parameter template from "name : type" in the chain of `head`.
bool DeclareParameter(Quarn& q, const char* text, Variable* head) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return q.Fail(ERR_MALFORMED), false;
  std::string name(text, colon);
  std::string typeName = SkipBlanks(colon + 1);
  while (!typeName.empty() && IsBlank(typeName.back())) typeName.pop_back();
  int type = TypeCodeFromName(typeName.c_str());
  bool subscripted = name.find('[') != std::string::npos;
  Variable* p = nullptr;
  if (type < 0) {
    p = q.CreateVariable(name.c_str(), USER_0, false, head);
  } else {
    p = q.CreateVariable(name.c_str(), type, !TemplateSharesStorage(type, subscripted), head);
    if (p) p->SharedData = TemplateSharesStorage(type, subscripted);
  }
  if (!p) return false;
  p->IsParam = true;
  if (type == T_STRING && !subscripted) {
    // A single string, not an array of them: it receives one element (ShareElement).
    p->Limit = 1;
    p->Dims[0] = 255;
  }
  return true;
}

// Copies the templates of a subroutine into a new chain for one call.
Variable* CopyTemplates(Quarn& q, const Variable* templates) {
  Variable* head = NewVariableRecord();
  head->IsParam = true;
  for (const Variable* t = templates->Next; t; t = t->Next) {
    Variable* p = q.CreateVariable(t->Name, t->Type, TemplateHasStorage(t), head);
    if (!p) {
      q.FreeChain(head, false);
      return nullptr;
    }
    ShapeParameter(p, t);
  }
  return head;
}

// The parameter records of a call at `depth`: the chain a finished call there left, made
// new again, or new copies of the templates.
Variable* MakeParameters(Quarn& q, const Variable* templates, std::size_t depth, bool& reused) {
#if QUARN_FAST_PATHS
  Variable* kept = q.Frames.Reuse(depth, templates);
  reused = kept != nullptr;
  if (kept) return kept;
#else
  (void)depth;
  reused = false;
#endif
  return CopyTemplates(q, templates);
}

// The parameter uses the argument's storage from now on.
void ShareStorage(Variable* p, const Variable* arg) {
  p->Storage.reset();
  p->Data = arg->Data;
  p->Base = arg->Base;
  std::memcpy(p->Dims, arg->Dims, sizeof p->Dims);
  p->Capacity = arg->Capacity;
  p->Limit = arg->Limit;
  p->Extra = arg->Extra;
  p->Count = arg->Count;
  p->SharedData = true;
}

// A single STRING parameter given an element of a string array (a record's string member
// array too) receives that element as a string of its own, read and written in place.
void ShareElement(Variable* p, const Variable* arg) {
  std::int32_t room = arg->Capacity > 0 ? arg->Capacity : 0;  // the element's usable bytes
  p->Storage.reset();
  p->Data = p->Base = arg->Data;
  p->Dims[0] = room;
  p->Dims[1] = p->Dims[2] = 0;
  p->Capacity = room;
  p->Limit = 1;
  p->Extra = arg->Extra;
  p->Count = static_cast<std::uint32_t>(room);
  p->SharedData = true;
}

bool FillString(Quarn& q, Variable* p, const Value& v) {
  if (v.Type != T_STRING) return q.Fail(ERR_WRONG_TYPE), false;
  if (!p->Data || p->SharedData) {
    p->Storage.reset(new std::uint8_t[255]());
    p->Data = p->Base = p->Storage.get();
    p->Capacity = 255;
    p->Limit = 1;
    p->Dims[0] = 255;
    p->Count = 255;
    p->IsArray = true;
    p->SharedData = false;
  }
  CopyCut(reinterpret_cast<char*>(p->Data), v.Str ? v.Str : "", 255);
  return true;
}

bool IsIntegerSource(int t) { return t == T_CHAR || t == T_INT || t == T_WORD || t == T_UINT; }
bool IsFloatSource(int t) { return t == T_FLOAT || t == T_DOUBLE; }

// Stores a by-value argument into a numeric parameter; false when the types don't fit.
bool FillNumber(Variable* p, const Value& v) {
  int t = v.Type;
  switch (p->Type) {
    case T_INT:
    case T_UINT:
      if (!IsIntegerSource(t) && !IsFloatSource(t)) return false;
      WriteCell(p->Data, static_cast<std::uint32_t>(v.Int));
      return true;
    case T_WORD: {
      if (!IsIntegerSource(t) && !IsFloatSource(t)) return false;
      std::uint16_t w = static_cast<std::uint16_t>(v.Int);
      std::memcpy(p->Data, &w, 2);
      return true;
    }
    case T_FLOAT:
    case T_DOUBLE: {
      // A 64-bit integer argument is accepted for a DOUBLE parameter as well.
      bool wide = p->Type == T_DOUBLE && (t == T_INT64 || t == T_UINT64);
      if (t == T_CHAR || (!IsIntegerSource(t) && !IsFloatSource(t) && !wide)) return false;
      double d = t == T_UINT ? static_cast<double>(static_cast<std::uint32_t>(v.Int))
                 : wide      ? static_cast<double>(v.Int64)
                             : v.Double;
      if (p->Type == T_FLOAT) {
        float f = static_cast<float>(d);
        std::memcpy(p->Data, &f, 4);
      } else {
        std::memcpy(p->Data, &d, 8);
      }
      return true;
    }
    case T_INT64:
    case T_UINT64: {
      if (!IsIntegerSource(t) && !IsFloatSource(t) && t != T_INT64 && t != T_UINT64) return false;
      // The 64-bit form of INT64, UINT64 and reals (a real's is its truncation, or the exact
      // value of a 64-bit integer result); the smaller integers extend their Int's sign.
      bool hasWideForm = t == T_INT64 || t == T_UINT64 || IsFloatSource(t);
      std::int64_t n = hasWideForm ? v.Int64 : static_cast<std::int64_t>(v.Int);
      std::memcpy(p->Data, &n, 8);
      return true;
    }
    default:
      return false;
  }
}

// Fills one parameter copy from the argument value.
bool FillParameter(Quarn& q, Variable* p, const Value& v) {
  // A text in a result variable is no variable of the caller's: the next command in the
  // subroutine overwrites it, so the parameter gets a copy of the text it holds now.
  const bool resultText = p->Type == T_STRING && q.IsResultVariable(v.Var);
  const Variable* arg = resultText ? nullptr : v.Var;
  if (arg && p->IsArray) {
    if (arg->Type != p->Type || !arg->IsArray) return q.Fail(ERR_WRONG_TYPE), false;
    if (p->Type == T_STRING && p->Limit == 1 && arg->Limit != 1)
      ShareElement(p, arg);
    else
      ShareStorage(p, arg);
    return true;
  }
  switch (p->Type) {
    case T_STRING:
      return FillString(q, p, v);
    case T_MEMORY:
    case T_FILE:
    case T_WINDOW:
    case T_DIALOG:
    case T_BFILE:
    case USER_0:
      if (!arg || arg->Type != p->Type) return q.Fail(ERR_WRONG_TYPE), false;
      ShareStorage(p, arg);
      return true;
    case T_POINTER:
      if (!arg) return q.Fail(ERR_WRONG_TYPE), false;
      ShareStorage(p, arg);
      p->Target = arg->Type == T_POINTER ? arg->Target : const_cast<Variable*>(arg);
      return true;
    case T_CHAR:
    case ARRAY_0:
    case SYSTEM_0:
    case LABEL_0:
    case T_ISTRING:
      return q.Fail(ERR_PARAMETER_TYPE), false;
    default:
      if (!FillNumber(p, v)) return q.Fail(ERR_WRONG_TYPE), false;
      return true;
  }
}

bool FillParameters(Quarn& q, CallArguments& args, Variable* head) {
  int arg = 0;
  for (Variable* p = head->Next; p && arg < args.Count(); p = p->Next, ++arg) {
    Value v;
    if (!args.Evaluate(q, arg, v)) return false;
    if (!FillParameter(q, p, v)) return false;
  }
  return true;
}

// Puts `chain` back after DECIMAL_PREC and frees the call's locals, and its parameters
// unless they are kept for the next call at `depth`.
void RestoreScope(Quarn& q, Variable* saved, std::size_t depth) {
  Variable* current = q.DecimalPrec.Next;
  q.ScopeChanged();
  if (current) current->Prev = nullptr;
  q.DecimalPrec.Next = saved;
  if (saved) saved->Prev = &q.DecimalPrec;
  if (current == saved || !current) return;
  bool hasParameters = current->IsParam;
  q.FreeChain(current, true);
  if (!hasParameters) return;
#if QUARN_FAST_PATHS
  if (q.Frames.Keep(depth, current)) return;
#else
  (void)depth;
#endif
  q.FreeChain(current, false);
}

bool StoreReturnValue(Quarn& q, ParsedLine& line, const Value& v) {
  switch (v.Type) {
    case T_STRING:
      q.SetStringResult(line, v.Str ? v.Str : "");
      return true;
    case T_CHAR:
    case T_INT:
    case T_WORD:
    case T_UINT:
      q.SetIntResult(line, v.Int, T_INT);
      return true;
    case T_FLOAT:
      std::memcpy(q.SystemFloat->Data, &v.Float, 4);
      line.ResultType = T_FLOAT;
      return true;
    case T_DOUBLE:
      if (v.WideInteger) {  // 64-bit integer arithmetic: its exact result
        q.SetInt64Result(line, v.Int64);
        return true;
      }
      std::memcpy(q.SystemDouble->Data, &v.Double, 8);
      line.ResultType = T_DOUBLE;
      return true;
    case T_POINTER:
      std::memcpy(q.SystemPointer->Data, v.DataPtr ? v.DataPtr : q.SystemPointer->Data, 4);
      q.SystemPointer->Target = v.Var ? v.Var->Target : nullptr;
      line.ResultType = T_POINTER;
      return true;
    case T_INT64:
    case T_UINT64:
      std::memcpy(q.SystemInt64->Data, &v.Int64, 8);
      line.ResultType = v.Type;
      return true;
    default:
      return true;  // other types return no value
  }
}

}  // namespace

int Quarn::LineCode(std::uint32_t index) const {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(LineTable[index]);
  return text[0] == kCommandByte ? CommandNumber(text[1], text[2]) : -1;
}

Variable* Quarn::FindLabel(const char* argument) {
  const char* name = SkipBlanks(argument);
  std::string indirect;
  if (*name == '$') {
    Variable* holder = FindVariable(name + 1);
    if (!holder) return nullptr;
    if (holder->Type != T_STRING) return Fail(ERR_WRONG_TYPE), nullptr;
    const char* text = reinterpret_cast<const char*>(holder->Data);
    indirect.assign(text,
                    BoundedLength(text, static_cast<std::size_t>(std::max(holder->Capacity, 0))));
    name = indirect.c_str();
  }
  Variable* label = FindVariable(name);
  if (!label) {
    if (ErrorCode == ERR_NO_VARIABLE || ErrorCode == 0) Fail(ERR_NO_SUBROUTINE);
    return nullptr;
  }
  if (label->Type != LABEL_0) return Fail(ERR_WRONG_TYPE), nullptr;
  return label;
}

bool Quarn::CallSub(ParsedLine& line) {
  Variable* callee = line.Callee;
  line.Callee = nullptr;
  if (line.Count == 0) return Fail(ERR_MALFORMED), false;
  if (!EnterCall()) return false;
  Variable* sub = callee ? callee : FindLabel(line.Args[0]);
  if (!sub) return false;
  CallArguments args(line);
  return RunCall(sub, args, line.ResultType);
}

bool Quarn::EnterCall() {
  if (!Stack.Push(static_cast<std::int32_t>(LineIndex)) || !Stack.Push(kCallMarker))
    return Fail(ERR_STACK_FULL), false;
  // Parameters get storage, and the call's locals are freed when it ends.
  StringsMayChange();
  return true;
}

bool Quarn::RunCall(Variable* sub, CallArguments& args, std::int32_t& resultType) {
  const std::uint64_t callerEpoch = ChainEpoch, callerGlobals = GlobalsEpoch;
  ScopeStack.push_back(DecimalPrec.Next);
  ScopeChanged();
  const std::size_t depth = ScopeStack.size() - 1;
  bool reused = false;
  Variable* head = sub->Params ? MakeParameters(*this, sub->Params, depth, reused) : nullptr;
  if (sub->Params && (!head || !FillParameters(*this, args, head))) {
    if (head) FreeChain(head, false);
    ScopeStack.pop_back();
    ScopeChanged();
    if (!Failed()) Fail(ERR_OUT_OF_MEMORY);
    return false;
  }
  DecimalPrec.Next = head;
  if (head) head->Prev = &DecimalPrec;
#if QUARN_FAST_PATHS
  if (head)
    Frames.Begin(*this, depth, sub->Params, reused);
  else
    ScopeChanged();
#else
  ScopeChanged();
#endif
  bool returned = RunSubroutineLines(static_cast<std::uint32_t>(sub->Capacity) + 1, resultType);
  StringsMayChange();
  Variable* saved = ScopeStack.back();
  ScopeStack.pop_back();
  RestoreScope(*this, saved, depth);
#if QUARN_FAST_PATHS
  // With the globals as they were, the caller's scope is the one its epoch stood for: its
  // own chain was out of reach during the call.
  if (GlobalsEpoch == callerGlobals) ChainEpoch = callerEpoch;
#else
  (void)callerEpoch;
  (void)callerGlobals;
#endif
  --LineIndex;
  return returned;
}

// Runs lines from `first` like the run loop until a return; true only after a return.
bool Quarn::RunSubroutineLines(std::uint32_t first, std::int32_t& resultType) {
  auto body = Lines.Take();
  for (LineIndex = first; LineIndex < LineCount;) {
    if (*LineTable[LineIndex] == 0) {
      ++LineIndex;
      continue;
    }
    bool goOn = Dispatch(*body);
    ++LineIndex;
    if (!goOn || Failed()) break;
    if (body->Code == CMD_RETURN) {
      resultType = body->ResultType;
      return true;
    }
  }
  resultType = body->ResultType;
  return false;
}

bool CallSubroutine(Quarn& q, ParsedLine& line) { return q.CallSub(line); }

bool Return(Quarn& q, ParsedLine& line) {
  // The value is taken first, so that an error in it names the return line.
  Value value;
  if (line.Count > 0 && !q.EvalArg(value, line, 0, kAnyType)) return false;
  return ReturnFromCall(q, line, line.Count > 0 ? &value : nullptr);
}

bool ReturnFromCall(Quarn& q, ParsedLine& line, const Value* value) {
  for (;;) {
    std::int32_t top = q.Stack.Pop();
    if (top == kCallMarker) break;
    if (top <= 89999) return q.Fail(ERR_RETURN_WITHOUT_CALL), false;
    q.Stack.Pop();  // the line index of a block entry
  }
  q.LineIndex = static_cast<std::uint32_t>(q.Stack.Pop());
  return !value || StoreReturnValue(q, line, *value);
}

bool Quarn::DeclareParameterList(Variable* label, const char* open, const char* close) {
  if (label->Params) return Fail(ERR_PARAMETERS_TWICE), false;
  Frames.TemplatesDeclared();
  Variable* head = NewVariableRecord();
  head->IsParam = true;
  label->Params = head;
  label->IsParam = true;
  // The parameter list reads like the arguments of a declaration line.
  std::string declaration = CommandTokenText(CMD_DIM).text + std::string(open + 1, close);
  ParsedLine params;
  if (ParseLine(params, &declaration[0]) != 0) return false;
  for (int i = 0; i < params.Count; ++i)
    if (!DeclareParameter(*this, params.Args[i], head)) return false;
  return true;
}

bool DeclareParameters(Quarn& q, ParsedLine& line) {
  if (line.Count >= 2) return DeclareExternalFunction(q, line);
  const char* text = SkipBlanks(line.Args[0]);
  const char* open = std::strchr(text, '(');
  const char* close = open ? std::strrchr(open, ')') : nullptr;
  if (!close) return q.Fail(ERR_MALFORMED), false;
  std::string name(text, open);
  Variable* label = q.FindVariable(name.c_str());
  if (!label) return false;
  if (label->Type != LABEL_0) return true;
  return q.DeclareParameterList(label, open, close);
}

}  // namespace quarn
