// Expressions compiled once.
//
// The text evaluator finds the innermost group of an expression, evaluates it, writes its
// result back into the text and starts again. A compiled expression takes those same
// groups in the same order once, at compile time, and keeps each group's operands and the
// operations CombineNumbers would do on them (PlanCombination), as one sequence of steps;
// running it applies the text evaluator's own arithmetic (ApplyOperator), so results,
// rounding and the order in which array elements are selected stay the same.
//
// Compiled expressions cover numbers, constants, numeric variables and array elements with
// the operators, and texts joined by '+'. Of any other text the groups before the first
// uncovered one are compiled, and the text evaluator goes on from the text as its own
// passes would have left it (Quarn::ResumeExpression). Every run-time case off the plain
// path (a string, label or missing variable, an index out of range, a division by zero)
// makes the compiled form decline before anything has happened that the text evaluator
// does not do again in the same way (selecting array elements).
#include "compiled_expressions.h"

#include <algorithm>
#include <cstring>

#include "builtin_functions.h"
#include "conversions.h"
#include "evaluation.h"
#include "integer_steps.h"
#include "text.h"

namespace quarn {
namespace {

// Calls one group may hold: the results of all of them wait until the group is combined.
constexpr std::size_t kMaxCalls = 8;

bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '$'; }

// Slot bytes in a text itself, which the marks of evaluated groups would be confused with.
bool HasSlotBytes(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p >= 1 && *p <= 7) return true;
  return false;
}

}  // namespace

// Builds a CompiledExpression by running the text evaluator's passes symbolically.
class ExpressionCompiler {
 public:
  explicit ExpressionCompiler(CompiledExpression& out) : out_(out) {}
  bool Compile(const char* text, bool partly);
  bool CompileJoining(const char* text);

 private:
  // A string slot: a lone name (variable), a string literal (text) or the text of a call.
  struct Lone {
    int variable;
    bool negated;
    int text = -1, call = -1;
  };
  // The operands of one comma-separated item of a group.
  struct Item {
    int first, count;
  };
  using Mark = std::pair<char, int>;
  bool Resume(std::size_t length);
  bool RecordPass(const std::string& text, std::size_t operands, int groups, int names,
                  std::size_t calls, bool last);
  void FillSlots();
  std::vector<std::string> LoneNames() const;
  bool ReadGroup(char* p, std::vector<Item>& items, char*& end);
  bool CompileItems(const std::vector<Item>& items, std::vector<Mark>& marks);
  bool CompileLast(const Item& item);
  bool AddNumberGroup(const Item& item);
  bool ReadOperand(char*& p, CompiledExpression::Operand& o);
  bool ReadName(char*& p, CompiledExpression::Operand& o);
  bool ReadCall(char*& p, char* marks, CompiledExpression::Operand& o);
  void WriteMarks(char* start, char* end, const std::vector<Mark>& marks);
  void PlanSteps(int first, int count);

  CompiledExpression& out_;
  char work_[kWorkingCopy + 3] = {};
  std::vector<Lone> lone_;             // the string slots, in their order
  std::vector<std::string> rawNames_;  // each variable's text as the text evaluator reads it
  int numberGroups_ = 0;
  int passId_ = 0;
  // Calls are compiled where the text evaluator makes them while it reads the operands,
  // before it resolves any name of their group; never in subscripts.
  bool callsAllowed_ = false;
};

bool ExpressionCompiler::Compile(const char* text, bool partly) {
  std::size_t length = std::strlen(text);
  if (length > kWorkingCopy || HasSlotBytes(text)) return false;
  std::memcpy(work_, text, length + 1);
  callsAllowed_ = partly;
  for (;; ++passId_) {
    char* group = InnermostGroup(work_);
    // A group that stays with the text evaluator leaves nothing behind.
    std::size_t operands = out_.operands_.size(), variables = out_.variables_.size();
    std::size_t groups = out_.groups_.size(), steps = out_.steps_.size();
    std::size_t calls = out_.calls_.size(), texts = out_.texts_.size(), lones = lone_.size();
    int numberGroups = numberGroups_;
    auto giveUp = [&] {
      out_.calls_.resize(calls);
      out_.operands_.resize(operands);
      out_.ops_.resize(operands);
      out_.variables_.resize(variables);
      rawNames_.resize(variables);
      out_.groups_.resize(groups);
      out_.steps_.resize(steps);
      out_.texts_.resize(texts);
      out_.tail_ = CompiledExpression::Tail::kNone;
      lone_.resize(lones);
      numberGroups_ = numberGroups;
      return partly && Resume(length);
    };
    std::string passText(work_, length);
    std::vector<Item> items;
    char* end = nullptr;
    if (!ReadGroup(group ? group + 1 : work_, items, end)) return giveUp();
    int groupsBefore = static_cast<int>(groups), namesBefore = static_cast<int>(lones);
    if (!group) {
      if (*end != 0 || items.size() != 1 || !CompileLast(items[0]) ||
          !RecordPass(passText, operands, groupsBefore, namesBefore, calls, true))
        return giveUp();
      FillSlots();
      return true;
    }
    if (*end != ')') return giveUp();  // an unclosed group
    std::vector<Mark> marks;
    if (!CompileItems(items, marks) ||
        !RecordPass(passText, operands, groupsBefore, namesBefore, calls, false))
      return giveUp();
    WriteMarks(group, end, marks);
  }
}

