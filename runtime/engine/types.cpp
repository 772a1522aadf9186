// The value types of the language, their element sizes and print formats.
#include "types.h"

#include <cstring>

#include "text.h"
#include "quarn/command_codes.h"

namespace quarn {

const char* const kPrintFormat[kTypeCount] = {"%s",   "%c",  "%d ", "%.2f ",  "%%",     "%p ", "%%",
                                              "",     "",    "%p ", "%p ",    "%p ",    "%s",  "%d",
                                              "%.2f", "%p ", "%p ", "%I64d ", "%I64u ", "%u "};

const char* const kTypeName[kTypeCount] = {"STRING", "CHAR",    "INT",      "FLOAT",   "ARRAY_0",
                                           "MEMORY", "FILE",    "SYSTEM_0", "LABEL_0", "WINDOW",
                                           "DIALOG", "BFILE",   "ISTRING",  "WORD",    "DOUBLE",
                                           "USER_0", "POINTER", "INT64",    "UINT64",  "UINT"};

int TypeCodeFromName(const char* name) {
  // The compiler may leave the type name INT as the token of command 107.
  if (std::strcmp(name, CommandTokenText(CMD_FIX).text) == 0) return T_INT;
  for (int t = 0; t < kTypeCount; ++t)
    if (EqualNoCase(name, kTypeName[t])) return t;
  return -1;
}

}  // namespace quarn
