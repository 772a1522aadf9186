// Loops: FOR, WHILE and DO written with labels and jumps, so that nothing of them stays on
// the run-time's control stack, and EXIT and CONTINUE, which jump to their labels.
#include <algorithm>

#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {
namespace {

constexpr std::size_t kMaxConditionText = kArgumentSlot - 1;

std::string TopLabel(const std::string& id) { return "Q__T" + id; }
std::string NextLabel(const std::string& id) { return "Q__C" + id; }
std::string ExitLabel(const std::string& id) { return "Q__X" + id; }
std::string BodyLabel(const std::string& id) { return "Q__B" + id; }
std::string LastLabel(const std::string& id) { return "Q__L" + id; }

// A number written in the source, with or without a sign: its sign (0 for zero), or 2 when
// the tokens are no such number.
int LiteralSign(const std::vector<Token>& tokens) {
  std::size_t at = 0;
  int sign = 1;
  if (tokens.size() == 2 && (tokens[0].Is("-") || tokens[0].Is("+"))) {
    sign = tokens[0].Is("-") ? -1 : 1;
    at = 1;
  }
  if (tokens.size() != at + 1 || tokens[at].kind != TokenKind::kNumber) return 2;
  const std::string& text = tokens[at].text;
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return zero ? 0 : sign;
}

bool HasFraction(const std::vector<Token>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
    return t.kind == TokenKind::kNumber && t.text.find('.') != std::string::npos;
  });
}

// A value that evaluating twice cannot change: one number, or one name (no call).
bool IsPlainValue(const std::vector<Token>& tokens) {
  if (tokens.size() == 2 && tokens[0].text == "-" && tokens[1].kind == TokenKind::kNumber)
    return true;
  return tokens.size() == 1 &&
         (tokens[0].kind == TokenKind::kNumber || tokens[0].kind == TokenKind::kName);
}

bool IsWholeType(const std::string& type) {
  return type == "INT" || type == "UINT" || type == "WORD" || type == "CHAR" || type == "INT64" ||
         type == "UINT64";
}

void Append(std::vector<Token>& to, const std::vector<Token>& tokens) {
  to.insert(to.end(), tokens.begin(), tokens.end());
}

// Whether `value` is past a FOR loop's end: above it for a step above 0, below it for one
// below, and for a step known only at run time whichever its sign says.
std::vector<Token> PastTheEnd(const std::vector<Token>& value, const std::vector<Token>& limit,
                              int sign, const std::vector<Token>& step, int column) {
  const auto past = [&](const char* comparison) {
    std::vector<Token> test = value;
    test.push_back(MadeToken(TokenKind::kSymbol, comparison, column));
    test.push_back(MadeToken(TokenKind::kSymbol, "(", column));
    Append(test, limit);
    test.push_back(MadeToken(TokenKind::kSymbol, ")", column));
    return test;
  };
  if (sign != 2) return past(sign > 0 ? ">" : "<");
  const Token& s = step.front();
  std::vector<Token> test = {
      MadeToken(TokenKind::kSymbol, "(", column), s, MadeToken(TokenKind::kSymbol, ">", column),
      MadeToken(TokenKind::kNumber, "0", column), MadeToken(TokenKind::kName, "AND", column)};
  Append(test, past(">"));
  Append(test,
         {MadeToken(TokenKind::kSymbol, ")", column), MadeToken(TokenKind::kName, "OR", column),
          MadeToken(TokenKind::kSymbol, "(", column), s, MadeToken(TokenKind::kSymbol, "<", column),
          MadeToken(TokenKind::kNumber, "0", column), MadeToken(TokenKind::kName, "AND", column)});
  Append(test, past("<"));
  test.push_back(MadeToken(TokenKind::kSymbol, ")", column));
  return test;
}

}  // namespace

std::vector<Token> TakeUntil(TokenCursor& cursor, const char* word) {
  std::vector<Token> taken;
  int depth = 0;
  while (const Token* t = cursor.Peek()) {
    if (depth == 0 && word && (std::string(word) == "," ? t->Is(",") : t->IsWord(word))) break;
    if (t->Is("(") || t->Is("[")) ++depth;
    if (t->Is(")") || t->Is("]")) --depth;
    taken.push_back(cursor.Next());
  }
  return taken;
}

Token MadeToken(TokenKind kind, std::string text, int column) {
  Token token;
  token.kind = kind;
  token.text = std::move(text);
  token.column = column;
  return token;
}