// The text evaluator goes on from here with the groups compiled so far; worth it only when
// there are some. Text slots would leave holes in its number slots, which later groups
// might need.
bool ExpressionCompiler::Resume(std::size_t length) {
  if (out_.groups_.empty() && lone_.empty()) return false;
  for (const Lone& lone : lone_)
    if (lone.call >= 0) return false;
  out_.partial_ = true;
  out_.resume_.assign(work_, length);
  FillSlots();
  return true;
}

// A pass from the first call on keeps its text: when the calls' results or the variables
// read after them are none that compiled steps combine, the text evaluator goes on from
// there with the results. A constant is read where it stands, between the calls; such
// passes stay with the text evaluator.
bool ExpressionCompiler::RecordPass(const std::string& text, std::size_t operands, int groups,
                                    int names, std::size_t calls, bool last) {
  if (out_.calls_.empty()) return true;
  if (out_.calls_.size() > calls)
    for (std::size_t i = operands; i < out_.operands_.size(); ++i)
      if (out_.operands_[i].kind == CompiledExpression::OperandKind::kConstant) return false;
  int pass = static_cast<int>(out_.passes_.size());
  out_.passes_.push_back({text, groups, names, static_cast<int>(calls)});
  for (std::size_t g = static_cast<std::size_t>(groups); g < out_.groups_.size(); ++g)
    out_.groups_[g].pass = pass;
  if (last) out_.tailPass_ = pass;
  return true;
}

void ExpressionCompiler::FillSlots() {
  out_.slotNames_ = LoneNames();
  out_.slotRefs_.clear();
  out_.slotCalls_.clear();
  for (const Lone& lone : lone_) {
    bool name = lone.text < 0 && lone.call < 0 && !lone.negated;
    out_.slotRefs_.push_back(name ? out_.variables_[static_cast<std::size_t>(lone.variable)].get()
                                  : nullptr);
    out_.slotCalls_.push_back(lone.call);
  }
}

std::vector<std::string> ExpressionCompiler::LoneNames() const {
  std::vector<std::string> names;
  for (const Lone& lone : lone_) {
    if (lone.text >= 0)
      names.push_back(out_.texts_[static_cast<std::size_t>(lone.text)]);
    else if (lone.call >= 0)
      names.emplace_back();  // the call's text, when it is made
    else
      names.push_back((lone.negated ? "-" : "") +
                      rawNames_[static_cast<std::size_t>(lone.variable)]);
  }
  return names;
}

// Marks an evaluated group in the working copy as the text evaluator marks its items: for
// each the slot byte and the slot's index plus one, then blanks up to its ')'.
void ExpressionCompiler::WriteMarks(char* start, char* end, const std::vector<Mark>& marks) {
  char* p = start;
  for (const Mark& mark : marks) {
    *p++ = mark.first;
    *p++ = static_cast<char>(mark.second + 1);
  }
  for (; p <= end; ++p) *p = ' ';
}

// One group's operands and operators, up to its ')' or the end of the text, as its
// comma-separated items.
bool ExpressionCompiler::ReadGroup(char* p, std::vector<Item>& items, char*& end) {
  int first = static_cast<int>(out_.operands_.size());
  int operands = 0, ops = 0, itemOps = 0;
  bool wantOperand = true, negated = false;
  auto endItem = [&] {
    if (operands == 0 || itemOps != operands - 1) return false;
    items.push_back({first, operands});
    first = static_cast<int>(out_.operands_.size());
    operands = itemOps = 0;
    return true;
  };
  for (;;) {
    p = SkipBlanks(p);
    if (*p == 0 || *p == ')') break;
    if (wantOperand) {
      if (*p == '-') {
        negated = true;
        ++p;
        continue;
      }
      CompiledExpression::Operand o;
      if (!ReadOperand(p, o)) return false;
      o.negated = o.negated || negated;
      negated = false;
      out_.operands_.push_back(o);
      out_.ops_.push_back(0);
      ++operands;
      wantOperand = false;
      continue;
    }
    // The text evaluator skips other characters here; such texts stay with it.
    if (!IsOperatorChar(*p) || ops == kMaxOperators) return false;
    const char* at = p;
    int op = ReadOperator(at);
    p += at - p;
    ++ops;
    wantOperand = true;
    if (op == ',') {
      if (!endItem()) return false;
      continue;
    }
    out_.ops_.back() = op;
    ++itemOps;
  }
  end = p;
  return endItem();
}

