// Text and binary files (commands 14 to 17 and 116 to 119): what other parts of the runtime
// share with them.
#pragma once
#include <cstdint>
#include <cstdio>

#include "quarn.h"

namespace quarn {

// Closes a stream that command 14 opened. Any other stream, such as the standard streams that
// SYSTEM_STDIN0 and SYSTEM_STDOUT0 designate, belongs to its creator and stays open.
void CloseFileStream(std::FILE* stream);

// Stores the INT result of a file command in SYSTEM_INT0 and in the constant table entry that
// holds the result of the last file command; always true.
bool SetFileResult(Quarn& q, ParsedLine& line, std::int32_t value);

}  // namespace quarn
