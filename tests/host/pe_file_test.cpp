// Reading and rewriting PE32 executables: headers, sections and the resource section.
#include "pe_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "error.h"
#include "pe_fixture.h"

namespace {

using quarn::Bytes;
using quarn::PeFile;

// Edits PE files built in memory and checks header fields, section positions and raw bytes against
// numbers worked out from the fixture's layout. Parse is tried on good and damaged headers; later
// cases drive InstallResources, which asks a callback for the resource bytes once it has settled
// their address. The outcome depends on what follows the resource section: it is replaced in
// place, the sections behind it shift, or a new last section is added and the old one renamed.
// File data is aligned to 0x200 and memory to 0x1000, which explains the rounded sizes throughout.
constexpr std::size_t kCheckSumField = fixture::kOptionalHeader + 64;
constexpr std::size_t kSizeOfInitializedData = fixture::kOptionalHeader + 8;
constexpr std::size_t kSizeOfImage = fixture::kOptionalHeader + 56;

std::uint32_t Field(const PeFile& pe, std::size_t at) { return quarn::Read32(pe.bytes(), at); }

// PeChecksum is told where the field lies so that it can skip it; a sum that included the field
// would change as soon as it was stored.
bool ChecksumIsValid(const Bytes& b) {
  return quarn::Read32(b, kCheckSumField) == quarn::PeChecksum(b, kCheckSumField);
}

// Makes the callback that InstallResources calls with the address chosen for the tree. It records
// that address and returns size bytes of 0x77. The lambda copies the pointer, not the number
// behind it, so the caller's variable must outlive the install.
std::function<Bytes(std::uint32_t)> TreeOf(std::size_t size, std::uint32_t* seen_rva) {
  return [=](std::uint32_t rva) {
    *seen_rva = rva;
    return Bytes(size, 0x77);
  };
}

TEST(PeFile, ReadsFixtureLayout) {
  const PeFile pe = PeFile::Parse(fixture::MakePe());
  ASSERT_EQ(pe.sections().size(), 2u);
  EXPECT_EQ(pe.sections()[0].name, ".text");
  EXPECT_EQ(pe.sections()[1].name, ".rsrc");
  EXPECT_EQ(pe.Directory(quarn::kResourceDirectory).rva, fixture::kResourceRva);
  EXPECT_EQ(pe.Directory(quarn::kResourceDirectory).size, 0xF4u);
  EXPECT_EQ(pe.ResourceSectionIndex(), 1u);
  EXPECT_EQ(pe.FileOffsetOf(fixture::kResourceRva + 0xB8, 40), fixture::kResourceOffset + 0xB8);
  // The resources are 0xF4 bytes long, so 0xF0 + 0x20 = 0x110 runs past them although the file
  // data is padded to 0x200.
  EXPECT_THROW(pe.FileOffsetOf(fixture::kResourceRva + 0xF0, 0x20),
               quarn::Error);  // past the virtual size
  EXPECT_THROW(pe.FileOffsetOf(0x3000, 1), quarn::Error);
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* message;
};

class DamagedHeader : public testing::TestWithParam<Damage> {};

TEST_P(DamagedHeader, IsRejectedWithReason) {
  Bytes b = fixture::MakePe({true, false});
  GetParam().apply(b);
  try {
    PeFile::Parse(b);
    FAIL() << GetParam().what << " was accepted";
  } catch (const quarn::Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
}

using quarn::Write16;
using quarn::Write32;
// Base for the header offsets below. Data directories start at 96 and take 8 bytes each, so 96 + 8
// is directory 1, the imports, and 96 + 16 is directory 2, the resources.
constexpr std::size_t kOpt = fixture::kOptionalHeader;

// Each row does one piece of damage, so that the check it is aimed at is the one that fires. For
// example, 90 sections need a table of 90 * 40 = 3600 bytes, more than the whole fixture, and
// e_lfanew at size - 3 leaves three bytes for a four-byte signature.
INSTANTIATE_TEST_SUITE_P(
    PeFile, DamagedHeader,
    testing::Values(
        Damage{"empty file", [](Bytes& b) { b.clear(); }, "not a PE32 file (no MZ header)"},
        Damage{"no MZ", [](Bytes& b) { b[0] = 'X'; }, "not a PE32 file (no MZ header)"},
        Damage{"e_lfanew out of range", [](Bytes& b) { Write32(b, 0x3C, 0xFFFFFF00); },
               "points outside the file"},
        Damage{"e_lfanew at the last bytes", [](Bytes& b) { Write32(b, 0x3C, b.size() - 3); },
               "points outside the file"},
        Damage{"no PE signature", [](Bytes& b) { b[fixture::kPeOffset + 2] = 'X'; },
               "no PE signature"},
        Damage{"file header cut", [](Bytes& b) { b.resize(fixture::kPeOffset + 10); },
               "truncated PE header"},
        Damage{"optional header cut", [](Bytes& b) { b.resize(kOpt + 100); },
               "truncated PE header"},
        Damage{"x64 machine", [](Bytes& b) { Write16(b, fixture::kFileHeader, 0x8664); },
               "machine 0x8664"},
        Damage{"PE32+", [](Bytes& b) { Write16(b, kOpt, 0x20B); }, "magic 0x20B"},
        Damage{"optional header too small",
               [](Bytes& b) { Write16(b, fixture::kFileHeader + 16, 64); },
               "optional header of 64 bytes"},
        Damage{"17 data directories", [](Bytes& b) { Write32(b, kOpt + 92, 17); },
               "17 data directories"},
        Damage{"zero file alignment", [](Bytes& b) { Write32(b, kOpt + 36, 0); },
               "file alignment 0x0"},
        Damage{"section table out of bounds",
               [](Bytes& b) { Write16(b, fixture::kFileHeader + 2, 90); },
               "section table lies outside the file"},
        Damage{"section table past SizeOfHeaders", [](Bytes& b) { Write32(b, kOpt + 60, 0x100); },
               "past SizeOfHeaders"},
        Damage{"SizeOfHeaders past the file", [](Bytes& b) { Write32(b, kOpt + 60, 0x100000); },
               "headers end past the file"},
        Damage{"last section cut", [](Bytes& b) { b.resize(0x500); },
               "section .rsrc ends past the file"},
        Damage{"resource directory unmapped", [](Bytes& b) { Write32(b, kOpt + 96 + 16, 0x9000); },
               "resource directory 0x9000"}),
    [](const testing::TestParamInfo<Damage>& info) {
      // Test names may hold only letters, digits and underscores, so "PE32+" becomes "PE32_".
      // Descriptions that differ only in punctuation would clash.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Worked by hand. First: words 0x0201 0x0403 (checksum skipped) 0xFFFF 0xFFFF
// 0x0005 (the odd last byte), plus the length 13. Second: 0xFFFF 0xFFFF 0xFFFF
// 0x0002 only come to 2 when every carry is folded back as it happens.
TEST(PeChecksum, MatchesHandComputedValues) {
  // The sum reaches 0x0604 after two words, stays there through both 0xFFFF words as their carries
  // fold back, then becomes 0x0609, and 0x0609 + 13 = 0x0616.
  EXPECT_EQ(quarn::PeChecksum(
                {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}, 4),
            0x0616u);
  // The 0x11 bytes are the skipped field. They add nothing to the sum but still count in the
  // length of 12.
  EXPECT_EQ(quarn::PeChecksum(
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x11, 0x11, 0x11, 0x11}, 8),
            2u + 12u);
}

TEST(PeFile, SetSubsystemWritesFieldAndChecksum) {
  PeFile pe = PeFile::Parse(fixture::MakePe());
  EXPECT_EQ(pe.subsystem(), quarn::Subsystem::kGui);
  pe.SetSubsystem(quarn::Subsystem::kConsole);
  EXPECT_EQ(quarn::Read16(pe.bytes(), kOpt + 68), 3);
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));
  pe.SetSubsystem(quarn::Subsystem::kGui);
  EXPECT_EQ(PeFile::Parse(pe.bytes()).subsystem(), quarn::Subsystem::kGui);
}

// The tree's 0x1300 bytes take 0x1400 in the file and two pages in memory, so the image ends at
// 0x2000 + 0x2000 = 0x4000.
TEST(PeFile, LastResourceSectionIsReplacedInPlace) {
  PeFile pe = PeFile::Parse(fixture::MakePe());
  std::uint32_t rva = 0;
  pe.InstallResources(TreeOf(0x1300, &rva));
  EXPECT_EQ(rva, fixture::kResourceRva);
  ASSERT_EQ(pe.sections().size(), 2u);
  const quarn::Section& r = pe.sections()[1];
  EXPECT_EQ(r.virtual_address, fixture::kResourceRva);
  EXPECT_EQ(r.virtual_size, 0x1300u);
  EXPECT_EQ(r.raw_offset, fixture::kResourceOffset);
  EXPECT_EQ(r.raw_size, 0x1400u);
  EXPECT_EQ(pe.bytes().size(), fixture::kResourceOffset + 0x1400);
  EXPECT_EQ(pe.bytes()[fixture::kResourceOffset + 0x12FF], 0x77);
  EXPECT_EQ(pe.Directory(quarn::kResourceDirectory).size, 0x1300u);
  EXPECT_EQ(Field(pe, kSizeOfImage), 0x4000u);
  EXPECT_EQ(Field(pe, kSizeOfInitializedData), 0x1400u);
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));
}

