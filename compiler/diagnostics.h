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

// How check and build report errors: the text below, or one JSON list for editors.
enum class DiagnosticFormat { kText, kJson };

// "path:12:5: error: message\n<the source line>\n<blanks and tabs up to the column>^\n".
// `source_line` is the line as written (UTF-8); the caret counts characters, not bytes.
std::string FormatDiagnostic(const std::string& path, const std::string& source_line,
                             const Diagnostic& d);

// A name for the kind of error: "QB" and four hexadecimal digits made from the message's
// wording with its quoted names and its numbers left out, so that the same kind of error
// has the same code in every program and run.
std::string DiagnosticCode(const std::string& message);

// The column (1-based, in characters) just past the token that starts at `column` of
// `source_line`: a name or number, a string, or one other character; `column` itself when
// the line has nothing there.
int TokenEndColumn(const std::string& source_line, int column);

// One JSON object of the list that --format json prints: file, line, column, endColumn,
// severity, code, message.
std::string DiagnosticJson(const std::string& path, const std::string& source_line,
                           const Diagnostic& d);

}  // namespace quarn
