// Compiled expressions of two operands and one operator, evaluated without the steps' loop.
//
// Most conditions and many assignments are one variable or literal compared with, added to
// or combined with another (k > last, k + 1, a[k] > a[k + 1]). Their steps are two loads and
// one operation: done here in the order the loop does them, with the same reads and the same
// operation (ApplyStep), so the results and failures are the loop's.
#include "compiled_expressions.h"
#include "integer_steps.h"

namespace quarn {

bool CompiledExpression::IsPairShape() const {
  auto isLoad = [](const Instruction& in, int slot) {
    return in.slot == slot &&
           (in.code == Instruction::kLiteral || in.code == Instruction::kVariable);
  };
  const std::vector<Instruction>& c = code_;
  return c.size() == 5 && !joins_ && calls_.empty() && tail_ == Tail::kNone && isLoad(c[0], 0) &&
         isLoad(c[1], 1) && c[2].code == Instruction::kApply && c[2].slot == 0 && c[2].right == 1 &&
         c[3].code == Instruction::kEndGroup && c[4].code == Instruction::kEnd;
}

Evaluated CompiledExpression::EvaluatePair(Quarn& q, double& result) {
  // An operand as the steps' loop loads it; false where the loop gives up.
  auto load = [&q](const Instruction& in, double& v) {
    if (in.code == Instruction::kLiteral) {
      v = in.number;  // negated when flattened
      return true;
    }
    if (!ReadNumber(q, *in.variable, v)) return false;
    if (in.negated) v = -v;
    return true;
  };
  const Instruction* c = code_.data();
  double a, b;
  if (!load(c[0], a) || !load(c[1], b) || !ApplyStep(c[2].index, a, b)) {
    q.ErrorCode = 0;  // the text evaluator decides, a division by zero included
    return Evaluated::kDeclined;
  }
  q.StringResult = q.WideResult = false;
  result = a;
  return Evaluated::kValue;
}

}  // namespace quarn