// With .data at 0x3000 right behind the old resources, the tree goes to the next free page,
// 0x4000. Its two pages bring the image size to 0x6000.
TEST(PeFile, ResourcesBeforeAnotherSectionGoToANewLastSection) {
  PeFile pe = PeFile::Parse(fixture::MakePe({true, false}));
  std::uint32_t rva = 0;
  pe.InstallResources(TreeOf(0x1300, &rva));
  EXPECT_EQ(rva, 0x4000u);  // right after .data, with no gap
  ASSERT_EQ(pe.sections().size(), 4u);
  const quarn::Section& r = pe.sections()[3];
  EXPECT_EQ(r.name, ".rsrc");
  EXPECT_EQ(pe.sections()[1].name, ".oldrsrc");  // kept where it was: .data must not move
  EXPECT_EQ(r.virtual_address, 0x4000u);
  EXPECT_EQ(r.raw_offset, 0x800u);
  EXPECT_EQ(r.raw_size, 0x1400u);
  EXPECT_EQ(r.characteristics, 0x40000040u);
  EXPECT_EQ(pe.Directory(quarn::kResourceDirectory).rva, 0x4000u);
  EXPECT_EQ(Field(pe, kSizeOfImage), 0x6000u);
  // The old resources and .data account for 0x200 each; the renamed section still counts because
  // its bytes stay in the file.
  EXPECT_EQ(Field(pe, kSizeOfInitializedData), 0x400u + 0x1400u);
  EXPECT_EQ(pe.bytes()[0x600], 0x5D);  // .data untouched
  EXPECT_EQ(pe.bytes()[fixture::kResourceOffset + 0xB8], fixture::IconBytes()[0]);
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));

  // The new section is now last, so the next install reuses it.
  pe.InstallResources(TreeOf(0x100, &rva));
  EXPECT_EQ(rva, 0x4000u);
  EXPECT_EQ(pe.sections().size(), 4u);
  // The smaller tree needs one file block, so the file shrinks from 0x800 + 0x1400 to 0x800 +
  // 0x200.
  EXPECT_EQ(pe.bytes().size(), 0xA00u);
  EXPECT_EQ(Field(pe, kSizeOfImage), 0x5000u);
}

