#include "expressions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "table_file.h"

namespace quarn {
namespace {

constexpr const char* kReservedWords[] = {"AND", "OR", "XOR", "MOD", "NOT", "THEN", "ELSE", "ELSEIF", "TO",
                                          "STEP", "AS", "UNTIL", "CONSTANT", "LIB", "ALIAS", "CDECL",
                                          "SUB", "FUNCTION", "LOCAL", "ENDSUB", "ENDWHILE"};

bool IsBuiltinTypeName(const std::string& name) {
  for (const std::string& type : TypeNames())
    if (UpperAscii(name) == type) return true;
  return false;
}

ExprPtr Atom(std::string text, int column) {
  auto e = std::make_unique<Expr>();
  e->text = std::move(text);
  e->column = column;
  return e;
}

ExprPtr Binary(std::string op, ExprPtr left, ExprPtr right) {
  auto e = std::make_unique<Expr>();
  e->kind = Expr::Kind::kBinary;
  e->text = std::move(op);
  e->column = left->column;
  e->operands.push_back(std::move(left));
  e->operands.push_back(std::move(right));
  return e;
}

int OperatorLevel(const std::string& op) {
  if (op == "|" || op == "&") return 1;
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return 2;
  if (op == "+" || op == "-") return 3;
  if (op == "*" || op == "/" || op == "%" || op == "||") return 4;
  return 5;  // ^
}

class ExpressionParser {
 public:
  ExpressionParser(TokenCursor& cursor, const CompileContext& context) : cursor_(cursor), context_(context) {}

  ExprPtr Parse() { return ParseOr(); }

  ExprPtr ParseReferenceOnly() {
    const Token* t = cursor_.Peek();
    if (t && t->Is("#")) return ParsePointer();
    if (!t || t->kind != TokenKind::kName) return Fail(cursor_.Column(), "expected a variable");
    if (IsBuiltinTypeName(t->text)) return Fail(t->column, "'" + t->text + "' is a type name, not a variable");
    if (IsReservedWord(t->text, context_) || context_.constants.Find(t->text) || context_.symbols.Find(t->text))
      return Fail(t->column, "'" + t->text + "' is not a variable");
    return ParseReference();
  }

 private:
  ExprPtr Fail(int column, std::string message) {
    context_.Error(column, std::move(message));
    return nullptr;
  }

