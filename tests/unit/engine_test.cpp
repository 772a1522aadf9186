// The engine object: unscrambling, tables, the control stack and the run loop.
#include <string>

#include "program_text.h"
#include "quarn/command_codes.h"
#include "quarn/engine_commands.h"
#include "quarn/library_commands.h"
#include "quarn/windows_commands.h"
#include "image_scramble.h"
#include "scramble_key.h"

namespace quarn {
namespace {

// The documented transform, written out independently of the run-time's.
std::uint8_t ReferenceUnscramble(std::uint8_t c, std::size_t i) {
  // Bits 3 and 4 trade places: the mask 0x18 clears both, then each returns in the other's
  // position. With c = 0x08, bit3 is 1 and bit4 is 0, so t is 0x10.
  std::uint8_t bit3 = (c >> 3) & 1, bit4 = (c >> 4) & 1;
  std::uint8_t t = static_cast<std::uint8_t>((c & ~0x18) | (bit3 << 4) | (bit4 << 3));
  // ~ works on an int, so the cast cuts the result back to one byte.
  return static_cast<std::uint8_t>(~t ^ kScrambleKey[i % 16]);
}

TEST(Scramble, EveryByteAtEveryKeyPositionComesBack) {
  // The reference takes its key byte at i % 16, so 16 positions by 256 values cover each case it
  // can tell apart.
  for (std::size_t i = 0; i < 16; ++i) {
    for (int b = 0; b < 256; ++b) {
      std::uint8_t scrambled = ScrambleByte(static_cast<std::uint8_t>(b), i);
      EXPECT_EQ(UnscrambleByte(scrambled, i), b) << "byte " << b << " at " << i;
      EXPECT_EQ(ReferenceUnscramble(scrambled, i), b);
    }
  }
  // The reference reads kScrambleKey itself, while these two lines spell the key bytes out, so
  // they also pin the table's first two entries. Position 17 wraps to entry 1: 0x08 becomes 0x10,
  // its complement 0xEF, and 0xEF ^ 0x13 is 0xFC.
  EXPECT_EQ(UnscrambleByte(0x00, 0), 0xFF ^ 0x5A);
  EXPECT_EQ(UnscrambleByte(0x08, 17), (0xFF ^ 0x10) ^ 0x13);
}

TEST(Tables, CommandTableHasEveryCode) {
  RecordingEngine q;
  const Handler* table = q.CommandTable;
  for (int code = 0; code < kCommandCount; ++code) EXPECT_NE(table[code], nullptr) << code;
  // The table needs one entry beyond the last code, and it has to be null.
  EXPECT_EQ(table[kCommandCount], nullptr);
  for (int code : {7, 57, 67, 75, 140, 218}) EXPECT_EQ(table[code], &NoOp) << code;
  EXPECT_EQ(table[23], table[56]);
  EXPECT_EQ(table[CMD_PRINT], &Print);
  EXPECT_EQ(table[CMD_OPENWINDOW], &OpenWindow);
  // Unimplemented is a real function, so the null check above would let it through.
  for (int code = 0; code < kCommandCount; ++code) EXPECT_NE(table[code], &Unimplemented) << code;
}

// The engine alone holds its own handlers; the layers above come with RegisterAllCommands.
TEST(Tables, AnEngineAloneRunsOnlyItsOwnCommands) {
  // A plain Quarn is needed here, because RecordingEngine installs the subsystems in its
  // constructor.
  Quarn q;
  EXPECT_EQ(q.CommandTable[CMD_FOR], &CountedLoopStart);
  EXPECT_EQ(q.CommandTable[CMD_PRINT], &Unimplemented);
  RegisterAllCommands(q);
  EXPECT_EQ(q.CommandTable[CMD_PRINT], &Print);
}

// The dispatcher checks the count from the command's row before the handler runs, with the
// row's ErrorCode; a code without a handler answers ErrorCode 1.
TEST_F(ProgramTest, TheDispatcherChecksTheCountOfTheCommandsRow) {
  struct Case {
    std::string line;
    int code;
  };
  // LEN with 1/0 has to give 56, so the count is refused before the division is evaluated.
  // RENDERQUALITY shows both sides: no argument fails its row's count with 56, while two arguments
  // pass it and reach Unimplemented, which answers 1.
  const Case cases[] = {
      {Cmd(CMD_LEN) + " 1/0, 2", 56},   {Cmd(CMD_LEN), 56},  // before any argument
      {Cmd(CMD_OPEN) + " f, \"x\"", 1}, {Cmd(CMD_MID) + " \"abc\", 1, 1, 1", 56},
      {Cmd(CMD_END) + " 1", 1},         {Cmd(CMD_RENDERQUALITY) + " 1, 2", 1},
      {Cmd(CMD_RENDERQUALITY), 56},     {Cmd(CMD_OPENWINDOW) + " 1, 2", 56},
  };
  q.CommandTable[CMD_RENDERQUALITY] = &Unimplemented;  // as a command not built would be
  for (const Case& c : cases) {
    // Each case leaves its error behind, so the code is cleared before the next one.
    q.ErrorCode = 0;
    ASSERT_EQ(Parse(c.line), 0) << c.line;
    EXPECT_FALSE(q.RunCommand(Line())) << c.line;
    EXPECT_EQ(q.ErrorCode, c.code) << c.line;
  }
  q.ErrorCode = 0;
  ASSERT_EQ(Parse(Cmd(CMD_ABS) + " -2"), 0);
  EXPECT_TRUE(q.RunCommand(Line())) << int(q.ErrorCode);
  EXPECT_EQ(ReadDouble(q.SystemDouble->Data), 2.0);
}

TEST(Tables, ConstantTableInitialValues) {
  // The array starts uninitialised, so the zeros expected at 0, 264 and 497 must be written by the
  // fill as well.
  std::int32_t t[kConstantCount];
  FillConstantTable(t);
  struct Entry {
    int index;
    std::int32_t value;
  };
  const Entry entries[] = {
      {0, 0},    {5, 0x20000}, {12, INT32_MIN}, {30, 0x8004}, {76, 0xA00003}, {83, 3},   {141, 7},
      {148, 14}, {213, -2},    {219, -1},       {237, -108},  {246, 1793},    {263, 16}, {264, 0},
      {293, 29}, {294, 31},    {300, 37},       {333, 19},    {394, 28},      {416, 29}, {434, 47},
      {475, 6},  {479, 12},    {490, 0x800F},   {496, 15},    {497, 0},
  };
  for (const Entry& e : entries) EXPECT_EQ(t[e.index], e.value) << "entry " << e.index;
}

TEST(Stack, HoldsExactly4096Entries) {
  ControlStack stack;
  stack.Allocate();
  // Popping an empty stack gives 0 and must not move the position, or the count of 4096 pushes
  // below would be off.
  EXPECT_EQ(stack.Pop(), 0);
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(stack.Push(i));
  EXPECT_FALSE(stack.Push(4096));
  // The refused push must leave the top alone: 4095 comes back, not 4096.
  EXPECT_EQ(stack.Pop(), 4095);
}

TEST_F(EngineTest, ImageOfCommentsEndsQuietly) {
  EXPECT_TRUE(RunImage("; nothing\r\n\r\n' at all\r\n"));
  EXPECT_EQ(q.boxCode, 0);
}

TEST_F(EngineTest, EndWithoutArgumentStopsQuietly) {
  // A line follows the END so that the run has to stop there and not merely at the end of the
  // image.
  EXPECT_TRUE(RunImage(Cmd(22) + "\r\n" + Cmd(0) + "x\r\n"));
  EXPECT_EQ(q.boxCode, 0);
}

TEST_F(EngineTest, EndWithAnArgumentIsAnError) {
  EXPECT_FALSE(RunImage("; first\r\n\r\n" + Cmd(22) + " 1\r\n"));
  EXPECT_EQ(q.boxCode, 1);
  EXPECT_EQ(q.boxLine, 3u);
}

TEST_F(EngineTest, BoxNamesTheSourceLineOfTheFailingLine) {
  EXPECT_FALSE(RunImage("here:\n" + Cmd(23) + " there\r\n" + Cmd(57) + "\r\n" + Cmd(45) + "\r\n"));
  EXPECT_EQ(q.boxCode, 35);
  EXPECT_EQ(q.boxLine, 3u);
}

TEST_F(EngineTest, LastLineRunsWithoutError) {
  // The last line has no line break; the zero byte that RunImage appends ends it.
  EXPECT_TRUE(RunImage(Cmd(7) + "\r\n" + Cmd(218)));
  EXPECT_EQ(q.boxCode, 0);
}

TEST_F(EngineTest, LabelClashEndsTheRunWithoutABox) {
  q.CreateVariable("x", T_INT, true);
  // ReportError records any nonzero ErrorCode, so a false result with boxCode still 0 means that
  // no error number reached it.
  EXPECT_FALSE(RunImage("x:\r\n"));
  EXPECT_EQ(q.boxCode, 0);
}

TEST_F(EngineTest, LoadCanRunTwice) {
  Variable* v = q.CreateVariable("v", T_INT, true);
  ASSERT_NE(v, nullptr);
  // SetUp has already loaded the engine, so this is the second load: it drops the program's
  // variable and has to provide the built-in ones again.
  ASSERT_TRUE(q.Load());
  EXPECT_EQ(q.FindVariable("v"), nullptr);
  EXPECT_NE(q.FindVariable("SYSTEM_INT0"), nullptr);
}

}  // namespace
}  // namespace quarn