// The items of an inner group: a lone name or string literal is a string slot, as is a lone
// call of a function that gives a text; any other item is a number group.
bool ExpressionCompiler::CompileItems(const std::vector<Item>& items, std::vector<Mark>& marks) {
  using Kind = CompiledExpression::OperandKind;
  for (const Item& item : items) {
    const CompiledExpression::Operand& only = out_.operands_[static_cast<std::size_t>(item.first)];
    bool lone = item.count == 1;
    bool textCall = lone && only.kind == Kind::kCall && !only.negated &&
                    ReturnsText(out_.calls_[static_cast<std::size_t>(only.index)].code);
    if (lone && (only.kind == Kind::kVariable || only.kind == Kind::kText || textCall)) {
      // The text evaluator keeps such an item as a name or a text, in a string slot.
      if (lone_.size() == static_cast<std::size_t>(kStringSlots)) return false;
      if (only.kind == Kind::kText && only.negated) return false;
      Lone slot{only.index, only.negated};
      if (only.kind == Kind::kText) slot = {-1, false, only.index};
      if (textCall) {
        // Its group only makes the call; it counts as a number slot here too.
        if (numberGroups_ == kNumericSlots || !AddNumberGroup(item)) return false;
        ++numberGroups_;
        out_.groups_.back().textCall = only.index;
        slot = {-1, false, -1, only.index};
      }
      lone_.push_back(slot);
      marks.push_back({only.kind == Kind::kVariable ? kNameSlot : kStringSlot,
                       static_cast<int>(lone_.size()) - 1});
      continue;
    }
    if (numberGroups_ == kNumericSlots || !AddNumberGroup(item)) return false;
    ++numberGroups_;
    marks.push_back({kNumberSlot, static_cast<int>(out_.groups_.size()) - 1});
  }
  return true;
}

// The last pass: a number group, or texts (Tail) where it has a call.
bool ExpressionCompiler::CompileLast(const Item& item) {
  using Kind = CompiledExpression::OperandKind;
  using Tail = CompiledExpression::Tail;
  bool texts = false, calls = false;
  for (int i = 0; i < item.count; ++i) {
    const CompiledExpression::Operand& o = out_.operands_[static_cast<std::size_t>(item.first + i)];
    texts = texts || o.kind == Kind::kText;
    calls = calls || o.kind == Kind::kCall;
  }
  const CompiledExpression::Operand& first = out_.operands_[static_cast<std::size_t>(item.first)];
  bool loneCall = item.count == 1 && first.kind == Kind::kCall && !first.negated;
  if (!texts && !loneCall) {
    if (numberGroups_ == kNumericSlots) return false;
    ++numberGroups_;
    return AddNumberGroup(item);
  }
  if (!calls) return false;
  int op = out_.ops_[static_cast<std::size_t>(item.first)];
  Tail tail = loneCall ? Tail::kCall : Tail::kNone;
  if (item.count == 2 && Precedence(op) == 2) tail = Tail::kCompare;
  if (item.count >= 2 && op == '+') {
    tail = Tail::kJoin;
    for (int i = 0; i + 1 < item.count; ++i)
      if (out_.ops_[static_cast<std::size_t>(item.first + i)] != '+') return false;
  }
  if (tail == Tail::kNone) return false;
  for (int i = 0; i < item.count; ++i) {
    const CompiledExpression::Operand& o = out_.operands_[static_cast<std::size_t>(item.first + i)];
    if (o.negated || (o.kind != Kind::kText && o.kind != Kind::kCall && o.kind != Kind::kVariable))
      return false;
  }
  out_.tail_ = tail;
  out_.tailFirst_ = item.first;
  out_.tailCount_ = item.count;
  out_.tailOp_ = op;
  return true;
}

bool ExpressionCompiler::AddNumberGroup(const Item& item) {
  for (int i = 0; i < item.count; ++i)
    if (out_.operands_[static_cast<std::size_t>(item.first + i)].kind ==
        CompiledExpression::OperandKind::kText)
      return false;
  out_.ops_[static_cast<std::size_t>(item.first + item.count - 1)] = 0;
  CompiledExpression::Group group;
  group.first = item.first;
  group.count = item.count;
  group.firstStep = static_cast<int>(out_.steps_.size());
  group.steps = item.count - 1;
  group.passId = passId_;
  out_.groups_.push_back(group);
  PlanSteps(item.first, item.count);
  return true;
}

// The operations CombineNumbers does on the group's values, in its order.
void ExpressionCompiler::PlanSteps(int first, int count) {
  CombineStep steps[kMaxOperators];
  PlanCombination(&out_.ops_[static_cast<std::size_t>(first)], count, steps);
  out_.steps_.insert(out_.steps_.end(), steps, steps + count - 1);
}

