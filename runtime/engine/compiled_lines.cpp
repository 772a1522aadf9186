// Lines compiled once.
//
// The run loop parses a line every time it runs it; for the commands of loops, conditions,
// assignments and returns a compiled form is made instead the first time a line runs, with
// its arguments read ahead (variable references, compiled expressions, literals). It runs
// the command's own steps (flow.h, the assignment steps) with those values. A line is
// compiled only when parsing it again changes nothing (parsing may rewrite a line's text
// once), and only while its command has its standard handler. Anything a compiled line
// does not cover at run time is declined before it has any effect, and the line then
// runs from its text as before.
#include "compiled_lines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compiled_expressions.h"
#include "conversions.h"
#include "flow.h"
#include "integer_steps.h"
#include "quarn/engine_commands.h"
#include "text.h"
#include "quarn/command_codes.h"
#include "quarn/constant_names.h"

namespace quarn {
namespace {

constexpr TokenText kThenToken = CommandTokenText(CMD_THEN);
constexpr TokenText kElseToken = CommandTokenText(CMD_ELSE);
constexpr TokenText kCurrentWindowToken = ConstantTokenText(CONST_CURRENTWINDOW);

// What parsing a line leaves in the record besides its arguments.
void BeginLine(ParsedLine& line, int code) {
  line.Code = static_cast<std::uint16_t>(code);
  line.ResultType = kNoResult;
  line.FileOutput = 0;
}

Outcome Decline(Quarn& q) {
  q.ErrorCode = 0;
  return Outcome::kDeclined;
}

Outcome Ended(bool goOn) { return goOn ? Outcome::kGoOn : Outcome::kStop; }

// One argument, evaluated as EvalArg evaluates it for kAnyType, kAnyNumber and T_INT: from
// its compiled form where it has one and the case at hand is covered, else from its text.
class CompiledArg {
 public:
  CompiledArg(const char* text, int kind) : kind_(kind), text_(text) {
    switch (kind) {
      case kNumberLiteral:
        covered_ = Quarn::NumberLiteralValue(text, literal_);
        break;
      case kStringLiteral: {
        const char* open = std::strchr(text, '"');
        const char* close = open ? std::strrchr(open + 1, '"') : nullptr;
        if (close) string_.assign(open + 1, close);
        covered_ = close != nullptr;
        break;
      }
      case kVariableRef:
        covered_ = ParseVariableRef(text, std::strlen(text), ref_);
        break;
      case kExpression:
        if (std::strncmp(SkipBlanks(text), kCurrentWindowToken.text, 3) != 0)
          expression_ = CompiledExpression::Compile(text, true);
        covered_ = expression_ != nullptr;
        break;
      default:
        break;
    }
  }

  int Kind() const { return kind_; }
  const char* Text() const { return text_.c_str(); }

  // The compiled joining of texts this argument is, if it is one.
  CompiledExpression* Joining() {
    return expression_ && expression_->JoinsTexts() ? expression_.get() : nullptr;
  }

  // The value of a compiled numeric expression; false when it has none here, and nothing
  // has changed then.
  bool Number(Quarn& q, double& value) {
    return expression_ && !expression_->JoinsTexts() && !expression_->Partial() &&
           !expression_->HasCalls() && expression_->Evaluate(q, value) == Evaluated::kValue;
  }

  // The variable a reference names, its element selected; nullptr when this argument is
  // no reference the compiled path covers, or the text path must decide (ErrorCode is 0).
  Variable* Reference(Quarn& q) {
    if (kind_ != kVariableRef || !covered_) return nullptr;
    Variable* v = LocateVariable(q, ref_);
    if (!v) q.ErrorCode = 0;
    return v;
  }

  // kGoOn with the value, or kStop with ErrorCode set as EvalArg sets it.
  Outcome Evaluate(Quarn& q, Value& value, int expectedType) {
    Outcome covered = covered_ ? Covered(q, value) : Outcome::kDeclined;
    if (covered == Outcome::kDeclined) return FromText(q, value, expectedType);
    if (covered == Outcome::kStop) return covered;
    return Ended(q.CheckExpectedType(value, expectedType));
  }

