// Calls of subroutines: where a call's arguments come from, and the parameter records that
// calls keep for reuse, one chain for each call depth.
#pragma once
#include <cstddef>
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
class CallFrames {
 public:
  CallFrames() = default;
  CallFrames(const CallFrames&) = delete;
  CallFrames& operator=(const CallFrames&) = delete;
  ~CallFrames();
  // The parameters of `templates` (a template head) made from the chain kept at `depth`,
  // as new copies of the templates would be; nullptr when there is none of that shape.
  Variable* Reuse(std::size_t depth, const Variable* templates);
  // Keeps the parameter chain `head` of a finished call, its locals freed, at `depth`;
  // false, with nothing kept, for a chain that holds other records than parameters.
  bool Keep(std::size_t depth, Variable* head);

 private:
  std::vector<Variable*> chains_;
};

}  // namespace quarn
