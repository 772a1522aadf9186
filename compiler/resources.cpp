// An executable's resource tree (type, name, language, bytes): reading it and writing it back.
#include "resources.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "error.h"

namespace quarn {
namespace {

// Converts between the three-level resource tree of an executable and a flat table sorted by type,
// name and language. TreeReader walks the tree, checking offsets before it reads, and copies the
// leaves into the table. TreeWriter first measures the whole layout and then fills a buffer of
// that size. ResourceTable::Set keeps the table sorted, and the writer's grouping and directory
// order depend on it. The written bytes contain RVAs, so WriteResources hands the serializer to
// PeFile as a callback.
constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::size_t kDataAlignment = 8;
// A damaged tree can point many entries at one subdirectory; stop before that explodes.
constexpr std::size_t kMaxEntries = 1 << 16;

std::string HexOffset(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// The tuple holds references, so comparing copies no names, but it must not outlive the entry. The
// field order here is the sort order of the table.
auto KeyOf(const ResourceEntry& e) { return std::tie(e.type, e.name, e.language); }

// ---- Reading ----

struct DirectoryEntry {
  ResourceId id;
  std::uint32_t target;  // offset of a subdirectory or of a data entry
  // Taken from the high bit of the stored word, which is already removed from target.
  bool is_directory;
};

// Needs a file with a resource section: the constructor uses the section index without testing it,
// and ReadResources tests it first. Offsets within the tree count from base_, while the leaves
// give their data as RVAs.
class TreeReader {
 public:
  explicit TreeReader(const PeFile& pe) : pe_(pe) {
    const DataDirectory d = pe.Directory(kResourceDirectory);
    const Section& s = pe.sections()[*pe.ResourceSectionIndex()];
    base_ = pe.FileOffsetOf(d.rva, kDirectoryHeaderSize);
    // The smaller size counts: bytes past the raw size are not in the file, and those past the
    // mapped size are not part of the section. Raw size 0x400 with virtual size 0x3A0 ends the
    // tree's range after 0x3A0 bytes.
    end_ = std::size_t{s.raw_offset} + std::min(s.raw_size, s.MappedSize());
    // Several leaves may share the same bytes, and each gets its own copy. The budget caps the
    // copies at 16 times the file size, so a 1 MB file yields at most 16 MB.
    byte_budget_ = 16 * pe.bytes().size();
  }

  // The depth is fixed at three levels, so directories that point back at each other cannot cause
  // endless descent. If a key occurs twice, the later leaf replaces the earlier one.
  ResourceTable Read() {
    ResourceTable table;
    for (const DirectoryEntry& type : SubdirectoryEntries(0, "type"))
      for (const DirectoryEntry& name : SubdirectoryEntries(type.target, "name"))
        for (const DirectoryEntry& language : ReadDirectory(name.target))
          table.Set(ReadLeaf(type, name, language));
    return table;
  }

 private:
  // The 64-bit parameters keep the sum of a 31-bit offset and a size from wrapping past the test.
  void Need(std::uint64_t offset, std::uint64_t size) const {
    if (base_ + offset + size > end_)
      throw Error("damaged resource directory (offset " + HexOffset(offset) +
                  " lies outside the section)");
  }

  std::vector<DirectoryEntry> ReadDirectory(std::uint32_t offset) {
    // The header must be readable before its counts are, and the counts tell how much more to
    // check.
    Need(offset, kDirectoryHeaderSize);
    const Bytes& b = pe_.bytes();
    const std::size_t at = base_ + offset;
    // Named and numbered entries are counted separately but stored in one run.
    const std::size_t count = std::size_t{Read16(b, at + 12)} + Read16(b, at + 14);
    Need(offset, kDirectoryHeaderSize + kDirectoryEntrySize * count);
    // Counted across all directories of the tree, and tested before this directory's entries are
    // stored.
    entries_seen_ += count;
    if (entries_seen_ > kMaxEntries) throw Error("damaged resource directory (too many entries)");
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = at + kDirectoryHeaderSize + kDirectoryEntrySize * i;
      const std::uint32_t name = Read32(b, e);
      const std::uint32_t target = Read32(b, e + 4);
      // With the high bit set the word is the offset of a string; otherwise its low 16 bits are
      // the number.
      ResourceId id = (name & kHighBit) ? ReadName(name & ~kHighBit)
                                        : ResourceId::Number(static_cast<std::uint16_t>(name));
      entries.push_back({std::move(id), target & ~kHighBit, (target & kHighBit) != 0});
    }
    return entries;
  }

  // For the type and name levels, where an entry must lead to a subdirectory. The language level
  // goes through ReadDirectory directly, and ReadLeaf makes the opposite check.
  std::vector<DirectoryEntry> SubdirectoryEntries(std::uint32_t offset, const char* level) {
    std::vector<DirectoryEntry> entries = ReadDirectory(offset);
    for (const DirectoryEntry& e : entries)
      if (!e.is_directory)
        throw Error(std::string("damaged resource directory (resource ") + level + " " +
                    e.id.ToString() + " has no subdirectory)");
    return entries;
  }

  ResourceId ReadName(std::uint32_t offset) const {
    Need(offset, 2);
    const Bytes& b = pe_.bytes();
    // The length counts 16-bit units, not bytes: a name of 4 units occupies 2 + 8 = 10 bytes.
    const std::size_t length = Read16(b, base_ + offset);
    Need(offset, 2 + 2 * std::uint64_t{length});
    std::u16string name;
    for (std::size_t i = 0; i < length; ++i)
      name += static_cast<char16_t>(Read16(b, base_ + offset + 2 + 2 * i));
    return ResourceId::Name(std::move(name));
  }

  ResourceEntry ReadLeaf(const DirectoryEntry& type, const DirectoryEntry& name,
                         const DirectoryEntry& language) {
    if (language.is_directory || language.id.is_name())
      throw Error("damaged resource directory (resource " + type.id.ToString() + "/" +
                  name.id.ToString() + " has a bad language entry)");
    Need(language.target, kDataEntrySize);
    const Bytes& b = pe_.bytes();
    const std::size_t at = base_ + language.target;
    const std::uint32_t rva = Read32(b, at);
    const std::uint32_t size = Read32(b, at + 4);
    // Compared before subtracting, since the unsigned budget would wrap below zero.
    if (size > byte_budget_)
      throw Error("damaged resource directory (resources larger than the file)");
    byte_budget_ -= size;
    // An RVA, unlike the other offsets in the tree, so it is looked up in the section table and
    // not added to base_.
    const std::size_t offset = pe_.FileOffsetOf(rva, size);
    // Copied, so the table stays valid when the executable's bytes are replaced.
    Bytes data(b.begin() + offset, b.begin() + offset + size);
    return ResourceEntry{type.id, name.id, language.id.number(), std::move(data),
                         Read32(b, at + 8)};
  }

  const PeFile& pe_;
  std::size_t base_ = 0;
  std::size_t end_ = 0;
  std::size_t entries_seen_ = 0;
  std::size_t byte_budget_ = 0;
};

// ---- Writing ----

struct NameNode {
  const ResourceId* name;
  std::vector<const ResourceEntry*> languages;
};

// The nodes point into the table's entries, so the table must stay unchanged while they are in
// use.
struct TypeNode {
  const ResourceId* type;
  std::vector<NameNode> names;
};

// The table is sorted, so equal types and names are adjacent.
std::vector<TypeNode> GroupByType(const ResourceTable& table) {
  std::vector<TypeNode> types;
  for (const ResourceEntry& e : table.entries()) {
    // Only the last group is compared; in an unsorted table one type would end up in several
    // groups.
    if (types.empty() || *types.back().type != e.type) types.push_back({&e.type, {}});
    std::vector<NameNode>& names = types.back().names;
    if (names.empty() || *names.back().name != e.name) names.push_back({&e.name, {}});
    names.back().languages.push_back(&e);
  }
  return types;
}

std::size_t DirectorySize(std::size_t entries) {
  return kDirectoryHeaderSize + kDirectoryEntrySize * entries;
}

// A 2-byte length and 2 bytes per unit, without a terminator. Numbers need no string.
std::size_t StringSize(const ResourceId& id) { return id.is_name() ? 2 + 2 * id.name().size() : 0; }

// The format counts entries and name characters in 16 bits.
void CheckFits16(std::size_t count, const char* what) {
  if (count > 0xFFFF) throw Error(std::string("too many ") + what + " for a resource directory");
}

// Layout: every directory table (root, then types, then names), the data
// entries, the name strings, then each resource's bytes 8-aligned.
class TreeWriter {
 public:
  // The table must outlive the writer, which keeps pointers to its entries.
  TreeWriter(const ResourceTable& table, std::uint32_t section_rva)
      : types_(GroupByType(table)), section_rva_(section_rva) {
    PlanLayout(table.entries().size());
  }

