// Built-in functions called from expressions with their arguments as values.
//
// A call from an expression writes each argument as text (a number literal, a quoted
// string) into its call line, and the command reads it back. For the string and number
// functions, which read their arguments only through EvalArg, the value that reading gives
// is passed instead, where it is known without the text: the functions' own handlers then
// compute the result as before, without the formatting and parsing of every number.
#include "builtin_functions.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "compiled_expressions.h"
#include "conversions.h"
#include "quarn/command_codes.h"
#include "text_appends.h"

namespace quarn {
namespace {

// The value EvalArg reads for a name, as VariableValue reads it, when its reference finds
// it without the text; false (ErrorCode 0 again) when the text path must decide.
bool NamedValue(Quarn& q, VariableRef& ref, Value& value) {
  Variable* v = LocateVariable(q, ref);
  if (!v || v->Type == LABEL_0) {
    q.ErrorCode = 0;
    return false;
  }
  value = Value{};
  q.FillValueFromVariable(v, value);
  return true;
}

}  // namespace

void NumberArgumentValue(double d, Value& value) {
  const std::int32_t whole = TruncateToInt32(d);
  if (d == static_cast<double>(whole)) {
    value.Type = T_INT;
    value.Int = whole;
    value.Int64 = whole;
    value.Float = static_cast<float>(whole);
    value.Double = whole;
    return;
  }
  SetNumberForms(value, d);
  value.Type = T_FLOAT;
}

bool ArgumentAsValue(Quarn& q, int code, const CallArgument& a, Value& value) {
  if (!LeavesStringsAlone(code) || !a.valid) return false;
  if (a.slot == kNameSlot) return a.variable && NamedValue(q, *a.variable, value);
  value = Value{};
  if (a.slot == kStringSlot) {
    // The handlers only read the text; it stays in its slot for the command's run.
    value.Type = T_STRING;
    value.Str = const_cast<char*>(a.text->c_str());
    return true;
  }
  // LEN of a number names the storage of the variable its text names.
  if (a.slot != kNumberSlot || code == CMD_LEN) return false;
  if (a.wide && a.bits != static_cast<std::int32_t>(a.bits)) return false;
  NumberArgumentValue(a.number, value);
  return true;
}

bool ReturnsText(int code) {
  static constexpr int kTextFunctions[] = {CMD_HEX,   CMD_MID,   CMD_LEFT,   CMD_RIGHT, CMD_JOIN,
                                           CMD_CHR,   CMD_STR,   CMD_STRING, CMD_SPACE, CMD_LTRIM,
                                           CMD_RTRIM, CMD_UCASE, CMD_LCASE,  CMD_FORMAT};
  return std::find(std::begin(kTextFunctions), std::end(kTextFunctions), code) !=
         std::end(kTextFunctions);
}

}  // namespace quarn
