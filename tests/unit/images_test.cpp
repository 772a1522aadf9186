// The image commands' errors, stopped on their lines, and the pictures they keep: a picture
// that fails to load leaves none behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture.h"
#include "program_text.h"

namespace quarn {
namespace {

// A program that opens window w on line 6, then runs `line` on line 7.
std::string WithWindow(const std::string& line) {
  return Program({Cmd(21) + "w:WINDOW", Cmd(13) + "skip", Cmd(23) + "e", Cmd(45), Cmd(23) + "skip",
                  Cmd(8) + "w,0,0,100,100,0,0,\"x\",e", line});
}

struct ErrorCase {
  const char* line;  // arguments after the command token
  int code;          // command
  int error;
};

TEST(ImageErrors, EachStopsOnItsLine) {
  const ErrorCase cases[] = {
      {"0,w,0", 19, 61},           // BITMAPSIZE of 0
      {"\"x.bmp\",5", 148, 7},     // a type above 4
      {"\"x.bmp\",4357", 148, 7},  // the flags removed: 5
      {"1,5", 150, 7},
      {"w,1,2,0,0", 149, 7},  // a cursor cannot be drawn
      {"w,1,5,0,0,1,1", 149, 7},
      {"w,1,0,0,0", 149, 1},  // a bitmap without its size
      {"w,1,0,0,0,1", 149, 1},
      {"w,1,3,0,0", 149, 1},  // a metafile with other than seven
      {"w,1,3,0,0,1,1,0", 149, 1},
      {"w,1,4,0,0,1", 149, 1},  // a picture with other than five or seven
      {"w,1,4,0,0,1,1,0", 149, 1},
      {"w,1,0,0", 149, 56},
      {"1", 150, 56},
      {"1", 148, 56},
      {"1,w", 19, 56},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.line);
    ExpectStop(WithWindow(Cmd(c.code) + c.line), c.error, 7);
  }
  ExpectStop(Program({Cmd(21) + "w:WINDOW", Cmd(149) + "w,1,0,0,0,1,1"}), 25, 2);
}

TEST(ImageErrors, BitmapSizeOfAPenIsNoBitmap) {
  const HGDIOBJ pen = GetStockObject(BLACK_PEN);
  ExpectStop(WithWindow(Cmd(19) + std::to_string(reinterpret_cast<std::uintptr_t>(pen)) + ",w,w"),
             60, 7);
}

TEST(Pictures, AFailedLoadKeepsNone) {
  const std::size_t before = pictures::Count();
  RecordingEngine engine;
  ASSERT_TRUE(engine.Load());
  std::string image = Program({Cmd(21) + "p:INT", "p=" + Cmd(148) + "(\"NOPICTURE\",4)",
                               "p=" + Cmd(148) + "(7,4)", "p=" + Cmd(148) + "(\"none.png\",4)"}) +
                      '\0';
  engine.ProgramImage = reinterpret_cast<std::uint8_t*>(&image[0]);
  EXPECT_TRUE(engine.Run());
  EXPECT_EQ(engine.boxCode, 0);
  EXPECT_EQ(pictures::Count(), before);
}

TEST(Pictures, TheSetFindsOnlyItsOwnAndFreesOnce) {
  const std::size_t before = pictures::Count();
  const std::uintptr_t number = pictures::Keep(std::make_unique<CPicture>());
  EXPECT_EQ(pictures::Count(), before + 1);
  EXPECT_NE(pictures::Find(number), nullptr);
  EXPECT_EQ(pictures::Find(number + 4), nullptr);
  pictures::Free(number);
  pictures::Free(number);
  EXPECT_EQ(pictures::Find(number), nullptr);
  EXPECT_EQ(pictures::Count(), before);
}

TEST(Pictures, BrokenBmpNeverReachesTheLoader) {
  // A file header and an info header that claim 2 x 2 pixels and no pixel bytes after them.
  std::vector<std::uint8_t> bytes(54, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  bytes[10] = 54;
  bytes[14] = 40;
  bytes[18] = 2;
  bytes[22] = 2;
  bytes[26] = 1;
  bytes[28] = 24;
  CPicture picture;
  EXPECT_FALSE(picture.LoadFromMemory(bytes.data(), bytes.size()));
  bytes.resize(54 + 16, 0x80);  // its two rows of 8 bytes
  OleInitialize(nullptr);
  EXPECT_TRUE(picture.LoadFromMemory(bytes.data(), bytes.size()));
  picture.Empty();
  OleUninitialize();
}

}  // namespace
}  // namespace quarn
