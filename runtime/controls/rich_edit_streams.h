// Rich text streamed out of and into a rich edit through a STRING or FILE variable (rich edit
// ops 33 and 34).
#pragma once
#include "control_operations.h"

namespace quarn {

// Arguments: the variable, and the rich flag (RTF when non-zero, plain text when 0). The
// result is the stream's error (0 for success, 1 for a FILE variable with no open file).
bool StreamOut(OperationCall& call);
bool StreamIn(OperationCall& call);

}  // namespace quarn
