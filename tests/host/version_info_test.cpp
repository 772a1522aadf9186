// Version information: the version texts accepted, and the VS_VERSIONINFO bytes as an
// independent reader of the documented block layout sees them.
#include "version_info.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "build.h"
#include "compiler_fixture.h"
#include "error.h"
#include "pe_file.h"
#include "pe_fixture.h"
#include "resources.h"

namespace {

using quarn::Bytes;

// Checks version texts and the version resource built from them. A table of texts runs through
// ParseVersion, comparing either the numbers or the position of the error. The resource tests take
// bytes straight from VersionResource, or out of an executable made from source, and turn them
// into a tree with ParseBlock, which Child, Text and Strings then query. The reader throws on a
// broken layout, so structural damage fails a test before any value is compared.
struct VersionText {
  const char* text;
  bool valid;
  quarn::VersionNumbers numbers;  // when valid
  std::size_t bad_at;             // when not
};

class VersionTexts : public testing::TestWithParam<VersionText> {};

TEST_P(VersionTexts, AreOneToFourNumbersUpTo65535) {
  // No case expects 99, so a rejected text whose position was never set fails the comparison
  // below.
  std::size_t bad_at = 99;
  const auto numbers = quarn::ParseVersion(GetParam().text, bad_at);
  ASSERT_EQ(numbers.has_value(), GetParam().valid) << GetParam().text;
  if (numbers)
    EXPECT_EQ(*numbers, GetParam().numbers);
  else
    EXPECT_EQ(bad_at, GetParam().bad_at) << GetParam().text;
}

// The last number is the offset where parsing must stop. "65536" gives 4, since 6553 still fits
// and the digit at offset 4 passes 65535; "1.2.3.4.5" gives 7, the dot after the fourth number;
// "1." gives 2, the end of the text, where a digit is missing.
INSTANTIATE_TEST_SUITE_P(
    Version, VersionTexts,
    testing::Values(VersionText{"1.2.3.4", true, {1, 2, 3, 4}, 0},
                    VersionText{"7", true, {7, 0, 0, 0}, 0},
                    VersionText{"65535.0.007.65535", true, {65535, 0, 7, 65535}, 0},
                    VersionText{"", false, {}, 0}, VersionText{"1.", false, {}, 2},
                    VersionText{".1", false, {}, 0}, VersionText{"1..2", false, {}, 2},
                    VersionText{"1.2.3.4.5", false, {}, 7}, VersionText{"65536", false, {}, 4},
                    VersionText{"1.99999999999", false, {}, 6}, VersionText{"1.2b", false, {}, 3},
                    VersionText{" 1", false, {}, 0}, VersionText{"-1", false, {}, 0}),
    [](const testing::TestParamInfo<VersionText>& info) {
      // Test names may hold only letters, digits and underscores. The index keeps them unique,
      // because ".1", " 1" and "-1" would all become "_1".
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.text; *c; ++c)
        name += std::isdigit(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// ---- An independent reader: each block is length, value length, type, key, padding to
// 4 bytes, value, padding, children; value lengths of text blocks count characters.

struct ParsedBlock {
  std::u16string key;
  std::uint16_t type = 0;
  Bytes value;
  std::vector<ParsedBlock> children;

  // Looks at direct children only and returns the first match. The reference points into this
  // block's own tree, so the root must outlive it.
  const ParsedBlock& Child(const std::u16string& name) const {
    for (const ParsedBlock& c : children)
      if (c.key == name) return c;
    throw std::runtime_error("no block " + std::string(name.begin(), name.end()));
  }
  std::u16string Text() const {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
      text += static_cast<char16_t>(quarn::Read16(value, i));
    // The terminating zero has to lie inside the stated value length. Just one is dropped, so a
    // surplus zero stays in the text and fails a comparison.
    if (text.empty() || text.back() != 0) throw std::runtime_error("text not terminated");
    text.pop_back();
    return text;
  }
};

// Rounds up to a multiple of 4: 38 becomes 40, while 40 stays 40.
std::size_t Align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// Offsets count from the start of b, not of the block, so alignment is right only when the root
// starts at a multiple of 4. The limit is the parent's end, which keeps a child inside its parent.
ParsedBlock ParseBlock(const Bytes& b, std::size_t at, std::size_t limit) {
  if (at + 6 > limit) throw std::runtime_error("block header past its parent");
  const std::size_t length = quarn::Read16(b, at), value_length = quarn::Read16(b, at + 2);
  const std::size_t end = at + length;
  if (end > limit || length < 6) throw std::runtime_error("block length past its parent");
  ParsedBlock block;
  block.type = quarn::Read16(b, at + 4);
  std::size_t p = at + 6;
  for (; p + 2 <= end && quarn::Read16(b, p) != 0; p += 2)
    block.key += static_cast<char16_t>(quarn::Read16(b, p));
  // Skips the key's terminator, then the padding. For the root, 6 header bytes and 15 characters
  // end at 36, the terminator at 38, and the value starts at 40.
  p = Align4(p + 2);
  const std::size_t value_bytes = block.type == 1 ? 2 * value_length : value_length;
  if (p + value_bytes > end) throw std::runtime_error("value past the block");
  block.value.assign(b.begin() + p, b.begin() + p + value_bytes);
  // A block's length leaves out the padding after it, so the step to the next sibling rounds up.
  // Rounding may carry p past the end after the last child, which also ends the loop.
  for (p = Align4(p + value_bytes); p < end; p = Align4(p + quarn::Read16(b, p)))
    block.children.push_back(ParseBlock(b, p, end));
  return block;
}

std::map<std::u16string, std::u16string> Strings(const ParsedBlock& root) {
  std::map<std::u16string, std::u16string> strings;
  // The table's key is the language 0409 and the code page 04B0 (1200, Unicode) in hexadecimal.
  for (const ParsedBlock& s : root.Child(u"StringFileInfo").Child(u"040904B0").children)
    strings[s.key] = s.Text();
  return strings;
}

quarn::VersionInfo AllFive() {
  quarn::VersionInfo v;
  v.version = "1.2.3.4";
  v.product = u"Quarn Sample";
  v.company = u"Quarn Works";
  v.description = u"Reads its own version";
  v.copyright = u"\u00A9 2026 Quarn Works";
  return v;
}

TEST(VersionResource, HoldsTheFixedInfoStringsAndTranslation) {
  const Bytes bytes = quarn::VersionResource(AllFive(), u"sample.exe");
  const ParsedBlock root = ParseBlock(bytes, 0, bytes.size());
  // ParseBlock rejects a root that is too long but not bytes left over after it; this equality
  // catches those.
  EXPECT_EQ(quarn::Read16(bytes, 0), bytes.size());
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  // Stops the test here on a wrong size, since the loop below reads 13 values of 4 bytes, 52 in
  // all.
  ASSERT_EQ(root.value.size(), 52u);
  const std::uint32_t expected_fixed[] = {
      0xFEEF04BD, 0x00010000, 0x00010002, 0x00030004, 0x00010002, 0x00030004, 0x3F,
      0,          0x00040004, 1,          0,          0,          0};
  for (std::size_t i = 0; i < 13; ++i)
    EXPECT_EQ(quarn::Read32(root.value, 4 * i), expected_fixed[i]) << i;
  const std::map<std::u16string, std::u16string> expected = {
      {u"CompanyName", u"Quarn Works"},     {u"FileDescription", u"Reads its own version"},
      {u"FileVersion", u"1.2.3.4"},         {u"LegalCopyright", u"\u00A9 2026 Quarn Works"},
      {u"OriginalFilename", u"sample.exe"}, {u"ProductName", u"Quarn Sample"},
      {u"ProductVersion", u"1.2.3.4"}};
  EXPECT_EQ(Strings(root), expected);
  const ParsedBlock& translation = root.Child(u"VarFileInfo").Child(u"Translation");
  EXPECT_EQ(translation.type, 0);
  // Two little-endian words, 0x0409 and 0x04B0, the same pair that names the string table.
  EXPECT_EQ(translation.value, (Bytes{0x09, 0x04, 0xB0, 0x04}));
}

TEST(VersionResource, LeavesOutTextsNotGivenAndDefaultsTheVersion) {
  quarn::VersionInfo v;
  v.product = u"P";
  const Bytes bytes = quarn::VersionResource(v, u"p.exe");
  const ParsedBlock root = ParseBlock(bytes, 0, bytes.size());
  const std::map<std::u16string, std::u16string> expected = {{u"FileVersion", u"0.0.0.0"},
                                                             {u"OriginalFilename", u"p.exe"},
                                                             {u"ProductName", u"P"},
                                                             {u"ProductVersion", u"0.0.0.0"}};
  EXPECT_EQ(Strings(root), expected);
  EXPECT_EQ(quarn::Read32(root.value, 8), 0u);
}

// From source to executable: directives, with options winning over them.
TEST(VersionResource, ComesFromTheDirectivesAndTheOptionsWin) {
  const std::string source =
      "#VERSION \"1.2.3.4\"\n#PRODUCT \"Quarn Sample\"\n#COMPANY \"Quarn Works\"\n"
      "#DESCRIPTION \"Reads its own version\"\n#COPYRIGHT \"\xC2\xA9 2026 Quarn Works\"\nEND\n";
  quarn::Diagnostics diagnostics;
  const quarn::CompiledProgram program =
      quarn::CompileProgram(quarn::SourceFromText("v.bas", source, diagnostics), diagnostics);
  ASSERT_TRUE(diagnostics.empty()) << diagnostics.all().front().message;
  quarn::BuildOptions options;
  options.source = "dir/v.bas";
  options.version.version = "5.6";
  options.version.company = u"Other Works";
  const Bytes exe = quarn::MakeExecutable(program, fixture::MakePe(), options);
  const quarn::ResourceTable table = quarn::ReadResources(quarn::PeFile::Parse(exe));
  // Type 16 is RT_VERSION; the entry is looked up under name 1 and language 0x0409.
  const auto* entry =
      table.Find(quarn::ResourceId::Number(16), quarn::ResourceId::Number(1), 0x0409);
  ASSERT_NE(entry, nullptr);
  const ParsedBlock root = ParseBlock(entry->bytes, 0, entry->bytes.size());
  const auto strings = Strings(root);
  EXPECT_EQ(strings.at(u"CompanyName"), u"Other Works");
  EXPECT_EQ(strings.at(u"ProductName"), u"Quarn Sample");
  EXPECT_EQ(strings.at(u"FileVersion"), u"5.6");
  EXPECT_EQ(strings.at(u"LegalCopyright"),
            u"\u00A9 2026 Quarn Works");  // Windows-1252 A9 read as U+00A9
  // The name comes from the source path, with the directory dropped and the extension changed.
  EXPECT_EQ(strings.at(u"OriginalFilename"), u"v.exe");
  // Offset 8 holds the first two version numbers, so the option must reach the binary fields as
  // well as the strings.
  EXPECT_EQ(quarn::Read32(root.value, 8), 0x00050006u);
}

}  // namespace
