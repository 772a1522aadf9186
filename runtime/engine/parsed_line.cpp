// Parse records: one line parsed into its command code and argument texts, and their pool.
#include "parsed_line.h"

namespace quarn {

ParsedLine::ParsedLine() : Buffer(std::make_unique<char[]>(kMaxArgs * kArgSlot + 1)) {
  for (int i = 0; i < kMaxArgs; ++i) Args[i] = Buffer.get() + i * kArgSlot;
}

void ParsedLine::Reset() {
  Code = 0;
  Count = 0;
  Rest = nullptr;
  for (int i = 0; i < kMaxArgs; ++i) Args[i] = Buffer.get() + i * kArgSlot;
  ResultType = 99;
  FileOutput = 0;
  Callee = nullptr;
  Rewritten.reset();
  Overflow.clear();
}

}  // namespace quarn
