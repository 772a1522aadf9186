// Resource trees: ids, ordering, and the bytes written for them.
#include "resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "error.h"
#include "pe_fixture.h"

namespace {

using quarn::Bytes;
using quarn::PeFile;
using quarn::ResourceId;
using quarn::ResourceTable;

// Checks resource handling from three sides: the in-memory table, the reader and the writer. The
// table tests fix the order of entries and the type, name and language key. The reader is run on
// the hand-laid fixture, whole and with single fields damaged, and the writer is checked both by
// reading its result back and by walking the raw bytes. VariedTable supplies the same mixed
// content to both writer tests.
const ResourceId kIcon = ResourceId::Number(quarn::kRtIcon);
const ResourceId kGroup = ResourceId::Number(quarn::kRtGroupIcon);
const ResourceId kRcdata = ResourceId::Number(quarn::kRtRcdata);

// The list is strictly ascending, and each neighbouring pair is compared both ways. A prefix sorts
// before the longer name, and case counts: "B" (0x42) comes before "a" (0x61).
TEST(ResourceId, SortsNamesByCodeUnitThenNumbers) {
  const std::vector<ResourceId> ordered = {ResourceId::Name(u""),   ResourceId::Name(u"A"),
                                           ResourceId::Name(u"AB"), ResourceId::Name(u"B"),
                                           ResourceId::Name(u"a"),  ResourceId::Name(u"\u00E9"),
                                           ResourceId::Number(0),   ResourceId::Number(1),
                                           ResourceId::Number(10),  ResourceId::Number(0xFFFF)};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(ordered[i] < ordered[i + 1])
        << ordered[i].ToString() << " < " << ordered[i + 1].ToString();
    EXPECT_FALSE(ordered[i + 1] < ordered[i]);
  }
  // A name made of digits is not the number it spells.
  EXPECT_FALSE(ResourceId::Name(u"10") == ResourceId::Number(10));
  EXPECT_EQ(ResourceId::Name(u"A\"\u00E9").ToString(), "\"A\\u0022\\u00E9\"");
}

TEST(Resources, ReadsHandLaidFixtureTree) {
  const ResourceTable table = quarn::ReadResources(PeFile::Parse(fixture::MakePe()));
  ASSERT_EQ(table.entries().size(), 2u);
  const auto* icon = table.Find(kIcon, ResourceId::Number(1), fixture::kEnglish);
  const auto* group = table.Find(kGroup, ResourceId::Name(fixture::kGroupName), fixture::kEnglish);
  // Stops here if either lookup found nothing, since both pointers are dereferenced next.
  ASSERT_TRUE(icon && group);
  EXPECT_EQ(icon->bytes, fixture::IconBytes());
  EXPECT_EQ(group->bytes, fixture::GroupIconBytes());
}

TEST(Resources, FileWithoutResourceDirectoryHasEmptyTable) {
  Bytes b = fixture::MakePe();
  // Data directories start at 96 and take 8 bytes each, so this is the RVA in slot 2. The size
  // next to it stays set: a zero RVA alone must mean no resources.
  quarn::Write32(b, fixture::kOptionalHeader + 96 + 16, 0);
  EXPECT_TRUE(quarn::ReadResources(PeFile::Parse(b)).entries().empty());
}

TEST(ResourceTable, SetReplacesOnlyTheSameTypeNameAndLanguage) {
  ResourceTable table;
  const ResourceId name = ResourceId::Name(u"X");
  table.Set(kRcdata, name, 0, {1});
  table.Set(kRcdata, name, 1033, {2});
  // The third call repeats the key of the first, so four calls leave three entries and the value 3
  // replaces 1.
  table.Set(kRcdata, name, 0, {3});
  table.Set(kIcon, name, 0, {4});
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.Find(kRcdata, name, 0)->bytes, Bytes{3});
  EXPECT_EQ(table.Find(kRcdata, name, 1033)->bytes, Bytes{2});
  EXPECT_EQ(table.FindAllLanguages(kRcdata, name).size(), 2u);

  EXPECT_TRUE(table.Remove(kIcon, name, 0));
  // Removing the same key again reports that nothing was there.
  EXPECT_FALSE(table.Remove(kIcon, name, 0));
  EXPECT_EQ(table.RemoveAllLanguages(kRcdata, name), 2u);
  EXPECT_TRUE(table.entries().empty());
}