bool ExpressionCompiler::ReadOperand(char*& p, CompiledExpression::Operand& o) {
  using Kind = CompiledExpression::OperandKind;
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == kNumberSlot || c == kNameSlot) {
    int index = static_cast<unsigned char>(p[1]) - 1;
    p += 2;
    if (c == kNumberSlot) {
      o.kind = Kind::kGroup;
      o.index = index;
    } else {
      o.kind = Kind::kVariable;
      o.index = lone_[static_cast<std::size_t>(index)].variable;
      o.negated = lone_[static_cast<std::size_t>(index)].negated;
    }
  } else if (c == kConstantByte) {
    if (p[1] == 0 || p[2] == 0) return false;
    o.kind = Kind::kConstant;
    o.index = ConstantNumber(static_cast<unsigned char>(p[1]), static_cast<unsigned char>(p[2]));
    if (o.index < 0 || o.index >= kConstantCount) return false;
    p += 3;
  } else if (c == '"') {
    char* close = std::strchr(p + 1, '"');
    if (!close) return false;
    o.kind = Kind::kText;
    o.index = static_cast<int>(out_.texts_.size());
    out_.texts_.emplace_back(p + 1, close);
    p = close + 1;
  } else if (IsDigit(*p) || *p == '.' || *p == '&') {
    o.kind = Kind::kLiteral;
    NumberForm form;
    std::int64_t bits;
    p = ReadNumberLiteral(p, o.number, form, bits);
    if (form == NumberForm::kWide) return false;  // 64-bit arithmetic is the text path's
  } else if (c == kCommandByte && callsAllowed_) {
    char* marks = NameEnd(p);
    if (!IsSlotMarker(*marks) || !ReadCall(p, marks, o)) return false;
  } else if (IsLetter(*p)) {
    if (!ReadName(p, o)) return false;
  } else {
    return false;
  }
  // After an operand only an operator, a ')' or the end may follow.
  char next = *SkipBlanks(p);
  return next == 0 || next == ')' || IsOperatorChar(next);
}

// A name ends, as for the text evaluator, at an operator, a mark or a ')' outside brackets;
// a mark right after it makes it a call.
bool ExpressionCompiler::ReadName(char*& p, CompiledExpression::Operand& o) {
  char* q = NameEnd(p);
  if (IsSlotMarker(*q)) return callsAllowed_ && ReadCall(p, q, o);
  auto ref = std::make_unique<VariableRef>();
  if (!ParseVariableRef(p, static_cast<std::size_t>(q - p), *ref)) return false;
  o.kind = CompiledExpression::OperandKind::kVariable;
  o.index = static_cast<int>(out_.variables_.size());
  out_.variables_.push_back(std::move(ref));
  rawNames_.emplace_back(p, q);
  p = q;
  return true;
}

// A call: the callee's text up to the marks, then the marks of its arguments, as the text
// evaluator reads them (groups and lone names are all the marks compiling writes).
bool ExpressionCompiler::ReadCall(char*& p, char* marks, CompiledExpression::Operand& o) {
  if (out_.calls_.size() == kMaxCalls) return false;
  CompiledExpression::CallSite site;
  site.callee.assign(p, marks);
  if (static_cast<unsigned char>(*p) == kCommandByte && marks - p >= 3)
    site.code = CommandNumber(static_cast<unsigned char>(p[1]), static_cast<unsigned char>(p[2]));
  char* q = marks;
  for (; IsSlotMarker(*q) && q[1]; q += 2)
    site.args.push_back({*q, static_cast<unsigned char>(q[1]) - 1});
  o.kind = CompiledExpression::OperandKind::kCall;
  o.index = static_cast<int>(out_.calls_.size());
  out_.calls_.push_back(std::move(site));
  p = q;
  return true;
}

bool ParseVariableRef(const char* text, std::size_t length, VariableRef& ref) {
  const char* end = text + length;
  while (end > text && IsBlank(end[-1])) --end;
  const char* p = text;
  if (p == end || !IsLetter(*p)) return false;
  while (p < end && IsNameCharacter(*p)) ++p;
  ref.name.assign(text, p);
  ref.key = NameKeyOf(ref.name.c_str(), ref.name.size());
  if (p == end) return true;
  if (*p != '[' || end[-1] != ']') return false;
  std::string reference(text, end);
  char texts[3][kArgSlot];
  int n = SplitSubscripts(reference.c_str() + (p - text) + 1, texts);
  if (n < 1) return false;
  // Text after a third subscript is ignored by the text path; such references stay there.
  if (std::count(reference.begin(), reference.end(), ',') >= 3) return false;
  ref.subscriptCount = n;
  for (int d = 0; d < n; ++d) {
    VariableRef::Subscript& s = ref.subscripts[d];
    const char* subscript = SkipBlanks(texts[d]);
    if (*subscript == 0) return false;
    s.form = ClassifySubscript(subscript, s.literal);
    if (s.form == SubscriptForm::kExpression) {
      s.expression = CompiledExpression::Compile(subscript, false);
      if (!s.expression) return false;
    } else if (s.form == SubscriptForm::kVariable) {
      s.variable = std::make_unique<VariableRef>();
      if (!ParseVariableRef(subscript, std::strlen(subscript), *s.variable)) return false;
    }
  }
  return true;
}

namespace {

// Inline: most references look up one element each time they are read.
__attribute__((always_inline)) inline bool SubscriptValue(Quarn& q, VariableRef::Subscript& s,
                                                          std::int64_t& out) {
  switch (s.form) {
    case SubscriptForm::kLiteral:
      out = s.literal;
      return true;
    case SubscriptForm::kExpression: {
      double d;
      if (s.expression->Evaluate(q, d) != Evaluated::kValue) return false;
      out = SubscriptOfNumber(d);
      return true;
    }
    default: {
      Variable* index = LocateVariable(q, *s.variable);
      return index && index->Data && q.SubscriptIndex(index, out);
    }
  }
}

}  // namespace

