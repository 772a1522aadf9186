// Calls of subroutines: where a call's arguments come from, and the parameter records that
// calls keep for reuse, one chain for each call depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parsed_line.h"
#include "variable.h"

namespace quarn {

class Quarn;
struct CallArgument;

// The arguments of one call: the argument texts 1.. of a call line, evaluated as EvalArg
// evaluates them, or the slots of a call inside an expression, which give the same values
// without being written into a call line and read back.
class CallArguments {
 public:
  explicit CallArguments(ParsedLine& line)
      : line_(&line), count_(line.Count > 0 ? line.Count - 1 : 0) {}
  CallArguments(const CallArgument* slots, int count) : slots_(slots), count_(count) {}
  int Count() const { return count_; }
  // Argument `i` (from 0), of any type; false with ErrorCode set.
  bool Evaluate(Quarn& q, int i, Value& value);

 private:
  bool EvaluateSlot(Quarn& q, const CallArgument& slot, Value& value);
  ParsedLine* line_ = nullptr;
  const CallArgument* slots_ = nullptr;
  int count_ = 0;
  std::string text_;  // a slot's literal text, which the value may point into
};

// Whether a parameter made from template `t` has storage of its own.
inline bool TemplateHasStorage(const Variable* t) { return !t->SharedData && t->Type != USER_0; }
// Gives a new parameter record the shape of its template.
void ShapeParameter(Variable* p, const Variable* t);

// Parameter chains of finished calls, by call depth. A call at a depth takes the chain
// kept there and makes it its parameters again when it has the shape of its subroutine's
// templates; the chain is the call's while it runs, and is kept again when it ends.
//
// A kept chain also keeps the ChainEpoch its call's scope had when it began: a call of the
// same subroutine that gets the same records, while the globals and the templates are
// those of then, begins in the same scope, so the names found in that epoch stay found.
class CallFrames {
 public:
  CallFrames() = default;
  CallFrames(const CallFrames&) = delete;
  CallFrames& operator=(const CallFrames&) = delete;
  ~CallFrames();
  // The parameters of `templates` (a template head) made from the chain kept at `depth`,
  // as new copies of the templates would be; nullptr when there is none of that shape.
  Variable* Reuse(std::size_t depth, const Variable* templates);
  // The call at `depth` has its parameters `head` (from Reuse when `reused`) as its scope
  // now: gives it its epoch, a new one or that of the last such call.
  void Begin(Quarn& q, std::size_t depth, const Variable* templates, bool reused);
  // Keeps the parameter chain `head` of a finished call, its locals freed, at `depth`;
  // false, with nothing kept, for a chain that holds other records than parameters.
  bool Keep(std::size_t depth, Variable* head);
  // A parameter list was declared: a template head seen before may be another one now.
  void TemplatesDeclared() { ++declarations_; }

 private:
  struct Frame {
    Variable* head = nullptr;  // kept parameters; nullptr while a call uses them
    const Variable* templates = nullptr;
    std::uint64_t epoch = 0, globals = 0, declarations = 0;  // when its call began
  };
  std::vector<Frame> frames_;
  std::uint64_t declarations_ = 0;
};

}  // namespace quarn
