// Menu resources: the #MENU ... #END MENU blocks of a program, one menu description a line,
// compiled into menu templates that LOADMENU loads.
#pragma once
#include <string>
#include <vector>

#include "byte_order.h"
#include "diagnostics.h"
#include "source_text.h"

namespace quarn {

struct MenuResource {
  std::string name;  // a number, or a name
  int line = 0;      // of its #MENU
  Bytes menuTemplate;
};

// Takes the menu blocks out of `source`: their lines become empty lines (so that the
// statements around them keep their numbers), and each block is compiled into its template.
// Problems go to `diagnostics` at their lines.
std::vector<MenuResource> TakeMenuBlocks(SourceFile& source, Diagnostics& diagnostics);

}  // namespace quarn
