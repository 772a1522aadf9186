// Reading the keyword table (keywords.txt) into its rows.
#include "keywords.h"

#include "embedded_tables.h"
#include "error.h"
#include "table_file.h"

namespace quarn {
namespace {

// The run-time's columns (count, handler, operation) are read by cmake/generate_tables.py.
enum KeywordField {
  // The enumerators index TableRow::fields, so their order must follow the columns of the table.
  kCode,
  kName,
  kForm,
  kArguments,
  kResult,
  kErrors,
  kCount,
  kHandler,
  kOperation,
  kSummary,
  // Standing last, it equals the number of columns (10), which KeywordTable::Parse passes to
  // ReadTableRows. A new column goes above it.
  kKeywordFields
};

KeywordForm ParseForm(const TableRow& row, const std::string& file) {
  const std::string& form = row.fields[kForm];
  if (form == "statement") return KeywordForm::kStatement;
  if (form == "function") return KeywordForm::kFunction;
  if (form == "special") return KeywordForm::kSpecial;
  throw Error(file + ":" + std::to_string(row.line) + ": unknown form '" + form + "'");
}

bool IsResultType(const std::string& result) {
  for (const char* type : {"none", "INT", "FLOAT", "DOUBLE", "STRING", "POINTER", "ANY"})
    if (result == type) return true;
  return false;
}

// Counts the arguments of a list such as "window, x, y, [colour]" or "text...".
void CountArguments(Keyword& k) {
  // A bracketed argument raises only max_args, and one with "..." sets max_args to -1, for no
  // upper limit. So "window, x, y, [colour]" gives 3 and 4, and "text..." gives 1 and -1.
  k.min_args = k.max_args = 0;
  if (k.arguments == "-") return;
  std::size_t start = 0;
  // The last item sets start to size + 1, which ends the loop. Because of the <=, an empty text
  // still counts as one required argument; no arguments is written "-".
  while (start <= k.arguments.size()) {
    std::size_t comma = k.arguments.find(',', start);
    if (comma == std::string::npos) comma = k.arguments.size();
    const std::string item = TrimBlanks(k.arguments.substr(start, comma - start));
    // Only the first character is tested, so each optional argument needs its own bracket: in "[x,
    // y]" the y would count as required.
    const bool optional = !item.empty() && item.front() == '[';
    const bool repeats = item.find("...") != std::string::npos;
    if (!optional) ++k.min_args;
    // Once max_args is -1 it stays so, whatever items follow.
    if (repeats)
      k.max_args = -1;
    else if (k.max_args >= 0)
      ++k.max_args;
    start = comma + 1;
  }
}

Keyword ParseKeyword(const TableRow& row, const std::string& file) {
  Keyword k;
  // These bounds let KeywordTable::Parse use the code as an index into its vectors.
  k.code = TableNumber(row, kCode, 0, kCommandCount - 1, file);
  k.name = row.fields[kName];
  k.form = ParseForm(row, file);
  k.arguments = row.fields[kArguments];
  k.result = row.fields[kResult];
  k.errors = TableNumberList(row, kErrors, file);
  k.summary = row.fields[kSummary];
  const std::string where = file + ":" + std::to_string(row.line) + ": ";
  // Find converts the sought name to upper case, so a name stored in any other way would never be
  // found.
  if (k.name.empty() || UpperAscii(k.name) != k.name)
    throw Error(where + "names are written in upper case");
  if (!IsResultType(k.result)) throw Error(where + "unknown result '" + k.result + "'");
  if ((k.form == KeywordForm::kFunction) != k.HasResult())
    throw Error(where + "a keyword with a result has the form function, and only such a keyword");
  // For a special keyword the arguments column holds its whole syntax, as Keyword::Syntax shows,
  // so there is no list to count.
  if (k.form != KeywordForm::kSpecial) CountArguments(k);
  return k;
}

}  // namespace

std::string Keyword::Syntax() const {
  if (form == KeywordForm::kSpecial) return arguments;
  // Tested before the function form, so a function without arguments is shown as its bare name,
  // without "()".
  if (arguments == "-") return name;
  if (form == KeywordForm::kFunction) return name + "(" + arguments + ")";
  return name + " " + arguments;
}

KeywordTable KeywordTable::Parse(const std::string& text, const std::string& name) {
  KeywordTable table;
  // One slot per code from the start, so rows may come in any order and a keyword's position still
  // equals its code.
  std::vector<Keyword> by_code(kCommandCount);
  std::vector<bool> seen(kCommandCount, false);
  for (const TableRow& row : ReadTableRows(text, name, kKeywordFields)) {
    Keyword k = ParseKeyword(row, name);
    const std::string where = name + ":" + std::to_string(row.line) + ": ";
    if (seen[static_cast<std::size_t>(k.code)])
      throw Error(where + "code " + std::to_string(k.code) + " given twice");
    if (table.by_name_.count(k.name)) throw Error(where + "keyword " + k.name + " given twice");
    seen[static_cast<std::size_t>(k.code)] = true;
    // Must come before the move below, which takes the name out of k.
    table.by_name_[k.name] = static_cast<std::size_t>(k.code);
    by_code[static_cast<std::size_t>(k.code)] = std::move(k);
  }
  // Codes are in range and given once by now, so this leaves no blank slot in the finished table.
  for (int code = 0; code < kCommandCount; ++code)
    if (!seen[static_cast<std::size_t>(code)])
      throw Error(name + ": no keyword for code " + std::to_string(code));
  table.keywords_ = std::move(by_code);
  return table;
}

const Keyword* KeywordTable::Find(const std::string& name) const {
  const auto it = by_name_.find(UpperAscii(name));
  return it == by_name_.end() ? nullptr : &keywords_[it->second];
}

ConstantNames ConstantNames::Parse(const std::string& text, const std::string& name) {
  ConstantNames names;
  // index | value | NAME | meaning; the values of entries are the run-time's
  // (cmake/generate_tables.py). A named number has "-" for its index.
  for (const TableRow& row : ReadTableRows(text, name, 4)) {
    const bool number = row.fields[0] == "-";
    // An index of -1 marks a named number; only for such a row is the value column read, just
    // below.
    NamedConstant c{number ? -1 : TableNumber(row, 0, 0, kConstantCount - 1, name), row.fields[2],
                    row.fields[3]};
    if (number) c.value = TableNumber(row, 1, 0, 0x7FFFFFFF, name);
    if (number && c.name.empty())
      throw Error(name + ":" + std::to_string(row.line) + ": a named number needs its name");
    // An entry without a name is dropped only after its index has been checked. A named number
    // never gets here without a name.
    if (c.name.empty()) continue;
    if (UpperAscii(c.name) != c.name || names.by_name_.count(c.name))
      throw Error(name + ":" + std::to_string(row.line) +
                  ": constant names are upper case and unique");
    // The size before the push is the new constant's position. It can differ from the index
    // column: if entry 0 has no name, entry 1 lands at position 0.
    names.by_name_[c.name] = names.constants_.size();
    names.constants_.push_back(std::move(c));
  }
  return names;
}

const NamedConstant* ConstantNames::Find(const std::string& name) const {
  const auto it = by_name_.find(UpperAscii(name));
  return it == by_name_.end() ? nullptr : &constants_[it->second];
}

std::vector<ErrorCodeInfo> ParseErrorCodes(const std::string& text, const std::string& name) {
  std::vector<ErrorCodeInfo> codes;
  // Codes run from 1 to 255. The middle column is not kept.
  for (const TableRow& row : ReadTableRows(text, name, 3))
    codes.push_back({TableNumber(row, 0, 1, 255, name), row.fields[2]});
  return codes;
}

std::vector<ProvidedFunction> ParseProvidedFunctions(const std::string& text,
                                                     const std::string& name) {
  std::vector<ProvidedFunction> functions;
  for (const TableRow& row : ReadTableRows(text, name, 3)) {
    if (row.fields[0].empty() || UpperAscii(row.fields[0]) != row.fields[0])
      throw Error(name + ":" + std::to_string(row.line) +
                  ": a provided function's name is upper case");
    functions.push_back({row.fields[0], row.fields[1], row.fields[2]});
  }
  return functions;
}

// The table is parsed on the first call and lives until the program ends, so pointers from Find
// stay usable. If parsing throws, the static stays unset and the next call parses again. The other
// Builtin functions work the same way.
const KeywordTable& BuiltinKeywords() {
  static const KeywordTable table = KeywordTable::Parse(EmbeddedKeywords(), "keywords.txt");
  return table;
}

const ConstantNames& BuiltinConstants() {
  static const ConstantNames names = ConstantNames::Parse(EmbeddedConstants(), "constants.txt");
  return names;
}

const std::vector<ErrorCodeInfo>& BuiltinErrorCodes() {
  static const std::vector<ErrorCodeInfo> codes =
      ParseErrorCodes(EmbeddedErrorCodes(), "error_codes.txt");
  return codes;
}

// Searches in table order, so the first row with the code wins; an unknown code gives null, which
// ExplainErrorCode turns into an empty text.
const ErrorCodeInfo* FindErrorCode(int code) {
  for (const ErrorCodeInfo& info : BuiltinErrorCodes())
    if (info.code == code) return &info;
  return nullptr;
}

const std::vector<ProvidedFunction>& BuiltinProvidedFunctions() {
  static const std::vector<ProvidedFunction> functions =
      ParseProvidedFunctions(EmbeddedProvidedFunctions(), "provided_functions.txt");
  return functions;
}

// The list is built on the first call and shared by reference, so its order here is the order
// every caller sees.
const std::vector<std::string>& TypeNames() {
  static const std::vector<std::string> names = {
      "STRING",   "CHAR",    "INT",     "FLOAT",  "ARRAY_0", "MEMORY",  "FILE",
      "SYSTEM_0", "LABEL_0", "WINDOW",  "DIALOG", "BFILE",   "ISTRING", "WORD",
      "DOUBLE",   "USER_0",  "POINTER", "INT64",  "UINT64",  "UINT"};
  return names;
}

}  // namespace quarn
