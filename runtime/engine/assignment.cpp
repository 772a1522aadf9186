// Assignment (command 20): one or more values into a variable, converted to its type.
//
// A value is stored according to the kind of its text. Number literals are read for the
// target's type (integers with automatic base, so 010 is 8); string literals, variable
// references and expressions are evaluated into a Value and stored by StoreValue, which
// applies the conversion table of variable sources and the rules of evaluated results.
//
// Cells whose contents the engine releases when the variable is freed (FILE, BFILE,
// WINDOW, DIALOG and user-type instances) never receive raw numbers or copies of another
// variable's handle: two owners of one stream or window would release it twice.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "conversions.h"
#include "quarn/engine_commands.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::uint32_t Bit(int type) { return 1u << type; }

constexpr std::uint32_t kSmallIntegers = Bit(T_CHAR) | Bit(T_INT) | Bit(T_WORD) | Bit(T_UINT);
constexpr std::uint32_t kReals = Bit(T_FLOAT) | Bit(T_DOUBLE);
constexpr std::uint32_t kWideIntegers = Bit(T_INT64) | Bit(T_UINT64);
constexpr std::uint32_t kWindowObjects = Bit(T_WINDOW) | Bit(T_DIALOG);

// The variable types a numeric target accepts as sources (its own type included).
std::uint32_t NumericSources(int target) {
  switch (target) {
    case T_CHAR:
      return kSmallIntegers | kReals;
    case T_INT:
    case T_UINT:
      return kSmallIntegers | kReals | kWindowObjects;
    case T_FLOAT:
      return kSmallIntegers | kReals;
    case T_WORD:
      return Bit(T_CHAR) | Bit(T_INT) | Bit(T_WORD) | kReals;
    case T_DOUBLE:
      return kSmallIntegers | kReals | kWideIntegers;
    case T_INT64:
    case T_UINT64:
      return kSmallIntegers | kReals | kWideIntegers;
    default:
      return 0;
  }
}

// Types whose element is a number the engine does not release: literals and numeric
// results may be stored there.
bool TakesNumbers(int type) { return IsNumericType(type) || type == T_MEMORY || type == T_POINTER; }

