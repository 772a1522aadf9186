// SELECT CASE written as a chain of block IFs: each CASE tests the selector against its
// values, ranges (a TO b) and comparisons (IS > x); CASE ELSE is the last ELSE.
#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {
namespace {

constexpr std::size_t kMaxConditionText = kArgumentSlot - 1;
// A text selector that is no plain variable is kept whole, at any length a text can have.
constexpr const char* kTextSelectorExtent = "[65535]";

bool IsComparison(const Token& t) {
  for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
    if (t.Is(op)) return true;
  return false;
}

Token SymbolToken(const char* text, int column) {
  return MadeToken(TokenKind::kSymbol, text, column);
}

}  // namespace

// Between SELECT and its first CASE nothing may stand: it would run for every selector.
bool StatementTranslator::CheckCaseFirst(const Token& word) {
  const Block* open = blocks_.empty() ? nullptr : &blocks_.back();
  if (!open || open->kind != BlockKind::kSelect || open->has_case) return true;
  if (word.IsWord("CASE") || word.IsWord("DEFAULT") || word.IsWord("END") ||
      word.IsWord("ENDSELECT"))
    return true;
  Error(word.column,
        "only a CASE can follow SELECT (the SELECT of line " + std::to_string(open->line) + ")");
  return false;
}

bool StatementTranslator::Select(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  cursor.AcceptWord("CASE");
  blocks_.push_back({BlockKind::kSelect, line_, word.column, ""});
  Block& block = blocks_.back();
  block.id = BlockId(word);
  const std::size_t before = cursor.Remaining();
  const TokenCursor at_selector = cursor;
  ExprPtr selector = ParseExpression(cursor, Context());
  if (!selector || !ExpectEnd(cursor, "the selector of SELECT")) return false;
  block.selector = selector->value;
  const std::size_t count = before - cursor.Remaining();
  const Token& first = *at_selector.Peek();
  const bool literal =
      count == 1 && (first.kind == TokenKind::kNumber || first.kind == TokenKind::kString);
  if (selector->is_plain_name || literal) {
    // Read again by each test: no body runs between the tests, so it cannot change.
    block.counter = {first};
    return true;
  }
  // A selector kept in a variable of its own: its kind is the selector's, or else that of
  // the first CASE value, which follows at once.
  block.pending = EmitExpression(*selector);
  return selector->value == ValueKind::kEither || KeepSelector(block, selector->value, out);
}

bool StatementTranslator::KeepSelector(Block& block, ValueKind kind, ImageLines& out) {
  const int column = block.column;
  if (kind == ValueKind::kEither) {
    Error(column,
          "the compiler cannot tell whether this selector is a text or a number; "
          "assign it to a variable first");
    return false;
  }
  const bool text = kind == ValueKind::kText;
  const std::string name = "Q__V" + block.id;
  DeclareHidden(name + (text ? kTextSelectorExtent : ""), text ? "ISTRING" : "DOUBLE", true);
  out.push_back(CodedLine(CMD_LET, {{name, column}, {block.pending, column}}));
  block.pending.clear();
  block.selector = kind;
  block.counter = {MadeToken(TokenKind::kName, name, column)};
  return true;
}

// The kind of the first value of the CASE list in `cursor`, as far as the compiler can tell.
ValueKind StatementTranslator::FirstCaseKind(const TokenCursor& cursor) {
  TokenCursor list = cursor;
  std::vector<Token> item = TakeUntil(list, ",");
  if (!item.empty() && item.front().IsWord("IS")) item.erase(item.begin(), item.begin() + 2);
  TokenCursor value(item, 0, item.size());
  Diagnostics ignored;
  CompileContext context = Context();
  const CompileContext quiet{context.keywords, context.constants,    context.symbols, ignored,
                             context.line,     context.declarations, context.scope};
  ExprPtr parsed = item.empty() ? nullptr : ParseExpression(value, quiet);
  return parsed ? parsed->value : ValueKind::kEither;
}

