// A user-defined record type: its member declaration lines are replayed per instance.
#pragma once
#include <cstdint>

namespace quarn {

struct TypeDef {
  char Name[32] = {};           // the first 16 characters of the type name
  std::uint32_t FirstLine = 0;  // line index of the first member line
  std::uint32_t LastLine = 0;   // line index of the last member line
  std::int32_t Pack = 8;        // structure packing when passed to external functions
};

}  // namespace quarn