// Entries go in out of order and must come out sorted by type, then name, then language, with
// names ahead of numbers at each level. Icon is type 3 and RCDATA type 10, so RCDATA ends up last.
TEST(ResourceTable, KeepsDirectoryOrder) {
  ResourceTable table;
  table.Set(kRcdata, ResourceId::Number(5), 0, {});
  table.Set(ResourceId::Name(u"TYPE"), ResourceId::Number(1), 0, {});
  table.Set(kIcon, ResourceId::Number(2), 7, {});
  table.Set(kIcon, ResourceId::Number(2), 3, {});
  table.Set(kIcon, ResourceId::Name(u"N"), 0, {});
  const auto& e = table.entries();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].type, ResourceId::Name(u"TYPE"));
  EXPECT_EQ(e[1].name, ResourceId::Name(u"N"));
  EXPECT_EQ(e[2].language, 3);
  EXPECT_EQ(e[3].language, 7);
  EXPECT_EQ(e[4].type, kRcdata);
}

// Adds five entries to the fixture's two, each covering a case the writer could get wrong. Every
// call must build the same table, because tests compare the results of separate calls.
ResourceTable VariedTable() {
  ResourceTable table = quarn::ReadResources(PeFile::Parse(fixture::MakePe()));
  table.Set(ResourceId::Name(u"MYTYPE"), ResourceId::Name(u"Z"), 0, {1, 2, 3});  // named type
  table.Set(kRcdata, ResourceId::Name(u"A6F2D1FB"), 0, Bytes(1001, 0xEE));       // odd size
  table.Set(kRcdata, ResourceId::Number(7), 0, {});                              // empty
  table.Set(kRcdata, ResourceId::Number(7), 1031, {9});
  table.Set({kRcdata, ResourceId::Number(8), 0, {5}, 1252});  // code page kept
  return table;
}

// Compares by position, which works because tables keep directory order. The size check must stop
// the function before the loop indexes b.
void ExpectSameTables(const ResourceTable& a, const ResourceTable& b) {
  ASSERT_EQ(a.entries().size(), b.entries().size());
  for (std::size_t i = 0; i < a.entries().size(); ++i) {
    const auto &x = a.entries()[i], &y = b.entries()[i];
    EXPECT_TRUE(x.type == y.type && x.name == y.name && x.language == y.language) << i;
    EXPECT_EQ(x.bytes, y.bytes) << i;
    EXPECT_EQ(x.code_page, y.code_page) << i;
  }
}

class WrittenResources : public testing::TestWithParam<bool> {};

TEST_P(WrittenResources, ReadBackUnchanged) {
  // True adds a section behind .rsrc, so the resources cannot simply grow where they are.
  PeFile pe = PeFile::Parse(fixture::MakePe({GetParam(), false}));
  const ResourceTable table = VariedTable();
  quarn::WriteResources(pe, table);
  // Parsing the bytes again checks the headers as written, not just the state held in pe.
  ExpectSameTables(quarn::ReadResources(PeFile::Parse(pe.bytes())), table);
}

INSTANTIATE_TEST_SUITE_P(Resources, WrittenResources, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "NewSection" : "InPlace";
                         });