std::size_t CountNamed(const PeFile& pe, const std::string& name) {
  return std::count_if(pe.sections().begin(), pe.sections().end(),
                       [&](const quarn::Section& s) { return s.name == name; });
}

// The range must lie within b, so the cases that compare a whole tail assert the file size first.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t size) {
  return Bytes(b.begin() + at, b.begin() + at + size);
}

constexpr fixture::Options kBetween{false, false, true};
constexpr std::size_t kDebugEntry = fixture::kDebugTableOffset;

// The resources grow from 0x200 to 0x1400 bytes in the file and from one page to two in memory.
// What follows therefore moves by 0x1200 in the file but 0x1000 in memory: the relocations go from
// file offset 0x600 to 0x1800 and from address 0x3000 to 0x4000.
TEST(PeFile, SectionsAfterTheResourcesMoveWithWhatPointsIntoThem) {
  const Bytes original = fixture::MakePe(kBetween);
  PeFile pe = PeFile::Parse(original);
  std::uint32_t rva = 0;
  pe.InstallResources(TreeOf(0x1300, &rva));
  EXPECT_EQ(rva, fixture::kResourceRva);
  ASSERT_EQ(pe.sections().size(), 4u);
  EXPECT_EQ(CountNamed(pe, ".rsrc"), 1u);
  const quarn::Section &r = pe.sections()[1], &reloc = pe.sections()[2], &debug = pe.sections()[3];
  EXPECT_EQ(r.raw_offset, fixture::kResourceOffset);
  EXPECT_EQ(r.raw_size, 0x1400u);
  EXPECT_EQ(reloc.virtual_address, 0x4000u);  // the slot grew from one page to two
  EXPECT_EQ(reloc.raw_offset, 0x1800u);
  EXPECT_EQ(debug.virtual_address, 0x5000u);
  EXPECT_EQ(debug.raw_offset, 0x1A00u);
  EXPECT_EQ(pe.Directory(5).rva, 0x4000u);
  EXPECT_EQ(Slice(pe.bytes(), reloc.raw_offset, 12), fixture::RelocationBytes());
  // A debug entry stores its data's memory address at 20 and file offset at 24. The two move by
  // different amounts, so each needs its own correction.
  EXPECT_EQ(Field(pe, kDebugEntry + 20), 0x5000u);
  EXPECT_EQ(Field(pe, kDebugEntry + 24), 0x1A00u);
  EXPECT_EQ(pe.bytes()[0x1A00 + 0xFF], fixture::kDebugFill);
  const std::uint32_t symbols = Field(pe, fixture::kFileHeader + 8);
  EXPECT_EQ(symbols, fixture::kStringTableOffset + 0x1200);
  EXPECT_EQ(Slice(pe.bytes(), symbols + 4, 11),
            Slice(original, fixture::kStringTableOffset + 4, 11));
  EXPECT_EQ(Field(pe, kSizeOfImage), 0x6000u);
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));

  // Smaller again: everything after the resources returns to where the linker had put it.
  pe.InstallResources(TreeOf(0x10, &rva));
  EXPECT_EQ(pe.sections()[2].virtual_address, fixture::kRelocationRva);
  EXPECT_EQ(Field(pe, kSizeOfImage), 0x5000u);
  const std::size_t after = fixture::kResourceOffset + 0x200;
  ASSERT_EQ(pe.bytes().size(), original.size());
  EXPECT_EQ(Slice(pe.bytes(), after, original.size() - after),
            Slice(original, after, original.size() - after));
  EXPECT_EQ(Slice(pe.bytes(), 0x200, 0x200),
            Slice(original, 0x200, 0x200));  // .text and its debug table
}

