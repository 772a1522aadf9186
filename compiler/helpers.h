// Functions of the language written in BASIC, linked into a program only when it calls them.
#pragma once
#include <string>
#include <vector>

#include "lexer.h"

namespace quarn {

// The token lines of the helpers that `program` calls (a name followed by '(') and does not
// define itself, and of the helpers those call, to be translated after the program's lines.
std::vector<std::vector<Token>> HelperLines(const std::vector<std::vector<Token>>& program,
                                            Diagnostics& diagnostics);

// The names of the helpers written in BASIC; each has its row in provided_functions.txt.
std::vector<std::string> HelperNames();

}  // namespace quarn