// What Windows' own lookup relies on, read straight from the bytes.
TEST(Resources, SerializedTreeFollowsDirectoryFormat) {
  // Differs from the fixture's 0x2000, so an RVA carried over from the source file would show up.
  constexpr std::uint32_t kRva = 0x7000;
  const Bytes tree = quarn::SerializeResources(VariedTable(), kRva);
  // Root: types "MYTYPE" (named), 3, 10, 14.
  EXPECT_EQ(quarn::Read32(tree, 4), 0u);  // TimeDateStamp
  EXPECT_EQ(quarn::Read16(tree, 12), 1);
  EXPECT_EQ(quarn::Read16(tree, 14), 3);
  EXPECT_NE(quarn::Read32(tree, 16) & 0x80000000, 0u);
  // The low 31 bits are the offset of the string, which begins with its length in UTF-16 units: 6
  // for "MYTYPE".
  const std::uint32_t string_at = quarn::Read32(tree, 16) & 0x7FFFFFFF;
  EXPECT_EQ(quarn::Read16(tree, string_at), 6);
  EXPECT_EQ(quarn::Read16(tree, string_at + 2), u'M');
  // Entries start at 16 and take 8 bytes each, so the ids of the second to fourth are at 24, 32
  // and 40.
  EXPECT_EQ(quarn::Read32(tree, 24), 3u);
  EXPECT_EQ(quarn::Read32(tree, 32), 10u);
  EXPECT_EQ(quarn::Read32(tree, 40), 14u);

  // Follow type 10 -> its first name (the named "A6F2D1FB") -> language 0 -> data.
  const std::uint32_t type_dir = quarn::Read32(tree, 36) & 0x7FFFFFFF;
  EXPECT_EQ(quarn::Read16(tree, type_dir + 12), 1);  // "A6F2D1FB"
  EXPECT_EQ(quarn::Read16(tree, type_dir + 14), 2);  // 7, 8
  // 20 is the 16-byte directory header plus the 4-byte name field, which gives the target of the
  // first entry.
  const std::uint32_t name_dir = quarn::Read32(tree, type_dir + 20) & 0x7FFFFFFF;
  const std::uint32_t data_entry = quarn::Read32(tree, name_dir + 20);
  // A clear high bit marks a data entry, the end of the walk, instead of another directory.
  EXPECT_EQ(data_entry & 0x80000000, 0u);
  const std::uint32_t data_rva = quarn::Read32(tree, data_entry);
  EXPECT_EQ(quarn::Read32(tree, data_entry + 4), 1001u);
  EXPECT_EQ(data_rva % 8, 0u);
  // Subtracting kRva turns the RVA back into an offset in tree; the check keeps the two reads
  // below in range.
  ASSERT_LE(data_rva - kRva + 1001, tree.size());
  EXPECT_EQ(tree[data_rva - kRva], 0xEE);
  EXPECT_EQ(tree[data_rva - kRva + 1000], 0xEE);
  // Equal tables must give equal bytes, padding included.
  EXPECT_EQ(quarn::SerializeResources(VariedTable(), kRva), tree);
}

struct TreeDamage {
  const char* what;
  std::size_t at;  // offset inside the fixture's .rsrc
  std::uint32_t value;
};

class DamagedTree : public testing::TestWithParam<TreeDamage> {};

TEST_P(DamagedTree, IsRejected) {
  Bytes b = fixture::MakePe();
  quarn::Write32(b, fixture::kResourceOffset + GetParam().at, GetParam().value);
  // Parsing stands outside EXPECT_THROW: the damaged file must still parse, and the error has to
  // come from ReadResources.
  const PeFile pe = PeFile::Parse(b);
  EXPECT_THROW(quarn::ReadResources(pe), quarn::Error) << GetParam().what;
}

// Each case overwrites one 32-bit field of the tree. 0x00FF0000 at 12 sets 255 id entries, which
// need 16 + 255 * 8 = 2056 bytes in a 512-byte section. A data entry at 0x1F8 starts inside the
// section, but its 16 bytes end at 0x208.
INSTANTIATE_TEST_SUITE_P(
    Resources, DamagedTree,
    testing::Values(TreeDamage{"root entry count past the section", 12, 0x00FF0000},
                    TreeDamage{"type directory outside", 0x10 + 4, 0x80007FF0},
                    TreeDamage{"type without subdirectory", 0x10 + 4, 0x20},
                    TreeDamage{"name string outside", 0x38 + 16, 0x80001000},
                    TreeDamage{"language is a directory", 0x50 + 20, 0x80000000},
                    TreeDamage{"data entry outside", 0x50 + 20, 0x1F8},
                    TreeDamage{"data RVA unmapped", 0x80, 0x9000},
                    TreeDamage{"data size past the section", 0x84, 0x1000}),
    [](const testing::TestParamInfo<TreeDamage>& info) {
      std::string name = info.param.what;
      // Test names may not contain spaces.
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
