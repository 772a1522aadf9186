// SWAP: two variables or elements exchange their values through one of the compiler's own.
#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {
namespace {

std::string BaseName(const std::string& reference) {
  return reference.substr(0, reference.find_first_of("[.#"));
}

}  // namespace

bool StatementTranslator::Swap(TokenCursor& cursor, const Token& word, ImageLines& out) {
  std::string first, second;
  const int column = cursor.Column();
  if (!TranslateReference(cursor, Context(), first)) return false;
  if (!cursor.Accept(",")) {
    Error(cursor.Column(), "expected ',': SWAP a, b");
    return false;
  }
  const int second_column = cursor.Column();
  if (!TranslateReference(cursor, Context(), second) || !ExpectEnd(cursor, "SWAP a, b"))
    return false;
  const ValueKind kind = declarations_.KindOf(scope_, first);
  const ValueKind other = declarations_.KindOf(scope_, second);
  if (kind == ValueKind::kEither || other == ValueKind::kEither) {
    Error(kind == ValueKind::kEither ? column : second_column,
          "SWAP cannot tell whether this is a text or a number; declare it");
    return false;
  }
  if (kind != other) {
    Error(second_column, "SWAP exchanges two texts or two numbers, not a text and a number");
    return false;
  }
  std::string type = first.find('.') == std::string::npos && first[0] != '#'
                         ? declarations_.TypeOf(scope_, BaseName(first))
                         : "";
  if (type.empty() || type == "ISTRING") type = kind == ValueKind::kText ? "STRING" : "DOUBLE";
  const std::string kept = "Q__SW" + type;
  // A text is kept whole, at any length a text can have.
  DeclareHidden(type == "STRING" ? kept + "[65535]" : kept, type == "STRING" ? "ISTRING" : type,
                true);
  // Texts go through a join, which copies a fixed-size string into any other string.
  const std::string via = type == "STRING" ? "\"\"+" : "";
  out.push_back(CodedLine(CMD_LET, {{kept, word.column}, {via + first, column}}));
  out.push_back(CodedLine(CMD_LET, {{first, column}, {via + second, second_column}}));
  out.push_back(CodedLine(CMD_LET, {{second, second_column}, {via + kept, word.column}}));
  return true;
}

}  // namespace quarn
