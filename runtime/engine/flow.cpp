// Control flow: loops, conditionals, selections, jumps, labels and the end command.
//
// Block statements find their partner lines by scanning the line table forward and
// counting nesting by command codes. A handler jumps by setting LineIndex to the line
// before the one that runs next, since the run loop advances after every line.
#include <cstring>
#include <string>

#include "conversions.h"
#include "flow.h"
#include "quarn/engine_commands.h"
#include "text.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

constexpr TokenText kThenToken = CommandTokenText(CMD_THEN);
constexpr TokenText kElseToken = CommandTokenText(CMD_ELSE);

bool HasThenToken(const char* lineText) { return std::strstr(lineText + 3, kThenToken.text); }

bool EvalInt(Quarn& q, ParsedLine& line, int index, std::int32_t& out) {
  Value v;
  if (!q.EvalArg(v, line, index, kAnyNumber)) return false;
  out = v.Int;
  return true;
}

}  // namespace

std::int64_t FindBlockEnd(const Quarn& q, int opens, int closes) {
  int depth = 1;
  for (std::uint32_t i = q.LineIndex + 1; i < q.LineCount; ++i) {
    int code = q.LineCode(i);
    if (code == opens)
      ++depth;
    else if (code == closes && --depth == 0)
      return i;
  }
  return -1;
}

std::int64_t FindConditionalEnd(const Quarn& q) {
  int depth = 1;
  for (std::uint32_t i = q.LineIndex + 1; i < q.LineCount; ++i) {
    int code = q.LineCode(i);
    if (code == CMD_IF && !HasThenToken(q.LineTable[i]))
      ++depth;
    else if (code == CMD_ENDIF)
      --depth;
    else if (code == CMD_ELSE && depth == 1)
      depth = 0;
    if (depth == 0) return i;
  }
  return -1;
}

bool PushBlock(Quarn& q, std::int32_t line, std::int32_t marker) {
  if (q.Stack.Push(line) && q.Stack.Push(marker)) return true;
  q.Fail(ERR_STACK_FULL);
  return false;
}

namespace {

// Pops a block's pair; false (with `code`) when the marker on top is not `marker`.
bool PopBlock(Quarn& q, std::int32_t marker, ErrorNumber code, std::int32_t& line) {
  if (q.Stack.Pop() != marker) {
    q.Fail(code);
    return false;
  }
  line = q.Stack.Pop();
  return true;
}

}  // namespace

bool RunStatement(Quarn& q, ParsedLine& line, const char* text, std::size_t length) {
  while (length > 0 && IsBlank(*text)) ++text, --length;
  // The text must outlive the handler, which reads the line's Rest pointer. It may lie
  // inside the buffer already (a conditional inside a conditional): assign copies safely.
  line.Statement.assign(text, length);
  if (q.ParseLine(line, &line.Statement[0]) != 0) return false;
  q.ErrorCode = 0;
  return q.RunCommand(line);
}

bool NoOp(Quarn&, ParsedLine&) { return true; }

// The program ends quietly (the dispatcher refuses any argument with ErrorCode 1).
bool End(Quarn& q, ParsedLine&) {
  q.ProgramEnded = true;
  return false;
}

// Labels are defined before the run starts; reaching one defines it only if it is new.
bool DefineLabel(Quarn& q, ParsedLine& line) {
  const char* name = SkipBlanks(line.Args[0]);
  std::size_t length = std::strcspn(name, " \t(");
  return q.DefineLabelNamed(name, length);
}

bool CountedLoopStart(Quarn& q, ParsedLine& line) {
  Variable* v = q.FindVariable(line.Args[0]);
  if (!v) {
    q.ErrorCode = 0;
    v = q.CreateVariable(line.Args[0], T_INT, true);
    if (!v) return false;
  }
  if (v->Type != T_INT && v->Type != T_UINT) return q.Fail(ERR_INTEGER_EXPECTED), false;
  std::int32_t start = 0, end = 0, step = 1;
  if (!EvalInt(q, line, 1, start) || !EvalInt(q, line, 2, end)) return false;
  if (line.Count > 3 && !EvalInt(q, line, 3, step)) return false;
  StartCountedLoop(q, v, start, end, step);
  return true;
}

