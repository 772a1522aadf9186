// A PE32 executable in memory: its headers and sections, and the resource section the
// packer writes.
#include "pe_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "error.h"

namespace quarn {
namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kLfanewField = 0x3C;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kMaxSections = 96;  // the Windows loader refuses more
constexpr std::size_t kMaxDirectories = 16;
constexpr std::uint32_t kCode = 0x00000020;
constexpr std::uint32_t kInitializedData = 0x00000040;
constexpr std::uint32_t kMemDiscardable = 0x02000000;
constexpr std::uint32_t kMemExecute = 0x20000000;
constexpr std::uint32_t kMemRead = 0x40000000;
constexpr std::size_t kBaseRelocationDirectory = 5;
constexpr std::size_t kDebugDirectory = 6;
constexpr std::size_t kDebugEntrySize = 28;
constexpr std::uint16_t kRelocationPadding = 0;
constexpr std::uint16_t kRelocationHighLow = 3;
// What an earlier resource section is called when it has to stay where it is.
constexpr char kRetiredResourceName[] = ".oldrsrc";

// File header fields, as offsets from the PE signature.
constexpr std::size_t kMachine = 4;
constexpr std::size_t kNumberOfSections = 6;
constexpr std::size_t kPointerToSymbolTable = 12;
constexpr std::size_t kSizeOfOptionalHeader = 20;
constexpr std::size_t kOptionalHeaderStart = 24;

// Optional header fields, as offsets from its start.
constexpr std::size_t kMagic = 0;
constexpr std::size_t kSizeOfInitializedData = 8;
constexpr std::size_t kImageBase = 28;
constexpr std::size_t kSectionAlignment = 32;
constexpr std::size_t kFileAlignment = 36;
constexpr std::size_t kSizeOfImage = 56;
constexpr std::size_t kSizeOfHeaders = 60;
constexpr std::size_t kCheckSum = 64;
constexpr std::size_t kSubsystem = 68;
constexpr std::size_t kNumberOfRvaAndSizes = 92;
constexpr std::size_t kDataDirectories = 96;

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
  return text;
}

bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::uint64_t SectionEnd(const Section& s, std::uint32_t section_alignment) {
  return AlignUp(std::uint64_t{s.virtual_address} + s.MappedSize(), section_alignment);
}

bool Contains(const Section& s, std::uint32_t rva) {
  return rva >= s.virtual_address && rva - s.virtual_address < s.MappedSize();
}

// Where addresses and file offsets go when the resource section is replaced in place: the
// sections after its slot move as one block, in memory and in the file.
struct Shift {
  std::uint32_t slot_end, raw_end;
  std::int64_t by_rva, by_offset;

  std::uint32_t Rva(std::uint32_t rva) const {
    return rva >= slot_end ? static_cast<std::uint32_t>(rva + by_rva) : rva;
  }
  std::uint32_t Offset(std::uint32_t offset) const {
    return offset >= raw_end ? static_cast<std::uint32_t>(offset + by_offset) : offset;
  }
};

// Rewrites the 32-bit field at `at` through `move`, unless it is 0 (nothing there).
template <typename Move>
void MoveField(Bytes& b, std::size_t at, Move move) {
  if (const std::uint32_t v = Read32(b, at)) Write32(b, at, move(v));
}

}  // namespace

PeFile PeFile::Parse(Bytes bytes) {
  PeFile pe(std::move(bytes));
  pe.ReadHeaders();
  pe.ReadSectionTable();
  pe.CheckResourceDirectory();
  return pe;
}

