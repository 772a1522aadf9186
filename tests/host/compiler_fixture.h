// Compiling BASIC text in memory for the compiler tests.
#pragma once
#include <string>

#include "diagnostics.h"
#include "program.h"
#include "source_text.h"

namespace fixture {

struct Compiled {
  std::string image;
  quarn::Diagnostics diagnostics;
  std::string FirstError() const {
    return diagnostics.empty() ? "" : diagnostics.all().front().message;
  }
};

inline Compiled Compile(const std::string& source) {
  Compiled result;
  const quarn::SourceFile file = quarn::SourceFromText("test.bas", source, result.diagnostics);
  result.image = quarn::CompileProgram(file, result.diagnostics).image;
  return result;
}

// Image text with every token written {c:N} / {k:N}, CR LF as "|" and a bare LF as "/".
inline std::string Readable(const std::string& image) {
  std::string text;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(image[i]);
    if ((c == 0xFF || c == 0xFE) && i + 2 < image.size() + 1) {
      const int n = (static_cast<unsigned char>(image[i + 1]) - 0xE0) * 16 +
                    static_cast<unsigned char>(image[i + 2]) - 0xE0;
      text += std::string(c == 0xFF ? "{c:" : "{k:") + std::to_string(n) + "}";
      i += 2;
    } else if (c == '\r' && i + 1 < image.size() && image[i + 1] == '\n') {
      text += "|";
      ++i;
    } else if (c == '\n') {
      text += "/";
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace fixture
