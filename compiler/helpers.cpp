// Functions of the language written in BASIC: ROUND, CINT, MIN and MAX. Each is a FUNCTION
// that a program gets only when it calls it, checked like any call of the program's own.
#include "helpers.h"

#include <set>
#include <string>

#include "table_file.h"

namespace quarn {
namespace {

struct Helper {
  const char* name;
  const char* source;  // lines ended by '\n'
};

// Rounding is half away from zero: ROUND(2.5) is 3, ROUND(-2.5) is -3.
constexpr Helper kHelpers[] = {
    {"ROUND",
     "FUNCTION ROUND(x AS DOUBLE) AS DOUBLE\n"
     "  IF x < 0 THEN RETURN -FLOOR(0.5 - x)\n"
     "  RETURN FLOOR(x + 0.5)\n"
     "END FUNCTION\n"},
    {"CINT",
     "FUNCTION CINT(x AS DOUBLE) AS INT\n"
     "  IF x < 0 THEN RETURN -FLOOR(0.5 - x)\n"
     "  RETURN FLOOR(x + 0.5)\n"
     "END FUNCTION\n"},
    {"MIN",
     "FUNCTION MIN(a AS DOUBLE, b AS DOUBLE) AS DOUBLE\n"
     "  IF a < b THEN RETURN a\n"
     "  RETURN b\n"
     "END FUNCTION\n"},
    {"MAX",
     "FUNCTION MAX(a AS DOUBLE, b AS DOUBLE) AS DOUBLE\n"
     "  IF a > b THEN RETURN a\n"
     "  RETURN b\n"
     "END FUNCTION\n"},
};

std::vector<std::vector<Token>> Lex(const char* source, Diagnostics& diagnostics) {
  std::vector<std::vector<Token>> lines;
  std::string text = source;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(LexLine(text.substr(start, end - start), 0, diagnostics));
    start = end + 1;
  }
  return lines;
}

// The names called in `lines`, and the names its SUBs and FUNCTIONs define.
void Scan(const std::vector<std::vector<Token>>& lines, std::set<std::string>& called,
          std::set<std::string>& defined) {
  for (const std::vector<Token>& tokens : lines)
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind != TokenKind::kName) continue;
      if (tokens[i].IsWord("SUB") || tokens[i].IsWord("FUNCTION"))
        defined.insert(UpperAscii(tokens[i + 1].text));
      else if (tokens[i + 1].Is("("))
        called.insert(UpperAscii(tokens[i].text));
    }
}

}  // namespace

std::vector<const char*> ProvidedFunctionNames() {
  std::vector<const char*> names{"INT", "TRIM$", "UBOUND", "LBOUND"};
  for (const Helper& h : kHelpers) names.push_back(h.name);
  return names;
}

std::vector<std::vector<Token>> HelperLines(const std::vector<std::vector<Token>>& program,
                                            Diagnostics& diagnostics) {
  std::set<std::string> called, defined;
  Scan(program, called, defined);
  std::vector<std::vector<Token>> linked;
  std::set<std::string> done;
  for (bool more = true; more;) {
    more = false;
    for (const Helper& h : kHelpers) {
      if (!called.count(h.name) || defined.count(h.name) || done.count(h.name)) continue;
      done.insert(h.name);
      std::vector<std::vector<Token>> lines = Lex(h.source, diagnostics);
      Scan(lines, called, defined);
      linked.insert(linked.end(), lines.begin(), lines.end());
      more = true;
    }
  }
  return linked;
}

}  // namespace quarn
