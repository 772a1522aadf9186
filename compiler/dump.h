// A program image as a reader wants to see it: one line per image line, tokens by name.
#pragma once
#include <string>

namespace quarn {

// Each executed image line as "  12  PRINT "Hello"": the source line number the fatal box
// would show for it, then the text with command and constant tokens written as names.
std::string DumpImage(const std::string& image);

// The text of one image line with its tokens written as names.
std::string ReadableLine(const std::string& line);

}  // namespace quarn
