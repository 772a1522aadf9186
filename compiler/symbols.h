// The names a program defines that the compiler must know before it translates a line:
// subroutines, declared library functions, labels and user types.
#pragma once
#include <map>
#include <string>

namespace quarn {

enum class SymbolKind { kSubroutine, kExternal, kLabel, kType };

struct Symbol {
  SymbolKind kind = SymbolKind::kLabel;
  int line = 0;
};

class Symbols {
 public:
  // False when the name is already taken (types have a namespace of their own).
  bool Add(const std::string& name, SymbolKind kind, int line);
  const Symbol* Find(const std::string& name) const;      // subroutine, function or label
  const Symbol* FindType(const std::string& name) const;  // user type

 private:
  std::map<std::string, Symbol> names_;
  std::map<std::string, Symbol> types_;
};

}  // namespace quarn