Variable* LocateArrayOrString(Quarn& q, Variable* v, VariableRef& ref) {
  if (v->Limit == 1 && v->Type == T_STRING) v->Capacity = v->Dims[0];
  if (!v->IsArray) return v;
  if (ref.subscriptCount == 0) {
    v->Data = v->Base;
    return v;
  }
  std::int64_t index[3] = {0, 0, 0};
  if (ref.subscriptCount == 1) {  // most elements: no loop
    if (!SubscriptValue(q, ref.subscripts[0], index[0]) || !q.SubscriptInRange(v, 0, index[0]))
      return nullptr;
    return q.SelectElement(v, index, 1);
  }
  for (int d = 0; d < ref.subscriptCount; ++d)
    if (!SubscriptValue(q, ref.subscripts[d], index[d]) || !q.SubscriptInRange(v, d, index[d]))
      return nullptr;
  return q.SelectElement(v, index, ref.subscriptCount);
}

// Texts joined with '+': string literals and variables, without parentheses. The text
// evaluator resolves every name first, then joins the texts of one flat group.
bool ExpressionCompiler::CompileJoining(const char* text) {
  if (std::strlen(text) > kWorkingCopy) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p == '(' || *p == '@' || *p == '#' || *p == kCommandByte || *p == kConstantByte ||
        (*p >= 1 && *p <= 7))
      return false;
  const char* p = text;
  for (;;) {
    p = SkipBlanks(p);
    CompiledExpression::Operand o;
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      if (!close) return false;
      o.kind = CompiledExpression::OperandKind::kText;
      o.index = static_cast<int>(out_.texts_.size());
      out_.texts_.emplace_back(p + 1, close);
      p = close + 1;
    } else if (IsLetter(*p)) {
      const char* end = p;
      while (*end && !EndsName(*end)) ++end;
      auto ref = std::make_unique<VariableRef>();
      if (!ParseVariableRef(p, static_cast<std::size_t>(end - p), *ref)) return false;
      o.kind = CompiledExpression::OperandKind::kVariable;
      o.index = static_cast<int>(out_.variables_.size());
      out_.variables_.push_back(std::move(ref));
      p = end;
    } else {
      return false;
    }
    out_.operands_.push_back(o);
    if (out_.operands_.size() > static_cast<std::size_t>(kMaxOperands)) return false;
    p = SkipBlanks(p);
    if (*p == 0) break;
    if (*p++ != '+') return false;
  }
  out_.joins_ = true;
  return true;
}

std::unique_ptr<CompiledExpression> CompiledExpression::Compile(const char* text, bool partly) {
  auto compiled = std::make_unique<CompiledExpression>();
  if (ExpressionCompiler(*compiled).Compile(text, false)) {
    compiled->Flatten();
    return compiled;
  }
  compiled = std::make_unique<CompiledExpression>();
  if (ExpressionCompiler(*compiled).CompileJoining(text)) return compiled;
  if (!partly) return nullptr;
  compiled = std::make_unique<CompiledExpression>();
  if (!ExpressionCompiler(*compiled).Compile(text, true)) return nullptr;
  compiled->Flatten();
  return compiled;
}

namespace {

// A string variable's text and its length, as the text evaluator reads it. A string
// parameter that got no argument has no storage: its text is empty.
void StoredText(const Variable* v, const char*& text, std::size_t& length) {
  text = reinterpret_cast<const char*>(v->Data);
  length =
      text ? BoundedLength(text, static_cast<std::size_t>(v->Capacity > 0 ? v->Capacity : 0)) : 0;
}

}  // namespace

struct CompiledExpression::CallState {
  CallResult results[kMaxCalls];
  std::size_t made = 0;
  bool failed = false;
  int declinedGroup = 0;  // the group being computed when the steps declined
};

Evaluated CompiledExpression::Evaluate(Quarn& q, double& result) {
  if (offset_ && !partial_) return EvaluateOffset(q, result);
#if QUARN_FAST_PATHS
  if (pair_ && !partial_) return EvaluatePair(q, result);
#endif
  if (!calls_.empty()) return EvaluateWithCalls(q, result);
  double groups[kNumericSlots + 1];
  if (!(joins_ ? Join(q) : Run(q, groups, nullptr))) {
    q.ErrorCode = 0;
    return Evaluated::kDeclined;
  }
  if (partial_) {
    // From here on the text evaluator decides everything, failures included.
    result =
        q.ResumeExpression(resume_.data(), resume_.size(), groups, static_cast<int>(groups_.size()),
                           slotNames_.data(), static_cast<int>(slotNames_.size()));
    return q.Failed() ? Evaluated::kFailed : Evaluated::kValue;
  }
  q.StringResult = joins_;
  q.WideResult = false;
  result = joins_ ? 0 : groups[groups_.size() - 1];
  return Evaluated::kValue;
}

