// What the program declares about its values: the types of its variables, parameters and
// record members, and the parameters and result types of its subroutines. Expressions use
// it to know which values are texts; calls use it to check their arguments.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarn {

// What an expression's value is, as far as the compiler can tell.
enum class ValueKind { kNumber, kText, kEither };

// STRING (and ISTRING) values are texts; every other type reads as a number in expressions.
ValueKind KindOfType(const std::string& type);

struct Parameter {
  std::string name;
  std::string type;  // upper case for built-in types
  bool is_array = false;
  int column = 0;
};

struct Signature {
  std::vector<Parameter> parameters;
  std::string result;  // the type after AS; empty when none is declared
};

class Declarations {
 public:
  // Scopes: "" is the program's globals, any other name is the subroutine of that name.
  void Declare(const std::string& scope, const std::string& name, const std::string& type);
  // A variable that an assignment or a FOR creates when it does not exist yet.
  void DeclareImplicit(const std::string& scope, const std::string& name, ValueKind kind);
  void DeclareMember(const std::string& record, const std::string& member, const std::string& type);
  void DeclareSubroutine(const std::string& name, Signature signature);

  // A variable the compiler declares for itself at the start of the program or of a
  // subroutine: a loop's end and step, a selector. `loop_variable` marks a FOR's own
  // variable, declared only where the program declares no variable of that name.
  struct Hidden {
    std::string name;
    std::string type;
    bool loop_variable = false;
  };
  void DeclareHidden(const std::string& scope, const Hidden& hidden);
  // The hidden variables that the start of `scope` declares.
  std::vector<Hidden> HiddenIn(const std::string& scope) const;
  // The one type `name` is declared with in `scope` or among the globals, or "".
  std::string TypeOf(const std::string& scope, const std::string& name) const;

  // The items of the program's DATA statements in order, and for each label the number of
  // items before it (where RESTORE label makes READ go on).
  void AddData(const std::string& item) {
    if (!frozen_) data_.push_back(item);
  }
  void MarkDataLabel(const std::string& label);
  const std::vector<std::string>& data() const { return data_; }
  int DataIndexOf(const std::string& label) const;

  // The extents an array is declared with (their texts: numbers, or expressions).
  void DeclareExtents(const std::string& scope, const std::string& name,
                      const std::vector<std::string>& extents);
  // The extents of `name` in `scope` (or among the globals); empty when it has no single
  // declaration with extents. `declared_in` gets the scope that declares them.
  std::vector<std::string> ExtentsOf(const std::string& scope, const std::string& name,
                                     std::string* declared_in = nullptr) const;

  // Whether `name` has a declaration with extents in `scope` or among the globals.
  bool DeclaresArray(const std::string& scope, const std::string& name) const;

  const Signature* FindSubroutine(const std::string& name) const;
  // The kind of a reference as the compiler writes it: "a", "a[i,2]", "p.name", "list[3].x".
  ValueKind KindOf(const std::string& scope, const std::string& reference) const;

  // While the declarations are being collected nothing is certain yet.
  void Freeze() { frozen_ = true; }
  bool frozen() const { return frozen_; }

 private:
  using Types = std::set<std::string>;
  // The types `name` can have in `scope`.
  std::set<std::string> TypesIn(const std::string& scope, const std::string& name) const;
  ValueKind ImplicitKind(const std::string& scope, const std::string& name) const;
  bool IsHidden(const std::string& scope, const std::string& name) const;
  const Parameter* FindParameter(const std::string& scope, const std::string& name) const;

  std::map<std::string, std::map<std::string, Types>> explicit_;  // scope -> NAME -> types
  std::map<std::string, std::map<std::string, std::set<ValueKind>>> implicit_;
  std::map<std::string, std::map<std::string, Types>> members_;  // RECORD -> MEMBER -> types
  std::map<std::string, Signature> subroutines_;
  std::map<std::string, std::vector<Hidden>> hidden_;  // scope -> in the order declared
  std::vector<std::string> data_;
  // scope -> NAME -> each declaration's extents
  std::map<std::string, std::map<std::string, std::vector<std::vector<std::string>>>> extents_;
  std::map<std::string, int> data_labels_;
  bool frozen_ = false;
};

}  // namespace quarn
