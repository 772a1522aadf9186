// Packing program images into a run-time and reading them back.
#include "image_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "error.h"
#include "file_io.h"
#include "image_scramble.h"
#include "pe_fixture.h"

namespace {

using quarn::Bytes;
using quarn::PeFile;
using quarn::ResourceId;

// Packs short texts into small PE files built in memory, then checks what UnpackImage returns and
// what the resource table holds afterwards. Most cases run twice through PackedRuntime, once with
// the resource section last and once with another section behind it, because the resources have to
// be placed differently in the two layouts. The final case repeats the round trip on a real
// run-time when one exists at QUARN_WIN_RUNTIME. The cases share no state and can run in any
// order.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

quarn::ResourceTable ResourcesOf(const Bytes& exe) {
  return quarn::ReadResources(PeFile::Parse(exe));
}

// The last byte alone decides: {0, 0xFF, 0, 7} gains a zero although it holds zeros earlier, while
// a lone {0} stays one byte long.
TEST(StoredImage, AddsTerminatingZeroOnlyWhenMissingThenScrambles) {
  const struct {
    Bytes plain, terminated;
  } cases[] = {
      {Text("10 PRINT"), Text(std::string("10 PRINT") + '\0')},
      {Text(std::string("AB") + '\0'), Text(std::string("AB") + '\0')},
      {Bytes{0}, Bytes{0}},
      {Bytes{0, 0xFF, 0, 7}, Bytes{0, 0xFF, 0, 7, 0}},
  };
  for (const auto& c : cases) {
    const Bytes stored = quarn::StoredImage(c.plain);
    ASSERT_EQ(stored.size(), c.terminated.size());
    // UnscrambleByte takes the position as well as the byte, so each byte can be undone on its
    // own.
    for (std::size_t i = 0; i < stored.size(); ++i)
      EXPECT_EQ(quarn::UnscrambleByte(stored[i], i), c.terminated[i]) << "byte " << i;
  }
  EXPECT_THROW(quarn::StoredImage({}), quarn::Error);
}

class PackedRuntime : public testing::TestWithParam<bool> {
 protected:
  // The parameter sets section_after_resources; the second flag, with_certificate, stays off.
  Bytes Runtime() const { return fixture::MakePe({GetParam(), false}); }
};

TEST_P(PackedRuntime, UnpacksToImageWithTerminatingZero) {
  const Bytes image = Text("10 PRINT \"HI\"\n20 END");
  Bytes expected = image;
  expected.push_back(0);
  EXPECT_EQ(quarn::UnpackImage(quarn::PackImage(Runtime(), image)), expected);
  // An image that already ends in zero must not gain a second one, so both inputs unpack to the
  // same bytes.
  EXPECT_EQ(quarn::UnpackImage(quarn::PackImage(Runtime(), expected)), expected);
}

TEST_P(PackedRuntime, StoresScrambledImageAsNeutralRcdata) {
  const quarn::ResourceTable table = ResourcesOf(quarn::PackImage(Runtime(), Text("X")));
  const auto* stored = table.Find(quarn::ImageResourceType(), quarn::ImageResourceName(), 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->bytes, quarn::StoredImage(Text("X")));
  // Guards against StoredImage becoming a plain copy, which the comparison above would not notice.
  EXPECT_NE(stored->bytes, Text(std::string("X") + '\0'));
}

TEST_P(PackedRuntime, KeepsExistingResources) {
  const quarn::ResourceTable table = ResourcesOf(quarn::PackImage(Runtime(), Text("X")));
  // The fixture's icon and group icon, plus the new image.
  EXPECT_EQ(table.entries().size(), 3u);
  const auto* icon =
      table.Find(ResourceId::Number(quarn::kRtIcon), ResourceId::Number(1), fixture::kEnglish);
  const auto* group = table.Find(ResourceId::Number(quarn::kRtGroupIcon),
                                 ResourceId::Name(fixture::kGroupName), fixture::kEnglish);
  ASSERT_TRUE(icon && group);
  EXPECT_EQ(icon->bytes, fixture::IconBytes());
  EXPECT_EQ(group->bytes, fixture::GroupIconBytes());
}

TEST_P(PackedRuntime, PackingAgainReplacesTheImage) {
  const Bytes once = quarn::PackImage(Runtime(), Text("FIRST IMAGE, LONGER ONE"));
  const Bytes twice = quarn::PackImage(once, Text("SECOND"));
  EXPECT_EQ(quarn::UnpackImage(twice), Text(std::string("SECOND") + '\0'));
  EXPECT_EQ(ResourcesOf(twice)
                .FindAllLanguages(quarn::ImageResourceType(), quarn::ImageResourceName())
                .size(),
            1u);
  EXPECT_EQ(PeFile::Parse(twice).sections().size(), PeFile::Parse(once).sections().size());
  // Both images round up to the same section size, so an equal file length shows that the old
  // space was reused.
  EXPECT_EQ(twice.size(), once.size());
}

TEST_P(PackedRuntime, ImageInOtherLanguagesIsReplacedToo) {
  PeFile pe = PeFile::Parse(Runtime());
  quarn::ResourceTable table = quarn::ReadResources(pe);
  // This English entry would survive if PackImage replaced only the neutral one, and the file
  // would then hold two images.
  table.Set(quarn::ImageResourceType(), quarn::ImageResourceName(), fixture::kEnglish, {1, 2, 3});
  quarn::WriteResources(pe, table);
  const quarn::ResourceTable packed = ResourcesOf(quarn::PackImage(pe.bytes(), Text("NEW")));
  const auto images =
      packed.FindAllLanguages(quarn::ImageResourceType(), quarn::ImageResourceName());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->language, quarn::kLanguageNeutral);
}

TEST_P(PackedRuntime, SameInputsGiveSameBytes) {
  EXPECT_EQ(quarn::PackImage(Runtime(), Text("SAME")), quarn::PackImage(Runtime(), Text("SAME")));
}

INSTANTIATE_TEST_SUITE_P(ImagePack, PackedRuntime, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "ResourcesNotLast" : "ResourcesLast";
                         });

TEST(UnpackImage, FailsWithoutImage) {
  try {
    quarn::UnpackImage(fixture::MakePe());
    FAIL() << "unpacked an image from a file without one";
  } catch (const quarn::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no program image"), std::string::npos) << e.what();
  }
}

// The cross-built run-time, when the Windows build has produced it.
TEST(ImagePack, RealRuntimeKeepsItsResourcesAndRoundTrips) {
  if (!std::filesystem::exists(QUARN_WIN_RUNTIME))
    GTEST_SKIP() << QUARN_WIN_RUNTIME << " not built";
  const Bytes runtime = quarn::ReadFileBytes(QUARN_WIN_RUNTIME);
  const quarn::ResourceTable before = ResourcesOf(runtime);
  const Bytes packed = quarn::PackImage(runtime, Text("10 END"));
  const quarn::ResourceTable after = ResourcesOf(packed);
  for (const auto& e : before.entries()) {
    // An image already in the run-time is replaced by packing, so it is left out of the
    // comparison.
    if (e.type == quarn::ImageResourceType() && e.name == quarn::ImageResourceName()) continue;
    const auto* kept = after.Find(e.type, e.name, e.language);
    ASSERT_NE(kept, nullptr) << e.type.ToString() << "/" << e.name.ToString();
    EXPECT_EQ(kept->bytes, e.bytes);
  }
  EXPECT_EQ(quarn::UnpackImage(packed), Text(std::string("10 END") + '\0'));
}

}  // namespace
