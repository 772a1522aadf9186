// Functions of the language written in BASIC: ROUND, CINT, MIN, MAX, SPLIT, INSTRREV and
// REPLACE$, and COMMAND$, ENVIRON$, SLEEP and MILLISECONDS on functions of the system. A
// program gets each only when it names it, checked like any call of the program's own.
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
    // The parts of a text between its separators, into an array; the number of parts.
    {"SPLIT",
     "FUNCTION SPLIT(text AS STRING, separator AS STRING, parts[] AS STRING) AS INT\n"
     "  DIM count, at, found AS INT\n"
     "  IF separator = \"\" THEN\n"
     "    parts[0] = text\n"
     "    RETURN 1\n"
     "  END IF\n"
     "  count = 0\n"
     "  at = 1\n"
     "  found = INSTR(at, text, separator)\n"
     "  WHILE found > 0\n"
     "    parts[count] = MID$(text, at, found - at)\n"
     "    count = count + 1\n"
     "    at = found + LEN(separator)\n"
     "    found = INSTR(at, text, separator)\n"
     "  WEND\n"
     "  parts[count] = MID$(text, at)\n"
     "  RETURN count + 1\n"
     "END FUNCTION\n"},
    // The position of the last sought in text (from 1), 0 when it is absent or empty.
    {"INSTRREV",
     "FUNCTION INSTRREV(text AS STRING, sought AS STRING) AS INT\n"
     "  DIM at, found AS INT\n"
     "  IF sought = \"\" THEN RETURN 0\n"
     "  at = 0\n"
     "  found = INSTR(text, sought)\n"
     "  WHILE found > 0\n"
     "    at = found\n"
     "    found = INSTR(found + 1, text, sought)\n"
     "  WEND\n"
     "  RETURN at\n"
     "END FUNCTION\n"},
    // Text with every sought, from left to right and not overlapping, replaced.
    {"REPLACE$",
     "FUNCTION REPLACE$(text AS STRING, sought AS STRING, replacement AS STRING) AS STRING\n"
     "  DIM result AS STRING * 32767\n"
     "  DIM at, found AS INT\n"
     "  IF sought = \"\" THEN RETURN text\n"
     "  result = \"\"\n"
     "  at = 1\n"
     "  found = INSTR(at, text, sought)\n"
     "  WHILE found > 0\n"
     "    result = result + MID$(text, at, found - at) + replacement\n"
     "    at = found + LEN(sought)\n"
     "    found = INSTR(at, text, sought)\n"
     "  WEND\n"
     "  RETURN result + MID$(text, at)\n"
     "END FUNCTION\n"},
    // The command line after the program's own name, which may stand in quotes.
    {"COMMAND$",
     "DECLARE FUNCTION Q__COMMANDLINE LIB \"kernel32.dll\" ALIAS \"GetCommandLineA\" () AS STRING\n"
     "FUNCTION COMMAND$() AS STRING\n"
     "  DIM whole AS STRING * 32767\n"
     "  DIM at AS INT\n"
     "  whole = Q__COMMANDLINE()\n"
     "  IF LEFT$(whole, 1) = CHR$(34) THEN\n"
     "    at = INSTR(2, whole, CHR$(34))\n"
     "  ELSE\n"
     "    at = INSTR(whole, \" \")\n"
     "  END IF\n"
     "  IF at = 0 THEN RETURN \"\"\n"
     "  RETURN LTRIM$(MID$(whole, at + 1))\n"
     "END FUNCTION\n"},
    {"ENVIRON$",
     "DECLARE FUNCTION Q__GETENV LIB \"kernel32.dll\" ALIAS \"GetEnvironmentVariableA\" "
     "(name AS STRING, value AS STRING, size AS INT) AS INT\n"
     "FUNCTION ENVIRON$(name AS STRING) AS STRING\n"
     "  DIM value AS STRING * 32767\n"
     "  IF Q__GETENV(name, value, 32767) = 0 THEN RETURN \"\"\n"
     "  RETURN value\n"
     "END FUNCTION\n"},
    {"SLEEP",
     "DECLARE SUB Q__SLEEP LIB \"kernel32.dll\" ALIAS \"Sleep\" (milliseconds AS INT)\n"
     "SUB SLEEP(milliseconds AS INT)\n"
     "  Q__SLEEP milliseconds\n"
     "END SUB\n"},
    // Milliseconds since Windows started (TIMER counts whole seconds of the day).
    {"MILLISECONDS",
     "DECLARE FUNCTION Q__TICKS LIB \"kernel32.dll\" ALIAS \"GetTickCount\" () AS INT\n"
     "FUNCTION MILLISECONDS() AS INT\n"
     "  RETURN Q__TICKS()\n"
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

// Names that are taken for a helper only where a '(' follows them, since programs use them
// for variables too; the others are taken wherever they stand.
bool NeedsParentheses(const std::string& name) {
  const std::string upper = UpperAscii(name);
  return upper == "ROUND" || upper == "CINT" || upper == "MIN" || upper == "MAX" ||
         upper == "SPLIT";
}

// The names called in `lines`, and the names its SUBs and FUNCTIONs define.
void Scan(const std::vector<std::vector<Token>>& lines, std::set<std::string>& called,
          std::set<std::string>& defined) {
  for (const std::vector<Token>& tokens : lines)
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != TokenKind::kName) continue;
      const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
      if ((tokens[i].IsWord("SUB") || tokens[i].IsWord("FUNCTION")) && next)
        defined.insert(UpperAscii(next->text));
      else if ((next && next->Is("(")) || !NeedsParentheses(tokens[i].text))
        called.insert(UpperAscii(tokens[i].text));
    }
}

}  // namespace

std::vector<std::string> HelperNames() {
  std::vector<std::string> names;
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