// Whatever could hold an address after the resources keeps them from moving.
struct Pinned {
  const char* what;
  std::function<void(Bytes&)> apply;
};

class PinnedSection : public testing::TestWithParam<Pinned> {};

TEST_P(PinnedSection, SendsTheResourcesToANewLastSection) {
  Bytes b = fixture::MakePe(kBetween);
  GetParam().apply(b);
  PeFile pe = PeFile::Parse(b);
  std::uint32_t rva = 0;
  pe.InstallResources(TreeOf(0x1300, &rva));
  ASSERT_EQ(pe.sections().size(), 5u);
  EXPECT_EQ(rva, 0x5000u);
  EXPECT_EQ(pe.sections()[4].name, ".rsrc");
  EXPECT_EQ(pe.sections()[1].name, ".oldrsrc");
  EXPECT_EQ(CountNamed(pe, ".rsrc"), 1u);
  EXPECT_EQ(pe.sections()[2].virtual_address, fixture::kRelocationRva);
  ASSERT_GE(pe.bytes().size(), b.size());
  // The headers have to change for the new section, so the comparison starts at the old resources,
  // at 0x400.
  EXPECT_EQ(Slice(pe.bytes(), 0x400, b.size() - 0x400),
            Slice(b, 0x400, b.size() - 0x400));  // nothing moved
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));
}

