// The 20 value types of the language, their element sizes and print formats.
#pragma once
#include <cstdint>

namespace quarn {

enum TypeCode : std::uint8_t {
  T_STRING = 0,
  T_CHAR = 1,
  T_INT = 2,
  T_FLOAT = 3,
  ARRAY_0 = 4,
  T_MEMORY = 5,
  T_FILE = 6,
  SYSTEM_0 = 7,
  LABEL_0 = 8,
  T_WINDOW = 9,
  T_DIALOG = 10,
  T_BFILE = 11,
  T_ISTRING = 12,
  T_WORD = 13,
  T_DOUBLE = 14,
  USER_0 = 15,
  T_POINTER = 16,
  T_INT64 = 17,
  T_UINT64 = 18,
  T_UINT = 19,
};

constexpr int kTypeCount = 20;

// Expected-type codes of argument evaluation that are not type codes themselves.
constexpr int kAnyType = 21;
constexpr int kAnyNumber = 20;
constexpr int kWindowOrDialog = 25;

// ResultType of a line that left no value.
constexpr int kNoResult = 99;

// Bytes of one element of each type.
constexpr int kTypeSize[kTypeCount] = {1, 1, 4, 4, 0, 4, 4, 0, 0, 4, 4, 4, 1, 2, 8, 4, 4, 8, 8, 4};

// printf-style formats used to print one value of each type.
extern const char* const kPrintFormat[kTypeCount];

// The names declarations use, indexed by type code.
extern const char* const kTypeName[kTypeCount];

// Type code of a type name (case ignored; also the INT token of command 107), or -1.
int TypeCodeFromName(const char* name);

constexpr bool IsNumericType(int t) {
  return t == T_CHAR || t == T_INT || t == T_FLOAT || t == T_WORD || t == T_DOUBLE ||
         t == T_INT64 || t == T_UINT64 || t == T_UINT;
}

// Types whose elements hold objects of the run-time (streams, windows, dialogs), released
// when their variable is freed: bytes from a file or a block must never become one.
constexpr bool HoldsObjects(int t) {
  return t == T_FILE || t == T_BFILE || t == T_WINDOW || t == T_DIALOG;
}

}  // namespace quarn
