// Calls of subroutines without call texts: argument values taken straight from an
// expression's slots, and parameter records kept per call depth for the next call there.
#include "call_records.h"

#include <cstring>
#include <new>

#include "builtin_functions.h"
#include "evaluation.h"
#include "quarn.h"
#include "quarn/command_codes.h"
#include "quarn/command_info.h"

namespace quarn {

bool CallArguments::Evaluate(Quarn& q, int i, Value& value) {
  if (line_) return q.EvalArg(value, *line_, i + 1, kAnyType) != nullptr;
  value = Value{};
  return EvaluateSlot(q, slots_[i], value);
}

// The value the call line's argument text of the slot would give, read the way EvalArg
// reads that text: a number as its literal, a text as a string literal, a name as a
// reference (as an expression with its leading '-').
bool CallArguments::EvaluateSlot(Quarn& q, const CallArgument& slot, Value& value) {
  if (slot.slot == kNumberSlot) {
    if (slot.wide && slot.bits != static_cast<std::int32_t>(slot.bits)) {
      text_ = WideArgumentText(slot.bits);
      return q.ExpressionValue(text_.c_str(), value);
    }
    NumberArgumentValue(slot.number, value);  // without writing and reading its digits
    return true;
  }
  if (slot.slot == kStringSlot) {
    // Quoted as the call line writes it; a text with a zero byte ends there as that does.
    text_.assign(1, '"').append(*slot.text).push_back('"');
    text_.resize(std::strlen(text_.c_str()));
    return q.StringLiteralValue(&text_[0], value);
  }
  const std::string& name = *slot.text;
  if (!name.empty() && name[0] == '-') return q.ExpressionValue(name.c_str(), value);
  return q.VariableValue(name.c_str(), value);
}

void ShapeParameter(Variable* p, const Variable* t) {
  p->Capacity = t->Capacity;
  p->Limit = t->Limit;
  p->Extra = t->Extra;
  p->SharedData = t->SharedData;
  p->IsParam = t->IsParam;
  std::memcpy(p->Dims, t->Dims, sizeof p->Dims);
  if (TemplateHasStorage(t)) p->Count = t->Count;
  p->IsArray = t->IsArray;
}

namespace {

// Parameters whose new copies a kept record can become: without storage, or with one
// element of at most 8 bytes, which lives in the record itself.
bool ReusableShape(const Variable* t) {
  if (!TemplateHasStorage(t)) return true;
  return t->Type != T_STRING && t->Type != T_ISTRING && kTypeSize[t->Type] <= 8 && !t->IsArray;
}

// Makes a kept record what CreateVariable and ShapeParameter make of template `t`. Every
// field is set again: the call that had it may have changed any of them.
void RemakeParameter(Variable* p, const Variable* t) {
  std::memcpy(p->Name, t->Name, sizeof p->Name);
  p->NameKey = t->NameKey;
  p->Params = nullptr;
  p->Target = nullptr;
  p->Type = t->Type;
  p->Capacity = p->Limit = p->Extra = 0;
  p->Count = 0;
  p->Data = p->Base = nullptr;
  p->Static = p->IsParam = p->IsExternal = p->ReadOnly = false;
  p->IsArray = p->SharedData = p->CallerPops = false;
  if (p->Library[0]) std::memset(p->Library, 0, sizeof p->Library);
  std::memset(p->Dims, 0, sizeof p->Dims);
  p->Storage.reset();
  std::memset(p->Inline, 0, sizeof p->Inline);
  if (TemplateHasStorage(t)) {
    p->Data = kTypeSize[t->Type] > 0 ? p->Inline : nullptr;
    p->Count = 1;
  }
  ShapeParameter(p, t);
}

void DestroyChain(Variable* head) {
  while (head) {
    Variable* next = head->Next;
    DestroyRecord(head);
    head = next;
  }
}

}  // namespace

CallFrames::~CallFrames() {
  for (Frame& f : frames_) DestroyChain(f.head);
}

Variable* CallFrames::Reuse(std::size_t depth, const Variable* templates) {
  if (depth >= frames_.size() || !frames_[depth].head) return nullptr;
  Variable* head = frames_[depth].head;
  // Of the same shape: one record for each template, of its type.
  const Variable* t = templates->Next;
  const Variable* p = head->Next;
  for (; t && p; t = t->Next, p = p->Next)
    if (p->Type != t->Type || !ReusableShape(t)) return nullptr;
  if (t || p) return nullptr;
  frames_[depth].head = nullptr;
  // The head has no name: nothing of the program reaches it but the chain's links.
  t = templates->Next;
  for (Variable* r = head->Next; r; r = r->Next, t = t->Next) RemakeParameter(r, t);
  return head;
}

void CallFrames::Begin(Quarn& q, std::size_t depth, const Variable* templates, bool reused) {
  if (depth >= frames_.size()) frames_.resize(depth + 1);
  Frame& f = frames_[depth];
  if (reused && f.templates == templates && f.globals == q.GlobalsEpoch &&
      f.declarations == declarations_ && f.epoch != 0) {
    q.ChainEpoch = f.epoch;
    return;
  }
  q.ScopeChanged();
  f.templates = templates;
  f.epoch = q.ChainEpoch;
  f.globals = q.GlobalsEpoch;
  f.declarations = declarations_;
}

bool CallFrames::Keep(std::size_t depth, Variable* head) {
  for (const Variable* p = head->Next; p; p = p->Next)
    if (!p->IsParam || p->Type == LABEL_0) return false;
  head->Prev = nullptr;
  if (depth >= frames_.size()) frames_.resize(depth + 1);
  DestroyChain(frames_[depth].head);
  frames_[depth].head = head;
  return true;
}

bool Quarn::CallWithValues(Variable* sub, const CallArgument* args, int count,
                           std::int32_t& resultType) {
  // As the call line: at most kMaxArgs - 1 arguments after the name, each a valid slot.
  if (count > kMaxArgs - 1) count = kMaxArgs - 1;
  for (int i = 0; i < count; ++i)
    if (!args[i].valid) return Fail(ERR_MALFORMED), false;  // a stray marker byte
  const CommandInfo& info = kCommandInfo[CMD_CALL];
  if (count + 1 < info.Least || count + 1 > info.Most) return Fail(info.CountError), false;
  StringsMayChange();
  resultType = kNoResult;
  CallArguments values(args, count);
  // A call that ended without a return and without an error (the program's end) gives
  // the expression its result all the same, as the call line does.
  if (EnterCall()) RunCall(sub, values, resultType);
  StringsMayChange();
  return !Failed();
}

}  // namespace quarn