// Section headers are 40 bytes each; index 2 is the relocations and index 3 the debug data. Offset
// 36 within a header holds the section's flags.
constexpr std::size_t kRelocationHeader = fixture::kSectionTable + 2 * 40;
constexpr std::size_t kDebugHeader = fixture::kSectionTable + 3 * 40;

// Each row blocks the move for a different reason. With a load base of 0x400000, 0x404010 falls
// inside the debug section at 0x4000; it is written at the odd offset 0x201, so looking at aligned
// words alone would miss it. The write at 0x600 changes the page a relocation block applies to,
// and the one at 0x608 changes an entry whose top four bits give its kind, here 10.
INSTANTIATE_TEST_SUITE_P(
    PeFile, PinnedSection,
    testing::Values(Pinned{"code loads an address in the debug section",
                           [](Bytes& b) { Write32(b, 0x201, 0x404010); }},
                    Pinned{"a relocation is applied in the debug section",
                           [](Bytes& b) { Write16(b, 0x600, 0x4000); }},
                    Pinned{"a relocation of an unknown kind",
                           [](Bytes& b) { Write16(b, 0x608, 0xA001); }},
                    Pinned{"the debug section stays loaded",
                           [](Bytes& b) { Write32(b, kDebugHeader + 36, 0x40000040); }},
                    Pinned{"the relocations section is code",
                           [](Bytes& b) { Write32(b, kRelocationHeader + 36, 0x62000020); }},
                    Pinned{"the import table lies after the resources",
                           [](Bytes& b) { Write32(b, kOpt + 96 + 8, 0x4080); }}),
    [](const testing::TestParamInfo<Pinned>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

class CertificateTable : public testing::TestWithParam<bool> {};

TEST_P(CertificateTable, IsDroppedWithItsBytes) {
  PeFile pe = PeFile::Parse(fixture::MakePe({GetParam(), true}));
  // Makes sure there is a certificate to drop; without one the checks below would prove nothing.
  ASSERT_NE(pe.Directory(quarn::kCertificateDirectory).rva, 0u);
  std::uint32_t rva = 0;
  pe.InstallResources(TreeOf(0x100, &rva));
  EXPECT_EQ(pe.Directory(quarn::kCertificateDirectory).rva, 0u);
  EXPECT_EQ(pe.Directory(quarn::kCertificateDirectory).size, 0u);
  const quarn::Section& last = pe.sections().back();
  // The certificate lay behind the sections, so the file must now end exactly where the last
  // section's data ends.
  EXPECT_EQ(pe.bytes().size(), std::size_t{last.raw_offset} + last.raw_size);
  const Bytes cert = fixture::CertificateBytes();
  EXPECT_EQ(std::search(pe.bytes().begin(), pe.bytes().end(), cert.begin() + 8, cert.end()),
            pe.bytes().end());
  EXPECT_TRUE(ChecksumIsValid(pe.bytes()));
}

INSTANTIATE_TEST_SUITE_P(PeFile, CertificateTable, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "NewSection" : "InPlace";
                         });

// A fourth section needs an unused 40-byte slot behind the three headers and within SizeOfHeaders;
// each case takes that away in its own way. The 0x10-byte tree would fit in the old section, but
// .data behind it still calls for a new one.
TEST(PeFile, FailsWhenHeaderHasNoRoomForAnotherSection) {
  constexpr std::size_t kTableEnd = fixture::kSectionTable + 3 * 40;
  const std::function<void(Bytes&)> cases[] = {
      [](Bytes& b) { Write32(b, kOpt + 60, kTableEnd); },  // SizeOfHeaders ends at the table
      [](Bytes& b) { b[kTableEnd + 5] = 0xCC; },           // something lives after the table
  };
  for (const auto& damage : cases) {
    Bytes b = fixture::MakePe({true, false});
    damage(b);
    PeFile pe = PeFile::Parse(b);
    std::uint32_t rva = 0;
    try {
      pe.InstallResources(TreeOf(0x10, &rva));
      // Unlike FAIL, this does not leave the test, so a failure in the first case still lets the
      // second run.
      ADD_FAILURE() << "installed without room";
    } catch (const quarn::Error& e) {
      EXPECT_NE(std::string(e.what()).find("no room in the PE header"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
