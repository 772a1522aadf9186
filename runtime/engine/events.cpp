// The event gate: the one way from a window procedure, dialog procedure or timer into the
// interpreter. An event runs nested inside whatever command made its message arrive, so it
// must leave that command's state as it found it.
#include "events.h"
#include "quarn/command_codes.h"

#include <algorithm>
#include <cstring>

namespace quarn {
namespace {

// Counts the events being handled, for as long as one runs.
class Nesting {
 public:
  explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  ~Nesting() { --depth_; }

 private:
  int& depth_;
};

// The result registers in the order of InterruptedState's numbers_.
struct Register {
  Variable* Quarn::*variable;
  std::size_t size;
};
constexpr Register kRegisters[] = {{&Quarn::SystemInt, 4},
                                   {&Quarn::SystemFloat, 4},
                                   {&Quarn::SystemDouble, 8},
                                   {&Quarn::SystemInt64, 8},
                                   {&Quarn::SystemPointer, 4}};

template <class Step>
void ForEachRegister(Quarn& q, std::uint8_t* saved, Step step) {
  for (const Register& r : kRegisters) {
    if (Variable* v = q.*r.variable) step(v->Data, saved, r.size);
    saved += r.size;
  }
}

}  // namespace

InterruptedState::InterruptedState(Quarn& q) : epoch_(q.ChainEpoch) {
  q.StringsMayChange();  // the result is saved whole, and the handler may write strings
  for (int i = 0; i < kEventEntryCount; ++i) entries_[i] = q.ConstantTable[kEventEntries[i]];
  ForEachRegister(q, numbers_, [](std::uint8_t* data, std::uint8_t* saved, std::size_t size) {
    std::memcpy(saved, data, size);
  });
  pointerTarget_ = q.SystemPointer ? q.SystemPointer->Target : nullptr;
  if (q.SystemString) {
    const char* text = reinterpret_cast<const char*>(q.SystemString->Base);
    text_.assign(text, strnlen(text, static_cast<std::size_t>(q.SystemString->Dims[0])));
  }
  stringResult_ = q.StringResult;
  SaveArrays(q.DecimalPrec.Next);
  for (Variable* chain : q.ScopeStack) SaveArrays(chain);
}

void InterruptedState::SaveArrays(Variable* chain) {
  for (Variable* v = chain; v; v = v->Next)
    if (v->IsArray) elements_.push_back({v, v->Data, v->Capacity});
}

// An array saved before the event is still a variable of the program when the chains are
// unchanged, or when a walk finds it there: the event may have deleted it.
bool InterruptedState::StillLinked(Quarn& q, const Variable* array) const {
  if (q.ChainEpoch == epoch_) return true;
  auto inChain = [array](const Variable* chain) {
    for (const Variable* v = chain; v; v = v->Next)
      if (v == array) return true;
    return false;
  };
  return inChain(q.DecimalPrec.Next) ||
         std::any_of(q.ScopeStack.begin(), q.ScopeStack.end(), inChain);
}

void InterruptedState::Restore(Quarn& q) {
  for (int i = 0; i < kEventEntryCount; ++i)
    if (kEventEntries[i] != kEventMenuIdEntry) q.ConstantTable[kEventEntries[i]] = entries_[i];
  ForEachRegister(q, numbers_, [](std::uint8_t* data, std::uint8_t* saved, std::size_t size) {
    std::memcpy(data, saved, size);
  });
  if (q.SystemPointer) q.SystemPointer->Target = pointerTarget_;
  q.StringsMayChange();
  if (q.SystemString) q.SetSystemString(text_.c_str());
  q.StringResult = stringResult_;
  for (const Element& e : elements_) {
    if (!StillLinked(q, e.array)) continue;
    e.array->Data = e.data;
    e.array->Capacity = e.capacity;
  }
}

bool Quarn::RunEventSubroutine(const char* name, const EventValues& event, std::int32_t& result) {
  result = 0;
  if (ErrorCode != 0 || ProgramEnded || LineTable.empty() || StopIfRequested()) return false;
  // A handler that causes its own event again without end stops here, not in a stack overflow.
  if (EventDepth >= kMaxNestedEvents) return Fail(ERR_STACK_FULL), false;
  Nesting nesting(EventDepth);
  InterruptedState interrupted(*this);
  const std::int32_t values[kEventEntryCount] = {event.Message, event.Param1,    event.Param2,
                                                 event.X,       event.Y,         event.Notify,
                                                 event.MenuId,  event.ControlId, event.Window};
  for (int i = 0; i < kEventEntryCount; ++i) ConstantTable[kEventEntries[i]] = values[i];
  std::uint32_t lineIndex = LineIndex;
  auto call = Lines.Take();
  call->Code = CMD_CALL;
  SetArgText(*call, 0, name, kVariableRef);
  call->Count = 1;
  call->Rest = call->Args[0];
  bool ok = CallSub(*call) && !Failed();
  if (ok && call->ResultType == T_INT)
    result = static_cast<std::int32_t>(ReadCell(SystemInt->Data));
  // A failed event keeps its line for the error box, and ends the loop it ran in.
  if (ok)
    LineIndex = lineIndex;
  else if (!ModalLoops.empty())
    ModalLoops.back()->End();
  interrupted.Restore(*this);
  return ok;
}

}  // namespace quarn
