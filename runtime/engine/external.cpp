// Calls into functions of dynamic-link libraries.
#include "handlers.h"

namespace quarn {

// Declarations of library functions come with the calls themselves.
bool DeclareExternalFunction(Quarn& q, ParsedLine&) {
  q.Fail(1);
  return false;
}

}  // namespace quarn
