// Source files: UTF-8 (with or without a byte-order mark) turned into the 8-bit text of the
// program image, which is Windows-1252.
#pragma once
#include <string>
#include <vector>

#include "diagnostics.h"

namespace quarn {

struct SourceLine {
  std::string original;  // as written, UTF-8, without the line ending
  std::string text;      // one Windows-1252 byte per character
};

struct SourceFile {
  std::string path;
  std::vector<SourceLine> lines;
};

// Splits at LF (a CR before it belongs to the ending). A character that Windows-1252 lacks,
// a byte sequence that is not UTF-8, a control character and the two characters whose bytes
// mark tokens in the image (U+00FE, U+00FF) are reported and become '?'.
SourceFile SourceFromText(const std::string& path, const std::string& utf8,
                          Diagnostics& diagnostics);

// Texts of the program (Windows-1252) and of the command line (UTF-8) as UTF-16, which the
// resources of an executable hold; bytes that are no UTF-8 become U+FFFD.
std::u16string Utf16FromAnsi(const std::string& ansi);
std::u16string Utf16FromUtf8(const std::string& utf8);

// Throws Error when the file cannot be read.
SourceFile ReadSourceFile(const std::string& path, Diagnostics& diagnostics);

}  // namespace quarn
