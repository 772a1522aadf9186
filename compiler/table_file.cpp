// The line format of the data tables: "field | field | ...", with '#' comments.
#include "table_file.h"

#include <cstdlib>

#include "error.h"

namespace quarn {
namespace {

// Reads data tables kept as text and refuses malformed rows with an error that names the table and
// line. ReadTableRows cuts the text into lines and SplitFields cuts a line at its bars; callers
// can then turn single fields into numbers with TableNumber or TableNumberList. A line with n bars
// gives n + 1 fields, so "a || b" has an empty one in the middle and counts as three.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = line.find('|', start);
    fields.push_back(
        TrimBlanks(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

[[noreturn]] void RowError(const TableRow& row, const std::string& name, const std::string& what) {
  throw Error(name + ":" + std::to_string(row.line) + ": " + what);
}

}  // namespace

// The carriage return counts as a blank, so tables with Windows line ends read the same.
std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::vector<TableRow> ReadTableRows(const std::string& text, const std::string& name,
                                    std::size_t field_count) {
  std::vector<TableRow> rows;
  std::size_t start = 0;
  // Skipped lines are counted too, so that error messages give the line in the file.
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string content = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (content.empty() || content[0] == '#') continue;
    TableRow row{line, SplitFields(content)};
    if (row.fields.size() != field_count)
      RowError(
          row, name,
          std::to_string(row.fields.size()) + " fields, expected " + std::to_string(field_count));
    rows.push_back(std::move(row));
  }
  return rows;
}

int TableNumber(const TableRow& row, std::size_t field, int low, int high,
                const std::string& name) {
  const std::string& text = row.fields.at(field);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test, because strtol gives 0 for it with end at the final zero; *end
  // catches leftovers, as in "12x".
  if (text.empty() || *end != 0 || value < low || value > high)
    RowError(row, name,
             "'" + text + "' is not a number from " + std::to_string(low) + " to " +
                 std::to_string(high));
  return static_cast<int>(value);
}

std::vector<int> TableNumberList(const TableRow& row, std::size_t field, const std::string& name) {
  std::vector<int> numbers;
  const std::string& text = row.fields.at(field);
  if (text == "-") return numbers;
  std::size_t start = 0;
  // The <= yields a last empty item after a trailing comma, so "1,2," fails in TableNumber instead
  // of passing as two numbers.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    // A one-field row with the same line number lets TableNumber check the item and name the right
    // line.
    TableRow item{row.line, {TrimBlanks(text.substr(start, comma - start))}};
    numbers.push_back(TableNumber(item, 0, 1, 255, name));
    start = comma + 1;
  }
  return numbers;
}

}  // namespace quarn
