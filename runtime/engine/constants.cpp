// The constant table's initial values, from compiler/constants.txt (quarn/constant_values.h).
// Constant tokens in program lines read these; the entries named in quarn/constant_names.h
// for events, file results and the current window are overwritten while the program runs.
#include <algorithm>

#include "quarn.h"
#include "quarn/constant_values.h"

namespace quarn {

void FillConstantTable(std::int32_t table[kConstantCount]) {
  std::copy(kInitialConstants, kInitialConstants + kConstantCount, table);
}

}  // namespace quarn
