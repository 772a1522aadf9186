// The names a program defines (labels, subroutines, types), collected before translation.
#include "symbols.h"

#include "table_file.h"

namespace quarn {

bool Symbols::Add(const std::string& name, SymbolKind kind, int line) {
  auto& names = kind == SymbolKind::kType ? types_ : names_;
  return names.emplace(UpperAscii(name), Symbol{kind, line}).second;
}

const Symbol* Symbols::Find(const std::string& name) const {
  const auto it = names_.find(UpperAscii(name));
  return it == names_.end() ? nullptr : &it->second;
}

const Symbol* Symbols::FindType(const std::string& name) const {
  const auto it = types_.find(UpperAscii(name));
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace quarn
