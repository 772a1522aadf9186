// The keyword table, the named constants and the ErrorCodes as quarnc prints them: keywords
// --json, explain N.
#include "keyword_listing.h"

#include <cstdio>

#include "keywords.h"

namespace quarn {
namespace {

// Turns the built-in tables into text: a JSON array of keywords, provided functions and constants,
// a plain list of keywords, and an explanation of one ErrorCode. Each call builds its string
// afresh and only reads the shared tables. The JSON is put together by hand, so names and other
// table texts pass through JsonString for quoting, while codes are written as bare numbers.
const char* FormName(KeywordForm form) {
  switch (form) {
    case KeywordForm::kStatement:
      return "statement";
    case KeywordForm::kFunction:
      return "function";
    case KeywordForm::kSpecial:
      return "special";
  }
  return "";
}

std::string NumberList(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    // Where char is signed, a byte such as 0xE9 is negative and would pass the test for control
    // characters below. As unsigned it is 233 and is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string KeywordsJson() {
  std::string json = "[\n";
  const auto& all = BuiltinKeywords().all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Keyword& k = all[i];
    // Objects here and in the next loop end in a comma because the constants follow. Only the last
    // constant drops it, since JSON allows no comma before the closing bracket.
    json += "  {\"code\": " + std::to_string(k.code) + ", \"name\": " + JsonString(k.name) +
            ", \"form\": " + JsonString(FormName(k.form)) +
            ", \"syntax\": " + JsonString(k.Syntax()) + ", \"result\": " + JsonString(k.result) +
            ", \"errors\": [" + NumberList(k.errors) + "], \"summary\": " + JsonString(k.summary) +
            "},\n";
  }
  for (const ProvidedFunction& f : BuiltinProvidedFunctions())
    json += "  {\"name\": " + JsonString(f.name) +
            ", \"form\": \"provided\", \"syntax\": " + JsonString(f.syntax) +
            ", \"summary\": " + JsonString(f.summary) + "},\n";
  const auto& constants = BuiltinConstants().all();
  for (std::size_t i = 0; i < constants.size(); ++i) {
    const NamedConstant& c = constants[i];
    json += "  {\"name\": " + JsonString(c.name) +
            ", \"form\": \"constant\", \"syntax\": " + JsonString(c.name) +
            ", \"summary\": " + JsonString(c.meaning) + "}" +
            (i + 1 < constants.size() ? "," : "") + "\n";
  }
  return json + "]\n";
}

std::string KeywordsText() {
  std::string text;
  for (const Keyword& k : BuiltinKeywords().all()) {
    char code[8];
    std::snprintf(code, sizeof code, "%3d  ", k.code);
    text += code + k.Syntax() + "\n";
  }
  return text;
}

std::string ExplainErrorCode(int code) {
  const ErrorCodeInfo* info = FindErrorCode(code);
  if (!info) return "";
  std::string text = "ErrorCode " + std::to_string(code) + ": " + info->meaning + "\n";
  std::string setters;
  for (const Keyword& k : BuiltinKeywords().all())
    for (int e : k.errors)
      if (e == code) setters += (setters.empty() ? "" : ", ") + k.name;
  text += setters.empty() ? "No keyword lists it; the run-time itself can stop with it.\n"
                          : "Commands that can stop with it: " + setters + "\n";
  return text;
}

}  // namespace quarn
