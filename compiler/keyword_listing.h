// The keyword table and the ErrorCodes as quarnc prints them: keywords --json, explain N.
#pragma once
#include <string>

namespace quarn {

// A JSON list with one object per keyword (code, name, form, syntax, result, errors,
// summary), then one per function the compiler provides (name, form "provided", syntax,
// summary) and one per named constant (name, form "constant", syntax, summary).
std::string KeywordsJson();

// One line per keyword: code, name, syntax.
std::string KeywordsText();

// What ErrorCode `code` means and which keywords can stop with it; empty when unknown.
std::string ExplainErrorCode(int code);

std::string JsonString(const std::string& text);

}  // namespace quarn
