// Whole-file reads and all-or-nothing writes.
#pragma once
#include <string>

#include "byte_order.h"

namespace quarn {

// Throws Error("PATH: cannot open ...") when the file cannot be read.
Bytes ReadFileBytes(const std::string& path);

// Writes PATH.tmp-XXXXXXXX beside `path`, then renames it over `path`, so a
// failure never leaves a half-written target. Throws Error.
void WriteFileReplacing(const std::string& path, const Bytes& bytes);

}  // namespace quarn