  // May be called once: it moves the write positions forward and gives the buffer away. The name
  // directories start after the root and all type directories. For two types with one and two
  // names these take 32, 24 and 32 bytes, so name_dir starts at 88 and type_dir at 32.
  Bytes Write() {
    std::size_t type_dir = DirectorySize(types_.size());
    std::size_t name_dir = type_dir;
    for (const TypeNode& t : types_) name_dir += DirectorySize(t.names.size());

    std::vector<std::pair<const ResourceId*, std::size_t>> root;
    for (const TypeNode& t : types_) {
      root.push_back({t.type, type_dir});
      std::vector<std::pair<const ResourceId*, std::size_t>> names;
      for (const NameNode& n : t.names) {
        names.push_back({n.name, name_dir});
        // Children come before their parent, whose entries need their offsets.
        WriteLanguageDirectory(name_dir, n);
        name_dir += DirectorySize(n.languages.size());
      }
      WriteDirectory(type_dir, names, true);
      type_dir += DirectorySize(t.names.size());
    }
    WriteDirectory(0, root, true);
    return std::move(out_);
  }

 private:
  // Measures without writing. Its sums must match what the writing methods consume, because they
  // do not check the regions again.
  void PlanLayout(std::size_t entry_count) {
    std::size_t dirs = DirectorySize(types_.size());
    std::size_t strings = 0;
    std::size_t data = 0;
    CheckFits16(types_.size(), "resource types");
    for (const TypeNode& t : types_) {
      dirs += DirectorySize(t.names.size());
      strings += StringSize(*t.type);
      CheckFits16(t.names.size(), "resource names");
      if (t.type->is_name())
        CheckFits16(t.type->name().size(), "characters in a resource type name");
      for (const NameNode& n : t.names) {
        dirs += DirectorySize(n.languages.size());
        strings += StringSize(*n.name);
        if (n.name->is_name()) CheckFits16(n.name->name().size(), "characters in a resource name");
        for (const ResourceEntry* e : n.languages) {
          if (e->bytes.size() > 0x7FFFFFFF) throw Error("resource too large");
          // The data starts aligned and each size is rounded up, so each resource is aligned: 5
          // bytes take 8.
          data += AlignUp(e->bytes.size(), kDataAlignment);
        }
      }
    }
    // With 160 bytes of directories, 3 data entries and one 10-byte string, the data entries start
    // at 160, the strings at 208 and the data at 224, which is 218 rounded up.
    next_data_entry_ = dirs;
    next_string_ = dirs + kDataEntrySize * entry_count;
    next_data_ = AlignUp(next_string_ + strings, kDataAlignment);
    // The data entries hold 32-bit RVAs, so the end of the tree must still fit once the section's
    // own RVA is added.
    if (section_rva_ + std::uint64_t{next_data_} + data > 0xFFFFFFFF)
      throw Error("resources too large");
    // Padding and the header fields that are not written later stay zero.
    out_.assign(next_data_ + data, 0);
  }

