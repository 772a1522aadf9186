// Small PE32 executables laid out by hand, as fixtures for the packer.
#include "pe_fixture.h"

#include <algorithm>

namespace fixture {
namespace {

using quarn::Bytes;
using quarn::Write16;
using quarn::Write32;

// Builds a PE32 file in one zero-filled byte vector by storing fields at fixed offsets, so a field
// that nothing writes stays zero. MakePe sizes the vector, writes headers, .text and .rsrc, then
// lets its options overwrite or append parts. The order matters: the relocation and debug step
// replaces the first section header, the code and the file flags, and the certificate takes its
// offset from the final size. Each section gets one 0x200-byte file block and one 0x1000-byte
// page, so file offset 0x400 is RVA 0x2000.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kCode = 0x60000020;          // code, execute, read
constexpr std::uint32_t kReadOnlyData = 0x40000040;  // initialized data, read
constexpr std::uint32_t kReadWriteData = 0xC0000040;
constexpr std::uint32_t kDiscardableData = 0x42000040;

// Offsets inside .rsrc of the hand-laid tree:
//   root (2 id entries: 3, 14), type 3 dir, type 14 dir (1 named entry),
//   name dirs (1 language each), two data entries, the "MAINICON" string, data.
constexpr std::size_t kRoot = 0x00, kTypeIcon = 0x20, kTypeGroup = 0x38;
// A directory takes 16 bytes plus 8 for each entry, so these one-entry directories are 0x18 apart,
// and the data entries start at 0x80.
constexpr std::size_t kNameIcon = 0x50, kNameGroup = 0x68;
constexpr std::size_t kDataIcon = 0x80, kDataGroup = 0x90, kString = 0xA0;
// The string takes 2 + 16 bytes and ends at 0xB2; the icon starts at the next multiple of 8. Its
// 40 bytes end at 0xE0, and the group's 20 bytes end at kTreeSize.
constexpr std::size_t kIconBytes = 0xB8, kGroupBytes = 0xE0, kTreeSize = 0xF4;

void PutDirectory(Bytes& b, std::size_t at, std::uint16_t named, std::uint16_t ids) {
  Write16(b, at + 12, named);
  Write16(b, at + 14, ids);
}

// The high bit changes the meaning of a field: in name it marks a string offset instead of an id,
// in target a subdirectory instead of a data entry.
void PutEntry(Bytes& b, std::size_t at, std::uint32_t name, std::uint32_t target) {
  Write32(b, at, name);
  Write32(b, at + 4, target);
}

// Offsets stored in the tree count from the start of .rsrc; base only says where in the file to
// write.
void PutResourceTree(Bytes& b, std::size_t base) {
  const std::uint32_t sub = 0x80000000;
  PutDirectory(b, base + kRoot, 0, 2);
  PutEntry(b, base + kRoot + 16, 3, sub | kTypeIcon);
  PutEntry(b, base + kRoot + 24, 14, sub | kTypeGroup);
  PutDirectory(b, base + kTypeIcon, 0, 1);
  PutEntry(b, base + kTypeIcon + 16, 1, sub | kNameIcon);
  PutDirectory(b, base + kTypeGroup, 1, 0);
  PutEntry(b, base + kTypeGroup + 16, sub | kString, sub | kNameGroup);
  PutDirectory(b, base + kNameIcon, 0, 1);
  PutEntry(b, base + kNameIcon + 16, kEnglish, kDataIcon);
  PutDirectory(b, base + kNameGroup, 0, 1);
  PutEntry(b, base + kNameGroup + 16, kEnglish, kDataGroup);

  const Bytes icon = IconBytes(), group = GroupIconBytes();
  // A data entry holds an RVA, not a tree offset: 0x2000 + 0xB8 = 0x20B8 for the icon.
  Write32(b, base + kDataIcon, kResourceRva + kIconBytes);
  Write32(b, base + kDataIcon + 4, static_cast<std::uint32_t>(icon.size()));
  Write32(b, base + kDataGroup, kResourceRva + kGroupBytes);
  Write32(b, base + kDataGroup + 4, static_cast<std::uint32_t>(group.size()));

  const std::u16string name = kGroupName;
  Write16(b, base + kString, static_cast<std::uint16_t>(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) Write16(b, base + kString + 2 + 2 * i, name[i]);
  std::copy(icon.begin(), icon.end(), b.begin() + base + kIconBytes);
  std::copy(group.begin(), group.end(), b.begin() + base + kGroupBytes);
}

// A name may have at most 8 characters, or it would run into the virtual size. Four headers of 40
// bytes end at 0x1D8, still inside the 0x200 bytes of headers.
void PutSection(Bytes& b, std::size_t index, const char* name, std::uint32_t virtual_size,
                std::uint32_t rva, std::uint32_t raw_offset, std::uint32_t characteristics) {
  const std::size_t at = kSectionTable + 40 * index;
  std::copy_n(name, std::char_traits<char>::length(name), b.begin() + at);
  Write32(b, at + 8, virtual_size);
  Write32(b, at + 12, rva);
  Write32(b, at + 16, kFileAlignment);
  Write32(b, at + 20, raw_offset);
  Write32(b, at + 36, characteristics);
}

// mov eax, [0x401010]; ret, with the 42 at 0x401010 and a relocation for the address.
void PutRelocatedCode(Bytes& b) {
  // These six bytes exactly cover the six that MakePe wrote before. File offset 0x210 is RVA
  // 0x1010, which at image base 0x400000 gives the operand 0x401010.
  const Bytes code = {0xA1, 0x10, 0x10, 0x40, 0x00, 0xC3};
  std::copy(code.begin(), code.end(), b.begin() + 0x200);
  Write32(b, 0x210, 42);
  // Has to come after PutHeaders, whose 0x0103 says that relocations were stripped.
  Write16(b, kFileHeader + 18, 0x0102);  // executable, 32-bit, relocations kept
  const Bytes relocations = RelocationBytes();
  std::copy(relocations.begin(), relocations.end(), b.begin() + 0x600);
  Write32(b, kOptionalHeader + 96 + 8 * 5, kRelocationRva);
  Write32(b, kOptionalHeader + 96 + 8 * 5 + 4, static_cast<std::uint32_t>(relocations.size()));
}

// One CodeView-type entry whose data is the first 16 bytes of the debug section.
void PutDebugTable(Bytes& b) {
  const std::size_t at = kDebugTableOffset;
  Write32(b, at + 12, 2);  // type: CodeView
  Write32(b, at + 16, 16);
  Write32(b, at + 20, kDebugRva);
  Write32(b, at + 24, static_cast<std::uint32_t>(kDebugOffset));
  // Directory slot 6 wants an RVA: 0x1000 + (0x220 - 0x200) = 0x1020. One debug entry is 28 bytes.
  Write32(b, kOptionalHeader + 96 + 8 * 6, 0x1000 + (kDebugTableOffset - 0x200));
  Write32(b, kOptionalHeader + 96 + 8 * 6 + 4, 28);
}

// A symbol table of no symbols, then the string table with the debug section's name.
void PutStringTable(Bytes& b) {
  const std::string name = ".debug_info";
  b.resize(kStringTableOffset + 4 + name.size() + 1, 0);
  // The size counts its own four bytes: 4 + 11 + 1 = 16, so the file now ends at 0xA10.
  Write32(b, kStringTableOffset, static_cast<std::uint32_t>(4 + name.size() + 1));
  std::copy(name.begin(), name.end(), b.begin() + kStringTableOffset + 4);
  // The symbol count stays zero, so the string table starts right at this pointer. The name is at
  // offset 4 in it, which is what the section name "/4" refers to.
  Write32(b, kFileHeader + 8,
          static_cast<std::uint32_t>(kStringTableOffset));  // PointerToSymbolTable
}

void PutHeaders(Bytes& b, std::uint16_t sections, std::uint32_t size_of_image) {
  b[0] = 'M';
  b[1] = 'Z';
  Write32(b, 0x3C, kPeOffset);
  b[kPeOffset] = 'P';
  b[kPeOffset + 1] = 'E';
  Write16(b, kFileHeader, 0x14C);
  Write16(b, kFileHeader + 2, sections);
  // 96 fixed bytes plus 16 data directories of 8 bytes; kSectionTable relies on the same 224.
  Write16(b, kFileHeader + 16, 224);
  Write16(b, kFileHeader + 18, 0x0103);  // executable, 32-bit, no relocations
  const std::size_t o = kOptionalHeader;
  Write16(b, o, 0x10B);
  Write32(b, o + 4, kFileAlignment);                   // SizeOfCode
  Write32(b, o + 8, kFileAlignment * (sections - 1));  // SizeOfInitializedData
  Write32(b, o + 16, 0x1000);                          // AddressOfEntryPoint
  Write32(b, o + 20, 0x1000);                          // BaseOfCode
  Write32(b, o + 24, kResourceRva);                    // BaseOfData
  Write32(b, o + 28, 0x400000);                        // ImageBase
  Write32(b, o + 32, kSectionAlignment);
  Write32(b, o + 36, kFileAlignment);
  Write16(b, o + 40, 4);  // MajorOperatingSystemVersion
  Write16(b, o + 48, 4);  // MajorSubsystemVersion
  Write32(b, o + 56, size_of_image);
  Write32(b, o + 60, kSizeOfHeaders);
  Write16(b, o + 68, 2);  // GUI
  Write32(b, o + 72, 0x100000);
  Write32(b, o + 76, 0x1000);
  Write32(b, o + 80, 0x100000);
  Write32(b, o + 84, 0x1000);
  Write32(b, o + 92, 16);  // NumberOfRvaAndSizes
  Write32(b, o + 96 + 8 * 2, kResourceRva);
  Write32(b, o + 96 + 8 * 2 + 4, kTreeSize);
}

}  // namespace

Bytes IconBytes() {
  Bytes b(40);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);
  return b;
}

// The 40 in here is the size of IconBytes, and the final id 1 is the name of the RT_ICON entry, so
// these must change together.
Bytes GroupIconBytes() { return {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 1, 0}; }

// One block for page 0x1000, 12 bytes long. Entry 0x3001 is type 3, a full 32-bit address, at page
// offset 1, just after the 0xA1 opcode; the zero entry pads the block to a multiple of 4.
Bytes RelocationBytes() { return {0x00, 0x10, 0, 0, 12, 0, 0, 0, 0x01, 0x30, 0x00, 0x00}; }

Bytes CertificateBytes() {
  return {16, 0, 0, 0, 0, 2, 2, 0, 'S', 'I', 'G', 'N', 'A', 'T', 'U', 'R'};
}

Bytes MakePe(const Options& options) {
  // The relocation option wins when both are set; .reloc then takes header slot 2 over from .data.
  const std::uint16_t sections = options.relocations_and_debug_after_resources ? 4
                                 : options.section_after_resources             ? 3
                                                                               : 2;
  Bytes b(kFileAlignment * (sections + 1), 0);
  PutHeaders(b, sections, kSectionAlignment * (sections + 1));
  PutSection(b, 0, ".text", 6, 0x1000, 0x200, kCode);
  const Bytes code = {0xB8, 42, 0, 0, 0, 0xC3};  // mov eax, 42; ret
  std::copy(code.begin(), code.end(), b.begin() + 0x200);
  PutSection(b, 1, ".rsrc", kTreeSize, kResourceRva, kResourceOffset, kReadOnlyData);
  PutResourceTree(b, kResourceOffset);
  if (options.section_after_resources) {
    PutSection(b, 2, ".data", 16, 0x3000, 0x600, kReadWriteData);
    std::fill_n(b.begin() + 0x600, 16, 0x5D);
  }
  if (options.relocations_and_debug_after_resources) {
    // The virtual size grows from 6 to 0x3C to take in the debug table: 0x20 + 28 bytes.
    PutSection(b, 0, ".text", 0x3C, 0x1000, 0x200, kCode);
    PutRelocatedCode(b);
    PutDebugTable(b);
    PutSection(b, 2, ".reloc", 12, kRelocationRva, 0x600, kDiscardableData);
    PutSection(b, 3, "/4", 0x100, kDebugRva, static_cast<std::uint32_t>(kDebugOffset),
               kDiscardableData);
    std::fill_n(b.begin() + kDebugOffset, 0x100, kDebugFill);
    PutStringTable(b);
  }
  if (options.with_certificate) {
    const Bytes cert = CertificateBytes();
    // Slot 4 holds a file offset, not an RVA. This step stays last because PutStringTable writes
    // at a fixed 0xA00 and would overwrite a certificate already appended there.
    Write32(b, kOptionalHeader + 96 + 8 * 4, static_cast<std::uint32_t>(b.size()));
    Write32(b, kOptionalHeader + 96 + 8 * 4 + 4, static_cast<std::uint32_t>(cert.size()));
    b.insert(b.end(), cert.begin(), cert.end());
  }
  return b;
}

}  // namespace fixture