// Before the first call nothing has happened that the text evaluator would not redo; after
// it, the text evaluator goes on from the pass that declined, with the results made, so
// that no call is made twice.
Evaluated CompiledExpression::EvaluateWithCalls(Quarn& q, double& result) {
  double groups[kNumericSlots + 1];
  CallState calls;
  bool ran = Run(q, groups, &calls);
  if (ran) calls.declinedGroup = static_cast<int>(groups_.size());
  if (ran && (tail_ == Tail::kNone || RunTail(q, calls, result))) {
    if (partial_) {
      std::vector<std::string> names = ResumeNames(calls, static_cast<int>(slotNames_.size()));
      result = q.ResumeExpression(resume_.data(), resume_.size(), groups,
                                  static_cast<int>(groups_.size()), names.data(),
                                  static_cast<int>(names.size()));
      return q.Failed() ? Evaluated::kFailed : Evaluated::kValue;
    }
    if (tail_ == Tail::kNone) {
      q.StringResult = q.WideResult = false;
      result = groups[groups_.size() - 1];
    }
    return Evaluated::kValue;
  }
  if (calls.failed) return Evaluated::kFailed;
  q.ErrorCode = 0;
  if (calls.made == 0) return Evaluated::kDeclined;
  auto group = static_cast<std::size_t>(calls.declinedGroup);
  const Pass& pass =
      passes_[static_cast<std::size_t>(group < groups_.size() ? groups_[group].pass : tailPass_)];
  std::vector<std::string> names = ResumeNames(calls, pass.names);
  result = q.ResumeExpression(pass.text.data(), pass.text.size(), groups, pass.groups, names.data(),
                              pass.names, calls.results + pass.firstCall,
                              static_cast<int>(calls.made) - pass.firstCall);
  return q.Failed() ? Evaluated::kFailed : Evaluated::kValue;
}

// The text of string slot `index`: a name's or literal's, or what its call gave.
const std::string& CompiledExpression::SlotText(int index, const CallState& calls) const {
  int call = slotCalls_[static_cast<std::size_t>(index)];
  return call >= 0 ? calls.results[call].text : slotNames_[static_cast<std::size_t>(index)];
}

// The texts of the first `count` string slots, as the text evaluator holds them.
std::vector<std::string> CompiledExpression::ResumeNames(const CallState& calls, int count) const {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(SlotText(i, calls));
  return names;
}

// Out of line: the steps' loop keeps its registers for the steps.
__attribute__((noinline)) bool CompiledExpression::MakeCall(Quarn& q, int index,
                                                            const double* groups,
                                                            CallState& calls) const {
  const CallSite& site = calls_[static_cast<std::size_t>(index)];
  CallArgument args[kMaxArgs];
  int count = 0;
  for (const auto& [slot, index] : site.args) {
    if (count == kMaxArgs) break;
    bool number = slot == kNumberSlot;
    args[count++] = {slot,
                     true,
                     number ? groups[index] : 0,
                     number ? nullptr : &SlotText(index, calls),
                     false,
                     0,
                     number ? nullptr : LoneReference(index)};
  }
  if (!q.CallFromExpression(site.callee, args, count, calls.results[index], &site.found)) {
    calls.failed = true;
    return false;
  }
  ++calls.made;
  return true;
}

// The last pass on texts, from the calls' results: false when a part is no text, or a lone
// call's number a 64-bit integer (the text evaluator decides then).
bool CompiledExpression::RunTail(Quarn& q, const CallState& calls, double& result) {
  const char* texts[kMaxOperands];
  std::size_t lengths[kMaxOperands];
  for (int i = 0; i < tailCount_; ++i) {
    const Operand& o = operands_[static_cast<std::size_t>(tailFirst_ + i)];
    if (o.kind == OperandKind::kText) {
      const std::string& literal = texts_[static_cast<std::size_t>(o.index)];
      texts[i] = literal.data();
      lengths[i] = literal.size();
    } else if (o.kind == OperandKind::kCall) {
      const CallResult& made = calls.results[o.index];
      if (!made.isText) {
        if (tail_ != Tail::kCall || made.form == NumberForm::kWide) return false;
        q.StringResult = q.WideResult = false;
        result = made.number;
        return true;
      }
      texts[i] = made.text.data();
      lengths[i] = made.text.size();
    } else {
      // A string variable, read after the calls as the text evaluator resolves it.
      const Variable* v = LocateVariable(q, *variables_[static_cast<std::size_t>(o.index)]);
      if (!v || v->Type != T_STRING) return false;
      StoredText(v, texts[i], lengths[i]);
      if (!texts[i]) texts[i] = "";
    }
  }
  q.WideResult = false;
  if (tail_ == Tail::kCompare) {
    // As strcmp orders them: none of the texts holds a zero byte.
    int order = std::memcmp(texts[0], texts[1], std::min(lengths[0], lengths[1]));
    if (order == 0) order = lengths[0] < lengths[1] ? -1 : (lengths[0] > lengths[1] ? 1 : 0);
    q.StringResult = false;
    result = Compare(tailOp_, order < 0 ? -1 : (order > 0 ? 1 : 0)) ? 1 : 0;
    return true;
  }
  // Joined apart first: a part may be SYSTEM_STRING0's own text.
  joinedText_.assign(texts[0], lengths[0]);
  for (int i = 1; i < tailCount_; ++i) joinedText_.append(texts[i], lengths[i]);
  q.SetSystemString(joinedText_.c_str());
  q.StringResult = true;
  result = 0;
  return true;
}