void StartCountedLoop(Quarn& q, Variable* v, std::int32_t start, std::int32_t end,
                      std::int32_t step) {
  WriteCell(v->Data, static_cast<std::uint32_t>(start));
  v->Capacity = static_cast<std::int32_t>(q.LineIndex);
  v->Limit = end;
  v->Extra = step;
}

bool CountedLoopEnd(Quarn& q, ParsedLine& line) {
  Variable* v = q.FindVariable(line.Args[0]);
  return v && AdvanceCountedLoop(q, v);
}

bool AdvanceCountedLoop(Quarn& q, Variable* v) {
  if (v->Extra == 0) return q.Fail(ERR_WRONG_TYPE), false;
  // The variable keeps the low 32 bits of the sum, as every store into it does; a sum beyond
  // 32 bits is past any end in the step's direction, so that a loop up to the largest INT ends.
  std::int32_t value;
  bool beyond =
      __builtin_add_overflow(static_cast<std::int32_t>(ReadCell(v->Data)), v->Extra, &value);
  WriteCell(v->Data, static_cast<std::uint32_t>(value));
  bool finished = beyond || (v->Extra > 0 ? value > v->Limit : value < v->Limit);
  if (finished) {
    v->Capacity = v->Limit = v->Extra = 0;
  } else {
    q.LineIndex = static_cast<std::uint32_t>(v->Capacity);
  }
  return true;
}

bool WhileStart(Quarn& q, ParsedLine& line) {
  std::int64_t end = FindBlockEnd(q, CMD_WHILE, CMD_WEND);
  if (end < 0) return q.Fail(ERR_WHILE_WITHOUT_WEND), false;
  double condition = q.EvalExpression(line.Count ? line.Args[0] : "");
  if (q.Failed()) return false;
  return EnterConditionLoop(q, condition != 0, end);
}

bool EnterConditionLoop(Quarn& q, bool condition, std::int64_t end) {
  if (!condition) {
    q.LineIndex = static_cast<std::uint32_t>(end);
    return true;
  }
  return PushBlock(q, static_cast<std::int32_t>(q.LineIndex) - 1, kWhileMarker);
}

bool WhileEnd(Quarn& q, ParsedLine&) {
  std::int32_t start;
  if (!PopBlock(q, kWhileMarker, ERR_WEND_WITHOUT_WHILE, start)) return false;
  q.LineIndex = static_cast<std::uint32_t>(start);
  return true;
}

bool Conditional(Quarn& q, ParsedLine& line) {
  const char* then = std::strstr(line.Rest, kThenToken.text);
  if (!then) {
    double condition = q.EvalExpression(line.Count ? line.Args[0] : "");
    if (q.Failed()) return false;
    if (condition != 0) return true;
    std::int64_t end = FindConditionalEnd(q);
    if (end < 0) return q.Fail(ERR_IF_WITHOUT_END), false;
    q.LineIndex = static_cast<std::uint32_t>(end);
    return true;
  }
  const char* statement = then + 3;
  const char* elseAt = std::strstr(statement, kElseToken.text);
  // The condition is the first argument, cut where the then-token stands; the argument
  // is a copy, so it can be cut in place.
  double value;
  if (char* cut = std::strstr(line.Args[0], kThenToken.text)) {
    *cut = 0;
    value = q.EvalExpression(line.Args[0]);
  } else {
    value = q.EvalExpression(std::string(static_cast<const char*>(line.Rest), then).c_str());
  }
  if (q.Failed()) return false;
  if (value != 0)
    return RunStatement(
        q, line, statement,
        elseAt ? static_cast<std::size_t>(elseAt - statement) : std::strlen(statement));
  if (!elseAt) return true;
  return RunStatement(q, line, elseAt + 3, std::strlen(elseAt + 3));
}

