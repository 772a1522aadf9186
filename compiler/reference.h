// The reference documentation and the editor grammar, both made from the keyword table.
#pragma once
#include <string>
#include <vector>

namespace quarn {

// A short program for one keyword and what it prints (keyword_examples.txt).
struct KeywordExample {
  std::string keyword;
  std::string source;
  std::string output;
  bool runs = true;  // false: shown only, e.g. for commands that need windows
};

std::vector<KeywordExample> ParseKeywordExamples(const std::string& text, const std::string& name);
const std::vector<KeywordExample>& BuiltinKeywordExamples();

// docs/language.md: language.md.in with the keyword, constant, type and ErrorCode sections filled
// in.
std::string LanguageReference();

// editors/quarn-basic.tmLanguage.json: a TextMate grammar.
std::string TextMateGrammar();

}  // namespace quarn
