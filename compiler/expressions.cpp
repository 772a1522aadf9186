// Expressions: parsed with BASIC precedence, the kinds of their values, and the image text
// the run-time evaluates.
#include "expressions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "quarn/command_codes.h"
#include "quarn/constant_names.h"
#include "table_file.h"

namespace quarn {
namespace {

// Turns tokens into expression trees and trees into image text. ParseExpression runs
// ExpressionParser, whose methods each read one precedence level from a shared TokenCursor and
// build Expr nodes carrying text, column and value kind; a null result means that an error has
// been reported. EmitExpression walks the tree and adds the parentheses and "0+" prefixes that the
// run-time's way of reading needs. TranslateExpression and TranslateReference do both and then
// hold the text against the group limits with CheckGroups. Calls and subscripts become text during
// parsing, so their arguments are already emitted when the tree is walked.
constexpr const char* kReservedWords[] = {
    "AND",   "OR",     "XOR",      "MOD",      "NOT",      "THEN",  "ELSE",  "ELSEIF", "TO",
    "STEP",  "AS",     "UNTIL",    "CONSTANT", "LIB",      "ALIAS", "CDECL", "SUB",    "FUNCTION",
    "LOCAL", "ENDSUB", "ENDWHILE", "EXIT",     "CONTINUE", "IS",    "GOSUB"};

// Only the given name is put in upper case, so the entries of TypeNames must be in upper case
// already.
bool IsBuiltinTypeName(const std::string& name) {
  for (const std::string& type : TypeNames())
    if (UpperAscii(name) == type) return true;
  return false;
}

ExprPtr Atom(std::string text, int column, ValueKind value) {
  auto e = std::make_unique<Expr>();
  e->text = std::move(text);
  e->column = column;
  e->value = value;
  return e;
}

bool IsComparison(const std::string& op) {
  return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// What a binary operator gives: '+' joins texts or adds numbers, everything else is a number.
ValueKind ResultOf(const std::string& op, ValueKind left, ValueKind right) {
  // An unknown left operand takes the kind of the right one: kEither + kText is kText, and kEither
  // + kNumber is kNumber. A sure text beside a sure number does not get here, since CheckOperands
  // refuses it first.
  if (op != "+") return ValueKind::kNumber;
  if (left == ValueKind::kEither) return right;
  return left;
}

ExprPtr Binary(std::string op, ExprPtr left, ExprPtr right) {
  auto e = std::make_unique<Expr>();
  e->kind = Expr::Kind::kBinary;
  // The kind, and the column below, are read from the operands before these are moved into the
  // node.
  e->value = ResultOf(op, left->value, right->value);
  e->text = std::move(op);
  e->column = left->column;
  e->operands.push_back(std::move(left));
  e->operands.push_back(std::move(right));
  return e;
}

// Any result name other than STRING and ANY counts as a number.
ValueKind KindOfResult(const std::string& result) {
  if (result == "STRING") return ValueKind::kText;
  return result == "ANY" ? ValueKind::kEither : ValueKind::kNumber;
}

// These are the run-time's levels, not those of the source. AND and OR share level 1 although the
// parser binds AND tighter, and XOR ("||") sits at level 4 with the products. EmitPiece compares
// these levels and adds parentheses where the two orders differ: a OR b AND c is emitted as
// a|(b&c) for numbers.
int OperatorLevel(const std::string& op) {
  if (op == "|" || op == "&") return 1;
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return 2;
  if (op == "+" || op == "-") return 3;
  if (op == "*" || op == "/" || op == "%" || op == "||") return 4;
  return 5;  // ^
}

// A recursive-descent parser, from the loosest level to the tightest: OR and XOR, AND, NOT,
// comparisons, sums, integer division, products, signs, powers, single values. The cursor and the
// context are held by reference and must outlive it. Each method gives null after an error, and
// its callers pass the null up at once, so one expression reports one error.
class ExpressionParser {
 public:
  ExpressionParser(TokenCursor& cursor, const CompileContext& context)
      : cursor_(cursor), context_(context) {}

  ExprPtr Parse() { return ParseOr(); }

  ExprPtr ParseReferenceOnly() {
    const Token* t = cursor_.Peek();
    if (t && t->Is("#")) return ParsePointer();
    if (!t || t->kind != TokenKind::kName) return Fail(cursor_.Column(), "expected a variable");
    if (IsBuiltinTypeName(t->text))
      return Fail(t->column, "'" + t->text + "' is a type name, not a variable");
    // ParseReference takes any name as a variable, so reserved words, constants and symbols have
    // to be turned away before it is called.
    if (IsReservedWord(t->text, context_) || context_.constants.Find(t->text) ||
        context_.symbols.Find(t->text))
      return Fail(t->column, "'" + t->text + "' is not a variable");
    return ParseReference();
  }

 private:
  ExprPtr Fail(int column, std::string message) {
    context_.Error(column, std::move(message));
    return nullptr;
  }

  // Reads one level of binary operators from left to right: `next` reads an operand of the next
  // tighter level, and each pair maps a source spelling to the run-time's. The tree grows on its
  // left side, so a - b - c becomes (a - b) - c.
  template <typename Next>
  ExprPtr ParseLeftAssociative(Next next,
                               const std::vector<std::pair<const char*, const char*>>& operators) {
    ExprPtr left = (this->*next)();
    while (left) {
      const Token* t = cursor_.Peek();
      const char* op = nullptr;
      for (const auto& [source, runtime] : operators)
        if (t && (t->Is(source) || t->IsWord(source))) op = runtime;
      if (!op) return left;
      const Token& written = cursor_.Next();
      ExprPtr right = (this->*next)();
      if (!right || !CheckOperands(written, *left, *right)) return nullptr;
      left = Binary(op, std::move(left), std::move(right));
      // a \ b: the quotient cut toward zero, as FIX(a / b).
      if (written.Is("\\")) left = Call(CMD_FIX, *left, written.column);
    }
    return left;
  }

  // Texts are joined with '+' and compared; every other operator takes numbers only, and a
  // text never meets a number.
  bool CheckOperands(const Token& op, const Expr& left, const Expr& right) {
    // Runs before the kinds are compared, because the window object is an atom of kind kNumber and
    // would pass as a number.
    if (!CheckNotWindow(left) || !CheckNotWindow(right)) return false;
    const std::string name = UpperAscii(op.text);
    const bool text_left = left.value == ValueKind::kText,
               text_right = right.value == ValueKind::kText;
    const bool number_left = left.value == ValueKind::kNumber,
               number_right = right.value == ValueKind::kNumber;
    if (op.Is("+") || IsComparison(op.text)) {
      // Only a sure text beside a sure number is refused. An operand of kind kEither passes here,
      // and EmitPiece then has to write text that works for both kinds.
      if (!(text_left && number_right) && !(number_left && text_right)) return true;
      context_.Error(
          op.column,
          std::string(op.Is("+") ? "'+' cannot join" : "'" + name + "' cannot compare") +
              " a text and a number (STR$ makes a text of a number, VAL a number of a text)");
      return false;
    }
    if (!text_left && !text_right) return true;
    return TextNotAllowed(op.column, "'" + name + "'");
  }

  // CURRENTWINDOW is the run-time's window object, not a number: the run-time takes it as the
  // window only where it stands alone as an argument.
  bool CheckNotWindow(const Expr& e) {
    // Compared by token text, so the same entry written as CONSTANT(n) is caught as well as the
    // name. Only a bare atom needs the test: inside a call it has already become part of the
    // call's text.
    if (e.kind != Expr::Kind::kAtom || e.text != ConstantToken(CONST_CURRENTWINDOW)) return true;
    context_.Error(e.column,
                   "CURRENTWINDOW stands alone as an argument, as in GETCAPTION$(CURRENTWINDOW); "
                   "no operator takes it");
    return false;
  }

  ExprPtr Negated(ExprPtr operand, int column) {
    if (!CheckNotWindow(*operand)) return nullptr;
    // The comma drops the false of TextNotAllowed and gives the null that an ExprPtr method must
    // return; the same form is used for NOT and '^'.
    if (operand->value == ValueKind::kText) return TextNotAllowed(column, "'-'"), nullptr;
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::kNegate;
    e->value = ValueKind::kNumber;
    e->column = column;
    e->operands.push_back(std::move(operand));
    return e;
  }

  bool TextNotAllowed(int column, const std::string& what) {
    context_.Error(column, what + " takes numbers, not texts");
    return false;
  }

  ExprPtr ParseOr() {
    // OR and XOR share a source level and are taken from left to right. XOR is emitted as "||",
    // which the run-time binds tighter than a comparison, so a XOR b = c comes out as a||(b=c).
    return ParseLeftAssociative(&ExpressionParser::ParseAnd, {{"OR", "|"}, {"XOR", "||"}});
  }
  ExprPtr ParseAnd() { return ParseLeftAssociative(&ExpressionParser::ParseNot, {{"AND", "&"}}); }

  ExprPtr ParseNot() {
    const Token* word = cursor_.Peek();
    // NOT binds looser than a comparison: NOT a = b negates the whole comparison. Calling itself
    // for the operand allows NOT NOT x.
    if (!cursor_.AcceptWord("NOT")) return ParseComparison();
    ExprPtr operand = ParseNot();
    if (operand && !CheckNotWindow(*operand)) return nullptr;
    if (operand && operand->value == ValueKind::kText)
      return TextNotAllowed(word->column, "NOT"), nullptr;
    return operand ? Negation(std::move(operand)) : nullptr;
  }

  ExprPtr ParseComparison() {
    return ParseLeftAssociative(
        &ExpressionParser::ParseSum,
        {{"=", "="}, {"<>", "<>"}, {"<", "<"}, {">", ">"}, {"<=", "<="}, {">=", ">="}});
  }
  ExprPtr ParseSum() {
    return ParseLeftAssociative(&ExpressionParser::ParseQuotient, {{"+", "+"}, {"-", "-"}});
  }
  // Integer division binds less tightly than '*' and '/': 9 \ 4 * 2 is 9 \ (4 * 2).
  ExprPtr ParseQuotient() {
    return ParseLeftAssociative(&ExpressionParser::ParseProduct, {{"\\", "/"}});
  }
  ExprPtr ParseProduct() {
    // MOD shares a level with '*' and '/', so 7 * 5 MOD 3 is (7 * 5) MOD 3.
    return ParseLeftAssociative(&ExpressionParser::ParseUnary,
                                {{"*", "*"}, {"/", "/"}, {"MOD", "%"}});
  }

  // A sign applies to a whole power, so -2 ^ 2 is -(2 ^ 2); a sign after '^' is read by
  // ParseExponent and belongs to the exponent alone.
  ExprPtr ParseUnary() { return ParseSigned(&ExpressionParser::ParsePower); }

  // A value with any signs before it; `rest` reads the value.
  ExprPtr ParseSigned(ExprPtr (ExpressionParser::*rest)()) {
    const Token* t = cursor_.Peek();
    if (!t || !(t->Is("+") || t->Is("-"))) return (this->*rest)();
    cursor_.Next();
    ExprPtr operand = ParseSigned(rest);
    // A plus sign leaves no node behind; a minus wraps what the recursion has read, so several
    // signs nest from the right.
    if (!operand || t->Is("+")) return operand;
    return Negated(std::move(operand), t->column);
  }

  // '^' works from left to right: its right operand is a value, negated or not, but no power.
  ExprPtr ParsePower() {
    // The loop makes 2 ^ 3 ^ 2 into (2 ^ 3) ^ 2. ParseExponent reads no power of its own, so the
    // second '^' is left for this loop.
    ExprPtr left = ParsePrimary();
    while (left && cursor_.Peek() && cursor_.Peek()->Is("^")) {
      const int column = cursor_.Next().column;
      ExprPtr right = ParseExponent();
      if (!right) return nullptr;
      if (left->value == ValueKind::kText || right->value == ValueKind::kText)
        return TextNotAllowed(column, "'^'"), nullptr;
      left = Binary("^", std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr ParseExponent() { return ParseSigned(&ExpressionParser::ParsePrimary); }

  ExprPtr ParsePrimary() {
    const Token* t = cursor_.Peek();
    if (!t) return Fail(cursor_.Column(), "expected a value");
    switch (t->kind) {
      case TokenKind::kNumber:
      case TokenKind::kString:
        cursor_.Next();
        return Atom(t->text, t->column,
                    t->kind == TokenKind::kNumber ? ValueKind::kNumber : ValueKind::kText);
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
    // The parentheses are not kept in the tree, whose shape already holds the grouping. EmitPiece
    // writes back those that are needed: with numbers, (a * b) + c is emitted as a*b+c, while (a +
    // b) * c keeps its pair.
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
    // The name is put in upper case and not looked up here, so an unknown one is not reported at
    // this point.
    return Atom("@" + UpperAscii(name->text), at.column, ValueKind::kNumber);
  }

  ExprPtr ParsePointer() {
    const Token& hash = cursor_.Next();
    const Token* name = cursor_.Peek();
    if (!name || name->kind != TokenKind::kName)
      return Fail(hash.column, "# needs the name of a POINTER variable");
    if (!CheckNameLength(*name)) return nullptr;
    cursor_.Next();
    // A pointer's kind is unknown, and its name keeps the case in which it was written, unlike a
    // name after '@'.
    ExprPtr e = Atom("#" + name->text, hash.column, ValueKind::kEither);
    e->is_reference = true;
    return e;
  }

  bool CheckNameLength(const Token& name) {
    if (name.text.size() <= static_cast<std::size_t>(kMaxNameLength)) return true;
    context_.Error(name.column, "name '" + name.text + "' is longer than 30 characters");
    return false;
  }

  ExprPtr ParseName() {
    // The order of the tests decides what a name means: a keyword wins over a constant, a constant
    // over a subroutine or label, and what passes every test is a variable. INT, SPC, UBOUND,
    // LBOUND and TRIM$ are functions only with '(' right after them; INT without it goes on to be
    // refused as a type name.
    const Token& t = *cursor_.Peek();
    if (t.IsWord("CONSTANT")) return ParseConstantByNumber();
    if (t.IsWord("TAB")) return Fail(t.column, kTabOnlyInPrint);
    if (const Keyword* k = context_.keywords.Find(t.text)) return ParseKeywordCall(*k);
    const Token* after = cursor_.Peek(1);
    // INT(x), whose name is also a type's, is the largest whole number not above x.
    if (t.IsWord("INT") && after && after->Is("("))
      return ParseKeywordCall(*context_.keywords.Find("FLOOR"), "INT");
    if (t.IsWord("SPC") && after && after->Is("("))
      return ParseKeywordCall(*context_.keywords.Find("SPACE$"), "SPC");
    if ((t.IsWord("UBOUND") || t.IsWord("LBOUND")) && after && after->Is("(")) return ParseBound();
    if (t.IsWord("TRIM$") && after && after->Is("(")) {
      // TRIM$(x) is parsed as a call of RTRIM$ and its finished text is put inside LTRIM. The
      // keyword table must hold RTRIM$, as it must FLOOR and SPACE$ above, because the result of
      // Find is used without a test.
      ExprPtr trailing = ParseKeywordCall(*context_.keywords.Find("RTRIM$"), "TRIM$");
      if (!trailing) return nullptr;
      return Atom(CommandToken(CMD_LTRIM) + "(" + trailing->text + ")", t.column, ValueKind::kText);
    }
    if (const NamedConstant* c = context_.constants.Find(t.text)) {
      cursor_.Next();
      // A named number is written out as digits, so SubscriptText can pass a plain whole one as a
      // literal; other constants stay tokens.
      if (c->IsNamedNumber()) return Atom(std::to_string(c->value), t.column, ValueKind::kNumber);
      return Atom(ConstantToken(c->index), t.column, ValueKind::kNumber);
    }
    if (const Symbol* s = context_.symbols.Find(t.text)) {
      if (s->kind == SymbolKind::kLabel)
        return Fail(t.column, "'" + t.text + "' is a label, not a value");
      // A subroutine's name in an expression is a call even without parentheses.
      return ParseSubCall();
    }
    for (const std::string& type : TypeNames())
      if (UpperAscii(t.text) == type)
        return Fail(t.column, "'" + t.text + "' is a type name, not a value");
    if (IsReservedWord(t.text, context_))
      return Fail(t.column, "expected a value, found '" + t.text + "'");
    return ParseReference();
  }

  // UBOUND(a) and UBOUND(a, n): the last subscript of the n-th extent (from 1) that DIM gave
  // the array, known when the program is compiled; LBOUND is 0.
  ExprPtr ParseBound() {
    const Token& word = cursor_.Next();
    // The '(' that ParseName has already seen.
    cursor_.Next();
    const Token* array = cursor_.Peek();
    const std::string usage = UpperAscii(word.text) + "(array [, n])";
    if (!array || array->kind != TokenKind::kName)
      return Fail(cursor_.Column(), "expected " + usage);
    cursor_.Next();
    std::size_t which = 1;
    if (cursor_.Accept(",")) {
      const Token* n = cursor_.Peek();
      // Only a single digit from 1 to 3 is taken: a number such as 12 passes the character test
      // but fails on its length.
      if (!n || n->kind != TokenKind::kNumber ||
          n->text.find_first_not_of("123") != std::string::npos || n->text.size() != 1)
        return Fail(cursor_.Column(), "the extent of " + usage + " is 1, 2 or 3");
      which = static_cast<std::size_t>(n->text[0] - '0');
      cursor_.Next();
    }
    if (!cursor_.Accept(")")) return Fail(cursor_.Column(), "expected ')': " + usage);
    const std::vector<std::string> extents =
        context_.declarations ? context_.declarations->ExtentsOf(context_.scope, array->text)
                              : std::vector<std::string>();
    const bool collecting = context_.declarations && !context_.declarations->frozen();
    // Until the declarations are frozen an array's extents may not be known yet, so 0 stands for
    // the bound and the checks below wait for the later pass.
    if (collecting) return Atom("0", word.column, ValueKind::kNumber);
    if (extents.empty())
      return Fail(array->column, "'" + array->text + "' is no array that one DIM declares");
    if (which > extents.size())
      return Fail(word.column, "'" + array->text + "' has " + std::to_string(extents.size()) +
                                   " extent" + (extents.size() == 1 ? "" : "s"));
    // Answered before the test for an empty extent: the lower bound is 0 even where the size is
    // known only at run time.
    if (word.IsWord("LBOUND")) return Atom("0", word.column, ValueKind::kNumber);
    if (extents[which - 1].empty())
      return Fail(array->column, "the extent of '" + array->text +
                                     "' is computed when the program runs; UBOUND needs a number");
    // For a second extent of "10", UBOUND(a, 2) gives 9, because subscripts start at 0.
    return Atom(std::to_string(std::stol(extents[which - 1]) - 1), word.column, ValueKind::kNumber);
  }

  ExprPtr ParseConstantByNumber() {
    const Token& word = cursor_.Next();
    // Peeked one past the '(' before that is accepted, so both can be tested in one condition.
    const Token* number = cursor_.Peek(1);
    if (!cursor_.Accept("(") || !number || number->kind != TokenKind::kNumber)
      return Fail(word.column, "CONSTANT needs an entry number: CONSTANT(n)");
    cursor_.Next();
    const int index = std::atoi(number->text.c_str());
    // The digits have to be checked as well as the range, because atoi stops at the first other
    // character and would read 12.5 as 12.
    if (number->text.find_first_not_of("0123456789") != std::string::npos ||
        index >= kConstantCount)
      return Fail(number->column, "CONSTANT takes an entry number from 0 to 497");
    if (!cursor_.Accept(")")) return Fail(word.column, "unbalanced parentheses: '(' without ')'");
    return Atom(ConstantToken(index), word.column, ValueKind::kNumber);
  }

  // Arguments in parentheses after a function name: "(a, b)" or "()". False after reporting.
  // A subroutine, label or type name on its own is passed as the name; a FUNCTION with a
  // result and no parameters is called.
  bool TakeBareName(std::vector<std::string>& arguments) {
    const Token* t = cursor_.Peek();
    const Token* after = cursor_.Peek(1);
    // Only a name directly followed by ',' or ')' is bare; foo(x) or foo + 1 is left to Parse. A
    // false here reports nothing and leaves the cursor where it was, so ParseArgumentList can go
    // on with the same token.
    if (!t || t->kind != TokenKind::kName || !after || !(after->Is(",") || after->Is(")")))
      return false;
    const bool type = IsBuiltinTypeName(t->text);
    if (!type && !context_.symbols.Find(t->text) && !context_.symbols.FindType(t->text))
      return false;
    // Leaving the name to Parse makes it a call, so the argument is the function's result and not
    // its name.
    if (IsValueFunction(t->text, context_)) return false;
    arguments.push_back(type ? UpperAscii(t->text) : t->text);
    cursor_.Next();
    return true;
  }

  bool ParseArgumentList(std::vector<std::string>& arguments,
                         std::vector<CallArgument>* checked = nullptr) {
    // The caller has already seen the '('. `arguments` receives the emitted texts and `checked`,
    // when given, the kind and column of each, in the same order and number.
    const Token& open = cursor_.Next();
    if (cursor_.Accept(")")) return true;
    for (;;) {
      const int column = cursor_.Column();
      if (TakeBareName(arguments)) {
        // Entered as kEither, so CheckCall accepts a bare name for a parameter of any type.
        if (checked) checked->push_back({ValueKind::kEither, column});
        if (cursor_.Accept(")")) return true;
        if (cursor_.Accept(",")) continue;
      }
      ExprPtr argument = Parse();
      if (!argument) return false;
      if (checked) checked->push_back({argument->value, column});
      // Each argument is emitted as a group of its own, so the "0+" rule applies to it separately.
      arguments.push_back(EmitExpression(*argument));
      if (cursor_.Accept(")")) return true;
      if (!cursor_.Accept(",")) {
        context_.Error(
            cursor_.AtEnd() ? open.column : cursor_.Column(),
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

  // A call of command `code` with `argument` as its one argument.
  static ExprPtr Call(int code, const Expr& argument, int column) {
    return Atom(CommandToken(code) + "(" + EmitExpression(argument) + ")", column,
                ValueKind::kNumber);
  }

  // `written` names the call in messages where the program wrote another name for k.
  ExprPtr ParseKeywordCall(const Keyword& k, const char* written = nullptr) {
    const Token& name = cursor_.Next();
    const std::string shown = written ? written : k.name;
    // A keyword without a result can only be a statement, so it is refused before its arguments
    // are read.
    if (!k.HasResult()) return Fail(name.column, k.name + " is a statement and has no value");
    std::vector<std::string> arguments;
    std::vector<CallArgument> checked;
    const Token* next = cursor_.Peek();
    const bool parenthesised = next && next->Is("(");
    if (parenthesised && !ParseArgumentList(arguments, &checked)) return nullptr;
    const int count = static_cast<int>(arguments.size());
    // A negative max_args means that there is no upper limit.
    if (count < k.min_args || (k.max_args >= 0 && count > k.max_args))
      return Fail(name.column, shown + " takes " + ArgumentCountText(k) + ", not " +
                                   std::to_string(count) + ": " + shown +
                                   k.Syntax().substr(k.name.size()));
    std::vector<int> columns;
    for (const CallArgument& a : checked) columns.push_back(a.column);
    // Runs for calls with a result too, so a window or dialog opened inside an expression has its
    // event handler checked.
    if (!CheckKeywordArguments(k, arguments, columns, context_)) return nullptr;
    std::string text = CommandToken(k.code);
    // Parentheses are written only where the source had them: a keyword alone stays a bare token,
    // and one with "()" keeps the empty pair.
    if (parenthesised) text += "(" + Joined(arguments) + ")";
    return Atom(std::move(text), name.column, KindOfResult(k.result));
  }

  ExprPtr ParseSubCall() {
    const Token& name = cursor_.Next();
    std::vector<std::string> arguments;
    std::vector<CallArgument> checked;
    const Token* next = cursor_.Peek();
    if (next && next->Is("(") && !ParseArgumentList(arguments, &checked)) return nullptr;
    if (!CheckCall(name, checked, context_)) return nullptr;
    // The parentheses are added even if the source left them out, so the image always holds a call
    // and not the bare name.
    return Atom(name.text + "(" + Joined(arguments) + ")", name.column,
                ResultKind(name.text, context_));
  }

  // One subscript as FindVariable reads it: a name or a literal as it is, anything else
  // as an expression that certainly contains an operator.
  std::string SubscriptText(const Expr& e) {
    // i stays i and 5 stays 5, but 1.5 becomes 0+1.5, a[1] becomes 0+a[1] and i+1 becomes 0+(i+1).
    // Asking EmitOperand for the right side of a level 3 operator puts a sum or difference in
    // parentheses, so the "0+" in front cannot change its value.
    if (e.is_plain_name) return e.text;
    if (e.kind == Expr::Kind::kAtom && !e.text.empty() &&
        std::isdigit(static_cast<unsigned char>(e.text[0])) &&
        e.text.find('.') == std::string::npos)
      return e.text;
    return "0+" + EmitOperand(e, 3, true);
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
        context_.Error(
            cursor_.AtEnd() ? open.column : cursor_.Column(),
            cursor_.AtEnd() ? "unbalanced brackets: '[' without ']'" : "expected ',' or ']'");
        return false;
      }
      // Reached only when a comma follows, so a third subscript is fine and the comma after it is
      // the error.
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
    // Takes subscripts and members in any order and number, as in a[1].b[2], and rebuilds them as
    // one text. A single suffix clears `plain`, and SubscriptText then no longer passes the
    // reference on as a bare name.
    for (;;) {
      const Token* t = cursor_.Peek();
      if (t && t->Is("[")) {
        if (!ParseSubscripts(text)) return nullptr;
        plain = false;
      } else if (t && t->Is(".")) {
        cursor_.Next();
        const Token* member = cursor_.Peek();
        if (!member || member->kind != TokenKind::kName)
          return Fail(t->column, "expected a member name after '.'");
        cursor_.Next();
        text += "." + member->text;
        plain = false;
      } else if (t && t->Is("(") && plain) {
        // ParseName has tried keywords and subroutines before it comes here, so a '(' right after
        // the name can belong to no known call.
        return Fail(
            first.column,
            "'" + first.text + "' is no function or subroutine (subscripts are written [ ])");
      } else {
        break;
      }
    }
    // Asked with the whole text, suffixes included, so the answer can be that of the member or
    // element. Without declarations the kind stays open.
    const ValueKind value = context_.declarations
                                ? context_.declarations->KindOf(context_.scope, text)
                                : ValueKind::kEither;
    ExprPtr e = Atom(std::move(text), first.column, value);
    e->is_reference = true;
    e->is_plain_name = plain;
    return e;
  }

  static std::string ArgumentCountText(const Keyword& k) {
    if (k.max_args < 0)
      return "at least " + std::to_string(k.min_args) + " argument" + (k.min_args == 1 ? "" : "s");
    if (k.min_args == k.max_args)
      return std::to_string(k.min_args) + " argument" + (k.min_args == 1 ? "" : "s");
    return std::to_string(k.min_args) + " to " + std::to_string(k.max_args) + " arguments";
  }

  TokenCursor& cursor_;
  const CompileContext& context_;
};

}  // namespace

// Moves on only when the symbol matches, so a caller can try one after another.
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
  // At the end this gives the place just past the last token the cursor covers: a token of three
  // letters at column 5 gives 8. With no tokens it is 1.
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

int RuntimeLevel(const Expr& e) {
  // 6 is above every operator level: an atom or a negation needs no parentheses beside an
  // operator.
  return e.kind == Expr::Kind::kBinary ? OperatorLevel(e.text) : 6;
}

namespace {

// How the run-time evaluates a group or an item: when its first operand is a text it joins
// and compares strictly left to right and ends at the first comparison; otherwise it works
// on numbers by precedence and stops with an error at any text. The emitted text must give
// the value of the expression under both rules wherever the compiler cannot tell which applies.
enum class Shape {
  kSingle,   // one operand: a value, a call, or a group of its own
  kJoin,     // single operands joined by '+'
  kCompare,  // two single operands compared
  kOther,
};

// A part of an emitted group.
struct Piece {
  std::string text;
  ValueKind first;  // what its first operand may be at run time
  bool has_number;  // an operand at this level is certainly a number: texts stop with an error
  Shape shape;
};

// kEither counts as a possible text, because the emitted form has to work for both kinds.
bool MayBeText(ValueKind kind) { return kind != ValueKind::kNumber; }

// The text of a group. One that the run-time may take for a text and that is neither a join
// nor one comparison can only be a number: "0+" in front makes the run-time evaluate it as
// numbers, which stops at a text with an error instead of giving a wrong value.
std::string GroupText(const Piece& p) {
  // With a and b unknown, a*b becomes 0+a*b. a*2 is left alone, since its 2 already stops a text;
  // a+b and a=b are also left alone, because the run-time handles them correctly for either kind.
  if (p.shape == Shape::kOther && MayBeText(p.first) && !p.has_number) return "0+" + p.text;
  return p.text;
}

Piece Group(const Piece& inner, ValueKind value) {
  // The "0+" goes inside the parentheses, since the run-time chooses its rule for each group anew.
  // From outside, the group is one operand of the given kind.
  return {"(" + GroupText(inner) + ")", value, value == ValueKind::kNumber, Shape::kSingle};
}

// `outer` is the level of the operator beside this part: 0 when there is none, 6 to put any binary
// operation in parentheses. `right_side` makes an equal level need them too: a - (b - c) keeps its
// pair, (a - b) - c loses it.
Piece EmitPiece(const Expr& e, int outer, bool right_side) {
  switch (e.kind) {
    case Expr::Kind::kAtom:
      return {e.text, e.value, e.value == ValueKind::kNumber, Shape::kSingle};
    case Expr::Kind::kNegate: {
      const Expr& operand_expr = *e.operands[0];
      if (operand_expr.kind == Expr::Kind::kNegate) {
        // The run-time marks an operand negated only once, and a group holding a negated
        // name alone hands on the mark: the inner negation is a subtraction of its own.
        const Piece inner = EmitPiece(*operand_expr.operands[0], 3, true);
        // -(-x) is emitted as -(0-x).
        return {"-(0-" + inner.text + ")", ValueKind::kNumber, true, Shape::kOther};
      }
      // Level 6 puts any binary operand in parentheses, as in -(a+b). The sign does not hide the
      // kind of the first operand, so it is handed on and GroupText can still see a possible text.
      const Piece operand = EmitPiece(operand_expr, 6, true);
      return {"-" + operand.text, operand.first, operand.has_number, Shape::kOther};
    }
    case Expr::Kind::kBinary:
      break;
  }
  const Expr& left_expr = *e.operands[0];
  const Expr& right_expr = *e.operands[1];
  const int level = OperatorLevel(e.text);
  // A comparison that may compare texts is an item of its own wherever something else
  // stands beside it, and its left side is a single operand.
  const bool may_compare_texts =
      level == 2 && MayBeText(left_expr.value) && MayBeText(right_expr.value);
  Piece left = EmitPiece(left_expr, level, false);
  // With unknown kinds a + b = c would start as a join and end at the comparison; grouping the
  // left side gives (a+b)=c, which is one comparison of two single operands.
  if (may_compare_texts && left.shape != Shape::kSingle) left = Group(left, left_expr.value);
  // The right side of a comparison is kept whole whatever it holds.
  const Piece right = EmitPiece(right_expr, level == 2 ? 6 : level, true);
  Shape shape = Shape::kOther;
  // A join may grow on its left only: a+b+c is a join, and in a+(b+c) the right side is already a
  // group and so a single operand.
  if (e.text == "+" && (left.shape == Shape::kSingle || left.shape == Shape::kJoin) &&
      right.shape == Shape::kSingle)
    shape = Shape::kJoin;
  if (level == 2 && left.shape == Shape::kSingle && right.shape == Shape::kSingle)
    shape = Shape::kCompare;
  // The kind of the leftmost operand is passed up, because it is the one by which the run-time
  // chooses its rule; a sure number on either side is noted for GroupText.
  const Piece joined{left.text + e.text + right.text, left.first,
                     left.has_number || right.has_number, shape};
  // Parentheses are needed for a looser operator, for an equal one on the right, and for a
  // comparison of possible texts beside anything else. With unknown kinds a = b AND c = d becomes
  // (a=b)&(c=d); at the top, where outer is 0, a=b stays bare.
  const bool wrap =
      level < outer || (right_side && level == outer) || (may_compare_texts && outer != 0);
  return wrap ? Group(joined, e.value) : joined;
}

}  // namespace

std::string EmitExpression(const Expr& e) { return GroupText(EmitPiece(e, 0, false)); }

std::string EmitOperand(const Expr& e, int outer, bool right_side) {
  const Piece piece = EmitPiece(e, outer, right_side);
  // Where GroupText would put "0+" in front, the whole part is also put in parentheses, since the
  // caller writes an operator beside it. With a and b unknown, a*b comes out as (0+a*b).
  if (piece.shape == Shape::kOther && MayBeText(piece.first) && !piece.has_number)
    return Group(piece, e.value).text;
  return piece.text;
}

ExprPtr Negation(ExprPtr e) {
  // Copied first: `e` is moved from in the same call that needs its column, and the order in which
  // arguments are evaluated is not fixed.
  const int column = e->column;
  return Binary("=", std::move(e), Atom("0", column, ValueKind::kNumber));
}

ExprPtr WholeTruth(ExprPtr e) {
  // Comparisons, "&", "|" and "||" are taken as truth values already and stay as they are;
  // anything else is compared with 0, so x becomes x<>0.
  if (e->kind == Expr::Kind::kBinary && (OperatorLevel(e->text) <= 2 || e->text == "||")) return e;
  const int column = e->column;
  return Binary("<>", std::move(e), Atom("0", column, ValueKind::kNumber));
}

// Scans emitted text with one Open record for each group not yet closed. In f(a,b+1)*(c) the
// call's group has a comma and a '+', which makes two operators and two slots; the second group
// adds one slot, and the '*' belongs to the outermost level. The result is most_operators 2 and
// slots 3.
GroupFigures MeasureGroups(const std::string& text) {
  struct Open {
    int operators = 0;
    int commas = 0;
    bool empty = true;
  };
  // The first record is the text outside all parentheses. It is not popped, so an unmatched ')'
  // does not empty the stack.
  std::vector<Open> groups(1);
  GroupFigures figures;
  bool in_quote = false, operand_before = false;
  int brackets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c != '(' && c != ')' && c != ' ' && brackets == 0) groups.back().empty = false;
    if (c == '"') in_quote = !in_quote;
    // Everything in a string, its quotes included, is one operand; operators and parentheses
    // inside it do not count.
    if (in_quote || c == '"') {
      operand_before = true;
      continue;
    }
    if (u == 0xFF || u == 0xFE) {  // a token: an operand, or a function that takes a group
      // Skips the token's two number bytes, which could otherwise be taken for quotes, parentheses
      // or operators.
      i += 2;
      operand_before = u == 0xFE;
      continue;
    }
    if (c == '[') ++brackets;
    if (c == ']') --brackets;
    // Operators and commas inside subscripts are not counted for the group around them.
    if (brackets > 0 || c == ']') continue;
    if (c == '(') {
      groups.back().empty = false;
      groups.emplace_back();
      operand_before = false;
    } else if (c == ')') {
      // Each item of a group (each argument of a call) takes a slot until the end.
      if (groups.size() > 1) {
        // An empty pair, as in f(), takes no slot.
        if (!groups.back().empty) figures.slots += groups.back().commas + 1;
        groups.pop_back();
      }
      operand_before = true;
    } else if (std::strchr("+-*/%^&|=<>~,", c) != nullptr) {
      // A sign with no operand before it is not an operator of its own, so a*-b counts one. A
      // comma counts both as an operator and as a separator of items.
      if (operand_before || c == ',') {
        figures.most_operators = std::max(figures.most_operators, ++groups.back().operators);
        if (c == ',') ++groups.back().commas;
        const char next = i + 1 < text.size() ? text[i + 1] : 0;
        if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=') ||
            (c == '|' && next == '|'))
          ++i;
      }
      operand_before = false;
    } else if (c != ' ') {
      operand_before = true;
    }
  }
  return figures;
}

bool CheckGroups(const std::string& text, int column, const CompileContext& context) {
  // Measured on the emitted text and not on the tree, because the parentheses and "0+" added on
  // the way count towards the limits too.
  const GroupFigures figures = MeasureGroups(text);
  if (figures.most_operators > kMaxOperatorsPerGroup) {
    context.Error(column, "more than 14 operators inside one pair of parentheses; add parentheses");
    return false;
  }
  if (figures.slots > kMaxGroupResults) {
    context.Error(
        column,
        "this expression has more than 28 groups and arguments of calls; compute a part of it "
        "into a variable first");
    return false;
  }
  return true;
}

// Stops at the first token that cannot continue the expression and leaves it at the cursor; a
// caller that expects nothing more has to test AtEnd itself. The group limits are not checked
// here.
ExprPtr ParseExpression(TokenCursor& cursor, const CompileContext& context) {
  return ExpressionParser(cursor, context).Parse();
}

bool TranslateExpression(TokenCursor& cursor, const CompileContext& context, std::string& text,
                         ValueKind* kind) {
  // Taken before parsing moves the cursor, so that a broken group limit is reported at the start
  // of the expression.
  const int column = cursor.Column();
  ExprPtr e = ParseExpression(cursor, context);
  if (!e) return false;
  // `kind` may be null when the caller has no use for it.
  if (kind) *kind = e->value;
  text = EmitExpression(*e);
  return CheckGroups(text, column, context);
}

bool TranslateReference(TokenCursor& cursor, const CompileContext& context, std::string& text) {
  const int column = cursor.Column();
  ExprPtr e = ExpressionParser(cursor, context).ParseReferenceOnly();
  if (!e) return false;
  // A reference is a single atom, so its text needs no emitting.
  text = e->text;
  return CheckGroups(text, column, context);
}

bool IsConvertedResult(const std::string& type) {
  static const char* const kConverted[] = {"STRING", "CHAR",  "INT",    "FLOAT", "WORD",
                                           "DOUBLE", "INT64", "UINT64", "UINT"};
  // A type outside the list gives false; ResultKind and CheckCall then treat the kind as open and
  // do not check it.
  for (const char* t : kConverted)
    if (UpperAscii(type) == t) return true;
  return false;
}

bool IsValueFunction(const std::string& name, const CompileContext& context) {
  if (!context.declarations || !context.declarations->TypeOf(context.scope, name).empty())
    return false;  // a variable of that name (a parameter "milliseconds") is the variable
  const Signature* s = context.declarations->FindSubroutine(name);
  // Both conditions count: a subroutine without a result, or one that takes parameters, is passed
  // by name when it stands alone as an argument.
  return s && !s->result.empty() && s->parameters.empty();
}

ValueKind ResultKind(const std::string& name, const CompileContext& context) {
  const Signature* s = context.declarations ? context.declarations->FindSubroutine(name) : nullptr;
  // Without a known signature, or with a result type that is not converted, the kind is left open
  // instead of guessed.
  return s && IsConvertedResult(s->result) ? KindOfType(s->result) : ValueKind::kEither;
}

static std::string ParameterList(const std::string& name, const Signature& s) {
  std::string text;
  // Gives the form shown in messages, such as Add(a AS INT, b[] AS INT).
  for (const Parameter& p : s.parameters)
    text += (text.empty() ? "" : ", ") + p.name + (p.is_array ? "[]" : "") + " AS " + p.type;
  return name + "(" + text + ")";
}

bool CheckCall(const Token& name, const std::vector<CallArgument>& arguments,
               const CompileContext& context) {
  const Signature* s =
      context.declarations ? context.declarations->FindSubroutine(name.text) : nullptr;
  // A name without a known signature passes unchecked.
  if (!s) return true;
  const std::size_t count = s->parameters.size();
  if (arguments.size() != count) {
    context.Error(name.column, "'" + name.text + "' takes " + std::to_string(count) + " argument" +
                                   (count == 1 ? "" : "s") + ", not " +
                                   std::to_string(arguments.size()) + ": " +
                                   ParameterList(name.text, *s));
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Parameter& p = s->parameters[i];
    // Arrays, types that are not converted and arguments of unknown kind are skipped, so an error
    // is given only when text and number surely clash.
    if (p.is_array || !IsConvertedResult(p.type) || arguments[i].kind == ValueKind::kEither)
      continue;
    const ValueKind wanted = KindOfType(p.type);
    if (arguments[i].kind == wanted) continue;
    context.Error(arguments[i].column, "argument " + std::to_string(i + 1) + " of '" + name.text +
                                           "' is a " +
                                           (wanted == ValueKind::kText ? "number" : "text") +
                                           ", but parameter '" + p.name + "' is " + p.type);
    return false;
  }
  return true;
}

bool CheckKeywordArguments(const Keyword& k, const std::vector<std::string>& arguments,
                           const std::vector<int>& columns, const CompileContext& context) {
  // The handler is the ninth argument, counted from 0. With fewer arguments there is none, and
  // nothing is checked.
  const std::size_t handler = 8;
  if ((k.code != CMD_OPENWINDOW && k.code != CMD_CREATEDIALOG) || arguments.size() <= handler)
    return true;
  const std::string& name = arguments[handler];
  const int column = handler < columns.size() ? columns[handler] : 0;
  // The arguments are emitted texts, so a subroutine passed by name appears here as its bare name
  // and can be looked up; a call or an operation is not found.
  const Symbol* symbol = context.symbols.Find(name);
  if (!symbol || symbol->kind != SymbolKind::kSubroutine) {
    // Only chooses the message: something that looks like a name is quoted back, anything else
    // gets the general rule.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
    context.Error(column, plain ? "'" + name + "' is not a SUB of this program"
                                : "the event handler is the name of a SUB of this program");
    return false;
  }
  const Signature* s = context.declarations ? context.declarations->FindSubroutine(name) : nullptr;
  // A SUB whose signature is not known is accepted without the test for parameters.
  if (s && !s->parameters.empty()) {
    context.Error(column, "an event handler takes no parameters");
    return false;
  }
  return true;
}

}  // namespace quarn