  template <typename Next>
  ExprPtr ParseLeftAssociative(Next next, const std::vector<std::pair<const char*, const char*>>& operators) {
    ExprPtr left = (this->*next)();
    while (left) {
      const Token* t = cursor_.Peek();
      const char* op = nullptr;
      for (const auto& [source, runtime] : operators)
        if (t && (t->Is(source) || t->IsWord(source))) op = runtime;
      if (!op) return left;
      cursor_.Next();
      ExprPtr right = (this->*next)();
      if (!right) return nullptr;
      left = Binary(op, std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr ParseOr() { return ParseLeftAssociative(&ExpressionParser::ParseAnd, {{"OR", "|"}, {"XOR", "||"}}); }
  ExprPtr ParseAnd() { return ParseLeftAssociative(&ExpressionParser::ParseNot, {{"AND", "&"}}); }

  ExprPtr ParseNot() {
    if (!cursor_.AcceptWord("NOT")) return ParseComparison();
    ExprPtr operand = ParseNot();
    return operand ? Negation(std::move(operand)) : nullptr;
  }

  ExprPtr ParseComparison() {
    return ParseLeftAssociative(&ExpressionParser::ParseSum,
                                {{"=", "="}, {"<>", "<>"}, {"<", "<"}, {">", ">"}, {"<=", "<="}, {">=", ">="}});
  }
  ExprPtr ParseSum() { return ParseLeftAssociative(&ExpressionParser::ParseProduct, {{"+", "+"}, {"-", "-"}}); }
  ExprPtr ParseProduct() {
    return ParseLeftAssociative(&ExpressionParser::ParseUnary, {{"*", "*"}, {"/", "/"}, {"MOD", "%"}});
  }

  ExprPtr ParseUnary() {
    const Token* t = cursor_.Peek();
    if (t && t->Is("+")) {
      cursor_.Next();
      return ParseUnary();
    }
    if (t && t->Is("-")) {
      cursor_.Next();
      ExprPtr operand = ParseUnary();
      if (!operand) return nullptr;
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Kind::kNegate;
      e->column = t->column;
      e->operands.push_back(std::move(operand));
      return e;
    }
    return ParsePower();
  }

  ExprPtr ParsePower() {
    ExprPtr left = ParsePrimary();
    while (left && cursor_.Accept("^")) {
      ExprPtr right = ParseUnary();
      if (!right) return nullptr;
      left = Binary("^", std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr ParsePrimary() {
    const Token* t = cursor_.Peek();
    if (!t) return Fail(cursor_.Column(), "expected a value");
    switch (t->kind) {
      case TokenKind::kNumber:
      case TokenKind::kString:
        cursor_.Next();
        return Atom(t->text, t->column);
      case TokenKind::kName:
        return ParseName();
      case TokenKind::kSymbol:
        break;
    }
    if (t->Is("(")) return ParseGroup();
    if (t->Is("#")) return ParsePointer();
    if (t->Is("@")) return ParseNamedValue();
    return Fail(t->column, "expected a value, found '" + t->text + "'");
  }

  ExprPtr ParseGroup() {
    const Token& open = cursor_.Next();
    ExprPtr inner = Parse();
    if (!inner) return nullptr;
    if (!cursor_.Accept(")")) return Fail(open.column, "unbalanced parentheses: '(' without ')'");
    return inner;
  }

  ExprPtr ParseNamedValue() {
    const Token& at = cursor_.Next();
    const Token* name = cursor_.Peek();
    if (!name || name->kind != TokenKind::kName) return Fail(at.column, "@ needs a name");
    cursor_.Next();
    return Atom("@" + UpperAscii(name->text), at.column);
  }

  ExprPtr ParsePointer() {
    const Token& hash = cursor_.Next();
    const Token* name = cursor_.Peek();
    if (!name || name->kind != TokenKind::kName) return Fail(hash.column, "# needs the name of a POINTER variable");
    if (!CheckNameLength(*name)) return nullptr;
    cursor_.Next();
    ExprPtr e = Atom("#" + name->text, hash.column);
    e->is_reference = true;
    return e;
  }

  bool CheckNameLength(const Token& name) {
    if (name.text.size() <= static_cast<std::size_t>(kMaxNameLength)) return true;
    context_.Error(name.column, "name '" + name.text + "' is longer than 30 characters");
    return false;
  }

  ExprPtr ParseName() {
    const Token& t = *cursor_.Peek();
    if (t.IsWord("CONSTANT")) return ParseConstantByNumber();
    if (const Keyword* k = context_.keywords.Find(t.text)) return ParseKeywordCall(*k);
    if (const NamedConstant* c = context_.constants.Find(t.text)) {
      cursor_.Next();
      return Atom(ConstantToken(c->index), t.column);
    }
    if (const Symbol* s = context_.symbols.Find(t.text)) {
      if (s->kind == SymbolKind::kLabel) return Fail(t.column, "'" + t.text + "' is a label, not a value");
      return ParseSubCall();
    }
    for (const std::string& type : TypeNames())
      if (UpperAscii(t.text) == type) return Fail(t.column, "'" + t.text + "' is a type name, not a value");
    if (IsReservedWord(t.text, context_)) return Fail(t.column, "expected a value, found '" + t.text + "'");
    return ParseReference();
  }

  ExprPtr ParseConstantByNumber() {
    const Token& word = cursor_.Next();
    const Token* number = cursor_.Peek(1);
    if (!cursor_.Accept("(") || !number || number->kind != TokenKind::kNumber)
      return Fail(word.column, "CONSTANT needs an entry number: CONSTANT(n)");
    cursor_.Next();
    const int index = std::atoi(number->text.c_str());
    if (number->text.find_first_not_of("0123456789") != std::string::npos || index >= kConstantCount)
      return Fail(number->column, "CONSTANT takes an entry number from 0 to 497");
    if (!cursor_.Accept(")")) return Fail(word.column, "unbalanced parentheses: '(' without ')'");
    return Atom(ConstantToken(index), word.column);
  }

  // Arguments in parentheses after a function name: "(a, b)" or "()". False after reporting.
  // A subroutine, label or type name on its own is passed as the name.
  bool TakeBareName(std::vector<std::string>& arguments) {
    const Token* t = cursor_.Peek();
    const Token* after = cursor_.Peek(1);
    if (!t || t->kind != TokenKind::kName || !after || !(after->Is(",") || after->Is(")"))) return false;
    const bool type = IsBuiltinTypeName(t->text);
    if (!type && !context_.symbols.Find(t->text) && !context_.symbols.FindType(t->text)) return false;
    arguments.push_back(type ? UpperAscii(t->text) : t->text);
    cursor_.Next();
    return true;
  }

  bool ParseArgumentList(std::vector<std::string>& arguments) {
    const Token& open = cursor_.Next();
    if (cursor_.Accept(")")) return true;
    for (;;) {
      if (TakeBareName(arguments)) {
        if (cursor_.Accept(")")) return true;
        if (cursor_.Accept(",")) continue;
      }
      ExprPtr argument = Parse();
      if (!argument) return false;
      arguments.push_back(EmitExpression(*argument));
      if (cursor_.Accept(")")) return true;
      if (!cursor_.Accept(",")) {
        context_.Error(cursor_.AtEnd() ? open.column : cursor_.Column(),
                       cursor_.AtEnd() ? "unbalanced parentheses: '(' without ')'" : "expected ',' or ')'");
        return false;
      }
    }
  }

  static std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += (text.empty() ? "" : ",") + a;
    return text;
  }

  ExprPtr ParseKeywordCall(const Keyword& k) {
    const Token& name = cursor_.Next();
    if (!k.HasResult()) return Fail(name.column, k.name + " is a statement and has no value");
    std::vector<std::string> arguments;
    const Token* next = cursor_.Peek();
    const bool parenthesised = next && next->Is("(");
    if (parenthesised && !ParseArgumentList(arguments)) return nullptr;
    const int count = static_cast<int>(arguments.size());
    if (count < k.min_args || (k.max_args >= 0 && count > k.max_args))
      return Fail(name.column, k.name + " takes " + ArgumentCountText(k) + ", not " + std::to_string(count) +
                                   ": " + k.Syntax());
    std::string text = CommandToken(k.code);
    if (parenthesised) text += "(" + Joined(arguments) + ")";
    return Atom(std::move(text), name.column);
  }

  ExprPtr ParseSubCall() {
    const Token& name = cursor_.Next();
    std::vector<std::string> arguments;
    const Token* next = cursor_.Peek();
    if (next && next->Is("(") && !ParseArgumentList(arguments)) return nullptr;
    return Atom(name.text + "(" + Joined(arguments) + ")", name.column);
  }

  // One subscript as FindVariable reads it: a name or a literal as it is, anything else
  // as an expression that certainly contains an operator.
  std::string SubscriptText(const Expr& e) {
    if (e.is_plain_name) return e.text;
    if (e.kind == Expr::Kind::kAtom && !e.text.empty() && std::isdigit(static_cast<unsigned char>(e.text[0])) &&
        e.text.find('.') == std::string::npos)
      return e.text;
    return "0+" + EmitExpression(e, 3, true);
  }

  bool ParseSubscripts(std::string& text) {
    const Token& open = cursor_.Next();
    text += "[";
    for (int count = 1;; ++count) {
      ExprPtr subscript = Parse();
      if (!subscript) return false;
      text += SubscriptText(*subscript);
      if (cursor_.Accept("]")) break;
      if (!cursor_.Accept(",")) {
        context_.Error(cursor_.AtEnd() ? open.column : cursor_.Column(),
                       cursor_.AtEnd() ? "unbalanced brackets: '[' without ']'" : "expected ',' or ']'");
        return false;
      }
      if (count == 3) {
        context_.Error(open.column, "at most three subscripts");
        return false;
      }
      text += ",";
    }
    text += "]";
    return true;
  }

  ExprPtr ParseReference() {
    const Token& first = cursor_.Next();
    if (!CheckNameLength(first)) return nullptr;
    std::string text = first.text;
    bool plain = true;
    for (;;) {
      const Token* t = cursor_.Peek();
      if (t && t->Is("[")) {
        if (!ParseSubscripts(text)) return nullptr;
        plain = false;
      } else if (t && t->Is(".")) {
        cursor_.Next();
        const Token* member = cursor_.Peek();
        if (!member || member->kind != TokenKind::kName) return Fail(t->column, "expected a member name after '.'");
        cursor_.Next();
        text += "." + member->text;
        plain = false;
      } else if (t && t->Is("(") && plain) {
        return Fail(first.column, "'" + first.text + "' is no function or subroutine (subscripts are written [ ])");
      } else {
        break;
      }
    }
    ExprPtr e = Atom(std::move(text), first.column);
    e->is_reference = true;
    e->is_plain_name = plain;
    return e;
  }

  static std::string ArgumentCountText(const Keyword& k) {
    if (k.max_args < 0) return "at least " + std::to_string(k.min_args) + " argument" + (k.min_args == 1 ? "" : "s");
    if (k.min_args == k.max_args) return std::to_string(k.min_args) + " argument" + (k.min_args == 1 ? "" : "s");
    return std::to_string(k.min_args) + " to " + std::to_string(k.max_args) + " arguments";
  }

  TokenCursor& cursor_;
  const CompileContext& context_;
};

}  // namespace

bool TokenCursor::Accept(const char* symbol) {
  if (AtEnd() || !tokens_[at_].Is(symbol)) return false;
  ++at_;
  return true;
}

bool TokenCursor::AcceptWord(const char* word) {
  if (AtEnd() || !tokens_[at_].IsWord(word)) return false;
  ++at_;
  return true;
}

int TokenCursor::Column() const {
  if (!AtEnd()) return tokens_[at_].column;
  if (end_ == 0 || tokens_.empty()) return 1;
  const Token& last = tokens_[end_ - 1];
  return last.column + static_cast<int>(last.text.size());
}

std::string CommandToken(int code) { return CommandTokenText(code).text; }

std::string ConstantToken(int index) { return ConstantTokenText(index).text; }

bool IsReservedWord(const std::string& name, const CompileContext& context) {
  const std::string upper = UpperAscii(name);
  for (const char* word : kReservedWords)
    if (upper == word) return true;
  for (const std::string& type : TypeNames())
    if (upper == type) return true;
  return context.keywords.Find(upper) != nullptr;
}

int RuntimeLevel(const Expr& e) { return e.kind == Expr::Kind::kBinary ? OperatorLevel(e.text) : 6; }

std::string EmitExpression(const Expr& e, int outer, bool right_side) {
  std::string text;
  switch (e.kind) {
    case Expr::Kind::kAtom:
      return e.text;
    case Expr::Kind::kNegate:
      return "-" + EmitExpression(*e.operands[0], 6, true);
    case Expr::Kind::kBinary: {
      const int level = OperatorLevel(e.text);
      // Strings are joined and compared strictly left to right: the right side of a
      // comparison is kept whole whatever it holds.
      const int right_outer = level == 2 ? 6 : level;
      text = EmitExpression(*e.operands[0], level, false) + e.text + EmitExpression(*e.operands[1], right_outer, true);
      const bool wrap = level < outer || (right_side && level == outer);
      return wrap ? "(" + text + ")" : text;
    }
  }
  return text;
}

ExprPtr Negation(ExprPtr e) {
  const int column = e->column;
  return Binary("=", std::move(e), Atom("0", column));
}

int MostOperatorsInOneGroup(const std::string& text) {
  std::vector<int> counts{0};
  int most = 0;
  bool in_quote = false, operand_before = false;
  int brackets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') in_quote = !in_quote;
    if (in_quote || c == '"') {
      operand_before = true;
      continue;
    }
    if (u == 0xFF || u == 0xFE) {  // a token: an operand, or a function that takes a group
      i += 2;
      operand_before = u == 0xFE;
      continue;
    }
    if (c == '[') ++brackets;
    if (c == ']') --brackets;
    if (brackets > 0 || c == ']') continue;
    if (c == '(') {
      counts.push_back(0);
      operand_before = false;
    } else if (c == ')') {
      if (counts.size() > 1) counts.pop_back();
      operand_before = true;
    } else if (std::strchr("+-*/%^&|=<>~,", c) != nullptr) {
      if (operand_before || c == ',') {
        most = std::max(most, ++counts.back());
        const char next = i + 1 < text.size() ? text[i + 1] : 0;
        if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=') || (c == '|' && next == '|')) ++i;
      }
      operand_before = false;
    } else if (c != ' ') {
      operand_before = true;
    }
  }
  return most;
}

ExprPtr ParseExpression(TokenCursor& cursor, const CompileContext& context) {
  return ExpressionParser(cursor, context).Parse();
}

static bool CheckOperators(const std::string& text, int column, const CompileContext& context) {
  if (MostOperatorsInOneGroup(text) <= kMaxOperatorsPerGroup) return true;
  context.Error(column, "more than 14 operators inside one pair of parentheses; add parentheses");
  return false;
}

bool TranslateExpression(TokenCursor& cursor, const CompileContext& context, std::string& text) {
  const int column = cursor.Column();
  ExprPtr e = ParseExpression(cursor, context);
  if (!e) return false;
  text = EmitExpression(*e);
  return CheckOperators(text, column, context);
}

bool TranslateReference(TokenCursor& cursor, const CompileContext& context, std::string& text) {
  const int column = cursor.Column();
  ExprPtr e = ExpressionParser(cursor, context).ParseReferenceOnly();
  if (!e) return false;
  text = e->text;
  return CheckOperators(text, column, context);
}

}  // namespace quarn
