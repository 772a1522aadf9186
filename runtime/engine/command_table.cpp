// The command table's fixed part: the names of the codes, and the handler of the codes
// that no layer of this build registers.
#include "quarn.h"

namespace quarn {

const char* CommandName(int code) {
  return code >= 0 && code < kCommandCount ? kCommandInfo[code].Operation : "unknown command";
}

// A command code whose handler is not part of this build stops the program.
bool Unimplemented(Quarn& q, ParsedLine&) {
  q.Fail(ERR_MALFORMED);
  return false;
}

}  // namespace quarn