// Finds and checks every variable of a joining into `found`; none may be SYSTEM_STRING0
// itself, which the joining writes.
bool CompiledExpression::FindJoined(Quarn& q, Variable** found) {
  for (std::size_t i = 0; i < operands_.size(); ++i) {
    if (operands_[i].kind != OperandKind::kVariable) continue;
    Variable* v = LocateVariable(q, *variables_[static_cast<std::size_t>(operands_[i].index)]);
    if (!v || v->Type != T_STRING || v == q.SystemString) return false;
    found[i] = v;
  }
  return true;
}

// The text of operand `i` of a joining and its length, as the joining reads it.
void CompiledExpression::JoinedPart(std::size_t i, Variable* const* found, const char*& text,
                                    std::size_t& length) const {
  if (operands_[i].kind == OperandKind::kText) {
    const std::string& literal = texts_[static_cast<std::size_t>(operands_[i].index)];
    text = literal.data();
    length = literal.size();
    return;
  }
  StoredText(found[i], text, length);
}

// Joins into SYSTEM_STRING0, cut to its room as the text evaluator's result is.
bool CompiledExpression::Join(Quarn& q) {
  Variable* found[kMaxOperands];
  if (!FindJoined(q, found)) return false;
  char* out = reinterpret_cast<char*>(q.SystemString->Base);
  std::size_t room = static_cast<std::size_t>(q.SystemString->Dims[0]) - 1, used = 0;
  for (std::size_t i = 0; i < operands_.size() && used < room; ++i) {
    const char* text;
    std::size_t length;
    JoinedPart(i, found, text, length);
    length = std::min(length, room - used);
    std::memcpy(out + used, text, length);
    if (i == 0) joined_ = {operands_[0].kind == OperandKind::kVariable ? text : nullptr, length, 0};
    used += length;
  }
  out[used] = 0;
  q.Appends.ResultWritten(used);
  joined_.used = used;
  return true;
}

namespace {
bool Overlap(const void* a, std::size_t aSize, const void* b, std::size_t bSize) {
  auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + bSize && y < x + aSize;
}
}  // namespace

// `s = s + ...` where the first operand is the text at `element`: the other parts are
// written after its end, and SYSTEM_STRING0 is owed the joined text (text_appends.h). Only
// where that is all the joining and the store would do: the joined text fits into both
// without a cut, and no other part lies in the target's storage or the result's. False,
// with nothing changed, otherwise.
bool CompiledExpression::AppendInPlace(Quarn& q, std::uint8_t* element, std::int32_t capacity) {
  if (capacity <= 0 || operands_.size() < 2 ||
      operands_.size() > static_cast<std::size_t>(kMaxOperands) ||
      operands_[0].kind != OperandKind::kVariable)
    return false;
  std::uint8_t* result = q.SystemString->Base;
  std::size_t resultSize = static_cast<std::size_t>(q.SystemString->Dims[0]);
  auto room = static_cast<std::size_t>(capacity);
  if (Overlap(element, room, result, resultSize)) return false;
  Variable* found[kMaxOperands];
  if (!FindJoined(q, found) || found[0]->Data != element) return false;
  const Variable* first = found[0];
  std::size_t bound = static_cast<std::size_t>(first->Capacity > 0 ? first->Capacity : 0), used;
  if (!q.Appends.KnownLength(element, used) || used >= bound)
    used = BoundedLength(reinterpret_cast<const char*>(element), bound);
  const char* parts[kMaxOperands];
  std::size_t lengths[kMaxOperands], total = used;
  for (std::size_t i = 1; i < operands_.size(); ++i) {
    JoinedPart(i, found, parts[i], lengths[i]);
    if (operands_[i].kind == OperandKind::kVariable &&
        Overlap(parts[i], lengths[i] + 1, element, room))
      return false;
    total += lengths[i];
  }
  if (total > resultSize - 1 || total > room - 1) return false;
  q.Appends.BeforeAppend(result, element);
  for (std::size_t i = 1; i < operands_.size(); ++i) {
    std::memcpy(element + used, parts[i], lengths[i]);
    used += lengths[i];
  }
  element[used] = 0;
  q.Appends.Appended(element, used);
  q.StringResult = true;
  q.WideResult = false;
  return true;
}