void PeFile::ReadHeaders() {
  if (bytes_.size() < kDosHeaderSize || bytes_[0] != 'M' || bytes_[1] != 'Z')
    throw Error("not a PE32 file (no MZ header)");
  pe_offset_ = Read32(bytes_, kLfanewField);
  if (pe_offset_ > bytes_.size() - 4)
    throw Error("not a PE32 file (e_lfanew " + Hex(pe_offset_) + " points outside the file)");
  if (bytes_[pe_offset_] != 'P' || bytes_[pe_offset_ + 1] != 'E' || bytes_[pe_offset_ + 2] != 0 ||
      bytes_[pe_offset_ + 3] != 0)
    throw Error("not a PE32 file (no PE signature)");
  if (OptionalHeader() + 2 > bytes_.size()) throw Error("truncated PE header");
  const std::uint16_t machine = Read16(bytes_, pe_offset_ + kMachine);
  if (machine != kMachineI386)
    throw Error("not a PE32 file (machine " + Hex(machine) + " is not i386)");
  const std::uint16_t magic = Read16(bytes_, OptionalHeader() + kMagic);
  if (magic != kPe32Magic)
    throw Error("not a PE32 file (optional header magic " + Hex(magic) + ")");
  const std::size_t optional_size = Read16(bytes_, pe_offset_ + kSizeOfOptionalHeader);
  if (optional_size < kDataDirectories)
    throw Error("damaged PE header (optional header of " + std::to_string(optional_size) +
                " bytes)");
  if (OptionalHeader() + optional_size > bytes_.size()) throw Error("truncated PE header");

  directory_count_ = OptionalField(kNumberOfRvaAndSizes);
  if (directory_count_ > kMaxDirectories || kDataDirectories + 8 * directory_count_ > optional_size)
    throw Error("damaged PE header (" + std::to_string(directory_count_) + " data directories)");
  section_alignment_ = OptionalField(kSectionAlignment);
  file_alignment_ = OptionalField(kFileAlignment);
  if (!IsPowerOfTwo(section_alignment_) || !IsPowerOfTwo(file_alignment_) ||
      file_alignment_ > section_alignment_)
    throw Error("damaged PE header (section alignment " + Hex(section_alignment_) +
                ", file alignment " + Hex(file_alignment_) + ")");
  size_of_headers_ = OptionalField(kSizeOfHeaders);
  if (size_of_headers_ > bytes_.size()) throw Error("truncated file (headers end past the file)");
  section_table_ = OptionalHeader() + optional_size;
}

void PeFile::ReadSectionTable() {
  const std::size_t count = Read16(bytes_, pe_offset_ + kNumberOfSections);
  const std::size_t table_end = SectionHeader(count);
  if (count > kMaxSections || table_end > bytes_.size())
    throw Error("section table lies outside the file (" + std::to_string(count) + " sections)");
  if (table_end > size_of_headers_)
    throw Error("damaged PE header (section table past SizeOfHeaders)");
  sections_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = SectionHeader(i);
    Section s;
    for (std::size_t k = 0; k < 8 && bytes_[at + k] != 0; ++k)
      s.name += static_cast<char>(bytes_[at + k]);
    s.virtual_size = Read32(bytes_, at + 8);
    s.virtual_address = Read32(bytes_, at + 12);
    s.raw_size = Read32(bytes_, at + 16);
    s.raw_offset = Read32(bytes_, at + 20);
    s.characteristics = Read32(bytes_, at + 36);
    if (s.raw_size != 0 && std::uint64_t{s.raw_offset} + s.raw_size > bytes_.size())
      throw Error("truncated file (section " + s.name + " ends past the file)");
    sections_.push_back(std::move(s));
  }
}

void PeFile::CheckResourceDirectory() const {
  const DataDirectory d = Directory(kResourceDirectory);
  if (d.rva != 0 && !TryFileOffsetOf(d.rva, std::max<std::uint32_t>(d.size, 16)))
    throw Error("damaged PE header (resource directory " + Hex(d.rva) +
                " lies outside its section)");
}

DataDirectory PeFile::Directory(std::size_t index) const {
  if (index >= directory_count_) return {};
  const std::size_t at = OptionalHeader() + kDataDirectories + 8 * index;
  return {Read32(bytes_, at), Read32(bytes_, at + 4)};
}

void PeFile::SetDirectory(std::size_t index, DataDirectory d) {
  if (index >= directory_count_) return;
  const std::size_t at = OptionalHeader() + kDataDirectories + 8 * index;
  Write32(bytes_, at, d.rva);
  Write32(bytes_, at + 4, d.size);
}

std::optional<std::size_t> PeFile::TryFileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
  for (const Section& s : sections_) {
    if (rva < s.virtual_address) continue;
    const std::uint64_t end = std::uint64_t{rva - s.virtual_address} + size;
    if (rva - s.virtual_address < s.MappedSize() && end <= s.raw_size && end <= s.MappedSize())
      return std::size_t{s.raw_offset} + (rva - s.virtual_address);
  }
  return std::nullopt;
}

std::size_t PeFile::FileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
  if (auto offset = TryFileOffsetOf(rva, size)) return *offset;
  throw Error("damaged file (" + std::to_string(size) + " bytes at RVA " + Hex(rva) +
              " are not stored in any section)");
}

std::optional<std::size_t> PeFile::ResourceSectionIndex() const {
  const DataDirectory d = Directory(kResourceDirectory);
  if (d.rva == 0) return std::nullopt;
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (Contains(sections_[i], d.rva)) return i;
  return std::nullopt;
}

