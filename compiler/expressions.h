// Expressions: parsed with BASIC precedence from tokens and written back as the text that
// the run-time's evaluator reads, with keywords and constant names replaced by tokens and
// parentheses wherever the run-time's precedence differs.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "declarations.h"
#include "diagnostics.h"
#include "keywords.h"
#include "lexer.h"
#include "symbols.h"

namespace quarn {

// What translating a line needs to know.
struct CompileContext {
  const KeywordTable& keywords;
  const ConstantNames& constants;
  const Symbols& symbols;
  Diagnostics& diagnostics;
  int line = 0;
  const Declarations* declarations = nullptr;
  std::string scope;  // the subroutine being translated, empty outside subroutines

  void Error(int column, std::string message) const {
    diagnostics.Error(line, column, std::move(message));
  }
};

// A window onto the tokens of one statement.
class TokenCursor {
 public:
  TokenCursor(const std::vector<Token>& tokens, std::size_t begin, std::size_t end)
      : tokens_(tokens), at_(begin), end_(end) {}

  bool AtEnd() const { return at_ >= end_; }
  const Token* Peek(std::size_t ahead = 0) const {
    return at_ + ahead < end_ ? &tokens_[at_ + ahead] : nullptr;
  }
  const Token& Next() { return tokens_[at_++]; }
  bool Accept(const char* symbol);
  bool AcceptWord(const char* word);
  // Column of the next token, or just past the last one.
  int Column() const;
  std::size_t Remaining() const { return AtEnd() ? 0 : end_ - at_; }
  // The tokens from `from` to `to` ahead of the current one, as a cursor of their own.
  TokenCursor Slice(std::size_t from, std::size_t to) const {
    return TokenCursor(tokens_, at_ + from, at_ + to);
  }
  void SkipToEnd() { at_ = end_; }

 private:
  const std::vector<Token>& tokens_;
  std::size_t at_;
  std::size_t end_;
};

// What a TAB outside the items of a PRINT is told.
inline constexpr const char* kTabOnlyInPrint =
    "TAB(column) stands only as an item of PRINT: PRINT a; TAB(20); b";

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind { kAtom, kNegate, kBinary };
  Kind kind = Kind::kAtom;
  std::string text;  // kAtom: the finished text; kBinary: the run-time operator
  int column = 0;
  bool is_reference = false;  // a variable, element or member, as a command's target
  bool is_plain_name = false;
  ValueKind value = ValueKind::kEither;
  std::vector<ExprPtr> operands;
};

// Parses one expression; reports problems and returns null.
ExprPtr ParseExpression(TokenCursor& cursor, const CompileContext& context);

// The run-time text of `e` as a whole argument, or as an argument of a call inside an expression.
std::string EmitExpression(const Expr& e);

// The run-time text of `e` as an operand that the run-time puts beside an operator of
// `outer` level on the given side (a subscript after "0+", a selector before "="), in
// parentheses where it would be taken apart otherwise.
std::string EmitOperand(const Expr& e, int outer, bool right_side);

// (e) = 0: the logical negation.
ExprPtr Negation(ExprPtr e);

// (e) <> 0, for a place that takes a condition as a whole number: 0.5 is true. Comparisons
// and logic, whose values are whole already, are left as they are.
ExprPtr WholeTruth(ExprPtr e);

// Parses, emits and checks one expression for use as a whole argument. False after reporting.
bool TranslateExpression(TokenCursor& cursor, const CompileContext& context, std::string& text,
                         ValueKind* kind = nullptr);

// An argument of a call as the checks of calls see it.
struct CallArgument {
  ValueKind kind = ValueKind::kEither;
  int column = 0;
};

// Checks a call of the program's own subroutine `name` (written at `column`) against its
// parameters: the number of arguments, and no text for a number or number for a text.
bool CheckCall(const Token& name, const std::vector<CallArgument>& arguments,
               const CompileContext& context);

// The one compile-time check of a keyword's arguments: the last argument of OPENWINDOW, its
// event handler, names a SUB of the program that takes no parameters. `arguments` are the
// texts of the call's arguments, `columns` where each starts.
bool CheckKeywordArguments(const Keyword& k, const std::vector<std::string>& arguments,
                           const std::vector<int>& columns, const CompileContext& context);

// The kind of value that a call of the program's subroutine `name` gives.
// A FUNCTION declared with a result type and without parameters: its name alone is a call.
bool IsValueFunction(const std::string& name, const CompileContext& context);
ValueKind ResultKind(const std::string& name, const CompileContext& context);

// Whether a FUNCTION declared with this result type has its result converted to it.
bool IsConvertedResult(const std::string& type);

// Parses a variable reference (name, subscripts, members, #pointer) for a target argument.
bool TranslateReference(TokenCursor& cursor, const CompileContext& context, std::string& text);

// Operator level of an operator in the run-time (1 lowest .. 5 highest), 6 for operands.
int RuntimeLevel(const Expr& e);

// What the run-time's evaluator needs for an image text: the largest number of operators
// at one parenthesis level, and the slots that hold the results of groups and call arguments.
struct GroupFigures {
  int most_operators = 0;
  int slots = 0;
};
GroupFigures MeasureGroups(const std::string& text);

// Reports an expression text (starting at `column`) that needs more than the evaluator holds.
bool CheckGroups(const std::string& text, int column, const CompileContext& context);

// Words that can never name a variable.
bool IsReservedWord(const std::string& name, const CompileContext& context);

std::string CommandToken(int code);
std::string ConstantToken(int index);

// The evaluator keeps 28 text and 29 number results: 28 fit whichever kinds they are.
inline constexpr int kMaxGroupResults =
    kMaxTextGroups < kMaxNumberGroups ? kMaxTextGroups : kMaxNumberGroups;

}  // namespace quarn
