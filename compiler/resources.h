// The resource tree of an executable (type -> name -> language -> bytes) as a
// flat, sorted table that can be edited and written back as a resource section.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "byte_order.h"
#include "pe_file.h"

namespace quarn {

inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtRcdata = 10;
inline constexpr std::uint16_t kRtMenu = 4;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kLanguageNeutral = 0;

// A resource type or name: a 16-bit number or a UTF-16 string.
class ResourceId {
 public:
  static ResourceId Number(std::uint16_t id) { return ResourceId(id); }
  static ResourceId Name(std::u16string name) { return ResourceId(std::move(name)); }

  bool is_name() const { return std::holds_alternative<std::u16string>(value_); }
  std::uint16_t number() const { return std::get<std::uint16_t>(value_); }
  const std::u16string& name() const { return std::get<std::u16string>(value_); }
  // For messages and listings: 10, or "A6F2D1FB" in quotes.
  std::string ToString() const;

  friend bool operator==(const ResourceId& a, const ResourceId& b) { return a.value_ == b.value_; }
  friend bool operator!=(const ResourceId& a, const ResourceId& b) { return !(a == b); }
  // Directory order: names first, by UTF-16 code units (as Windows searches
  // them), then numbers ascending.
  friend bool operator<(const ResourceId& a, const ResourceId& b);

 private:
  explicit ResourceId(std::uint16_t id) : value_(id) {}
  explicit ResourceId(std::u16string name) : value_(std::move(name)) {}
  std::variant<std::uint16_t, std::u16string> value_;
};

struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = kLanguageNeutral;
  Bytes bytes;
  std::uint32_t code_page = 0;
};

// Entries kept in directory order (type, then name, then language), one per key.
class ResourceTable {
 public:
  const std::vector<ResourceEntry>& entries() const { return entries_; }
  const ResourceEntry* Find(const ResourceId& type, const ResourceId& name,
                            std::uint16_t language) const;
  // Every language of one type + name, in language order.
  std::vector<const ResourceEntry*> FindAllLanguages(const ResourceId& type,
                                                     const ResourceId& name) const;

  // Adds the entry, or replaces the one with the same type, name and language.
  void Set(ResourceEntry entry);
  void Set(const ResourceId& type, const ResourceId& name, std::uint16_t language, Bytes bytes);
  // Returns whether there was such an entry.
  bool Remove(const ResourceId& type, const ResourceId& name, std::uint16_t language);
  // Removes the entry in every language; returns how many there were.
  std::size_t RemoveAllLanguages(const ResourceId& type, const ResourceId& name);

 private:
  std::vector<ResourceEntry> entries_;
};

// The resources of `pe`; an empty table when it has none. Throws Error on a damaged tree.
ResourceTable ReadResources(const PeFile& pe);

// The table as a resource section whose first byte is mapped at section_rva.
// Deterministic: no time stamps, fixed layout.
Bytes SerializeResources(const ResourceTable& table, std::uint32_t section_rva);

// Replaces all resources of `pe` with `table` (see PeFile::InstallResources).
void WriteResources(PeFile& pe, const ResourceTable& table);

}  // namespace quarn