 private:
  Outcome Covered(Quarn& q, Value& value) {
    value = Value{};
    switch (kind_) {
      case kNumberLiteral:
        value = literal_;
        return Outcome::kGoOn;
      case kStringLiteral:
        // Handlers may write into a literal's text, as into its argument slot.
        buffer_.assign(string_.begin(), string_.end());
        buffer_.push_back(0);
        value.Str = buffer_.data();
        value.Type = T_STRING;
        return Outcome::kGoOn;
      case kVariableRef: {
        Variable* v = LocateVariable(q, ref_);
        if (!v || v->Type == LABEL_0) return Decline(q);
        q.FillValueFromVariable(v, value);
        return Outcome::kGoOn;
      }
      default: {
        double d;
        Evaluated evaluated = expression_->Evaluate(q, d);
        if (evaluated != Evaluated::kValue)
          return evaluated == Evaluated::kFailed ? Outcome::kStop : Outcome::kDeclined;
        q.FillExpressionValue(d, value);
        return Outcome::kGoOn;
      }
    }
  }

  // The text path for this argument alone. Only a string literal's value would point into
  // the record's slot, and literals with both quotes never come here; one without its
  // closing quote only fails.
  Outcome FromText(Quarn& q, Value& value, int expectedType) {
    auto lease = q.Lines.Take();
    SetArgText(*lease, 0, text_.c_str(), kind_);
    lease->Count = 1;
    return Ended(q.EvalArg(value, *lease, 0, expectedType) != nullptr);
  }

  int kind_;
  std::string text_;
  bool covered_ = false;
  Value literal_;
  std::string string_;
  std::vector<char> buffer_;
  VariableRef ref_;
  std::unique_ptr<CompiledExpression> expression_;
};

// A condition of a conditional or a loop, compiled where it can be; evaluated as
// EvalExpression evaluates its text.
class CompiledCondition {
 public:
  explicit CompiledCondition(std::string text)
      : text_(std::move(text)), compiled_(CompiledExpression::Compile(text_.c_str(), true)) {}
  // False with ErrorCode set when the evaluation failed.
  bool Evaluate(Quarn& q, double& value) {
    Evaluated evaluated = compiled_ ? compiled_->Evaluate(q, value) : Evaluated::kDeclined;
    if (evaluated != Evaluated::kDeclined) return evaluated == Evaluated::kValue;
    value = q.EvalExpression(text_.c_str());
    return !q.Failed();
  }

 private:
  std::string text_;
  std::unique_ptr<CompiledExpression> compiled_;
};

std::unique_ptr<CompiledLine> CompileParsed(Quarn& q, const ParsedLine& parsed);

// Whether a line's text is parsed into the same command every time it runs: a coded line,
// or one without a command token that holds '=', which is always an assignment (with or
// without the assignment's token, a line takes the same compiled form). A call line
// depends on the labels known when it runs.
bool ParsedAlike(const char* text) {
  return static_cast<unsigned char>(*text) == kCommandByte || std::strchr(text, '=') != nullptr;
}

// A statement text run by a one-line conditional: parsed afresh each time, like the text
// path does, so its compiled form comes from a fresh copy as well.
std::unique_ptr<CompiledLine> CompileStatement(Quarn& q, const std::string& statement) {
  std::string copy(SkipBlanks(statement.c_str()));
  if (!ParsedAlike(copy.c_str())) return nullptr;
  auto lease = q.Lines.Take();
  std::uint8_t saved = q.ErrorCode;
  bool parsed = q.ParseLine(*lease, &copy[0]) == 0;
  q.ErrorCode = saved;
  return parsed ? CompileParsed(q, *lease) : nullptr;
}

class CompiledAssignment : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(const ParsedLine& p) {
    auto line = std::make_unique<CompiledAssignment>();
    if (p.Count != 2 || p.Kinds[0] != kVariableRef ||
        !ParseVariableRef(p.Args[0], std::strlen(p.Args[0]), line->target_))
      return nullptr;
    line->value_ = std::make_unique<CompiledArg>(p.Args[1], p.Kinds[1]);
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 20);
    Variable* target = LocateVariable(q, target_);
    if (!target) return Decline(q);
    Quarn::AssignmentShape shape;
    if (!q.BeginAssignment(target, 1, shape)) return Outcome::kStop;
    std::uint8_t* element = q.AssignmentElement(target, shape, 0);
    if (!element) return Outcome::kStop;
    double number;
    if (IsNumericType(target->Type)) {
      if (value_->Number(q, number)) {
        StoreNumberStep(q, target->Type, element, number);  // what StoreValue does with it
        return Outcome::kGoOn;
      }
      Variable* source = value_->Reference(q);
      if (source && q.StoreNumberOfVariable(target->Type, element, source)) return Outcome::kGoOn;
    }
    CompiledExpression* join = target->Type == T_STRING ? value_->Joining() : nullptr;
    if (join && join->AppendInPlace(q, element, shape.capacity)) return Outcome::kGoOn;
    if (join && join->Evaluate(q, number) == Evaluated::kValue) {
      q.StringsMayChange();
      return Ended(StoreJoined(q, element, shape.capacity, join->LastJoined()));
    }
    if (value_->Kind() == kNumberLiteral)
      return Ended(q.StoreNumberText(target, element, value_->Text()));
    if (value_->Kind() == kEmptyArg) return q.Fail(ERR_MALFORMED), Outcome::kStop;
    Value v;
    Outcome evaluated = value_->Evaluate(q, v, kAnyType);
    if (evaluated != Outcome::kGoOn) return evaluated;
    return Ended(q.StoreValue(target, element, shape.capacity, v));
  }

