// The control description of the add-controls command: kind letters, title and the numbers
// that place the control, as the run-time reads them.
#pragma once
#include <cstdint>
#include <string>

#include "control_factory.h"
#include "quarn.h"

namespace quarn {

struct ControlSpec {
  ControlKind kind = ControlKind::kPushButton;
  std::string title;
  std::uint16_t x = 0, y = 0, width = 0, height = 0;  // pixels, unsigned 16-bit
  std::uint32_t style = 0;                            // the kind's base style included
  std::int32_t id = 0;                                // the program's id
};

// The kind that the letters at the start of a description name, or false for none: the
// first letter decides without regard to case, LV, RE and SW select the two-letter kinds.
bool KindOfLetters(const char* letters, ControlKind& kind);

// Reads a description: ErrorCode 1 for no kind letter, no second comma or fewer than six
// numbers; a number's expression that fails stops with its own ErrorCode.
bool ReadControlSpec(Quarn& q, const std::string& text, ControlSpec& spec);

}  // namespace quarn
