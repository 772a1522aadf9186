// The reference documentation and the editor grammar, both made from the keyword table.
#include "reference.h"

#include <map>

#include "directives.h"
#include "embedded_tables.h"
#include "error.h"
#include "helpers.h"
#include "keyword_listing.h"
#include "keywords.h"
#include "statements.h"

namespace quarn {
namespace {

// Builds two texts from the built-in tables: the Markdown reference, by filling the markers of an
// embedded template, and the TextMate grammar, by joining JSON text. LanguageReference makes one
// section per marker and puts it in with Replace, which changes the first occurrence and throws
// when the marker is absent. The example programs are parsed on first use and matched to keywords
// by name. Nothing here escapes text for JSON, so patterns must be escaped before they reach
// GrammarRule.
std::string Replace(std::string text, const std::string& marker, const std::string& with) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) throw Error("language.md.in has no " + marker);
  return text.replace(at, marker.size(), with);
}

// The anchor GitHub gives a "### NAME" heading: lower case, without '$'.
std::string Anchor(const std::string& name) {
  std::string anchor;
  // Upper-case letters, digits and underscores survive and the rest is dropped, so names must come
  // in upper case: LEFT$ gives left.
  for (char c : name) {
    if (c >= 'A' && c <= 'Z')
      anchor += static_cast<char>(c - 'A' + 'a');
    else if ((c >= '0' && c <= '9') || c == '_')
      anchor += c;
  }
  return anchor;
}

// Codes 5 and 9 give "5, 9"; an empty list reads "none".
std::string ErrorList(const std::vector<int>& errors) {
  if (errors.empty()) return "none";
  std::string text;
  for (int e : errors) text += (text.empty() ? "" : ", ") + std::to_string(e);
  return text;
}

