// Collecting source errors and writing them as "file:line:col: error: ..." with a caret.
#include "diagnostics.h"

namespace quarn {

std::string FormatDiagnostic(const std::string& path, const std::string& source_line,
                             const Diagnostic& d) {
  std::string text = path + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
                     ": error: " + d.message + "\n";
  if (d.line <= 0) return text;
  text += source_line + "\n";
  int characters = 0;
  for (char c : source_line) {
    if (characters >= d.column - 1) break;
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (continuation) continue;
    text += c == '\t' ? '\t' : ' ';
    ++characters;
  }
  for (; characters < d.column - 1; ++characters) text += ' ';
  return text + "^\n";
}

}  // namespace quarn