// Reached after a true branch: continue after the end of the conditional.
bool Else(Quarn& q, ParsedLine&) {
  int depth = 1;
  for (std::uint32_t i = q.LineIndex + 1; i < q.LineCount; ++i) {
    int code = q.LineCode(i);
    if (code == CMD_ENDIF)
      --depth;
    else if (code == CMD_IF && !HasThenToken(q.LineTable[i]))
      ++depth;
    if (depth == 0) {
      q.LineIndex = i;
      return true;
    }
  }
  return q.Fail(ERR_ELSE_WITHOUT_ENDIF), false;
}

namespace {

// Tests one case line against the selector: "selector=case values".
bool CaseMatches(Quarn& q, const char* selector, std::uint32_t caseLine, bool& matched) {
  std::string test = std::string(selector) + "=" + SkipBlanks(q.LineTable[caseLine] + 3);
  double result = q.EvalExpression(test.c_str());
  matched = result != 0;
  return !q.Failed();
}

}  // namespace

bool SelectionStart(Quarn& q, ParsedLine& line) {
  std::int64_t end = FindBlockEnd(q, CMD_SELECT, CMD_ENDSELECT);
  if (end < 0) return q.Fail(ERR_SELECT_WITHOUT_END), false;
  if (!PushBlock(q, static_cast<std::int32_t>(end), kSelectMarker)) return false;
  std::string selector = line.Count ? line.Args[0] : "";
  int depth = 0;
  std::int64_t defaultLine = -1;
  bool matched = false;
  std::uint32_t start = q.LineIndex;
  for (std::uint32_t i = start + 1; i < static_cast<std::uint32_t>(end); ++i) {
    int code = q.LineCode(i);
    if (!matched) {
      if (code == CMD_SELECT)
        ++depth;
      else if (code == CMD_ENDSELECT && depth > 0)
        --depth;
      else if (depth == 0 && code == CMD_CASE && !CaseMatches(q, selector.c_str(), i, matched))
        return false;
      else if (depth == 0 && code == CMD_DEFAULT)
        defaultLine = i;
      continue;
    }
    if (code == CMD_CASE || code == CMD_DEFAULT) continue;
    q.LineIndex = i - 1;  // the body of the matching case starts here
    return true;
  }
  if (!matched && defaultLine >= 0) q.LineIndex = static_cast<std::uint32_t>(defaultLine);
  return true;
}

// A case or default line reached from a body: leave the selection.
bool CaseReached(Quarn& q, ParsedLine&) {
  std::int32_t end;
  if (!PopBlock(q, kSelectMarker, ERR_CASE_OUTSIDE_SELECT, end)) return false;
  q.LineIndex = static_cast<std::uint32_t>(end);
  return true;
}

bool SelectionEnd(Quarn& q, ParsedLine&) {
  std::int32_t end;
  return PopBlock(q, kSelectMarker, ERR_ENDSELECT_OUTSIDE_SELECT, end);
}

bool RepeatStart(Quarn& q, ParsedLine& line) {
  if (FindBlockEnd(q, CMD_DO, CMD_LOOP) < 0) return q.Fail(ERR_DO_WITHOUT_LOOP), false;
  if (line.Count != 0) return q.Fail(ERR_MALFORMED), false;
  return PushBlock(q, static_cast<std::int32_t>(q.LineIndex) - 1, kRepeatMarker);
}

bool RepeatEnd(Quarn& q, ParsedLine& line) {
  std::int32_t condition = 1;
  if (line.Count == 1 && !EvalInt(q, line, 0, condition)) return false;
  std::int32_t start;
  if (!PopBlock(q, kRepeatMarker, ERR_LOOP_WITHOUT_DO, start)) return false;
  if (condition == 0) q.LineIndex = static_cast<std::uint32_t>(start);
  return true;
}

void JumpToLine(Quarn& q, std::uint32_t target) {
  q.LineIndex = target;
  while (q.Stack.Peek() == kSelectMarker) {
    q.Stack.Pop();
    q.Stack.Pop();
  }
}

bool Jump(Quarn& q, ParsedLine& line) {
  Variable* label = q.FindLabel(line.Args[0]);
  if (!label) return false;
  JumpToLine(q, static_cast<std::uint32_t>(label->Capacity));
  return true;
}

}  // namespace quarn