std::string StatementTranslator::BlockId(const Token& word) const {
  return std::to_string(line_) + "_" + std::to_string(word.column);
}

bool StatementTranslator::ConditionOf(const std::vector<Token>& tokens, std::string& text,
                                      bool negate) {
  TokenCursor cursor(tokens, 0, tokens.size());
  return ParseCondition(cursor, text, negate) && ExpectEnd(cursor, "the condition");
}

bool StatementTranslator::ValueOf(const std::vector<Token>& tokens, std::string& text) {
  TokenCursor cursor(tokens, 0, tokens.size());
  ValueKind kind = ValueKind::kEither;
  if (!TranslateExpression(cursor, Context(), text, &kind) || !ExpectEnd(cursor, "the value"))
    return false;
  if (kind == ValueKind::kText) {
    Error(tokens.front().column, "a number is needed here, not a text");
    return false;
  }
  return true;
}

// "IF condition THEN GOTO label" on one line where it fits, else as a block.
void StatementTranslator::JumpIf(const std::string& condition, const std::string& label,
                                 ImageLines& out) const {
  const std::string jump = CommandToken(CMD_GOTO) + label;
  const std::size_t comma = condition.find(',');
  if ((comma == std::string::npos ? condition.size() : comma) <= kMaxConditionText) {
    out.push_back(CommandToken(CMD_IF) + condition + CommandToken(CMD_THEN) + jump);
    return;
  }
  out.push_back(CommandToken(CMD_IF) + condition);
  out.push_back(jump);
  out.push_back(CommandToken(CMD_ENDIF));
}

// A variable of the compiler's own, declared at the start of the program or subroutine; a
// `passing` one, whose value no other line needs once the statement that sets it has
// chosen its way, is a global, so that its type may depend on what only the second pass
// knows.
std::string StatementTranslator::DeclareHidden(const std::string& name, const std::string& type,
                                               bool passing) {
  declarations_.DeclareHidden(passing ? "" : scope_, {name, type, false});
  return name.substr(0, name.find('['));
}

