// Printing a rich edit's text (rich edit op 38).
#pragma once
#include "control_operations.h"

namespace quarn {

// Argument: the margin in twips (770 when absent or when it cannot be evaluated). The print
// dialog chooses the printer; cancelled, or without a printer, nothing is printed.
bool PrintRichText(OperationCall& call);

}  // namespace quarn