void CompiledExpression::Flatten() {
  using I = Instruction;
  auto callsOf = [this](int first, int count) {
    for (int i = 0; i < count; ++i) {
      const Operand& o = operands_[static_cast<std::size_t>(first + i)];
      if (o.kind == OperandKind::kCall)
        code_.push_back({I::kCall, false, 0, 0, o.index, 0, nullptr});
    }
  };
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    // The calls first, of all the items of the group, as the text evaluator makes them while
    // it reads the operands.
    if (g == 0 || groups_[g - 1].passId != group.passId)
      for (std::size_t h = g; h < groups_.size() && groups_[h].passId == group.passId; ++h)
        callsOf(groups_[h].first, groups_[h].count);
    if (group.textCall >= 0) {
      code_.push_back({I::kTextResult, false, 0, 0, group.textCall, 0, nullptr});
      code_.push_back({I::kEndGroup, false, 0, 0, 0, 0, nullptr});
      continue;
    }
    for (int i = 0; i < group.count; ++i) {
      const Operand& o = operands_[static_cast<std::size_t>(group.first + i)];
      I in{I::kLiteral, o.negated, static_cast<std::uint8_t>(i), 0, o.index, o.number, nullptr};
      switch (o.kind) {
        case OperandKind::kLiteral:
          in.number = o.negated ? -o.number : o.number;  // negated as the text evaluator does
          in.negated = false;
          break;
        case OperandKind::kConstant:
          in.code = I::kConstant;
          break;
        case OperandKind::kGroup:
          in.code = I::kGroup;
          break;
        case OperandKind::kCall:
          in.code = I::kCallResult;
          break;
        default:
          in.code = I::kVariable;
          in.variable = variables_[static_cast<std::size_t>(o.index)].get();
          break;
      }
      code_.push_back(in);
    }
    for (int s = 0; s < group.steps; ++s) {
      const CombineStep& step = steps_[static_cast<std::size_t>(group.firstStep + s)];
      code_.push_back({I::kApply, false, step.left, step.right, step.op, 0, nullptr});
    }
    code_.push_back({I::kEndGroup, false, 0, 0, 0, 0, nullptr});
  }
  if (tail_ != Tail::kNone) callsOf(tailFirst_, tailCount_);
  code_.push_back({I::kEnd, false, 0, 0, 0, 0, nullptr});
  offset_ = IsOffsetShape();
  pair_ = IsPairShape();
}

bool CompiledExpression::IsOffsetShape() const {
  using I = Instruction;
  if (code_.size() != 9 || joins_) return false;
  const I* c = code_.data();
  auto is = [](const I& in, I::Code code, int slot) {
    return in.code == code && in.slot == slot && !in.negated;
  };
  return is(c[0], I::kVariable, 0) && is(c[1], I::kLiteral, 1) && is(c[2], I::kApply, 0) &&
         c[2].right == 1 && (c[2].index == '+' || c[2].index == '-') && c[3].code == I::kEndGroup &&
         is(c[4], I::kLiteral, 0) && is(c[5], I::kGroup, 1) && c[5].index == 0 &&
         is(c[6], I::kApply, 0) && c[6].right == 1 && c[6].index == '+' &&
         c[7].code == I::kEndGroup && c[8].code == I::kEnd;
}

Evaluated CompiledExpression::EvaluateOffset(Quarn& q, double& result) {
  const Instruction* c = code_.data();
  double inner = 0, value;
  if (!ReadNumber(q, *c[0].variable, value)) {
    q.ErrorCode = 0;
    return Evaluated::kDeclined;
  }
  ApplyOperator(c[2].index, value, c[1].number, inner);
  ApplyOperator('+', c[4].number, inner, result);
  q.StringResult = q.WideResult = false;
  return Evaluated::kValue;
}

bool CompiledExpression::Run(Quarn& q, double* groups, CallState* calls) {
  double values[kMaxOperands];
  double* group = groups;
  auto decline = [&] {
    if (calls) calls->declinedGroup = static_cast<int>(group - groups);
    return false;
  };
  for (const Instruction* in = code_.data();; ++in) {
    double v;
    switch (in->code) {
      case Instruction::kCall:
        if (!MakeCall(q, in->index, groups, *calls)) return false;
        continue;
      case Instruction::kCallResult: {
        const CallResult& made = calls->results[in->index];
        if (made.isText || made.form == NumberForm::kWide) return decline();
        v = made.number;
        break;
      }
      case Instruction::kTextResult:
        if (!calls->results[in->index].isText) return decline();
        values[0] = 0;
        continue;
      case Instruction::kLiteral:
        values[in->slot] = in->number;
        continue;
      case Instruction::kConstant:
        v = static_cast<std::uint32_t>(q.ConstantTable[in->index]);
        break;
      case Instruction::kGroup:
        v = groups[in->index];
        break;
      case Instruction::kVariable: {
        if (!ReadNumber(q, *in->variable, v)) return decline();
        break;
      }
      case Instruction::kApply:
        if (!ApplyStep(in->index, values[in->slot], values[in->right]))
          return decline();  // a division by zero: the text evaluator reports it
        continue;
      case Instruction::kEndGroup:
        *group++ = values[0];
        continue;
      default:
        return true;
    }
    values[in->slot] = in->negated ? -v : v;
  }
}

std::shared_ptr<CompiledExpression> ExpressionCache::Find(const char* text) {
  key_.assign(text);
  if (key_.size() > kWorkingCopy) return nullptr;  // never compiled; not worth keeping
  auto found = entries_.find(key_);
  if (found != entries_.end()) return found->second;
  if (entries_.size() >= kMostEntries) entries_.clear();
  return entries_.emplace(key_, CompiledExpression::Compile(text, true)).first->second;
}

}  // namespace quarn