// FOR v = start TO end [STEP step]: v = start; the end and a step that is not a number
// literal are kept in variables of their own; before each pass the loop ends when v is
// past the end, so that a loop whose start is past its end runs no pass.
bool StatementTranslator::For(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  const Token* variable = cursor.Peek();
  // Opened even when the rest is wrong, so that its NEXT is no error of its own.
  blocks_.push_back({BlockKind::kFor, line_, word.column, variable ? variable->text : ""});
  Block& block = blocks_.back();
  block.id = BlockId(word);
  const std::size_t before = cursor.Remaining();
  TokenCursor at_variable = cursor;
  std::string target;
  if (!TranslateReference(cursor, Context(), target)) return false;
  for (std::size_t i = 0; i < before - cursor.Remaining(); ++i)
    block.counter.push_back(*at_variable.Peek(i));
  if (!cursor.Accept("=")) {
    Error(cursor.Column(), "expected '=': FOR variable = start TO end [STEP step]");
    return false;
  }
  const std::vector<Token> start = TakeUntil(cursor, "TO");
  if (!cursor.AcceptWord("TO") || start.empty()) {
    Error(cursor.Column(), "expected start TO end: FOR variable = start TO end [STEP step]");
    return false;
  }
  const std::vector<Token> end = TakeUntil(cursor, "STEP");
  std::vector<Token> step{MadeToken(TokenKind::kNumber, "1", word.column)};
  if (cursor.AcceptWord("STEP")) step = TakeUntil(cursor, nullptr);
  if (end.empty() || step.empty()) {
    Error(cursor.Column(), "expected a value: FOR variable = start TO end [STEP step]");
    return false;
  }
  if (!ExpectEnd(cursor, "FOR")) return false;
  if (declarations_.KindOf(scope_, target) == ValueKind::kText) {
    Error(variable->column, "the variable of FOR is a number, not a text");
    return false;
  }
  const bool plain = target.find_first_of("[.#") == std::string::npos;
  std::string type = plain ? declarations_.TypeOf(scope_, target) : "";
  if (plain && type.empty()) {
    // A variable that the program does not declare is made by the loop.
    type = HasFraction(start) || HasFraction(step) ? "DOUBLE" : "INT";
    declarations_.DeclareHidden(scope_, {target, type, true});
    declarations_.DeclareImplicit(scope_, target, ValueKind::kNumber);
  }
  const int sign = LiteralSign(step);
  if (sign == 0) {
    Error(step.front().column, "a STEP of 0 never ends the loop");
    return false;
  }
  if (IsWholeType(type) && sign != 2 && HasFraction(step)) {
    Error(step.front().column, "a loop variable of type " + type + " cannot count in steps of " +
                                   "a fraction; declare it FLOAT or DOUBLE");
    return false;
  }
  std::string start_text, end_text, step_text;
  if (!ValueOf(start, start_text) || !ValueOf(end, end_text) || !ValueOf(step, step_text))
    return false;
  const int column = word.column;
  if (scope_.empty() && plain && type == "INT" && sign != 2 && !HasFraction(step) &&
      IsPlainValue(start) && IsPlainValue(end))
    return CountedFor(block, target, start_text, end_text, step_text, sign, out);
  out.push_back(CodedLine(CMD_LET, {{target, column}, {start_text, column}}));
  std::vector<Token> limit = end;
  if (LiteralSign(end) == 2) {
    const std::string name = DeclareHidden("Q__E" + block.id, "DOUBLE");
    out.push_back(CodedLine(CMD_LET, {{name, column}, {end_text, column}}));
    limit = {MadeToken(TokenKind::kName, name, column)};
  }
  block.step = step;
  if (sign == 2) {
    // A step known only at run time is kept in the variable's type, so that a fraction that
    // a whole-number variable cannot count in becomes 0; a step of 0 stops the program.
    const std::string name = DeclareHidden("Q__S" + block.id, type.empty() ? "DOUBLE" : type);
    out.push_back(CodedLine(CMD_LET, {{name, column}, {step_text, column}}));
    block.step = {MadeToken(TokenKind::kName, name, column)};
    declarations_.DeclareHidden("", {"Q__STEP0[1]", "INT", false});
    out.push_back(CommandToken(CMD_IF) + name + "=0" + CommandToken(CMD_THEN) +
                  CommandToken(CMD_LET) + "Q__STEP0[1],0");
  }
  block.limit = limit;
  block.sign = sign;
  block.whole = IsWholeType(type);
  out.push_back(CommandToken(CMD_LABEL) + TopLabel(block.id));
  std::string condition;
  if (!ConditionOf(PastTheEnd(block.counter, limit, sign, block.step, column), condition))
    return false;
  JumpIf(condition, ExitLabel(block.id), out);
  if (block.whole) out.push_back(CommandToken(CMD_LABEL) + BodyLabel(block.id));
  return true;
}

// The run-time's own counted loop is much faster than one written with jumps, and it keeps
// nothing on the control stack, so EXIT and GOTO may leave it. It always runs its body once,
// so a guard skips it when the start is already past the end; it leaves the variable at the
// first value past the end, as the written loop does. Taken where that is the same program:
// an INT variable of the main program (a recursive SUB would share the loop's state), a
// whole-number step written as a number, a start and an end that are numbers or variables
// (evaluated twice without a difference).
bool StatementTranslator::CountedFor(Block& block, const std::string& target,
                                     const std::string& start, const std::string& end,
                                     const std::string& step, int sign, ImageLines& out) {
  block.counted = true;
  const std::string past = target + (sign > 0 ? ">(" : "<(") + end + ")";
  out.push_back(CodedLine(CMD_LET, {{target, block.column}, {start, block.column}}));
  out.push_back(CommandToken(CMD_IF) + past + CommandToken(CMD_THEN) + CommandToken(CMD_GOTO) +
                ExitLabel(block.id));
  out.push_back(CommandToken(CMD_FOR) + target + "," + start + "," + end + "," + step);
  return true;
}