std::string FormText(const Keyword& k) {
  switch (k.form) {
    case KeywordForm::kStatement:
      return "statement";
    case KeywordForm::kFunction:
      return "function (also usable as a statement)";
    case KeywordForm::kSpecial:
      return "statement with a syntax of its own";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

std::string KeywordSection(const Keyword& k,
                           const std::map<std::string, const KeywordExample*>& examples) {
  std::string s = "### " + k.name + "\n\n";
  s += "`" + k.Syntax() + "`\n\n";
  s += k.summary + ".\n\n";
  s += "- Command code: " + std::to_string(k.code) + "\n";
  s += "- Form: " + FormText(k) + "\n";
  // A special form has no plain argument list, so its syntax line has to suffice. In the table "-"
  // stands for no arguments.
  if (k.form != KeywordForm::kSpecial)
    s += "- Arguments: " + (k.arguments == "-" ? std::string("none") : k.arguments) + "\n";
  s += "- Result: " + (k.HasResult() ? k.result : std::string("none")) + "\n";
  s += "- Can stop with ErrorCode: " + ErrorList(k.errors) + "\n\n";
  const auto example = examples.find(k.name);
  if (example != examples.end()) {
    // The parser ends each source and output line with a newline, so the closing fence lands on a
    // line of its own.
    s += "```basic\n" + example->second->source + "```\n\n";
    if (example->second->runs) s += "prints:\n\n```text\n" + example->second->output + "```\n\n";
  }
  return s;
}

std::string KeywordSections() {
  // The pointers refer to the static example list, which outlives this map. If a keyword has two
  // examples, the later one wins.
  std::map<std::string, const KeywordExample*> examples;
  for (const KeywordExample& e : BuiltinKeywordExamples()) examples[e.keyword] = &e;
  // The index comes first and links to the sections below it, so Anchor must agree with the
  // heading that KeywordSection writes.
  std::string s = "| Code | Keyword | Summary |\n|---|---|---|\n";
  for (const Keyword& k : BuiltinKeywords().all())
    s += "| " + std::to_string(k.code) + " | [" + k.name + "](#" + Anchor(k.name) + ") | " +
         k.summary + " |\n";
  s += "\n";
  for (const Keyword& k : BuiltinKeywords().all()) s += KeywordSection(k, examples);
  return s;
}

std::string ProvidedFunctionSection() {
  std::string table = "| Function | Value |\n|---|---|\n";
  for (const ProvidedFunction& f : BuiltinProvidedFunctions())
    table += "| `" + f.syntax + "` | " + f.summary + " |\n";
  return table.substr(0, table.size() - 1);  // the template ends the line
}

std::string ConstantSection() {
  std::string entries = "| Name | Entry | Meaning |\n|---|---|---|\n";
  std::string numbers = "| Name | Value | Meaning |\n|---|---|---|\n";
  // One pass fills both tables: a named number shows its value, any other constant its index.
  for (const NamedConstant& c : BuiltinConstants().all()) {
    if (c.IsNamedNumber())
      numbers += "| " + c.name + " | " + std::to_string(c.value) + " | " + c.meaning + " |\n";
    else
      entries += "| " + c.name + " | " + std::to_string(c.index) + " | " + c.meaning + " |\n";
  }
  return entries +
         "\n### Named numbers\n\nThese names are no entries of the table: each stands for its "
         "number, as if the number were written in its place, so it cannot be assigned and "
         "CONSTANT cannot reach it.\n\n" +
         numbers;
}

std::string TypeSection() {
  std::string s = "| Code | Type |\n|---|---|\n";
  // A type's code is its position in this list, so reordering the names changes the documented
  // codes.
  const auto& names = TypeNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    s += "| " + std::to_string(i) + " | " + names[i] + " |\n";
  return s;
}

std::string ErrorCodeSection() {
  std::string s = "| ErrorCode | Meaning |\n|---|---|\n";
  for (const ErrorCodeInfo& e : BuiltinErrorCodes())
    s += "| " + std::to_string(e.code) + " | " + e.meaning + " |\n";
  return s;
}

// A bare '$' would mean end of line in the pattern. The four backslashes here become two in the
// JSON text and one in the regular expression that the editor sees.
std::string RegexWord(const std::string& name) {
  std::string text;
  for (char c : name) text += c == '$' ? std::string("\\\\$") : std::string(1, c);
  return text;
}

// Look-arounds take the place of word boundaries because '$' is no word character: a boundary
// would fail between LEFT$ and '('. They also keep LEFT from matching inside LEFT$. An empty list
// would leave an empty group that matches nothing but empty text, so pass at least one name.
std::string WordPattern(const std::vector<std::string>& names) {
  std::string alternatives;
  for (const std::string& n : names)
    alternatives += (alternatives.empty() ? "" : "|") + RegexWord(n);
  return "(?i)(?<![A-Za-z0-9_$])(" + alternatives + ")(?![A-Za-z0-9_$])";
}

// Both strings go in verbatim and must already be valid inside JSON quotes.
std::string GrammarRule(const std::string& scope, const std::string& match) {
  return "    {\"name\": \"" + scope + "\", \"match\": \"" + match + "\"}";
}

}  // namespace

std::vector<KeywordExample> ParseKeywordExamples(const std::string& text, const std::string& name) {
  std::vector<KeywordExample> examples;
  // Where the following lines go: the source or the output of the newest example, or null before
  // the first heading.
  std::string* section = nullptr;
  std::size_t start = 0;
  // A final newline starts no extra empty line, and a last line without one is still read.
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string content = text.substr(start, end - start);
    start = end + 1;
    if (content.rfind("== ", 0) == 0) {
      const std::string keyword = content.substr(3);
      // The suffix is 7 characters long, so "== BEEP (shown" yields the keyword BEEP with runs
      // false. The size test demands at least one character before it.
      const bool shown_only =
          keyword.size() > 7 && keyword.compare(keyword.size() - 7, 7, " (shown") == 0;
      examples.push_back(
          {shown_only ? keyword.substr(0, keyword.size() - 7) : keyword, "", "", !shown_only});
      if (!BuiltinKeywords().Find(examples.back().keyword))
        throw Error(name + ":" + std::to_string(line) + ": no keyword " + examples.back().keyword);
      // Set again after each push_back, which may move the examples and leave the old pointer
      // dangling.
      section = &examples.back().source;
    } else if (content == "-- output" && section) {
      section = &examples.back().output;
    } else if (section) {
      *section += content + "\n";
    } else if (!content.empty() && content[0] != '#') {
      // Blank lines and lines starting with '#' are skipped only before the first heading; later
      // they belong to the example. An output marker before any heading also ends up here.
      throw Error(name + ":" + std::to_string(line) + ": text before the first '== KEYWORD'");
    }
  }
  return examples;
}

const std::vector<KeywordExample>& BuiltinKeywordExamples() {
  // Parsed on the first call, so a malformed text throws from there. The reference stays valid for
  // the rest of the run.
  static const std::vector<KeywordExample> examples =
      ParseKeywordExamples(EmbeddedKeywordExamples(), "keyword_examples.txt");
  return examples;
}

