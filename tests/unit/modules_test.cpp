// A running program's state belongs to its engine: two engines in one process share nothing.
#include <windows.h>

#include <memory>
#include <string>

#include "directories.h"
#include "files.h"
#include "windows_module.h"
#include "program_text.h"

namespace quarn {
namespace {

std::string TempPath() {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

// Runs `lines` in `engine`, which keeps what the program made until it is cleaned up.
void RunIn(RecordingEngine& engine, std::string& image, const std::vector<std::string>& lines) {
  image = Program(lines) + '\0';
  engine.ProgramImage = reinterpret_cast<std::uint8_t*>(&image[0]);
  EXPECT_TRUE(engine.Run());
  EXPECT_EQ(engine.boxCode, 0);
}

// A block, an open file, a directory search and a window.
std::vector<std::string> MakeEverything(const std::string& file) {
  return {Cmd(21) + " m : MEMORY",
          Cmd(21) + " f : FILE",
          Cmd(21) + " w : WINDOW",
          Cmd(142) + " m, 4, 4",
          Cmd(14) + " f, \"" + file + "\", \"W\"",
          Cmd(205) + " \"" + TempPath() + "*\"",
          "h = SYSTEM_INT0",
          Cmd(8) + " w, 0, 0, 50, 50, 0, 0, \"two engines\", quiet",
          Cmd(22),
          Cmd(56) + " quiet",
          Cmd(45)};
}

struct Held {
  std::size_t blocks, streams, searches, windows;
};
Held HeldBy(RecordingEngine& engine) {
  return {engine.Blocks.Count(), engine.ModuleOf<FileStreams>().Count(),
          engine.ModuleOf<DirectorySearches>().Count(),
          engine.ModuleOf<WindowsModule>().OpenWindows.size()};
}

// Each kind of thing a program makes, `count` of them (0 or 1 here), and its window on screen.
void ExpectHeld(RecordingEngine& engine, std::size_t count) {
  Held held = HeldBy(engine);
  EXPECT_EQ(held.blocks, count);
  EXPECT_EQ(held.streams, count);
  EXPECT_EQ(held.searches, count);
  EXPECT_EQ(held.windows, count);
  EXPECT_EQ(FindWindowA(nullptr, "two engines") != nullptr, count != 0);
}

TEST(TwoEngines, TheSecondFindsNothingOfTheFirst) {
  std::string file = TempPath() + "quarn_two_engines.txt";
  std::string image1, image2;
  std::uint32_t search = 0, window = 0;
  {
    auto first = std::make_unique<RecordingEngine>();
    ASSERT_TRUE(first->Load());
    RunIn(*first, image1, MakeEverything(file));
    ExpectHeld(*first, 1);
    ASSERT_NE(FindWindowA(nullptr, "two engines"), nullptr);
    Variable* h = first->FindVariable("h");
    ASSERT_TRUE(h && h->Data);
    search = ReadCell(h->Data);
    ASSERT_NE(search, 0u);
    Variable* w = first->FindVariable("w");
    ASSERT_TRUE(w && w->Data);
    window = ReadCell(w->Data);
  }
  auto second = std::make_unique<RecordingEngine>();
  ASSERT_TRUE(second->Load());
  ExpectHeld(*second, 0);
  // The first engine's search number names nothing here: no name comes back.
  RunIn(*second, image2, {"SYSTEM_STRING0 = \"kept\"", Cmd(206) + " " + std::to_string(search)});
  EXPECT_STREQ(reinterpret_cast<const char*>(second->SystemString->Data), "kept");
  // Nor does the first engine's window: a window command given it stops with ErrorCode 25.
  std::string image3 = Program({Cmd(90) + " " + std::to_string(window) + ", \"x\""}) + '\0';
  second->ProgramImage = reinterpret_cast<std::uint8_t*>(&image3[0]);
  EXPECT_FALSE(second->Run());
  EXPECT_EQ(second->boxCode, 25);
  DeleteFileA(file.c_str());
}

TEST(TwoEngines, LoadingAgainFreesWhatTheLastRunMade) {
  std::string file = TempPath() + "quarn_load_again.txt";
  std::string image;
  RecordingEngine engine;
  ASSERT_TRUE(engine.Load());
  RunIn(engine, image, MakeEverything(file));
  ASSERT_TRUE(engine.Load());
  ExpectHeld(engine, 0);
  EXPECT_TRUE(DeleteFileA(file.c_str())) << "the stream was closed, so the file can go";
}

}  // namespace
}  // namespace quarn