 private:
  // What StoreValue does with a joining's text in SYSTEM_STRING0 for a STRING target, where
  // the part that came from the target's own text (s = s + "x") is not copied again: it is
  // there already.
  static bool StoreJoined(Quarn& q, std::uint8_t* element, std::int32_t capacity,
                          const CompiledExpression::Joined& joined) {
    if (capacity <= 0) return q.Fail(ERR_CANNOT_ASSIGN), false;
    const std::uint8_t* text = q.SystemString->Base;
    std::size_t n = std::min(joined.used, static_cast<std::size_t>(capacity) - 1);
    std::size_t kept = reinterpret_cast<const std::uint8_t*>(joined.firstText) == element
                           ? std::min(joined.firstLength, n)
                           : 0;
    std::memmove(element + kept, text + kept, n - kept);
    element[n] = 0;
    return true;
  }

  VariableRef target_;
  std::unique_ptr<CompiledArg> value_;
};

class CompiledLoopStart : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(const ParsedLine& p) {
    auto line = std::make_unique<CompiledLoopStart>();
    if ((p.Count != 3 && p.Count != 4) ||
        !ParseVariableRef(p.Args[0], std::strlen(p.Args[0]), line->variable_))
      return nullptr;
    for (int i = 1; i < p.Count; ++i)
      line->bounds_[i - 1] = std::make_unique<CompiledArg>(p.Args[i], p.Kinds[i]);
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 2);
    Variable* v = LocateVariable(q, variable_);
    if (!v) return Decline(q);
    if (v->Type != T_INT && v->Type != T_UINT) return q.Fail(ERR_INTEGER_EXPECTED), Outcome::kStop;
    std::int32_t values[3] = {0, 0, 1};
    for (int i = 0; i < 3 && bounds_[i]; ++i) {
      Value value;
      Outcome evaluated = bounds_[i]->Evaluate(q, value, kAnyNumber);
      if (evaluated != Outcome::kGoOn) return evaluated;
      values[i] = value.Int;
    }
    StartCountedLoop(q, v, values[0], values[1], values[2]);
    return Outcome::kGoOn;
  }

 private:
  VariableRef variable_;
  std::unique_ptr<CompiledArg> bounds_[3];  // start, end and the step if given
};

class CompiledLoopEnd : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(const ParsedLine& p) {
    auto line = std::make_unique<CompiledLoopEnd>();
    if (p.Count == 0 || !ParseVariableRef(p.Args[0], std::strlen(p.Args[0]), line->variable_))
      return nullptr;
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 3);
    Variable* v = LocateVariable(q, variable_);
    if (!v) return Decline(q);
    return Ended(AdvanceCountedLoop(q, v));
  }

 private:
  VariableRef variable_;
};