std::string LanguageReference() {
  std::string text = EmbeddedLanguageTemplate();
  // Each search starts again at the top of the text, so an inserted section must not contain a
  // marker that is replaced after it.
  text = Replace(text, "@@KEYWORDS@@", KeywordSections());
  text = Replace(text, "@@PROVIDED@@", ProvidedFunctionSection());
  text = Replace(text, "@@CONSTANTS@@", ConstantSection());
  text = Replace(text, "@@TYPES@@", TypeSection());
  text = Replace(text, "@@ERRORCODES@@", ErrorCodeSection());
  return text;
}

std::string TextMateGrammar() {
  std::vector<std::string> control, statements, functions, constants, types;
  // Special forms count as control words whether or not they have a result; the others are split
  // by having one.
  for (const Keyword& k : BuiltinKeywords().all())
    (k.form == KeywordForm::kSpecial ? control
     : k.HasResult()                 ? functions
                                     : statements)
        .push_back(k.name);
  // Words of the syntax that are coloured as control words besides the special keywords. A word
  // that is also in the table merely repeats an alternative.
  for (const char* word :
       {"SUB",      "FUNCTION", "ENDSUB", "ELSEIF", "ENDWHILE", "LOCAL", "EXIT",
        "CONTINUE", "IS",       "GOSUB",  "TO",     "STEP",     "AS",    "UNTIL",
        "LIB",      "ALIAS",    "CDECL",  "ON",     "SWAP",     "DATA",  "RESTORE"})
    control.push_back(word);
  for (const ProvidedFunction& f : BuiltinProvidedFunctions()) functions.push_back(f.name);
  for (const NamedConstant& c : BuiltinConstants().all()) constants.push_back(c.name);
  constants.push_back("CONSTANT");
  for (const std::string& t : TypeNames()) types.push_back(t);
  std::string json = "{\n  \"name\": \"Quarn BASIC\",\n  \"scopeName\": \"source.quarn-basic\",\n";
  json += "  \"fileTypes\": [\"bas\"],\n  \"patterns\": [\n";
  // Where two rules match at the same position the earlier one wins, so comments and strings stand
  // before the words that may occur in them.
  json += GrammarRule("comment.line.quote.quarn-basic", "'.*$") + ",\n";
  json += GrammarRule("comment.line.rem.quarn-basic", "(?i)(^|:)\\\\s*REM(\\\\s.*)?$") + ",\n";
  json += GrammarRule("string.quoted.double.quarn-basic", "\\\"[^\\\"]*\\\"") + ",\n";
  std::string directives;
  for (const std::string& name : DirectiveNames())
    directives += (directives.empty() ? "" : "|") + name;
  json +=
      GrammarRule("meta.preprocessor.quarn-basic", "(?i)^\\\\s*#(" + directives + ")\\\\b") + ",\n";
  // The hexadecimal forms come first; otherwise the decimal form would take just the 0 of 0x1F.
  json += GrammarRule("constant.numeric.quarn-basic",
                      "(?i)(&H[0-9A-F]+|0x[0-9A-F]+|\\\\b[0-9]+(\\\\.[0-9]*)?|\\\\.[0-9]+)") +
          ",\n";
  json += GrammarRule("keyword.operator.word.quarn-basic", "(?i)\\\\b(AND|OR|XOR|NOT|MOD)\\\\b") +
          ",\n";
  json += GrammarRule("keyword.control.quarn-basic", WordPattern(control)) + ",\n";
  // INT is a type after AS and a function before '(': the call is tried first.
  json += GrammarRule("support.function.quarn-basic", "(?i)(?<![A-Za-z0-9_$])INT(?=\\\\s*\\\\()") +
          ",\n";
  json += GrammarRule("support.type.quarn-basic", WordPattern(types)) + ",\n";
  json += GrammarRule("support.function.quarn-basic", WordPattern(functions)) + ",\n";
  json += GrammarRule("keyword.other.statement.quarn-basic", WordPattern(statements)) + ",\n";
  json += GrammarRule("constant.language.quarn-basic", WordPattern(constants)) + ",\n";
  json += GrammarRule("entity.name.label.quarn-basic", "^\\\\s*[A-Za-z][A-Za-z0-9_]*:") + ",\n";
  // Two-character operators come first so that <> is matched as one. The eight backslashes become
  // four in JSON and two in the expression, which match one. The last rule has no comma after it,
  // as JSON requires.
  json += GrammarRule("keyword.operator.quarn-basic", "<>|<=|>=|[-+*/^=<>\\\\\\\\]") + "\n";
  json += "  ]\n}\n";
  return json;
}

}  // namespace quarn