Subsystem PeFile::subsystem() const {
  return static_cast<Subsystem>(Read16(bytes_, OptionalHeader() + kSubsystem));
}

void PeFile::SetSubsystem(Subsystem subsystem) {
  Write16(bytes_, OptionalHeader() + kSubsystem, static_cast<std::uint16_t>(subsystem));
  UpdateChecksum();
}

// A signature sits at the very end, after all section data; everything before it stays.
std::size_t PeFile::EndWithoutCertificate() const {
  const DataDirectory c = Directory(kCertificateDirectory);
  if (c.rva == 0 || c.rva < size_of_headers_ ||
      AlignUp(std::uint64_t{c.rva} + c.size, 8) < bytes_.size() ||
      std::uint64_t{c.rva} + c.size > bytes_.size())
    return bytes_.size();
  for (const Section& s : sections_)
    if (s.raw_size != 0 && std::uint64_t{s.raw_offset} + s.raw_size > c.rva) return bytes_.size();
  return c.rva;
}

void PeFile::DropCertificateTable() {
  const DataDirectory c = Directory(kCertificateDirectory);
  if (c.rva == 0 && c.size == 0) return;
  bytes_.resize(EndWithoutCertificate());
  SetDirectory(kCertificateDirectory, {});
}

bool PeFile::DirectoryPointsInto(std::size_t index, const Section& s) const {
  const std::uint32_t rva = Directory(index).rva;
  return index != kCertificateDirectory && rva != 0 && Contains(s, rva);
}

// The section holds the resource tree from its first byte, and nothing else a header points at.
bool PeFile::OwnsItsSection(std::size_t index) const {
  const Section& r = sections_[index];
  if (Directory(kResourceDirectory).rva != r.virtual_address || r.raw_size == 0) return false;
  for (std::size_t d = 0; d < directory_count_; ++d)
    if (d != kResourceDirectory && DirectoryPointsInto(d, r)) return false;
  return true;
}

// Where the next section in memory begins: the end of the slot the section may fill.
std::uint32_t PeFile::SlotEnd(std::size_t index) const {
  const Section& r = sections_[index];
  std::uint64_t end = SectionEnd(r, section_alignment_);
  for (const Section& s : sections_)
    if (s.virtual_address > r.virtual_address)
      end = std::min<std::uint64_t>(end, s.virtual_address);
  return static_cast<std::uint32_t>(end);
}

// Every address that a base relocation is applied at or points to, as RVAs; nothing when the
// table has entries of a kind this reader does not know.
std::optional<std::vector<std::uint32_t>> PeFile::RelocatedAddresses() const {
  std::vector<std::uint32_t> addresses;
  const DataDirectory d = Directory(kBaseRelocationDirectory);
  if (d.rva == 0 || d.size == 0) return addresses;
  const auto table = TryFileOffsetOf(d.rva, d.size);
  if (!table) return std::nullopt;
  const std::uint32_t image_base = OptionalField(kImageBase);
  for (std::size_t block = *table, end = *table + d.size; block + 8 <= end;) {
    const std::uint32_t page = Read32(bytes_, block), block_size = Read32(bytes_, block + 4);
    if (block_size < 8 || block_size > end - block) return std::nullopt;
    for (std::size_t at = block + 8; at + 2 <= block + block_size; at += 2) {
      const std::uint16_t entry = Read16(bytes_, at);
      if (entry >> 12 == kRelocationPadding) continue;
      if (entry >> 12 != kRelocationHighLow) return std::nullopt;
      const std::uint32_t site = page + (entry & 0xFFF);
      addresses.push_back(site);
      if (const auto value = TryFileOffsetOf(site, 4))
        addresses.push_back(Read32(bytes_, *value) - image_base);
    }
    block += block_size;
  }
  return addresses;
}

// A section may move in memory when nothing can hold its address: it is neither code nor
// loaded for good (linkers mark relocations and debug information discardable), no header
// but the relocations' and the debug table's points into it, and no relocation touches it.
bool PeFile::CanMove(const Section& s, const std::vector<std::uint32_t>& addressed) const {
  if ((s.characteristics & (kCode | kMemExecute)) || !(s.characteristics & kMemDiscardable))
    return false;
  for (std::size_t d = 0; d < directory_count_; ++d)
    if (d != kBaseRelocationDirectory && d != kDebugDirectory && DirectoryPointsInto(d, s))
      return false;
  return std::none_of(addressed.begin(), addressed.end(),
                      [&](std::uint32_t rva) { return Contains(s, rva); });
}

