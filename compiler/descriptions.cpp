// Description literals: splitting them into fields and compiling the fields that hold
// numbers; the checks of control descriptions.
#include "descriptions.h"

#include <cctype>
#include <cstring>

namespace quarn {
namespace {

constexpr std::size_t kControlNumbersFrom = 2;  // kind letters, title, then the numbers
constexpr std::size_t kControlNumbersNeeded = 6;
constexpr std::size_t kControlIdField = kControlNumbersFrom + 5;
constexpr char kKindLetters[] = "BCELMRST";

bool IsZeroLiteral(const std::string& text) {
  std::size_t digits = text.find_first_not_of('0');
  return !text.empty() && digits == std::string::npos;
}

// How the run-time reads a menu description's flags and id: as an expression when the field
// starts like one (a letter, '(', '@' or a constant token), else as an integer.
bool StartsMenuExpression(const std::string& field) {
  if (field.empty()) return false;
  unsigned char c = static_cast<unsigned char>(field[0]);
  return std::isalpha(c) || c == '(' || c == '@' || c == 0xFE;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Compiles a menu field that the run-time would evaluate, keeping it an expression to the
// run-time: a named number becomes its digits, any other result is put in parentheses unless
// it starts like an expression already.
bool CompileMenuField(std::string& text, int column, const CompileContext& context) {
  if (!StartsMenuExpression(text)) return true;
  std::vector<DescriptionField> field = {{text, column}};
  if (!CompileDescriptionFields(field, 0, context)) return false;
  const std::string& made = field[0].text;
  text = IsDigits(made) || StartsMenuExpression(made) ? made : "(" + made + ")";
  return true;
}

}  // namespace

std::vector<DescriptionField> SplitDescription(const Token& literal) {
  // The token's text has its quotes; the body starts one column after the opening one.
  std::string body = literal.text.substr(1, literal.text.size() >= 2 ? literal.text.size() - 2 : 0);
  std::vector<DescriptionField> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = body.find(',', start);
    std::size_t end = comma == std::string::npos ? body.size() : comma;
    fields.push_back(
        {body.substr(start, end - start), literal.column + 1 + static_cast<int>(start)});
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

bool CompileDescriptionFields(std::vector<DescriptionField>& fields, std::size_t first,
                              const CompileContext& context) {
  for (std::size_t i = first; i < fields.size(); ++i) {
    DescriptionField& field = fields[i];
    // Lexed at its own columns, so that what is reported points into the literal.
    std::string placed = std::string(static_cast<std::size_t>(field.column - 1), ' ') + field.text;
    std::size_t reported = context.diagnostics.size();
    std::vector<Token> tokens = LexLine(placed, context.line, context.diagnostics);
    if (context.diagnostics.size() != reported) return false;
    if (tokens.empty()) {
      context.Error(field.column, "a number or expression is missing in this description");
      return false;
    }
    TokenCursor cursor(tokens, 0, tokens.size());
    ExprPtr e = ParseExpression(cursor, context);
    if (!e) return false;
    if (!cursor.AtEnd()) {
      context.Error(cursor.Column(),
                    "expected ',' in the description before '" + cursor.Peek()->text + "'");
      return false;
    }
    std::string text = EmitExpression(*e);
    if (text.find_first_of(",\"") != std::string::npos) {
      context.Error(field.column, "a field of a description cannot hold a text or a list");
      return false;
    }
    field.text = text;
  }
  return true;
}

std::string JoinDescription(const std::vector<DescriptionField>& fields) {
  std::string text = "\"";
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i].text;
  return text + "\"";
}

bool CompileControlDescription(const Token& literal, const CompileContext& context,
                               std::string& text) {
  std::vector<DescriptionField> fields = SplitDescription(literal);
  const DescriptionField& kind = fields.front();
  char letter = kind.text.empty()
                    ? 0
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(kind.text[0])));
  if (!letter || !std::strchr(kKindLetters, letter)) {
    context.Error(kind.column,
                  "a control description starts with its kind: one of B, C, E, L, "
                  "LV, M, R, RE, S, SW, T");
    return false;
  }
  if (fields.size() < kControlNumbersFrom) {
    context.Error(literal.column,
                  "a control description has a title after its kind: "
                  "\"kind,title,x,y,width,height,style,id\"");
    return false;
  }
  if (fields.size() < kControlNumbersFrom + kControlNumbersNeeded) {
    context.Error(literal.column,
                  "a control description needs six numbers after its title "
                  "(x, y, width, height, style, id)");
    return false;
  }
  if (IsZeroLiteral(fields[kControlIdField].text)) {
    context.Error(fields[kControlIdField].column, "a control's id cannot be 0");
    return false;
  }
  if (!CompileDescriptionFields(fields, kControlNumbersFrom, context)) return false;
  text = JoinDescription(fields);
  return true;
}

bool CompileMenuDescription(const Token& literal, const CompileContext& context,
                            std::string& text) {
  std::string body = literal.text.substr(1, literal.text.size() >= 2 ? literal.text.size() - 2 : 0);
  auto columnOf = [&](std::size_t at) { return literal.column + 1 + static_cast<int>(at); };
  std::size_t kind = !body.empty() && body[0] == '^' ? 1 : 0;
  if (kind >= body.size() || !std::strchr("TSI", body[kind])) {
    context.Error(columnOf(kind),
                  "a menu description starts with its kind: T, S or I (upper case), after an "
                  "optional ^");
    return false;
  }
  // The character after the kind is taken as its comma, whatever it is.
  std::size_t titleEnd = kind + 2 <= body.size() ? body.find(',', kind + 2) : std::string::npos;
  if (titleEnd == std::string::npos) {
    context.Error(literal.column,
                  "a menu description needs a comma after its title: \"kind,title,flags,id\"");
    return false;
  }
  std::size_t flagsEnd = body.find(',', titleEnd + 1);
  if (flagsEnd == std::string::npos) {
    context.Error(literal.column,
                  "a menu description cannot end after its flags: write the id too "
                  "(\"T,&File,0,0\")");
    return false;
  }
  std::string flags = body.substr(titleEnd + 1, flagsEnd - titleEnd - 1);
  std::string id = body.substr(flagsEnd + 1), unread;
  // The run-time reads an id expression up to the first blank.
  if (StartsMenuExpression(id) && id.find(' ') != std::string::npos) {
    unread = id.substr(id.find(' '));
    id.resize(id.find(' '));
  }
  if (!CompileMenuField(flags, columnOf(titleEnd + 1), context) ||
      !CompileMenuField(id, columnOf(flagsEnd + 1), context))
    return false;
  text = "\"" + body.substr(0, titleEnd + 1) + flags + "," + id + unread + "\"";
  return true;
}

}  // namespace quarn
