// Source files turned into the 8-bit text of the program image, and texts into UTF-16.
#include "source_text.h"

#include <cstdint>
#include <cstdio>

#include "file_io.h"

namespace quarn {
namespace {

// Windows-1252 bytes 0x80 to 0x9F by their Unicode characters; 0 where the byte is unused.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1.
int AnsiByte(std::uint32_t c) {
  // Tab is the one control character kept; a line feed, NUL or 0x7F passes every test here and
  // ends as -1.
  if (c == '\t' || (c >= 0x20 && c < 0x7F)) return static_cast<int>(c);
  // Latin-1 characters have their own code as byte. U+00FE and U+00FF stay out because those bytes
  // mark tokens in the image.
  if (c >= 0xA0 && c <= 0xFD) return static_cast<int>(c);
  // The index gives the byte: U+20AC at 0 becomes 0x80, U+0178 at 31 becomes 0x9F. Without the
  // test for 0, U+0000 would match the unused slot 1 and come out as 0x81.
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] != 0 && kHighControls[i] == c) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 character at `at`; returns its length, or 0 when the bytes are no UTF-8.
std::size_t DecodeUtf8(const std::string& s, std::size_t at, std::uint32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = byte(at);
  std::size_t length = first < 0x80         ? 1
                       : (first >> 5) == 6  ? 2
                       : (first >> 4) == 14 ? 3
                       : (first >> 3) == 30 ? 4
                                            : 0;
  // A length of 0 means a continuation byte or an impossible first byte. The size test must
  // precede the loop below, which reads up to length - 1 further bytes.
  if (length == 0 || at + length > s.size()) return 0;
  // The shifted mask leaves the payload bits of the first byte: 0x1F for two bytes, 0x0F for
  // three, 0x07 for four.
  c = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return c < smallest[length] || c > 0x10FFFF ? 0 : length;
}

std::string Hex(std::uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

SourceLine ConvertLine(const std::string& original, int line, Diagnostics& diagnostics) {
  SourceLine converted{original, ""};
  int column = 1;
  // Columns count characters, not bytes. The increment stands in the loop header so that the two
  // error paths, which use continue, advance it too.
  for (std::size_t at = 0; at < original.size(); ++column) {
    std::uint32_t c = 0;
    const std::size_t length = DecodeUtf8(original, at, c);
    if (length == 0) {
      diagnostics.Error(line, column, "the file is not UTF-8 text here");
      converted.text += '?';
      // Only one byte is passed, so decoding can pick up again at the next valid character.
      ++at;
      continue;
    }
    at += length;
    const int ansi = AnsiByte(c);
    if (ansi < 0) {
      diagnostics.Error(line, column,
                        "character " + Hex(c) +
                            " cannot be written: programs are Windows-1252 text, "
                            "without control characters, U+00FE and U+00FF");
      converted.text += '?';
      continue;
    }
    converted.text += static_cast<char>(ansi);
  }
  return converted;
}

}  // namespace

SourceFile SourceFromText(const std::string& path, const std::string& utf8,
                          Diagnostics& diagnostics) {
  SourceFile file{path, {}};
  std::size_t start = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // A final LF opens no further line: "a\n" gives one line, and an empty text gives none.
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string original = utf8.substr(start, end - start);
    if (!original.empty() && original.back() == '\r') original.pop_back();
    file.lines.push_back(
        ConvertLine(original, static_cast<int>(file.lines.size()) + 1, diagnostics));
    start = end + 1;
  }
  return file;
}

std::u16string Utf16FromAnsi(const std::string& ansi) {
  std::u16string text;
  for (char byte : ansi) {
    const auto b = static_cast<unsigned char>(byte);
    // An unused byte such as 0x81 keeps its own value as the character.
    text += static_cast<char16_t>(
        b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80] ? kHighControls[b - 0x80] : b);
  }
  return text;
}

std::u16string Utf16FromUtf8(const std::string& utf8) {
  std::u16string text;
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t c = 0;
    const std::size_t length = DecodeUtf8(utf8, at, c);
    if (length == 0) {
      text += u'\uFFFD';
      ++at;
      continue;
    }
    at += length;
    if (c < 0x10000) {
      text += static_cast<char16_t>(c);
    } else {
      // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return text;
}

SourceFile ReadSourceFile(const std::string& path, Diagnostics& diagnostics) {
  const Bytes bytes = ReadFileBytes(path);
  return SourceFromText(path, std::string(bytes.begin(), bytes.end()), diagnostics);
}

}  // namespace quarn