void WriteAddress(Variable* target, std::uint8_t* element, const std::uint8_t* address,
                  Variable* pointee) {
  WriteCell(element, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
  target->Target = pointee;
}

// Writes the form of a numeric value that `type` keeps: low bits of the integer form,
// the float or double form, or the 64-bit form.
void WriteNumber(int type, std::uint8_t* element, const Value& v) {
  switch (type) {
    case T_CHAR:
      *element = static_cast<std::uint8_t>(v.Int);
      break;
    case T_WORD: {
      std::uint16_t w = static_cast<std::uint16_t>(v.Int);
      std::memcpy(element, &w, 2);
      break;
    }
    case T_FLOAT: {
      float f = static_cast<float>(v.Double);
      std::memcpy(element, &f, 4);
      break;
    }
    case T_DOUBLE:
      std::memcpy(element, &v.Double, 8);
      break;
    case T_INT64:
    case T_UINT64:
      std::memcpy(element, &v.Int64, 8);
      break;
    default:
      WriteCell(element, static_cast<std::uint32_t>(v.Int));
      break;
  }
}

// Bytes of text a STRING value offers: up to its zero, and never past the storage of the
// variable it lives in.
std::size_t TextLength(const Value& v, std::size_t most) {
  const Variable* source = v.Var;
  if (source && source->Type == T_STRING && source->Base) {
    const std::uint8_t* end = source->Base + source->Count;
    const std::uint8_t* text = reinterpret_cast<const std::uint8_t*>(v.Str);
    if (text >= source->Base && text < end)
      most = std::min<std::size_t>(most, static_cast<std::size_t>(end - text));
  }
  return BoundedLength(v.Str, most);
}

// STRING: a copy of a string cut to the capacity; a CHAR variable replaces the first
// character and leaves the rest.
bool StoreIntoString(Quarn& q, std::uint8_t* element, std::int32_t capacity, const Value& v) {
  if (capacity <= 0) return q.Fail(ERR_CANNOT_ASSIGN), false;
  if (v.Type == T_STRING && v.Str) {
    std::size_t n = TextLength(v, static_cast<std::size_t>(capacity) - 1);
    std::memmove(element, v.Str, n);
    element[n] = 0;
    return true;
  }
  if (v.Type == T_CHAR && v.Var) {
    *element = static_cast<std::uint8_t>(v.Char);
    return true;
  }
  return q.Fail(ERR_CANNOT_ASSIGN), false;
}

// CHAR from a string: its first character (a string without storage shape has none).
bool StoreFirstCharacter(Quarn& q, std::uint8_t* element, const Value& v) {
  if (!v.Str || (v.Var && v.Var->Limit == 0)) return q.Fail(ERR_CANNOT_ASSIGN), false;
  *element = static_cast<std::uint8_t>(v.Str[0]);
  return true;
}

// Numeric targets from a variable (by the table) or from an evaluated number.
bool StoreIntoNumber(Quarn& q, int type, std::uint8_t* element, const Value& v) {
  if (v.Type == T_STRING) {
    if (type == T_CHAR) return StoreFirstCharacter(q, element, v);
    return q.Fail(ERR_CANNOT_ASSIGN), false;
  }
  if (!v.Var) {
    WriteNumber(type, element, v);
    return true;
  }
  if ((NumericSources(type) & Bit(v.Type)) == 0 || !v.DataPtr)
    return q.Fail(ERR_CANNOT_ASSIGN), false;
  if (v.Type == type) {
    std::memmove(element, v.DataPtr, kTypeSize[type]);
  } else if (Bit(v.Type) & kWindowObjects) {
    HWND handle = q.WindowHandleOf(reinterpret_cast<CWnd*>(v.Object));
    WriteCell(element, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
  } else {
    WriteNumber(type, element, v);
  }
  return true;
}

// POINTER: a pointer variable gives its address and target; any other variable its
// current element and itself; a numeric result the pointer a command left in
// SYSTEM_POINTER0.
bool StoreIntoPointer(Quarn& q, Variable* target, std::uint8_t* element, const Value& v) {
  if (v.Var && v.Var->Type == T_POINTER) {
    if (!v.DataPtr) return q.Fail(ERR_CANNOT_ASSIGN), false;
    std::memmove(element, v.DataPtr, 4);
    target->Target = v.Var->Target;
  } else if (v.Var) {
    WriteAddress(target, element, v.DataPtr, v.Var);
  } else if (v.Type != T_STRING) {
    std::memmove(element, q.SystemPointer->Data, 4);
    target->Target = q.SystemPointer->Target;
  } else {
    return q.Fail(ERR_CANNOT_ASSIGN), false;
  }
  return true;
}

// MEMORY: another block pointer, or a number.
bool StoreIntoMemory(Quarn& q, std::uint8_t* element, const Value& v) {
  if (v.Var && v.Var->Type == T_MEMORY && v.DataPtr) {
    std::memmove(element, v.DataPtr, 4);
  } else if (!v.Var && v.Type != T_STRING) {
    WriteCell(element, static_cast<std::uint32_t>(v.Int));
  } else {
    return q.Fail(ERR_CANNOT_ASSIGN), false;
  }
  return true;
}

// A user-type instance: a member-by-member copy of another instance.
bool StoreIntoInstance(Quarn& q, std::uint8_t* element, const Value& v) {
  if (!v.Var || v.Var->Type != USER_0 || !v.DataPtr) return q.Fail(ERR_CANNOT_ASSIGN), false;
  return q.CopyInstance(CellPointer<Variable>(element), CellPointer<Variable>(v.DataPtr));
}

// ---------------------------------------------------------------------------------------
// Number literals

// The value a number literal stands for when stored into `type`.
bool LiteralValue(Quarn& q, int type, const char* text, Value& v) {
  text = SkipBlanks(text);
  switch (type) {
    case T_FLOAT:
    case T_DOUBLE:
      SetNumberForms(v, std::strtod(text, nullptr));
      return true;
    case T_INT64:
    case T_UINT64:
      if (text[0] && (text[1] == 'x' || text[1] == 'X')) {
        double d = q.EvalExpression(text);
        SetNumberForms(v, d);
        return !q.Failed();
      }
      v.Int64 = std::strtoll(text, nullptr, 10);
      return true;
    case T_UINT:
      v.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)));
      return true;
    default:
      v.Int64 = std::strtoll(text, nullptr, 0);
      v.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.Int64));
      return true;
  }
}

bool StoreNumberLiteral(Quarn& q, Variable* target, std::uint8_t* element, const char* text) {
  int type = target->Type;
  if (!TakesNumbers(type)) return q.Fail(ERR_CANNOT_ASSIGN), false;
  Value v;
  if (!LiteralValue(q, type, text, v)) return false;
  if (type == T_POINTER) {
    WriteCell(element, static_cast<std::uint32_t>(v.Int));
    target->Target = nullptr;  // a raw address names no variable
    return true;
  }
  WriteNumber(type, element, v);
  return true;
}

// ---------------------------------------------------------------------------------------
// The assignment line

