// Writing a program image for a reader: one line per image line, tokens by name.
#include "dump.h"

#include <cctype>
#include <cstdio>

#include "keywords.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

// Lists a program image with its tokens turned back into names. DumpImage cuts the image into
// lines, keeps count of the source line each belongs to, leaves out blank lines and comments, and
// passes the rest to ReadableLine. That method walks the bytes, replaces each three-byte token by
// a name and shows other unprintable bytes as hexadecimal escapes.
std::string HexByte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  return text;
}

std::string ConstantName(int index) {
  for (const NamedConstant& c : BuiltinConstants().all())
    if (c.index == index) return c.name;
  return "CONSTANT(" + std::to_string(index) + ")";
}

}  // namespace

std::string ReadableLine(const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A token is a lead byte and two number bytes; -1 marks one cut short by the end of the line,
    // whose bytes are then shown singly.
    const int value = i + 2 < line.size() ? CommandNumber(static_cast<unsigned char>(line[i + 1]),
                                                          static_cast<unsigned char>(line[i + 2]))
                                          : -1;
    if ((c != kCommandByte && c != kConstantByte) || value < 0) {
      text += (c < 0x20 || c >= 0x7F) ? HexByte(c) : std::string(1, static_cast<char>(c));
      continue;
    }
    i += 2;
    if (c == kConstantByte) {
      text +=
          value < kConstantCount ? ConstantName(value) : "CONSTANT(" + std::to_string(value) + ")";
      continue;
    }
    if (value >= kCommandCount) {
      text += "{command " + std::to_string(value) + "}";
      continue;
    }
    // THEN, and an ELSE in mid-line, stand between two parts and get a blank on each side; an ELSE
    // that opens the line is treated as a statement.
    if (value == CMD_THEN || (value == CMD_ELSE && !text.empty())) {
      text += " " + BuiltinKeywords().ByCode(value).name + " ";
      continue;
    }
    text += BuiltinKeywords().ByCode(value).name;
    // A statement's keyword is set off from its arguments; a function's stays next to its '('.
    const char next = i + 1 < line.size() ? line[i + 1] : ' ';
    const bool starts_argument = std::isalnum(static_cast<unsigned char>(next)) || next == '"' ||
                                 next == '#' || next == '$' || next == '-' || next == '.' ||
                                 static_cast<unsigned char>(next) >= 0xFE;
    if (starts_argument) text += ' ';
  }
  return text;
}

std::string DumpImage(const std::string& image) {
  std::string listing;
  int source_line = 1;
  std::size_t start = 0;
  // The image ends at its first NUL, or at the end of the string when it has none.
  const std::size_t end_of_image =
      image.find('\0') == std::string::npos ? image.size() : image.find('\0');
  bool last_crlf = false;
  while (start < end_of_image) {
    std::size_t lf = image.find('\n', start);
    if (lf > end_of_image) lf = std::string::npos;
    const std::size_t end = lf == std::string::npos ? end_of_image : lf;
    const bool crlf = lf == std::string::npos ? last_crlf : end > start && image[end - 1] == '\r';
    last_crlf = crlf;
    std::string line = image.substr(start, end - start - (crlf && lf != std::string::npos ? 1 : 0));
    const std::size_t first = line.find_first_not_of(" \t");
    const bool comment = first != std::string::npos && (line[first] == ';' || line[first] == '\'');
    if (first != std::string::npos && !comment) {
      char number[16];
      std::snprintf(number, sizeof number, "%5d  ", source_line);
      listing += number + ReadableLine(line.substr(first)) + "\n";
    }
    if (comment || crlf) ++source_line;
    start = lf == std::string::npos ? end_of_image : lf + 1;
  }
  return listing;
}

}  // namespace quarn
