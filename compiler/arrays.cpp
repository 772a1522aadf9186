// SWAP, where two variables or elements exchange their values through one of the compiler's
// own, and ERASE, which clears an array (declared anew) and deletes any other variable.
#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {
namespace {

std::string BaseName(const std::string& reference) {
  return reference.substr(0, reference.find_first_of("[.#"));
}

// An array parameter of the subroutine `scope`, named `name`.
bool IsArrayParameter(const Declarations& declarations, const std::string& scope,
                      const std::string& name) {
  const Signature* sub = scope.empty() ? nullptr : declarations.FindSubroutine(scope);
  if (!sub) return false;
  for (const Parameter& p : sub->parameters)
    if (p.is_array && UpperAscii(p.name) == UpperAscii(name)) return true;
  return false;
}

std::string JoinedExtents(const std::vector<std::string>& extents) {
  std::string text;
  for (const std::string& e : extents) text += (text.empty() ? "" : ",") + e;
  return text;
}

}  // namespace

// An array is deleted and declared again with its extents and type, so that each element
// holds its first value (0, or an empty text) while the array stays; that needs the array's
// own declaration with number extents in the scope of the ERASE.
bool StatementTranslator::Erase(TokenCursor& cursor, const Token&, ImageLines& out) {
  do {
    const Token* name = nullptr;
    if (!ExpectName(cursor, "the name of a variable or an array", name)) return false;
    std::string found_in;
    const std::vector<std::string> extents = declarations_.ExtentsOf(scope_, name->text, &found_in);
    if (IsArrayParameter(declarations_, scope_, name->text)) {
      Error(name->column, "ERASE cannot clear the array parameter '" + name->text + "'");
      return false;
    }
    if (extents.empty() && declarations_.DeclaresArray(scope_, name->text)) {
      Error(name->column,
            "ERASE clears an array of one DIM; '" + name->text + "' is declared more than once");
      return false;
    }
    out.push_back(CodedLine(CMD_ERASE, {{name->text, name->column}}));
    if (extents.empty()) continue;  // not an array: deleted
    if (found_in != UpperAscii(scope_)) {
      Error(name->column, "ERASE inside a SUB clears only arrays that the SUB declares");
      return false;
    }
    for (const std::string& extent : extents)
      if (extent.empty()) {
        Error(name->column, "ERASE clears an array that DIM declares with number extents; '" +
                                name->text + "' has an extent computed when the program runs");
        return false;
      }
    out.push_back(CommandToken(CMD_DIM) + name->text + "[" + JoinedExtents(extents) +
                  "]:" + declarations_.TypeOf(scope_, name->text));
  } while (cursor.Accept(","));
  return ExpectEnd(cursor, "ERASE name, ...");
}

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
