// Compile-time directives: lines starting with # that say how to build the executable
// (#ICON, #RESOURCE, #CONSOLE and the version information) instead of what the program does.
#pragma once
#include <string>
#include <vector>

#include "diagnostics.h"
#include "expressions.h"
#include "menu_resources.h"
#include "version_info.h"

namespace quarn {

struct ResourceRequest {
  std::string type;  // a number, or a name
  std::string name;  // a number, or a name
  std::string file;  // as written; relative to the source's folder
  int line = 0;
};

struct Directives {
  std::string icon;
  bool console = false;
  std::vector<ResourceRequest> resources;
  VersionInfo version;
  std::vector<MenuResource> menus;  // #MENU blocks
};

// The directives' names, in the order the reference lists them.
std::vector<std::string> DirectiveNames();

// Whether "#" followed by `word` starts a directive.
bool IsDirective(const Token& word);

// Reads the directive at the cursor ("#", its name, its operands) into `directives`; problems
// go to `diagnostics`. Returns whether it was well-formed.
bool ReadDirective(TokenCursor& cursor, int line, Diagnostics& diagnostics, Directives& directives);

}  // namespace quarn
