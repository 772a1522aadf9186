// Declarations of the command handlers, grouped by the file that defines them.
#pragma once
#include "quarn.h"

namespace quarn {

// engine/command_table.cpp
bool Unimplemented(Quarn& q, ParsedLine& line);
bool CommandTableIsOrdered();

// engine/flow.cpp
bool NoOp(Quarn& q, ParsedLine& line);
bool End(Quarn& q, ParsedLine& line);
bool DefineLabel(Quarn& q, ParsedLine& line);

}  // namespace quarn