  // Writes the string of a named id as a side effect, so it must run once per directory entry.
  // Equal names under different types are stored again, just as PlanLayout counted them.
  std::uint32_t EntryName(const ResourceId& id) {
    if (!id.is_name()) return id.number();
    const std::size_t at = next_string_;
    Write16(out_, at, static_cast<std::uint16_t>(id.name().size()));
    for (std::size_t i = 0; i < id.name().size(); ++i) Write16(out_, at + 2 + 2 * i, id.name()[i]);
    next_string_ += StringSize(id);
    return kHighBit | static_cast<std::uint32_t>(at);
  }

  void WriteDirectory(std::size_t at,
                      const std::vector<std::pair<const ResourceId*, std::size_t>>& entries,
                      bool subdirectories) {
    // The format wants the named entries first. The counts describe the order correctly because
    // operator< sorts names before numbers.
    const auto named =
        std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.first->is_name(); });
    Write16(out_, at + 12, static_cast<std::uint16_t>(named));
    Write16(out_, at + 14, static_cast<std::uint16_t>(entries.size() - named));
    std::size_t e = at + kDirectoryHeaderSize;
    for (const auto& [id, target] : entries) {
      Write32(out_, e, EntryName(*id));
      // The high bit tells a reader that the target is another directory and not a data entry.
      Write32(out_, e + 4, static_cast<std::uint32_t>(target) | (subdirectories ? kHighBit : 0));
      e += kDirectoryEntrySize;
    }
  }

  void WriteLanguageDirectory(std::size_t at, const NameNode& n) {
    std::vector<ResourceId> languages;
    std::vector<std::pair<const ResourceId*, std::size_t>> entries;
    // The entries point into this vector, so it must not reallocate while it grows.
    languages.reserve(n.languages.size());
    for (const ResourceEntry* e : n.languages) {
      languages.push_back(ResourceId::Number(e->language));
      entries.push_back({&languages.back(), WriteDataEntry(*e)});
    }
    WriteDirectory(at, entries, false);
  }

