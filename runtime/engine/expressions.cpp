// Argument evaluation and expressions.
#include "quarn.h"

namespace quarn {

Value* Quarn::EvalArg(Value& value, ParsedLine& line, int index, int) {
  value = Value{};
  if (index >= line.Count) Fail(56);
  else Fail(1);
  return nullptr;
}

double Quarn::EvalExpression(const char*) {
  Fail(1);
  return 0;
}

}  // namespace quarn