bool PeFile::CanReplaceInPlace(std::size_t index) const {
  if (!OwnsItsSection(index)) return false;
  const Section& r = sections_[index];
  const std::uint64_t raw_end = AlignUp(std::uint64_t{r.raw_offset} + r.raw_size, file_alignment_);
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (i != index && s.raw_size != 0 && s.raw_offset >= r.raw_offset && s.raw_offset < raw_end)
      return false;
  }
  const auto addressed = RelocatedAddresses();
  for (const Section& s : sections_)
    if (s.virtual_address > r.virtual_address && (!addressed || !CanMove(s, *addressed)))
      return false;
  return true;
}

void PeFile::CheckRoomForSectionHeader() const {
  const std::size_t at = SectionHeader(sections_.size());
  std::uint64_t limit = size_of_headers_;
  for (const Section& s : sections_)
    if (s.raw_size != 0) limit = std::min<std::uint64_t>(limit, s.raw_offset);
  if (sections_.size() >= kMaxSections || at + kSectionHeaderSize > limit)
    throw Error("no room in the PE header for another section");
  for (std::size_t k = at; k < at + kSectionHeaderSize; ++k)
    if (bytes_[k] != 0)
      throw Error("no room in the PE header for another section (the space is in use)");
}

// The layout: the new resources take the old section's place when the sections after it
// can move (the relocations and the debug information that linkers put there), which keeps
// the file as small as the run-time plus what was added, and code and data where they were.
// Otherwise code or data could hold an address after the resources, so nothing there may
// move: the resources go into a new last section, and the old one stays, renamed, with its
// bytes, since the loader wants the sections contiguous in memory.
PeFile::Placement PeFile::PlanResources() const {
  const auto index = ResourceSectionIndex();
  if (index && CanReplaceInPlace(*index)) {
    const Section& r = sections_[*index];
    const std::uint64_t raw_end =
        AlignUp(std::uint64_t{r.raw_offset} + r.raw_size, file_alignment_);
    return {index, r.virtual_address, r.raw_offset, SlotEnd(*index),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(raw_end, bytes_.size()))};
  }
  CheckRoomForSectionHeader();
  std::uint64_t rva = AlignUp(size_of_headers_, section_alignment_);
  for (const Section& s : sections_) rva = std::max(rva, SectionEnd(s, section_alignment_));
  const std::uint64_t raw_offset = AlignUp(EndWithoutCertificate(), file_alignment_);
  if (rva > 0x7FFFFFFF || raw_offset > 0x7FFFFFFF) throw Error("image too large");
  return {std::nullopt, static_cast<std::uint32_t>(rva), static_cast<std::uint32_t>(raw_offset), 0,
          0};
}

void PeFile::WriteSectionHeader(std::size_t index, const Section& s) {
  const std::size_t at = SectionHeader(index);
  std::fill(bytes_.begin() + at, bytes_.begin() + at + kSectionHeaderSize, 0);
  std::copy_n(s.name.begin(), std::min<std::size_t>(s.name.size(), 8), bytes_.begin() + at);
  Write32(bytes_, at + 8, s.virtual_size);
  Write32(bytes_, at + 12, s.virtual_address);
  Write32(bytes_, at + 16, s.raw_size);
  Write32(bytes_, at + 20, s.raw_offset);
  Write32(bytes_, at + 36, s.characteristics);
}

// Everything after the old section moves by the growth of the slot; what points there follows:
// section headers, data directories, the debug table's entries and the COFF symbol table
// (whose string table holds the long section names).
void PeFile::ReplaceSection(const Placement& place, const Section& r, const Bytes& tree) {
  const std::size_t index = *place.replaced;
  const std::uint64_t new_slot_end = SectionEnd(r, section_alignment_);
  const Shift shift{place.old_slot_end, place.old_raw_end,
                    static_cast<std::int64_t>(new_slot_end) - place.old_slot_end,
                    std::int64_t{r.raw_offset} + r.raw_size - place.old_raw_end};
  if (new_slot_end + (std::uint64_t{OptionalField(kSizeOfImage)} - place.old_slot_end) > 0x7FFFFFFF)
    throw Error("image too large");
  const auto move_rva = [&](std::uint32_t v) { return shift.Rva(v); };
  const auto move_offset = [&](std::uint32_t v) { return shift.Offset(v); };
  const DataDirectory debug = Directory(kDebugDirectory);
  if (const auto table = debug.rva ? TryFileOffsetOf(debug.rva, debug.size) : std::nullopt) {
    for (std::size_t at = *table; at + kDebugEntrySize <= *table + debug.size;
         at += kDebugEntrySize) {
      MoveField(bytes_, at + 20, move_rva);
      MoveField(bytes_, at + 24, move_offset);
    }
  }
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (i == index) continue;
    const std::size_t at = SectionHeader(i);
    MoveField(bytes_, at + 12, move_rva);
    if (sections_[i].raw_size != 0) MoveField(bytes_, at + 20, move_offset);
    MoveField(bytes_, at + 24, move_offset);  // COFF relocations and line numbers, if any
    MoveField(bytes_, at + 28, move_offset);
  }
  for (std::size_t d = 0; d < directory_count_; ++d)
    if (d != kCertificateDirectory)
      MoveField(bytes_, OptionalHeader() + kDataDirectories + 8 * d, move_rva);
  MoveField(bytes_, pe_offset_ + kPointerToSymbolTable, move_offset);

  Bytes padded = tree;
  padded.resize(r.raw_size, 0);
  bytes_.erase(bytes_.begin() + r.raw_offset, bytes_.begin() + place.old_raw_end);
  bytes_.insert(bytes_.begin() + r.raw_offset, padded.begin(), padded.end());
  WriteSectionHeader(index, r);
}

