// Collecting source errors and writing them as "file:line:col: error: ..." with a caret, or
// as JSON objects for editors.
#include "diagnostics.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "keyword_listing.h"

namespace quarn {

// Turns a Diagnostic and its source line into text with a caret, or into a JSON object. Both forms
// count columns in UTF-8 characters: the text form skips continuation bytes, the JSON form splits
// the line into characters first. The JSON form also re-reads the token in the line to find its
// end column and hashes the message into a code.
std::string FormatDiagnostic(const std::string& path, const std::string& source_line,
                             const Diagnostic& d) {
  std::string text = path + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
                     ": error: " + d.message + "\n";
  // A line number of 0 or less has no source line to show, so the message stands alone.
  if (d.line <= 0) return text;
  text += source_line + "\n";
  int characters = 0;
  for (char c : source_line) {
    if (characters >= d.column - 1) break;
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (continuation) continue;
    // A tab is copied as a tab, so the caret lines up at any tab width.
    text += c == '\t' ? '\t' : ' ';
    ++characters;
  }
  // A column past the end of the line is reached with blanks.
  for (; characters < d.column - 1; ++characters) text += ' ';
  return text + "^\n";
}

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The line's characters, each as its UTF-8 bytes.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> characters;
  for (char c : line)
    if (IsContinuation(c) && !characters.empty())
      characters.back() += c;
    else
      characters.emplace_back(1, c);
  return characters;
}

// Bytes from 0x80 up count as word characters, which keeps a name with such letters in one token;
// '.' keeps 1.5 and a.b whole.
bool IsWordCharacter(const std::string& c) {
  const unsigned char u = static_cast<unsigned char>(c[0]);
  return std::isalnum(u) || c == "_" || c == "$" || c == "." || u >= 0x80;
}

}  // namespace

std::string DiagnosticCode(const std::string& message) {
  std::uint32_t hash = 2166136261u;  // FNV-1a over the wording
  const auto add = [&hash](char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u; };
  bool quoted = false, in_number = false;
  for (char c : message) {
    if (c == '\'') {
      quoted = !quoted;
      // "'a' takes 2 arguments, not 3" and "'bc' takes 10 arguments, not 4" are both hashed as "'
      // takes # arguments, not #".
      if (quoted) add('\'');
      continue;
    }
    if (quoted) continue;
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digit && !in_number) add('#');
    in_number = digit;
    if (!digit) add(c);
  }
  char code[8];
  std::snprintf(code, sizeof code, "QB%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF));
  return code;
}

int TokenEndColumn(const std::string& source_line, int column) {
  const std::vector<std::string> characters = Characters(source_line);
  std::size_t at = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
  if (at >= characters.size() || characters[at] == " " || characters[at] == "\t") return column;
  std::size_t end = at + 1;
  if (characters[at] == "\"") {
    while (end < characters.size() && characters[end] != "\"") ++end;
    // The closing quote belongs to the string; an unclosed string runs to the end of the line.
    if (end < characters.size()) ++end;
  } else if (IsWordCharacter(characters[at])) {
    while (end < characters.size() && IsWordCharacter(characters[end])) ++end;
  }
  return static_cast<int>(end) + 1;
}

std::string DiagnosticJson(const std::string& path, const std::string& source_line,
                           const Diagnostic& d) {
  return "{\"file\": " + JsonString(path) + ", \"line\": " + std::to_string(d.line) +
         ", \"column\": " + std::to_string(d.column) +
         ", \"endColumn\": " + std::to_string(TokenEndColumn(source_line, d.column)) +
         ", \"severity\": \"error\", \"code\": " + JsonString(DiagnosticCode(d.message)) +
         ", \"message\": " + JsonString(d.message) + "}";
}

}  // namespace quarn
