// The program's declarations as the compiler collects them, and the kinds of value of references.
#include "declarations.h"

#include "table_file.h"

namespace quarn {
namespace {

// The base name of a reference and the member names that follow it, subscripts skipped.
std::vector<std::string> ReferenceParts(const std::string& reference) {
  // Starts with one empty part, so parts[0] exists even for an empty reference. "LIST[3].X" gives
  // LIST and X, while "A[B.C]" gives only A because its dot lies inside the brackets.
  std::vector<std::string> parts(1);
  int brackets = 0;
  for (char c : reference) {
    if (c == '[') ++brackets;
    if (brackets == 0 && c == '.')
      parts.emplace_back();
    else if (brackets == 0 && c != ']')
      parts.back() += c;
    // The depth falls only after the tests above, so the closing bracket is still skipped as part
    // of the subscript.
    if (c == ']') --brackets;
  }
  return parts;
}

// Only a single agreed kind is certain; conflicting kinds, or none, give kEither.
ValueKind Combined(const std::set<ValueKind>& kinds) {
  return kinds.size() == 1 ? *kinds.begin() : ValueKind::kEither;
}

}  // namespace

ValueKind KindOfType(const std::string& type) {
  const std::string upper = UpperAscii(type);
  return upper == "STRING" || upper == "ISTRING" ? ValueKind::kText : ValueKind::kNumber;
}

void Declarations::Declare(const std::string& scope, const std::string& name,
                           const std::string& type) {
  // After Freeze the call does nothing, so translating the lines again cannot change the answers.
  // Types gather in a set: repeating INT adds nothing, while INT and STRING for one name are both
  // kept and make it ambiguous.
  if (!frozen_) explicit_[UpperAscii(scope)][UpperAscii(name)].insert(UpperAscii(type));
}

void Declarations::DeclareImplicit(const std::string& scope, const std::string& name,
                                   ValueKind kind) {
  // Kept apart from the explicit types because KindOf turns to these kinds only when a name has no
  // declared type.
  if (!frozen_) implicit_[UpperAscii(scope)][UpperAscii(name)].insert(kind);
}

void Declarations::DeclareMember(const std::string& record, const std::string& member,
                                 const std::string& type) {
  if (!frozen_) members_[UpperAscii(record)][UpperAscii(member)].insert(UpperAscii(type));
}

void Declarations::DeclareSubroutine(const std::string& name, Signature signature) {
  // emplace keeps the first signature when a name is declared twice.
  if (!frozen_) subroutines_.emplace(UpperAscii(name), std::move(signature));
}

// A global may still be added while the lines are translated the second time: the
// program's start is written last.
void Declarations::DeclareHidden(const std::string& scope, const Hidden& hidden) {
  if (frozen_ && !scope.empty()) return;
  std::vector<Hidden>& list = hidden_[UpperAscii(scope)];
  // The first declaration of a name wins; a later one is ignored even if its type differs. The
  // list keeps the order in which they came.
  for (const Hidden& h : list)
    if (UpperAscii(h.name) == UpperAscii(hidden.name)) return;
  list.push_back(hidden);
  // A loop variable stays out of explicit_, so that HiddenIn can tell whether the program itself
  // declares the name. Other names are cut at the bracket: "T[10]" is recorded as T.
  if (!hidden.loop_variable)
    explicit_[UpperAscii(scope)][UpperAscii(hidden.name.substr(0, hidden.name.find('[')))].insert(
        UpperAscii(hidden.type));
}

std::vector<Declarations::Hidden> Declarations::HiddenIn(const std::string& scope_name) const {
  const std::string scope = UpperAscii(scope_name);
  std::vector<Hidden> result;
  const auto found = hidden_.find(scope);
  if (found == hidden_.end()) return result;
  for (const Hidden& h : found->second) {
    const std::string name = UpperAscii(h.name);
    // A loop variable of a subroutine that the program uses as a global stays the global.
    const bool global = !scope.empty() && (ImplicitKind("", name) != ValueKind::kEither ||
                                           !TypesIn("", name).empty() || IsHidden("", name));
    // `global` is false for the program's own scope. Otherwise a global loop variable would find
    // itself through IsHidden and never be declared.
    if (h.loop_variable && (!TypesIn(scope, name).empty() || global)) continue;
    result.push_back(h);
  }
  return result;
}

// Both arguments must already be in upper case; only the stored name is converted here.
bool Declarations::IsHidden(const std::string& scope, const std::string& name) const {
  const auto found = hidden_.find(scope);
  if (found == hidden_.end()) return false;
  for (const Hidden& h : found->second)
    if (UpperAscii(h.name) == name) return true;
  return false;
}

std::string Declarations::TypeOf(const std::string& scope, const std::string& name) const {
  const std::set<std::string> types = TypesIn(UpperAscii(scope), UpperAscii(name));
  // No type and several types both give "", so callers cannot tell the two apart.
  return types.size() == 1 ? *types.begin() : std::string();
}

void Declarations::DeclareExtents(const std::string& scope, const std::string& name,
                                  const std::vector<std::string>& extents) {
  // Each declaration is appended, even with equal extents, so declaring an array twice leaves
  // ExtentsOf without an answer.
  if (!frozen_) extents_[UpperAscii(scope)][UpperAscii(name)].push_back(extents);
}

std::vector<std::string> Declarations::ExtentsOf(const std::string& scope_name,
                                                 const std::string& name,
                                                 std::string* declared_in) const {
  const std::string scope = UpperAscii(scope_name);
  // A parameter hides a global array of the same name, whose extents would be wrong for it.
  if (FindParameter(scope, UpperAscii(name))) return {};
  // The subroutine's own declaration is tried first, and the first scope that has the name
  // decides.
  for (const std::string& s : {scope, std::string()}) {
    const auto in_scope = extents_.find(s);
    if (in_scope == extents_.end()) continue;
    const auto found = in_scope->second.find(UpperAscii(name));
    if (found == in_scope->second.end()) continue;
    // Set even when several declarations make the result empty; left untouched when no declaration
    // is found.
    if (declared_in) *declared_in = s;
    return found->second.size() == 1 ? found->second.front() : std::vector<std::string>();
  }
  return {};
}

// Unlike ExtentsOf, this is also true for an array declared more than once, and it does not look
// at parameters.
bool Declarations::DeclaresArray(const std::string& scope, const std::string& name) const {
  for (const std::string& s : {UpperAscii(scope), std::string()}) {
    const auto in_scope = extents_.find(s);
    if (in_scope != extents_.end() && in_scope->second.count(UpperAscii(name))) return true;
  }
  return false;
}

void Declarations::MarkDataLabel(const std::string& label) {
  // Records how many items have been added so far: a label after three items gets 3. Labels must
  // therefore be marked in source order, between the AddData calls. A repeated label keeps its
  // first position.
  if (!frozen_) data_labels_.emplace(UpperAscii(label), static_cast<int>(data_.size()));
}

int Declarations::DataIndexOf(const std::string& label) const {
  const auto found = data_labels_.find(UpperAscii(label));
  // An unknown label falls back to 0, the first item.
  return found == data_labels_.end() ? 0 : found->second;
}

const Signature* Declarations::FindSubroutine(const std::string& name) const {
  // Until the freeze, a missing subroutine may just not have been reached yet, so nothing is
  // reported as found. Afterwards no signature is added, so the returned pointer stays valid as
  // long as this object does.
  if (!frozen_) return nullptr;
  const auto it = subroutines_.find(UpperAscii(name));
  return it == subroutines_.end() ? nullptr : &it->second;
}

// A parameter is the subroutine's own from its first line. A local declared by DIM exists
// only once its line has run: before that the name is the global one. A name that is only
// ever assigned is created by the first assignment, in the scope that runs it.
std::set<std::string> Declarations::TypesIn(const std::string& scope,
                                            const std::string& name) const {
  if (const Parameter* p = FindParameter(scope, name)) return {UpperAscii(p->type)};
  std::set<std::string> types;
  // Local and global types are merged, since either may apply: a local INT and a global STRING
  // leave the kind open.
  for (const std::string& s : {scope, std::string()}) {
    const auto in_scope = explicit_.find(s);
    if (in_scope == explicit_.end()) continue;
    const auto found = in_scope->second.find(name);
    if (found != in_scope->second.end()) types.insert(found->second.begin(), found->second.end());
  }
  return types;
}

const Parameter* Declarations::FindParameter(const std::string& scope,
                                             const std::string& name) const {
  const auto signature = subroutines_.find(scope);
  // The program's own scope has no parameters.
  if (scope.empty() || signature == subroutines_.end()) return nullptr;
  for (const Parameter& p : signature->second.parameters)
    if (UpperAscii(p.name) == name) return &p;
  return nullptr;
}

// Merges the kinds assigned locally and globally. A name never assigned and one with conflicting
// kinds both come back as kEither.
ValueKind Declarations::ImplicitKind(const std::string& scope, const std::string& name) const {
  std::set<ValueKind> kinds;
  for (const std::string& s : {scope, std::string()}) {
    const auto in_scope = implicit_.find(s);
    if (in_scope == implicit_.end()) continue;
    const auto found = in_scope->second.find(name);
    if (found != in_scope->second.end()) kinds.insert(found->second.begin(), found->second.end());
  }
  return kinds.empty() ? ValueKind::kEither : Combined(kinds);
}

ValueKind Declarations::KindOf(const std::string& scope_name, const std::string& reference) const {
  // Before the freeze a later line could still add a declaration, so every answer stays open.
  if (!frozen_ || reference.empty() || reference[0] == '#') return ValueKind::kEither;
  const std::string scope = UpperAscii(scope_name);
  const std::vector<std::string> parts = ReferenceParts(UpperAscii(reference));
  const std::set<std::string> types = TypesIn(scope, parts[0]);
  // Without a declared type a plain name can still be judged by its assignments, but a member
  // cannot be looked up.
  if (types.empty()) return parts.size() == 1 ? ImplicitKind(scope, parts[0]) : ValueKind::kEither;
  // Several types may still agree on a kind: STRING and ISTRING together give kText.
  if (parts.size() == 1) {
    std::set<ValueKind> kinds;
    for (const std::string& t : types) kinds.insert(KindOfType(t));
    return Combined(kinds);
  }
  // Members need a single record type. For "P.NAME" with P declared as PERSON, the loop looks up
  // NAME in PERSON and goes on with its type; if that is STRING, the result is kText. An unknown
  // record, or a member that is missing or has several types, ends in kEither.
  std::string type = types.size() == 1 ? *types.begin() : std::string();
  for (std::size_t i = 1; i < parts.size() && !type.empty(); ++i) {
    const auto record = members_.find(type);
    if (record == members_.end()) return ValueKind::kEither;
    const auto member = record->second.find(parts[i]);
    if (member == record->second.end() || member->second.size() != 1) return ValueKind::kEither;
    type = *member->second.begin();
  }
  return type.empty() ? ValueKind::kEither : KindOfType(type);
}

}  // namespace quarn