  // Returns the entry's offset within the tree, but stores the data's position as an RVA: data at
  // offset 0xE0 in a section at 0x5000 is recorded as 0x50E0.
  std::size_t WriteDataEntry(const ResourceEntry& e) {
    const std::size_t at = next_data_entry_;
    Write32(out_, at, section_rva_ + static_cast<std::uint32_t>(next_data_));
    Write32(out_, at + 4, static_cast<std::uint32_t>(e.bytes.size()));
    Write32(out_, at + 8, e.code_page);
    std::copy(e.bytes.begin(), e.bytes.end(), out_.begin() + next_data_);
    next_data_ += AlignUp(e.bytes.size(), kDataAlignment);
    next_data_entry_ += kDataEntrySize;
    return at;
  }

  std::vector<TypeNode> types_;
  // Must be the address at which the section will be mapped, or the data entries point elsewhere.
  std::uint32_t section_rva_;
  // The next free position in each region, counted from the start of the tree. PlanLayout sets all
  // three.
  std::size_t next_data_entry_ = 0;
  std::size_t next_string_ = 0;
  std::size_t next_data_ = 0;
  Bytes out_;
};

}  // namespace

// Names appear in quotes, so the name "10" differs from the number 10 in messages. Quotes,
// backslashes and characters outside printable ASCII become four-digit escapes.
std::string ResourceId::ToString() const {
  if (!is_name()) return std::to_string(number());
  std::string text = "\"";
  for (char16_t c : name()) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      // A backslash, the letter u, four digits and the terminator take 7 of the 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      text += escape;
    }
  }
  return text + "\"";
}

// Names sort before numbers, as a resource directory requires, and names compare by 16-bit unit.
bool operator<(const ResourceId& a, const ResourceId& b) {
  if (a.is_name() != b.is_name()) return a.is_name();
  return a.is_name() ? a.name() < b.name() : a.number() < b.number();
}

// Returns null if there is no such entry. The pointer holds only until the table changes.
const ResourceEntry* ResourceTable::Find(const ResourceId& type, const ResourceId& name,
                                         std::uint16_t language) const {
  for (const ResourceEntry& e : entries_)
    if (e.type == type && e.name == name && e.language == language) return &e;
  return nullptr;
}

// The result is in ascending order of language, since the table is sorted.
std::vector<const ResourceEntry*> ResourceTable::FindAllLanguages(const ResourceId& type,
                                                                  const ResourceId& name) const {
  std::vector<const ResourceEntry*> found;
  for (const ResourceEntry& e : entries_)
    if (e.type == type && e.name == name) found.push_back(&e);
  return found;
}

// Inserts at the sorted position or replaces the entry with the same key, so keys stay unique.
void ResourceTable::Set(ResourceEntry entry) {
  auto at = std::lower_bound(
      entries_.begin(), entries_.end(), entry,
      [](const ResourceEntry& a, const ResourceEntry& b) { return KeyOf(a) < KeyOf(b); });
  if (at != entries_.end() && KeyOf(*at) == KeyOf(entry))
    *at = std::move(entry);
  else
    entries_.insert(at, std::move(entry));
}

void ResourceTable::Set(const ResourceId& type, const ResourceId& name, std::uint16_t language,
                        Bytes bytes) {
  // The last field is the code page, set to 0 here; entries read from a file keep their own.
  Set(ResourceEntry{type, name, language, std::move(bytes), 0});
}

// Keys are unique, so this removes at most one entry; the result tells whether it did.
bool ResourceTable::Remove(const ResourceId& type, const ResourceId& name, std::uint16_t language) {
  const auto before = entries_.size();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const ResourceEntry& e) {
                                  return e.type == type && e.name == name && e.language == language;
                                }),
                 entries_.end());
  return entries_.size() != before;
}

std::size_t ResourceTable::RemoveAllLanguages(const ResourceId& type, const ResourceId& name) {
  const auto before = entries_.size();
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [&](const ResourceEntry& e) { return e.type == type && e.name == name; }),
      entries_.end());
  return before - entries_.size();
}

ResourceTable ReadResources(const PeFile& pe) {
  // No resource section means an empty table, not an error.
  if (!pe.ResourceSectionIndex()) return {};
  return TreeReader(pe).Read();
}

Bytes SerializeResources(const ResourceTable& table, std::uint32_t section_rva) {
  return TreeWriter(table, section_rva).Write();
}

void WriteResources(PeFile& pe, const ResourceTable& table) {
  // The address is known only once InstallResources has chosen a place for the section, so the
  // tree is built inside the callback.
  pe.InstallResources([&](std::uint32_t rva) { return SerializeResources(table, rva); });
}

}  // namespace quarn
