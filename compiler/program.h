// A whole program: source lines in, program image out, every line keeping its number.
#pragma once
#include <string>

#include "diagnostics.h"
#include "source_text.h"
#include "statements.h"

namespace quarn {

struct CompiledProgram {
  std::string image;  // 8-bit text; each source line ends with CR LF, its parts joined by LF
  Directives directives;
};

// Translates every line; all problems found go to `diagnostics` (the image is then useless).
CompiledProgram CompileProgram(const SourceFile& source, Diagnostics& diagnostics);

inline constexpr std::size_t kMaxSourceLines = 65535;

}  // namespace quarn