class CompiledConditional : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(Quarn& q, const ParsedLine& p) {
    const char* then = std::strstr(p.Rest, kThenToken.text);
    if (!then) return CompileBlock(q, p);
    auto line = std::make_unique<CompiledConditional>();
    const char* cut = std::strstr(p.Args[0], kThenToken.text);
    const char* start = cut ? p.Args[0] : p.Rest;
    line->condition_ = std::make_unique<CompiledCondition>(std::string(start, cut ? cut : then));
    const char* statement = then + 3;
    const char* elseAt = std::strstr(statement, kElseToken.text);
    line->then_.text.assign(statement, elseAt ? elseAt : statement + std::strlen(statement));
    line->then_.compiled = CompileStatement(q, line->then_.text);
    line->hasElse_ = elseAt != nullptr;
    if (elseAt) {
      line->else_.text = elseAt + 3;
      line->else_.compiled = CompileStatement(q, line->else_.text);
    }
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 6);
    double value;
    if (!condition_->Evaluate(q, value)) return Outcome::kStop;
    if (value != 0) return RunBranch(q, line, then_);
    return hasElse_ ? RunBranch(q, line, else_) : Outcome::kGoOn;
  }

 private:
  struct Branch {
    std::string text;
    std::unique_ptr<CompiledLine> compiled;
  };

  static std::unique_ptr<CompiledLine> CompileBlock(Quarn& q, const ParsedLine& p);

  static Outcome RunBranch(Quarn& q, ParsedLine& line, Branch& branch) {
    if (branch.compiled) {
      Outcome ran = branch.compiled->Execute(q, line);
      if (ran != Outcome::kDeclined) return ran;
    }
    return Ended(RunStatement(q, line, branch.text.data(), branch.text.size()));
  }

  std::unique_ptr<CompiledCondition> condition_;
  Branch then_, else_;
  bool hasElse_ = false;
};

// A conditional block: on a false condition, on to its else or end line.
class CompiledBlockConditional : public CompiledLine {
 public:
  std::unique_ptr<CompiledCondition> condition;
  std::int64_t end = -1;

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 6);
    double value;
    if (!condition->Evaluate(q, value)) return Outcome::kStop;
    if (value != 0) return Outcome::kGoOn;
    if (end < 0) return q.Fail(ERR_IF_WITHOUT_END), Outcome::kStop;
    q.LineIndex = static_cast<std::uint32_t>(end);
    return Outcome::kGoOn;
  }
};

std::unique_ptr<CompiledLine> CompiledConditional::CompileBlock(Quarn& q, const ParsedLine& p) {
  if (p.Count == 0) return nullptr;
  auto line = std::make_unique<CompiledBlockConditional>();
  line->condition = std::make_unique<CompiledCondition>(p.Args[0]);
  line->end = FindConditionalEnd(q);
  return line;
}

class CompiledConditionLoop : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(Quarn& q, const ParsedLine& p) {
    if (p.Count == 0) return nullptr;
    auto line = std::make_unique<CompiledConditionLoop>();
    line->condition_ = std::make_unique<CompiledCondition>(p.Args[0]);
    line->end_ = FindBlockEnd(q, CMD_WHILE, CMD_WEND);
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 4);
    if (end_ < 0) return q.Fail(ERR_WHILE_WITHOUT_WEND), Outcome::kStop;
    double value;
    if (!condition_->Evaluate(q, value)) return Outcome::kStop;
    return Ended(EnterConditionLoop(q, value != 0, end_));
  }

 private:
  std::unique_ptr<CompiledCondition> condition_;
  std::int64_t end_ = -1;
};

class CompiledReturn : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(const ParsedLine& p) {
    auto line = std::make_unique<CompiledReturn>();
    if (p.Count > 0) line->value_ = std::make_unique<CompiledArg>(p.Args[0], p.Kinds[0]);
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, 45);
    Value value;
    if (value_) {
      Outcome evaluated = value_->Evaluate(q, value, kAnyType);
      if (evaluated != Outcome::kGoOn) return evaluated;
    }
    return Ended(ReturnFromCall(q, line, value_ ? &value : nullptr));
  }

 private:
  std::unique_ptr<CompiledArg> value_;
};