void PeFile::AppendSection(const Section& r, const Bytes& tree) {
  const std::size_t index = sections_.size();
  Write16(bytes_, pe_offset_ + kNumberOfSections, static_cast<std::uint16_t>(index + 1));
  bytes_.resize(r.raw_offset, 0);
  bytes_.insert(bytes_.end(), tree.begin(), tree.end());
  bytes_.resize(std::size_t{r.raw_offset} + r.raw_size, 0);
  WriteSectionHeader(index, r);
}

// One section is called .rsrc: the one the resource directory points at.
void PeFile::RetireOldResourceSection() {
  const auto current = ResourceSectionIndex();
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (i == current || sections_[i].name != ".rsrc") continue;
    const std::size_t at = SectionHeader(i);
    std::fill_n(bytes_.begin() + at, 8, 0);
    std::copy_n(kRetiredResourceName, 8, bytes_.begin() + at);
  }
}

void PeFile::InstallResources(const std::function<Bytes(std::uint32_t rva)>& layout) {
  DropCertificateTable();
  const Placement place = PlanResources();
  const Bytes tree = layout(place.rva);

  Section r;
  r.name = ".rsrc";
  r.virtual_size = static_cast<std::uint32_t>(tree.size());
  r.virtual_address = place.rva;
  r.raw_size = static_cast<std::uint32_t>(AlignUp(tree.size(), file_alignment_));
  r.raw_offset = place.raw_offset;
  r.characteristics = kInitializedData | kMemRead;

  std::int64_t initialized_data_change = r.raw_size;
  if (place.replaced) {
    const Section& old = sections_[*place.replaced];
    if (old.characteristics & kInitializedData) initialized_data_change -= old.raw_size;
    ReplaceSection(place, r, tree);
  } else {
    AppendSection(r, tree);
  }
  SetDirectory(kResourceDirectory, {place.rva, r.virtual_size});
  Reparse();
  RetireOldResourceSection();
  Reparse();
  RecomputeImageSizes(initialized_data_change);
  UpdateChecksum();
}

void PeFile::RecomputeImageSizes(std::int64_t initialized_data_change) {
  std::uint64_t end = AlignUp(size_of_headers_, section_alignment_);
  for (const Section& s : sections_) end = std::max(end, SectionEnd(s, section_alignment_));
  SetOptionalField(kSizeOfImage, static_cast<std::uint32_t>(end));
  const std::int64_t initialized =
      std::int64_t{OptionalField(kSizeOfInitializedData)} + initialized_data_change;
  SetOptionalField(kSizeOfInitializedData,
                   static_cast<std::uint32_t>(std::max<std::int64_t>(initialized, 0)));
}

void PeFile::UpdateChecksum() {
  const std::size_t at = OptionalHeader() + kCheckSum;
  Write32(bytes_, at, PeChecksum(bytes_, at));
}

void PeFile::Reparse() { *this = Parse(std::move(bytes_)); }

// 16-bit one's-complement style sum with the carries folded back in, plus the file length.
std::uint32_t PeChecksum(const Bytes& bytes, std::size_t checksum_offset) {
  auto byte_at = [&](std::size_t i) -> std::uint32_t {
    if (i >= bytes.size() || (i >= checksum_offset && i < checksum_offset + 4)) return 0;
    return bytes[i];
  };
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    sum += byte_at(i) | (byte_at(i + 1) << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return sum + static_cast<std::uint32_t>(bytes.size());
}

}  // namespace quarn
