// Control flow commands: labels, the end of the program, and lines that do nothing.
#include <cstring>

#include "handlers.h"
#include "text.h"

namespace quarn {

bool NoOp(Quarn&, ParsedLine&) { return true; }

// With no argument the program ends quietly; any argument is an error.
bool End(Quarn& q, ParsedLine& line) {
  if (line.Count != 0) q.Fail(1);
  return false;
}

// Labels are defined before the run starts; reaching one defines it only if it is new.
bool DefineLabel(Quarn& q, ParsedLine& line) {
  if (line.Count != 1) {
    q.Fail(1);
    return false;
  }
  const char* name = SkipBlanks(line.Args[0]);
  std::size_t length = std::strcspn(name, " \t(");
  return q.DefineLabelNamed(name, length);
}

}  // namespace quarn
