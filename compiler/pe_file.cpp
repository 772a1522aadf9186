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
constexpr std::uint32_t kInitializedData = 0x00000040;
constexpr std::uint32_t kMemRead = 0x40000000;

// File header fields, as offsets from the PE signature.
constexpr std::size_t kMachine = 4;
constexpr std::size_t kNumberOfSections = 6;
constexpr std::size_t kSizeOfOptionalHeader = 20;
constexpr std::size_t kOptionalHeaderStart = 24;

// Optional header fields, as offsets from its start.
constexpr std::size_t kMagic = 0;
constexpr std::size_t kSizeOfInitializedData = 8;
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
  if (magic != kPe32Magic) throw Error("not a PE32 file (optional header magic " + Hex(magic) + ")");
  const std::size_t optional_size = Read16(bytes_, pe_offset_ + kSizeOfOptionalHeader);
  if (optional_size < kDataDirectories)
    throw Error("damaged PE header (optional header of " + std::to_string(optional_size) + " bytes)");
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
  if (table_end > size_of_headers_) throw Error("damaged PE header (section table past SizeOfHeaders)");
  sections_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = SectionHeader(i);
    Section s;
    for (std::size_t k = 0; k < 8 && bytes_[at + k] != 0; ++k) s.name += static_cast<char>(bytes_[at + k]);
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
    throw Error("damaged PE header (resource directory " + Hex(d.rva) + " lies outside its section)");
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
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (d.rva >= s.virtual_address && d.rva - s.virtual_address < s.MappedSize()) return i;
  }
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
  if (c.rva == 0 || c.rva < size_of_headers_ || AlignUp(std::uint64_t{c.rva} + c.size, 8) < bytes_.size() ||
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

// In place only when nothing else could live in or after the old section.
bool PeFile::CanReplaceInPlace(std::size_t index) const {
  const Section& r = sections_[index];
  if (Directory(kResourceDirectory).rva != r.virtual_address || r.raw_size == 0) return false;
  if (EndWithoutCertificate() > AlignUp(std::uint64_t{r.raw_offset} + r.raw_size, file_alignment_)) return false;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (i == index) continue;
    if (s.virtual_address >= r.virtual_address) return false;
    if (s.raw_size != 0 && s.raw_offset >= r.raw_offset) return false;
  }
  for (std::size_t d = 0; d < directory_count_; ++d) {
    if (d == kResourceDirectory || d == kCertificateDirectory) continue;
    const std::uint32_t rva = Directory(d).rva;
    if (rva != 0 && rva >= r.virtual_address && rva - r.virtual_address < r.MappedSize()) return false;
  }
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
    if (bytes_[k] != 0) throw Error("no room in the PE header for another section (the space is in use)");
}

PeFile::Placement PeFile::PlanResources() const {
  const auto index = ResourceSectionIndex();
  if (index && CanReplaceInPlace(*index)) {
    const Section& r = sections_[*index];
    return {index, r.virtual_address, r.raw_offset};
  }
  CheckRoomForSectionHeader();
  std::uint64_t rva = AlignUp(size_of_headers_, section_alignment_);
  for (const Section& s : sections_) rva = std::max(rva, SectionEnd(s, section_alignment_));
  const std::uint64_t raw_offset = AlignUp(EndWithoutCertificate(), file_alignment_);
  if (rva > 0x7FFFFFFF || raw_offset > 0x7FFFFFFF) throw Error("image too large");
  return {std::nullopt, static_cast<std::uint32_t>(rva), static_cast<std::uint32_t>(raw_offset)};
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
  std::size_t index = sections_.size();
  if (place.replaced) {
    index = *place.replaced;
    const Section& old = sections_[index];
    if (old.characteristics & kInitializedData) initialized_data_change -= old.raw_size;
  } else {
    Write16(bytes_, pe_offset_ + kNumberOfSections, static_cast<std::uint16_t>(index + 1));
  }
  bytes_.resize(place.raw_offset, 0);  // cuts off the old section, or pads up to the new one
  bytes_.insert(bytes_.end(), tree.begin(), tree.end());
  bytes_.resize(std::size_t{place.raw_offset} + r.raw_size, 0);
  WriteSectionHeader(index, r);
  SetDirectory(kResourceDirectory, {place.rva, r.virtual_size});
  Reparse();
  RecomputeImageSizes(initialized_data_change);
  UpdateChecksum();
}

void PeFile::RecomputeImageSizes(std::int64_t initialized_data_change) {
  std::uint64_t end = AlignUp(size_of_headers_, section_alignment_);
  for (const Section& s : sections_) end = std::max(end, SectionEnd(s, section_alignment_));
  SetOptionalField(kSizeOfImage, static_cast<std::uint32_t>(end));
  const std::int64_t initialized = std::int64_t{OptionalField(kSizeOfInitializedData)} + initialized_data_change;
  SetOptionalField(kSizeOfInitializedData, static_cast<std::uint32_t>(std::max<std::int64_t>(initialized, 0)));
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