// One item of a CASE list as a test of the selector: "v" (=), "a TO b", "IS op v".
bool StatementTranslator::ParseCaseItem(const std::vector<Token>& item, const Block& select,
                                        std::vector<Token>& test) {
  const int column = item.front().column;
  std::vector<Token> values = item;
  std::vector<std::vector<Token>> parts;
  std::vector<const char*> comparisons;
  if (item.front().IsWord("IS")) {
    if (item.size() < 3 || !IsComparison(item[1])) {
      Error(column, "expected a comparison after IS: CASE IS > value");
      return false;
    }
    parts.emplace_back(item.begin() + 2, item.end());
    comparisons.push_back(item[1].text.c_str());
  } else {
    TokenCursor cursor(item, 0, item.size());
    parts.push_back(TakeUntil(cursor, "TO"));
    comparisons.push_back("=");
    if (cursor.AcceptWord("TO")) {
      parts.push_back(TakeUntil(cursor, nullptr));
      comparisons = {">=", "<="};
    }
  }
  test.push_back(SymbolToken("(", column));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) {
      Error(column, "expected a value: CASE value, CASE low TO high or CASE IS > value");
      return false;
    }
    TokenCursor cursor(parts[i], 0, parts[i].size());
    ExprPtr value = ParseExpression(cursor, Context());
    if (!value || !ExpectEnd(cursor, "the value of CASE")) return false;
    if (select.selector != ValueKind::kEither && value->value != ValueKind::kEither &&
        select.selector != value->value) {
      const bool text = select.selector == ValueKind::kText;
      Error(parts[i].front().column, std::string("CASE compares the selector, a ") +
                                         (text ? "text" : "number") + ", with a " +
                                         (text ? "number" : "text"));
      return false;
    }
    if (i > 0) test.push_back(MadeToken(TokenKind::kName, "AND", column));
    test.insert(test.end(), select.counter.begin(), select.counter.end());
    test.push_back(SymbolToken(comparisons[i], column));
    test.push_back(SymbolToken("(", column));
    test.insert(test.end(), parts[i].begin(), parts[i].end());
    test.push_back(SymbolToken(")", column));
  }
  test.push_back(SymbolToken(")", column));
  return true;
}

bool StatementTranslator::Case(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  Block* open = Top(BlockKind::kSelect);
  if (!open) {
    Block ignored;
    return Close(BlockKind::kSelect, word, "SELECT", ignored);
  }
  if (cursor.AcceptWord("ELSE")) return Default(cursor, word, out);
  if (open->has_else) {
    Error(word.column, "a CASE after CASE ELSE is never reached");
    return false;
  }
  const bool first = !open->has_case;
  open->has_case = true;
  if (!open->pending.empty() && !KeepSelector(*open, FirstCaseKind(cursor), out)) {
    open->pending.clear();
    return false;
  }
  if (open->counter.empty()) return false;  // its SELECT was reported
  std::vector<Token> test;
  do {
    const std::vector<Token> item = TakeUntil(cursor, ",");
    if (item.empty()) {
      Error(cursor.Column(), "expected a value: CASE value, CASE low TO high or CASE IS > value");
      return false;
    }
    if (!test.empty()) test.push_back(MadeToken(TokenKind::kName, "OR", word.column));
    if (!ParseCaseItem(item, *open, test)) return false;
  } while (cursor.Accept(","));
  if (!ExpectEnd(cursor, "the values of CASE")) return false;
  std::string condition;
  if (!ConditionOf(test, condition)) return false;
  if (condition.size() > kMaxConditionText) {
    Error(word.column, "this CASE is too long for the program image; give it fewer values");
    return false;
  }
  if (!first) {
    out.push_back(CommandToken(CMD_ELSE));
    ++open->else_ifs;
  }
  out.push_back(CommandToken(CMD_IF) + condition);
  return true;
}

bool StatementTranslator::Default(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  Block* open = Top(BlockKind::kSelect);
  if (!open) {
    Block ignored;
    return Close(BlockKind::kSelect, word, "SELECT", ignored);
  }
  if (open->has_else) {
    Error(word.column, "a second CASE ELSE");
    return false;
  }
  if (!open->pending.empty() && !KeepSelector(*open, open->selector, out)) {
    open->pending.clear();
    return false;
  }
  // A selection of CASE ELSE alone runs its body always.
  out.push_back(open->has_case ? CommandToken(CMD_ELSE) : CommandToken(CMD_IF) + "1");
  open->has_case = open->has_else = true;
  return ExpectEnd(cursor, "CASE ELSE");
}

bool StatementTranslator::EndSelect(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block closed{};
  if (!CheckNotInOneLineIf(word) || !Close(BlockKind::kSelect, word, "SELECT", closed))
    return false;
  if (closed.has_case)
    for (int i = 0; i <= closed.else_ifs; ++i) out.push_back(CommandToken(CMD_ENDIF));
  return ExpectEnd(cursor, "ENDSELECT");
}

}  // namespace quarn