bool StatementTranslator::Next(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  do {
    const Token* variable = cursor.Peek();
    Block* open = Top(BlockKind::kFor);
    if (!open) {
      Block ignored;
      return Close(BlockKind::kFor, word, "FOR", ignored);
    }
    if (variable) {
      std::string text;
      if (!TranslateReference(cursor, Context(), text)) return false;
      if (UpperAscii(variable->text) != UpperAscii(open->name)) {
        Error(variable->column, "NEXT " + variable->text + " does not match the FOR " + open->name +
                                    " of line " + std::to_string(open->line));
        return false;
      }
    }
    const Block loop = *open;
    blocks_.pop_back();
    if (loop.counter.empty() || (!loop.counted && loop.step.empty()))
      continue;  // its FOR was reported
    if (loop.continued) out.push_back(CommandToken(CMD_LABEL) + NextLabel(loop.id));
    if (loop.counted) {
      out.push_back(CommandToken(CMD_NEXT) + loop.name);
      out.push_back(CommandToken(CMD_LABEL) + ExitLabel(loop.id));
      continue;
    }
    std::vector<Token> sum = loop.counter;
    sum.push_back(MadeToken(TokenKind::kSymbol, "+", word.column));
    sum.push_back(MadeToken(TokenKind::kSymbol, "(", word.column));
    Append(sum, loop.step);
    sum.push_back(MadeToken(TokenKind::kSymbol, ")", word.column));
    std::string target, value;
    TokenCursor counter(loop.counter, 0, loop.counter.size());
    if (!TranslateReference(counter, Context(), target) || !ValueOf(sum, value)) return false;
    if (loop.whole && !NextOfWholeNumbers(loop, sum, word.column, out)) return false;
    out.push_back(CodedLine(CMD_LET, {{target, word.column}, {value, word.column}}));
    if (!loop.whole) out.push_back(CommandToken(CMD_GOTO) + TopLabel(loop.id));
    out.push_back(CommandToken(CMD_LABEL) + ExitLabel(loop.id));
  } while (cursor.Accept(","));
  return ExpectEnd(cursor, "NEXT");
}

// The NEXT of a loop whose variable holds whole numbers tests the sum before it is stored:
// stored, a sum beyond the type's range wraps round and would never be past the end (FOR
// c = 0 TO 127 with a CHAR c). The sum is computed in doubles, so the test sees it whole.
// Not past the end, the sum is stored and the body runs again; past it, the sum is stored
// (the first value past the end, as the type holds it) on the way out.
bool StatementTranslator::NextOfWholeNumbers(const Block& loop, const std::vector<Token>& sum,
                                             int column, ImageLines& out) {
  std::string target, value, condition;
  TokenCursor counter(loop.counter, 0, loop.counter.size());
  if (!TranslateReference(counter, Context(), target) || !ValueOf(sum, value) ||
      !ConditionOf(PastTheEnd(sum, loop.limit, loop.sign, loop.step, column), condition))
    return false;
  JumpIf(condition, LastLabel(loop.id), out);
  out.push_back(CodedLine(CMD_LET, {{target, column}, {value, column}}));
  out.push_back(CommandToken(CMD_GOTO) + BodyLabel(loop.id));
  out.push_back(CommandToken(CMD_LABEL) + LastLabel(loop.id));
  return true;
}

// WHILE c ... WEND, and DO WHILE c / DO UNTIL c ... LOOP: the test at the top jumps past the end.
bool StatementTranslator::While(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  blocks_.push_back({BlockKind::kWhile, line_, word.column, ""});
  blocks_.back().id = BlockId(word);
  std::string condition;
  if (!ParseCondition(cursor, condition, true) || !ExpectEnd(cursor, "the condition of WHILE"))
    return false;
  out.push_back(CommandToken(CMD_LABEL) + TopLabel(blocks_.back().id));
  JumpIf(condition, ExitLabel(blocks_.back().id), out);
  return true;
}

bool StatementTranslator::Wend(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block closed{};
  if (!CheckNotInOneLineIf(word) || !Close(BlockKind::kWhile, word, "WHILE", closed)) return false;
  out.push_back(CommandToken(CMD_GOTO) + TopLabel(closed.id));
  out.push_back(CommandToken(CMD_LABEL) + ExitLabel(closed.id));
  return ExpectEnd(cursor, UpperAscii(word.text).c_str());
}

bool StatementTranslator::Do(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  const bool is_while = cursor.AcceptWord("WHILE");
  const bool is_until = !is_while && cursor.AcceptWord("UNTIL");
  blocks_.push_back(
      {is_while || is_until ? BlockKind::kDoWhile : BlockKind::kDo, line_, word.column, ""});
  const std::string id = blocks_.back().id = BlockId(word);
  out.push_back(CommandToken(CMD_LABEL) + TopLabel(id));
  if (!is_while && !is_until) return ExpectEnd(cursor, "DO");
  std::string condition;
  if (!ParseCondition(cursor, condition, is_while) || !ExpectEnd(cursor, "the condition of DO"))
    return false;
  JumpIf(condition, ExitLabel(id), out);
  return true;
}

