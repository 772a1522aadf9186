#include "parsed_line.h"

namespace quarn {

ParsedLine::ParsedLine() : Buffer(std::make_unique<char[]>(kMaxArgs * kArgSlot + 1)) {
  for (int i = 0; i < kMaxArgs; ++i) Args[i] = Buffer.get() + i * kArgSlot;
}

}  // namespace quarn
