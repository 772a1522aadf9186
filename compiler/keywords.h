// The keyword table: every command code's keyword, form, arguments and result, read from
// keywords.txt (compiled into quarnc), with the named constants and the ErrorCodes beside it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "quarn/image_format.h"

namespace quarn {

enum class KeywordForm { kStatement, kFunction, kSpecial };

struct Keyword {
  int code = 0;
  std::string name;  // upper case, as written in the table
  KeywordForm form = KeywordForm::kStatement;
  std::string arguments;  // as in the table: the argument list, or the syntax of a special form
  std::string result;     // "none" or a type name
  std::vector<int> errors;
  std::string summary;
  int min_args = 0;
  int max_args = 0;  // -1: no upper bound

  bool HasResult() const { return result != "none"; }
  // How the keyword is written: "LEFT$(text, count)", "LOCATE row, column", or the special syntax.
  std::string Syntax() const;
};

class KeywordTable {
 public:
  // Throws Error("NAME:LINE: ...") for a malformed row, a code that is missing or given
  // twice, or a name given twice.
  static KeywordTable Parse(const std::string& text, const std::string& name);

  const std::vector<Keyword>& all() const { return keywords_; }  // in code order
  const Keyword* Find(const std::string& name) const;            // any case
  const Keyword& ByCode(int code) const { return keywords_.at(static_cast<std::size_t>(code)); }

 private:
  std::vector<Keyword> keywords_;
  std::map<std::string, std::size_t> by_name_;
};

// A predefined name: an entry of the constant table, for which the compiler writes a constant
// token, or a named number (index -1), for which it writes the number.
struct NamedConstant {
  int index = 0;
  std::string name;
  std::string meaning;
  int value = 0;  // of a named number

  bool IsNamedNumber() const { return index < 0; }
};

class ConstantNames {
 public:
  static ConstantNames Parse(const std::string& text, const std::string& name);
  const std::vector<NamedConstant>& all() const { return constants_; }
  const NamedConstant* Find(const std::string& name) const;  // any case

 private:
  std::vector<NamedConstant> constants_;
  std::map<std::string, std::size_t> by_name_;
};

struct ErrorCodeInfo {
  int code = 0;
  std::string meaning;
};

std::vector<ErrorCodeInfo> ParseErrorCodes(const std::string& text, const std::string& name);

// A function that the compiler provides beside the keyword table (provided_functions.txt).
struct ProvidedFunction {
  std::string name;  // upper case
  std::string syntax;
  std::string summary;  // Markdown
};

std::vector<ProvidedFunction> ParseProvidedFunctions(const std::string& text,
                                                     const std::string& name);

// The tables compiled into quarnc, parsed once.
const KeywordTable& BuiltinKeywords();
const ConstantNames& BuiltinConstants();
const std::vector<ErrorCodeInfo>& BuiltinErrorCodes();
const ErrorCodeInfo* FindErrorCode(int code);
const std::vector<ProvidedFunction>& BuiltinProvidedFunctions();

// The 20 type names of values, by type code (STRING is 0, UINT is 19).
const std::vector<std::string>& TypeNames();

}  // namespace quarn