// The type a missing plain target gets from the kind of its first value; -1 for none.
int AutoDeclaredType(const ParsedLine& line) {
  bool stringName = std::strchr(line.Args[0], '$') != nullptr;
  switch (line.Kinds[1]) {
    case kNumberLiteral:
      return std::strchr(line.Args[1], '.') ? T_FLOAT : T_INT;
    case kStringLiteral:
      return T_STRING;
    case kVariableRef:
      return stringName ? T_STRING : T_INT;
    case kExpression:
      return stringName ? T_STRING : T_FLOAT;
    default:
      return -1;
  }
}

// Looks the target up; creates a missing plain name when `createMissing` allows it. A
// dereference (#name) is no plain name: a variable called "#p" could never be found.
Variable* FindTarget(Quarn& q, const ParsedLine& line, bool createMissing) {
  const char* text = line.Args[0];
  Variable* target = q.FindVariable(text, nullptr, true);
  if (target) return target;
  if (!createMissing || q.ErrorCode == ERR_OUT_OF_RANGE || std::strpbrk(text, "[.#")) {
    if (!q.Failed()) q.Fail(ERR_NO_VARIABLE);
    return nullptr;
  }
  int type = AutoDeclaredType(line);
  if (type < 0) return q.Fail(ERR_MALFORMED), nullptr;
  q.ErrorCode = 0;
  return q.CreateVariable(text, type, true);
}

// Stores value `index` (an argument of `line`) into `element` of the target.
bool StoreArgument(Quarn& q, ParsedLine& line, int index, Variable* target, std::uint8_t* element,
                   std::int32_t capacity) {
  if (line.Kinds[index] == kNumberLiteral)
    return StoreNumberLiteral(q, target, element, line.Args[index]);
  if (line.Kinds[index] == kEmptyArg) return q.Fail(ERR_MALFORMED), false;
  Value v;
  if (!q.EvalArg(v, line, index, kAnyType)) return false;
  return q.StoreValue(target, element, capacity, v);
}

}  // namespace

bool Quarn::StoreValue(Variable* target, std::uint8_t* element, std::int32_t capacity,
                       const Value& value) {
  if (!element) return Fail(ERR_CANNOT_ASSIGN), false;
  if (!IsNumericType(target->Type)) StringsMayChange();
  switch (target->Type) {
    case T_STRING:
      return StoreIntoString(*this, element, capacity, value);
    case T_POINTER:
      return StoreIntoPointer(*this, target, element, value);
    case T_MEMORY:
      return StoreIntoMemory(*this, element, value);
    case USER_0:
      return StoreIntoInstance(*this, element, value);
    default:
      if (IsNumericType(target->Type)) return StoreIntoNumber(*this, target->Type, element, value);
      return Fail(ERR_CANNOT_ASSIGN), false;
  }
}

void Quarn::StoreNumberResult(int type, std::uint8_t* element, double number) {
  // Only the form WriteNumber reads for `type`, as SetNumberForms computes it.
  Value v;
  switch (type) {
    case T_FLOAT:
    case T_DOUBLE:
      v.Double = number;
      break;
    case T_INT64:
    case T_UINT64:
      v.Int64 = TruncateToInt64(number);
      break;
    default:
      v.Int = TruncateToInt32(number);
      break;
  }
  WriteNumber(type, element, v);
}

bool Quarn::StoreNumberOfVariable(int type, std::uint8_t* element, const Variable* source) {
  // The sources whose value forms are those of their number (FillValueFromVariable).
  constexpr std::uint32_t kPlainNumbers =
      Bit(T_INT) | Bit(T_FLOAT) | Bit(T_WORD) | Bit(T_DOUBLE) | Bit(T_UINT);
  std::uint32_t bit = Bit(source->Type);
  if (!source->Data || (bit & kPlainNumbers) == 0 || (NumericSources(type) & bit) == 0)
    return false;
  if (source->Type == type)
    std::memmove(element, source->Data, kTypeSize[type]);
  else
    StoreNumberResult(type, element, NumberOfElement(source->Type, source->Data));
  return true;
}

bool Quarn::StoreNumberText(Variable* target, std::uint8_t* element, const char* text) {
  return StoreNumberLiteral(*this, target, element, text);
}

Variable* Quarn::Assign(ParsedLine& line, bool createMissing) {
  if (line.Count < 2) return Fail(ERR_WRONG_COUNT), nullptr;
  Variable* target = FindTarget(*this, line, createMissing);
  AssignmentShape shape;
  if (!target || !BeginAssignment(target, line.Count - 1, shape)) return nullptr;
  for (int k = 0; k + 1 < line.Count; ++k) {
    std::uint8_t* element = AssignmentElement(target, shape, k);
    if (!element || !StoreArgument(*this, line, k + 1, target, element, shape.capacity))
      return nullptr;
  }
  return target;
}

bool Assignment(Quarn& q, ParsedLine& line) { return q.Assign(line, q.AutoDeclare) != nullptr; }

}  // namespace quarn
