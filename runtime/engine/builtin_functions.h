// Arguments of the built-in functions passed as values: see builtin_functions.cpp.
#pragma once
#include "evaluation.h"
#include "quarn.h"

namespace quarn {

// Whether argument `a` of a call of command `code` from an expression may pass as the value
// `value` (a kValueArg) instead of as text: the command reads it only through EvalArg, and
// `value` is what EvalArg would read from the text the call writes for it.
bool ArgumentAsValue(Quarn& q, int code, const CallArgument& a, Value& value);

// The value EvalArg reads from the argument text that WriteNumberArgument writes for `d`,
// without the text: a whole 32-bit number is an integer literal, any other number a
// fractional literal whose text reads back as `d` itself.
void NumberArgumentValue(double d, Value& value);

// Whether the function of command `code` gives a text whenever it gives a result.
bool ReturnsText(int code);

}  // namespace quarn
