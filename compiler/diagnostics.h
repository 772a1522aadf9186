// Errors found in a source file, reported as "file:line:col: error: ..." with the line and a caret.
#pragma once
#include <string>
#include <vector>

namespace quarn {

struct Diagnostic {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in characters
  std::string message;
};

class Diagnostics {
 public:
  void Error(int line, int column, std::string message) {
    errors_.push_back({line, column, std::move(message)});
  }
  bool empty() const { return errors_.empty(); }
  std::size_t size() const { return errors_.size(); }
  const std::vector<Diagnostic>& all() const { return errors_; }

 private:
  std::vector<Diagnostic> errors_;
};

// "path:12:5: error: message\n<the source line>\n<blanks and tabs up to the column>^\n".
// `source_line` is the line as written (UTF-8); the caret counts characters, not bytes.
std::string FormatDiagnostic(const std::string& path, const std::string& source_line,
                             const Diagnostic& d);

}  // namespace quarn