// A jump to a label named in the line (not through a string variable, "$name"). The label is
// looked up again only after a chain has changed, so that a label deleted meanwhile still
// stops the program as the handler would.
class CompiledJump : public CompiledLine {
 public:
  static std::unique_ptr<CompiledLine> Compile(const ParsedLine& p) {
    if (p.Count != 1 || *SkipBlanks(p.Args[0]) == '$') return nullptr;
    auto line = std::make_unique<CompiledJump>();
    line->code_ = p.Code;
    line->label_ = p.Args[0];
    return line;
  }

  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, code_);
    if (epoch_ != q.ChainEpoch) {
      Variable* label = q.FindLabel(label_.c_str());
      if (!label) return Outcome::kStop;
      target_ = static_cast<std::uint32_t>(label->Capacity);
      epoch_ = q.ChainEpoch;
    }
    JumpToLine(q, target_);
    return Outcome::kGoOn;
  }

 private:
  int code_ = 0;
  std::string label_;
  std::uint64_t epoch_ = 0;  // ChainEpoch starts at 1: the first run looks the label up
  std::uint32_t target_ = 0;
};

// A line whose handler reads nothing of it (no-operation lines, the end of a condition loop).
class CompiledBareLine : public CompiledLine {
 public:
  CompiledBareLine(int code, Handler handler) : code_(code), handler_(handler) {}
  Outcome Execute(Quarn& q, ParsedLine& line) override {
    BeginLine(line, code_);
    return Ended(handler_(q, line));
  }

 private:
  int code_;
  Handler handler_;
};

std::unique_ptr<CompiledLine> CompileParsed(Quarn& q, const ParsedLine& p) {
  // Only the standard handlers have compiled forms; a host may have put others in the table.
  // A line's count is fixed: one that the dispatcher refuses is left to it, to report.
  if (!CountAccepted(p)) return nullptr;
  Handler handler = q.CommandTable[p.Code];
  if (handler == NoOp || handler == WhileEnd)
    return std::make_unique<CompiledBareLine>(p.Code, handler);
  if (handler == Assignment && p.Code == CMD_LET) return CompiledAssignment::Compile(p);
  if (handler == CountedLoopStart) return CompiledLoopStart::Compile(p);
  if (handler == CountedLoopEnd) return CompiledLoopEnd::Compile(p);
  if (handler == Conditional) return CompiledConditional::Compile(q, p);
  if (handler == WhileStart) return CompiledConditionLoop::Compile(q, p);
  if (handler == Return) return CompiledReturn::Compile(p);
  if (handler == Jump) return CompiledJump::Compile(p);
  return nullptr;
}

bool SameParse(const ParsedLine& a, const char* textA, const ParsedLine& b, const char* textB) {
  if (a.Code != b.Code || a.Count != b.Count || a.Rest - textA != b.Rest - textB) return false;
  for (int i = 0; i < a.Count; ++i)
    if (a.Kinds[i] != b.Kinds[i] || std::strcmp(a.Args[i], b.Args[i]) != 0) return false;
  return true;
}

}  // namespace

void LineCache::Reset(std::uint32_t lineCount) {
  lines_.assign(lineCount, NotYet());
  owned_.clear();
}

CompiledLine* LineCache::Compile(Quarn& q, std::uint32_t index) {
  lines_[index] = nullptr;  // text only, unless it compiles
  char* text = q.LineTable[index];
  if (!ParsedAlike(SkipBlanks(text))) return nullptr;
  // Parsing may rewrite the line once (an argument list's parentheses); the line is
  // compiled only when a second parse finds nothing more to change.
  std::string first(text), second;
  auto a = q.Lines.Take();
  auto b = q.Lines.Take();
  std::uint8_t saved = q.ErrorCode;
  bool stable = q.ParseLine(*a, &first[0]) == 0;
  if (stable) {
    second = first;
    stable = q.ParseLine(*b, &second[0]) == 0 && second == first &&
             SameParse(*a, first.c_str(), *b, second.c_str());
  }
  q.ErrorCode = saved;
  std::unique_ptr<CompiledLine> compiled = stable ? CompileParsed(q, *a) : nullptr;
  q.ErrorCode = saved;
  if (!compiled) return nullptr;
  std::memcpy(text, first.data(), first.size());  // what the first parse would have changed
  lines_[index] = compiled.get();
  owned_.push_back(std::move(compiled));
  return lines_[index];
}

}  // namespace quarn
