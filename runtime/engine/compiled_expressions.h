// Expressions compiled once: see compiled_expressions.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "evaluation.h"
#include "quarn.h"

namespace quarn {

class CompiledExpression;

// How a compiled expression's evaluation went: a value (StringResult telling which kind), a
// failure with ErrorCode set as the text evaluator sets it, or left to the text evaluator.
enum class Evaluated : std::uint8_t { kValue, kFailed, kDeclined };

// A variable reference of a compiled expression: a name, perhaps with subscripts. The
// record it names is kept while the chains stay as they were.
struct VariableRef {
  struct Subscript {
    SubscriptForm form = SubscriptForm::kLiteral;
    std::int64_t literal = 0;
    std::unique_ptr<CompiledExpression> expression;
    std::unique_ptr<VariableRef> variable;
  };
  std::string name;
  std::uint32_t key = 0;  // NameKeyOf(name)
  int subscriptCount = 0;
  Subscript subscripts[3];
  Variable* found = nullptr;
  std::uint64_t epoch = 0;

  Variable* Record(Quarn& q) {
    if (epoch != q.ChainEpoch) {
      found = q.LookUpName(name.c_str(), name.size(), key);
      epoch = q.ChainEpoch;
    }
    return found;
  }
};

// Parses a reference text (a name, or a name with subscripts, blanks after it allowed) the
// way FindVariable reads it; false for any other reference.
bool ParseVariableRef(const char* text, std::size_t length, VariableRef& ref);
// The variable a reference names with its element selected, as FindVariable gives it;
// nullptr (perhaps with ErrorCode set) when the text path must decide instead.
Variable* LocateArrayOrString(Quarn& q, Variable* v, VariableRef& ref);
inline Variable* LocateVariable(Quarn& q, VariableRef& ref) {
  Variable* v = ref.Record(q);
  if (!v || (!v->IsArray && v->Type != T_STRING)) return v;
  if (v == q.SystemString) q.PayStringResult();  // the program reads or writes it next
  return LocateArrayOrString(q, v, ref);
}

// The number a reference names, as the text evaluator reads a numeric variable; false when
// it names none, or a 64-bit integer, whose arithmetic is exact (the text path decides then).
inline bool ReadNumber(Quarn& q, VariableRef& ref, double& value) {
  Variable* v = LocateVariable(q, ref);
  if (!v || !IsNumericType(v->Type) || v->Type == T_INT64 || v->Type == T_UINT64) return false;
  value = v->Data ? NumberOfElement(v->Type, v->Data) : 0;
  return true;
}

class CompiledExpression {
 public:
  enum class OperandKind : std::uint8_t { kLiteral, kConstant, kGroup, kVariable, kText, kCall };
  struct Operand {
    OperandKind kind = OperandKind::kLiteral;
    bool negated = false;
    int index = 0;  // constant index, group, variable or text
    double number = 0;
  };
  struct Group {
    int first = 0, count = 0;  // operands
    int firstStep = 0, steps = 0;
    int passId = 0;     // the groups of one parenthesis group (its items) share it
    int pass = -1;      // passes_: where the text evaluator goes on when this group declines
    int textCall = -1;  // a lone call of a function that gives a text: its slot is a text
  };
  // The text of a pass as the text evaluator starts it, with how many number groups and
  // string slots before it and its first call: where the text evaluator goes on, with the
  // results made so far, when compiled steps decline after a call.
  struct Pass {
    std::string text;
    int groups = 0, names = 0, firstCall = 0;
  };
  // A last pass on texts: one call, a comparison of two texts, or texts joined by '+', of
  // calls, string literals and string variables.
  enum class Tail : std::uint8_t { kNone, kCall, kCompare, kJoin };
  // A call of the last group: the callee's text, and for each argument a slot kind with
  // its group (kNumberSlot) or its lone name (kNameSlot).
  struct CallSite {
    std::string callee;
    int code = -1;  // the command a callee token names
    std::vector<std::pair<char, int>> args;
    mutable Quarn::CalleeCache found;  // the subroutine the callee names
  };

  // The compiled form of `text`, or nullptr when the text is not one compiled expressions
  // cover: numbers, constants, variables and array elements with operators, or string
  // literals and string variables joined by '+'. With `partly`, also the first groups of
  // any other text: the text evaluator goes on from there (calls, strings).
  static std::unique_ptr<CompiledExpression> Compile(const char* text, bool partly);

