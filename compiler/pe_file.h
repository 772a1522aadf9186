// A 32-bit Windows executable (PE32, i386) held in memory, with just enough
// understanding of its headers to replace the resource section safely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "byte_order.h"

namespace quarn {

inline constexpr std::size_t kResourceDirectory = 2;
inline constexpr std::size_t kCertificateDirectory = 4;

enum class Subsystem : std::uint16_t { kGui = 2, kConsole = 3 };

struct DataDirectory {
  std::uint32_t rva = 0;  // for the certificate table this is a file offset
  std::uint32_t size = 0;
};

struct Section {
  std::string name;
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;

  // Bytes the loader maps: linkers may leave the virtual size 0 and mean the raw size.
  std::uint32_t MappedSize() const { return virtual_size ? virtual_size : raw_size; }
};

class PeFile {
 public:
  // Checks every header field the packer relies on; throws Error naming the first problem.
  static PeFile Parse(Bytes bytes);

  const Bytes& bytes() const { return bytes_; }
  const std::vector<Section>& sections() const { return sections_; }
  // A zero directory when the header declares fewer than index + 1.
  DataDirectory Directory(std::size_t index) const;

  // File offset of `size` bytes at `rva`; throws unless one section stores them all.
  std::size_t FileOffsetOf(std::uint32_t rva, std::uint32_t size) const;
  // The section holding the resource directory, if the file has one.
  std::optional<std::size_t> ResourceSectionIndex() const;

  Subsystem subsystem() const;
  void SetSubsystem(Subsystem subsystem);

  // Makes layout(rva) the one resource section, mapped at rva, and drops the certificate
  // table, since any signature is void afterwards. The tree's data entries hold RVAs,
  // hence the callback. Where the section goes is explained at PlanResources.
  void InstallResources(const std::function<Bytes(std::uint32_t rva)>& layout);

 private:
  // Where the new section goes. In place, the sections after the old one move by
  // the differences between the old and new sizes, in memory and in the file.
  struct Placement {
    std::optional<std::size_t> replaced;  // section index, or append a new one
    std::uint32_t rva = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t old_slot_end = 0;  // RVA where the sections after the replaced one begin
    std::uint32_t old_raw_end = 0;   // file offset where the data after it begins
  };

  explicit PeFile(Bytes bytes) : bytes_(std::move(bytes)) {}
  void ReadHeaders();
  void ReadSectionTable();
  void CheckResourceDirectory() const;
  std::optional<std::size_t> TryFileOffsetOf(std::uint32_t rva, std::uint32_t size) const;

  std::size_t OptionalHeader() const { return pe_offset_ + 24; }
  std::size_t SectionHeader(std::size_t index) const { return section_table_ + 40 * index; }
  std::uint32_t OptionalField(std::size_t at) const {
    return Read32(bytes_, OptionalHeader() + at);
  }
  void SetOptionalField(std::size_t at, std::uint32_t v) {
    Write32(bytes_, OptionalHeader() + at, v);
  }
  void SetDirectory(std::size_t index, DataDirectory d);
  bool DirectoryPointsInto(std::size_t index, const Section& s) const;

  std::size_t EndWithoutCertificate() const;
  bool OwnsItsSection(std::size_t index) const;
  std::uint32_t SlotEnd(std::size_t index) const;
  bool CanMove(const Section& s, const std::vector<std::uint32_t>& addressed) const;
  bool CanReplaceInPlace(std::size_t index) const;
  std::optional<std::vector<std::uint32_t>> RelocatedAddresses() const;
  void CheckRoomForSectionHeader() const;
  Placement PlanResources() const;
  void DropCertificateTable();
  void WriteSectionHeader(std::size_t index, const Section& s);
  void ReplaceSection(const Placement& place, const Section& r, const Bytes& tree);
  void AppendSection(const Section& r, const Bytes& tree);
  void RetireOldResourceSection();
  void RecomputeImageSizes(std::int64_t initialized_data_change);
  void UpdateChecksum();
  void Reparse();

  Bytes bytes_;
  std::size_t pe_offset_ = 0;
  std::size_t section_table_ = 0;
  std::uint32_t directory_count_ = 0;
  std::uint32_t section_alignment_ = 0;
  std::uint32_t file_alignment_ = 0;
  std::uint32_t size_of_headers_ = 0;
  std::vector<Section> sections_;
};

// The standard PE image checksum; the 4 bytes at checksum_offset count as zero.
std::uint32_t PeChecksum(const Bytes& bytes, std::size_t checksum_offset);

}  // namespace quarn
