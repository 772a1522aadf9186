// The line format of the compiler's data tables: "field | field | ...", with '#' comments.
#pragma once
#include <string>
#include <vector>

namespace quarn {

struct TableRow {
  int line = 0;  // 1-based line of the row in its file
  std::vector<std::string> fields;
};

// The rows of `text`, each split at '|' into trimmed fields. Blank lines and lines starting
// with '#' are skipped. Throws Error("NAME:LINE: ...") when a row has not `field_count` fields.
std::vector<TableRow> ReadTableRows(const std::string& text, const std::string& name,
                                    std::size_t field_count);

// A field that must be a whole number in [low, high]; throws Error naming the row otherwise.
int TableNumber(const TableRow& row, std::size_t field, int low, int high, const std::string& name);

// "1, 14, 56" or "-" as numbers.
std::vector<int> TableNumberList(const TableRow& row, std::size_t field, const std::string& name);

std::string TrimBlanks(const std::string& text);
std::string UpperAscii(std::string text);

}  // namespace quarn