bool StatementTranslator::Loop(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  Block closed{};
  if (Top(BlockKind::kDoWhile)) {
    Close(BlockKind::kDoWhile, word, "DO", closed);
    if (!cursor.AtEnd()) {
      Error(cursor.Column(), "a DO WHILE or DO UNTIL loop ends with a plain LOOP");
      return false;
    }
    out.push_back(CommandToken(CMD_GOTO) + TopLabel(closed.id));
    out.push_back(CommandToken(CMD_LABEL) + ExitLabel(closed.id));
    return true;
  }
  if (!Close(BlockKind::kDo, word, "DO", closed)) return false;
  if (closed.continued) out.push_back(CommandToken(CMD_LABEL) + NextLabel(closed.id));
  const bool is_until = cursor.AcceptWord("UNTIL");
  const bool is_while = !is_until && cursor.AcceptWord("WHILE");
  if (is_until || is_while) {
    std::string condition;
    if (!ParseCondition(cursor, condition, is_until)) return false;
    JumpIf(condition, TopLabel(closed.id), out);
  } else {
    out.push_back(CommandToken(CMD_GOTO) + TopLabel(closed.id));
  }
  if (closed.exited) out.push_back(CommandToken(CMD_LABEL) + ExitLabel(closed.id));
  return ExpectEnd(cursor, "LOOP");
}

// The innermost open loop of the kind that `kind_word` (FOR, DO or WHILE) names.
StatementTranslator::Block* StatementTranslator::InnermostLoop(const Token& kind_word) {
  for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
    if (b->kind == BlockKind::kSub) break;
    const bool match =
        (kind_word.IsWord("FOR") && b->kind == BlockKind::kFor) ||
        (kind_word.IsWord("WHILE") && b->kind == BlockKind::kWhile) ||
        (kind_word.IsWord("DO") && (b->kind == BlockKind::kDo || b->kind == BlockKind::kDoWhile));
    if (match) return &*b;
  }
  return nullptr;
}

// The loop that the word after EXIT or CONTINUE (`word`) names, taken from `cursor`.
StatementTranslator::Block* StatementTranslator::LoopAfter(TokenCursor& cursor, const Token& word,
                                                           const char* expected) {
  const Token* what = cursor.Peek();
  if (!what || !(what->IsWord("FOR") || what->IsWord("DO") || what->IsWord("WHILE"))) {
    Error(cursor.Column(), std::string("expected ") + expected + " after " + UpperAscii(word.text));
    return nullptr;
  }
  cursor.Next();
  Block* loop = InnermostLoop(*what);
  if (!loop)
    Error(word.column, UpperAscii(word.text) + " " + UpperAscii(what->text) + " outside a " +
                           UpperAscii(what->text) + " loop");
  return loop;
}

// EXIT FOR, EXIT DO, EXIT WHILE jump past the loop's end; EXIT SUB and EXIT FUNCTION return.
bool StatementTranslator::Exit(TokenCursor& cursor, const Token& word, ImageLines& out) {
  const Token* what = cursor.Peek();
  if (what && (what->IsWord("SUB") || what->IsWord("FUNCTION"))) {
    cursor.Next();
    if (!InsideSub()) {
      Error(word.column, "EXIT " + UpperAscii(what->text) + " outside a SUB or FUNCTION");
      return false;
    }
    out.push_back(CommandToken(CMD_RETURN));
    return ExpectEnd(cursor, "EXIT SUB");
  }
  Block* loop = LoopAfter(cursor, word, "FOR, DO, WHILE, SUB or FUNCTION");
  if (!loop) return false;
  loop->exited = true;
  out.push_back(CommandToken(CMD_GOTO) + ExitLabel(loop->id));
  return ExpectEnd(cursor, "EXIT");
}

// CONTINUE FOR steps to the next value; CONTINUE WHILE and CONTINUE DO go to the loop's test.
bool StatementTranslator::Continue(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block* loop = LoopAfter(cursor, word, "FOR, DO or WHILE");
  if (!loop) return false;
  const bool at_top = loop->kind == BlockKind::kWhile || loop->kind == BlockKind::kDoWhile;
  if (!at_top) loop->continued = true;
  out.push_back(CommandToken(CMD_GOTO) + (at_top ? TopLabel(loop->id) : NextLabel(loop->id)));
  return ExpectEnd(cursor, "CONTINUE");
}

}  // namespace quarn