  // Evaluates as EvalExpression would, on the condition that ErrorCode is 0: a number, or a
  // text in SYSTEM_STRING0, with StringResult telling which. kDeclined when the text
  // evaluator must evaluate instead; ErrorCode is 0 again then, and nothing else has
  // changed that the text evaluator would not change the same way.
  Evaluated Evaluate(Quarn& q, double& result);
  bool JoinsTexts() const { return joins_; }
  // What the last joining wrote into SYSTEM_STRING0: `used` bytes, of which the first
  // `firstLength` came from `firstText`, the storage of its first operand (or nullptr).
  struct Joined {
    const char* firstText = nullptr;
    std::size_t firstLength = 0, used = 0;
  };
  const Joined& LastJoined() const { return joined_; }
  // A joining that starts with the text at `element` appended to its end in place, when
  // that is what the joining and storing it there into `capacity` bytes would leave (see
  // compiled_expressions.cpp); false, with nothing changed, when it is not.
  bool AppendInPlace(Quarn& q, std::uint8_t* element, std::int32_t capacity);
  bool Partial() const { return partial_; }
  // Calls are made when it is evaluated: a second evaluation would make them again.
  bool HasCalls() const { return !calls_.empty(); }

 private:
  friend class ExpressionCompiler;
  // The groups as one sequence of steps, run in a single loop: operands loaded into the
  // group's values, operators applied, group results kept.
  struct Instruction {
    // kCall makes call `index`; kCallResult loads its result.
    enum Code : std::uint8_t {
      kTextResult,  // call `index` gave a text: a text slot
      kLiteral,
      kConstant,
      kGroup,
      kVariable,
      kApply,
      kEndGroup,
      kEnd,
      kCall,
      kCallResult
    };
    Code code;
    bool negated;
    std::uint8_t slot, right;  // values[slot] (op) values[right]
    int index;                 // constant, group, variable or operator
    double number;
    VariableRef* variable;  // kVariable: variables_[index]
  };
  // The calls of one evaluation: their results, how many were made, and whether one failed.
  struct CallState;
  void Flatten();
  bool IsOffsetShape() const;
  Evaluated EvaluateOffset(Quarn& q, double& result);
  bool IsPairShape() const;  // operand_pairs.cpp
  Evaluated EvaluatePair(Quarn& q, double& result);
  Evaluated EvaluateWithCalls(Quarn& q, double& result);
  bool MakeCall(Quarn& q, int index, const double* groups, CallState& calls) const;
  bool Run(Quarn& q, double* groups, CallState* calls);
  bool RunTail(Quarn& q, const CallState& calls, double& result);
  const std::string& SlotText(int index, const CallState& calls) const;
  std::vector<std::string> ResumeNames(const CallState& calls, int count) const;
  bool Join(Quarn& q);
  bool FindJoined(Quarn& q, Variable** found);
  void JoinedPart(std::size_t i, Variable* const* found, const char*& text,
                  std::size_t& length) const;

  std::vector<Operand> operands_;
  std::vector<int> ops_;  // while compiling: the operator after each operand
  std::vector<CombineStep> steps_;
  std::vector<Instruction> code_;
  std::vector<Group> groups_;
  std::vector<std::unique_ptr<VariableRef>> variables_;
  std::vector<std::string> texts_;  // string literals of a joining
  bool joins_ = false;
  // "n+(v+c)" or "n+(v-c)" with number literals n and c, the compiler's form of a subscript
  // a[v+c] (n is 0): evaluated with the same operations, without running the steps.
  bool offset_ = false;
  bool pair_ = false;  // two operands, one operator
  Joined joined_;
  // A partly compiled text: where the text evaluator goes on, and the texts of the name
  // slots its first groups left (the number slots are the groups' results).
  bool partial_ = false;
  std::string resume_;
  std::vector<std::string> slotNames_;
  // An expression with calls: the passes from its first call on (Pass).
  std::vector<CallSite> calls_;
  std::vector<Pass> passes_;
  Tail tail_ = Tail::kNone;
  int tailFirst_ = 0, tailCount_ = 0, tailOp_ = 0, tailPass_ = -1;
  // The string slots' references of names, nullptr for a negated name or a text, and the
  // call whose text a slot holds, -1 for a name or a literal (whose text is in slotNames_).
  std::vector<VariableRef*> slotRefs_;
  std::vector<int> slotCalls_;
  std::string joinedText_;  // a last pass's joined texts, kept for its room
  VariableRef* LoneReference(int index) const { return slotRefs_[static_cast<std::size_t>(index)]; }
};

// Compiled expressions by text, with the texts that have none; bounded in size.
// An entry is shared with its evaluation, which a call inside it may outlive the entry
// in the cache.
class ExpressionCache {
 public:
  std::shared_ptr<CompiledExpression> Find(const char* text);

 private:
  static constexpr std::size_t kMostEntries = 4096;
  std::string key_;
  std::unordered_map<std::string, std::shared_ptr<CompiledExpression>> entries_;
};

}  // namespace quarn
