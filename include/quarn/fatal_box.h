// The fatal error box: the text the run-time shows when an error stops a program, and its
// reading back by the tools that run programs for someone who cannot see the box.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

namespace quarn {

constexpr char kFatalBoxCaption[] = "Error";
// The source line, then the ErrorCode.
constexpr char kFatalBoxFormat[] =
    "An error has occured\nLine number: %d\nPlease contact the program vendor\n%d";

// The line and ErrorCode of a box with this caption and text when it is the fatal box;
// false for any other box.
inline bool ReadFatalBox(const std::string& caption, const std::string& text, unsigned& line,
                         unsigned& code) {
  static constexpr char kHead[] = "An error has occured\nLine number: ";
  static constexpr char kMiddle[] = "\nPlease contact the program vendor\n";
  if (caption != kFatalBoxCaption || text.compare(0, sizeof kHead - 1, kHead) != 0) return false;
  // A number of digits, then what follows it; false when there are none or they run long.
  auto number = [](const char*& p, unsigned& out) {
    std::size_t digits = std::strspn(p, "0123456789");
    if (digits == 0 || digits > 9) return false;
    out = static_cast<unsigned>(std::strtoul(p, nullptr, 10));
    p += digits;
    return true;
  };
  const char* p = text.c_str() + sizeof kHead - 1;
  if (!number(p, line) || std::strncmp(p, kMiddle, sizeof kMiddle - 1) != 0) return false;
  p += sizeof kMiddle - 1;
  return number(p, code) && *p == 0;
}

}  // namespace quarn
