// Memory blocks (allocate, resize, free, element transfers and their bounds, addresses the
// runtime did not allocate) and resources of the program's own executable (memory_test.rc).
#include <windows.h>

#include <cstring>
#include <string>

#include "library_fixture.h"
#include "scratch_dir.h"
#include "storage.h"

namespace quarn {
namespace {

// Runs the memory commands and the resource command 240 line by line and checks the blocks they
// leave. 142 allocates or resizes a block, 143 frees it, 144 copies an element into a variable and
// 145 copies a variable into an element. A MEMORY variable holds the block's address in Data and
// its recorded size in Extra; transfers are checked against that size, or against what the heap or
// the pages allow when it is 0. The fixtures declare the variables first, and the record type here
// has to run before any variable of it is declared.
const std::string kRecordType = Program({
    Cmd(74) + " Rec",
    Cmd(21) + " a, b, c : INT",
    Cmd(75),
});

class MemoryTest : public LibraryTest {
 protected:
  // Declares m and copy (MEMORY), n and k (INT), r and back (Rec, 12 bytes) and f (FILE).
  void SetUp() override {
    LibraryTest::SetUp();
    RunClean(kRecordType + Program({Cmd(21) + " m, copy : MEMORY", Cmd(21) + " n, k : INT",
                                    Cmd(21) + " r, back : Rec", Cmd(21) + " f : FILE"}));
  }
  // Runs one line that must succeed.
  void Ok(const std::string& text) {
    EXPECT_TRUE(RunLine(text)) << text;
    EXPECT_EQ(q.ErrorCode, 0) << text;
  }
  // Runs one line that must fail with `code`.
  void Fails(const std::string& text, int code) {
    EXPECT_FALSE(RunLine(text)) << text;
    EXPECT_EQ(q.ErrorCode, code) << text;
  }
  // Reads the address anew on each call; a pointer kept from before a resize or a free may be
  // stale.
  std::uint8_t* Block(const char* name) { return BlockAt(Must(name)->Data); }
  // Points a MEMORY variable at memory from outside the runtime, passing 0 as its size, so that
  // the transfers have no recorded size to go by.
  void SetBlock(const char* name, void* address) {
    Variable* v = Must(name);
    StoreBlock(*v, v->Data, static_cast<std::uint8_t*>(address), 0);
  }
  void SetInt(const char* name, std::uint32_t value) { WriteCell(Must(name)->Data, value); }
};

TEST_F(MemoryTest, AllocateZeroFilledThenGrowKeepingTheContents) {
  // Count times element size gives the bytes: 10 * 4 = 40, reported in the system INT and recorded
  // in Extra.
  Ok(Cmd(142) + " m, 10, 4");
  EXPECT_EQ(SystemIntValue(), 40);
  EXPECT_EQ(Line().ResultType, T_INT);
  EXPECT_EQ(Must("m")->Extra, 40);
  ASSERT_NE(Block("m"), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Block("m")), 40), std::string(40, '\0'));
  // The pattern starts at 1, so a kept byte can never be mistaken for one that was zero-filled.
  for (int i = 0; i < 40; ++i) Block("m")[i] = static_cast<std::uint8_t>(i + 1);
  Ok(Cmd(142) + " m, 20, 4");
  EXPECT_EQ(SystemIntValue(), 80);
  EXPECT_EQ(Must("m")->Extra, 80);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Block("m")[i], i + 1) << i;
  for (int i = 40; i < 80; ++i) EXPECT_EQ(Block("m")[i], 0) << i;
}

TEST_F(MemoryTest, AnAllocationThatFailsLeavesNoBlock) {
  Ok(Cmd(142) + " m, 1, 8");
  // 2000000000 * 2 is more than an INT can hold, and -1 * 4 is negative. The line itself succeeds;
  // only the -1 in the system INT tells of the failure, and the 8 bytes held before are gone.
  for (const char* sizes : {"2000000000, 2", "-1, 4"}) {
    Ok(Cmd(142) + " m, " + sizes);
    EXPECT_EQ(SystemIntValue(), -1) << sizes;
    EXPECT_EQ(Block("m"), nullptr) << sizes;
    EXPECT_EQ(Must("m")->Extra, 0) << sizes;
  }
}

TEST_F(MemoryTest, FreeReleasesTheBlockAndIgnoresAnEmptyVariable) {
  Ok(Cmd(143) + " m");
  Ok(Cmd(142) + " m, 2, 2");
  // Kept only to look the address up after the free; it must not be read through then.
  std::uint8_t* block = Block("m");
  Ok(Cmd(143) + " m");
  EXPECT_EQ(Block("m"), nullptr);
  EXPECT_EQ(Must("m")->Extra, 0);
  EXPECT_FALSE(q.Blocks.Contains(block));
}

TEST_F(MemoryTest, ElementsAndByteOffsets) {
  Ok(Cmd(142) + " m, 10, 4");
  for (int i = 0; i < 40; ++i) Block("m")[i] = static_cast<std::uint8_t>(i);
  // Elements count from 1 and are as large as the variable, and the last argument adds bytes: (1 -
  // 1) * 4 + 4 starts at byte 4.
  Ok(Cmd(144) + " m, 1, n, 4");
  EXPECT_EQ(NumberOf("n"), 0x07060504);  // bytes 4 to 7
  Ok(Cmd(144) + " m, 10, n");
  EXPECT_EQ(NumberOf("n"), 0x27262524);
  SetInt("k", 0xA1B2C3D4);
  // Starts at (3 - 1) * 4 + 1 = 9 and covers bytes 9 to 12, so bytes 8 and 13 must keep their
  // values.
  Ok(Cmd(145) + " m, 3, k, 1");
  EXPECT_EQ(ReadCell(Block("m") + 9), 0xA1B2C3D4u);
  EXPECT_EQ(Block("m")[8], 8);
  EXPECT_EQ(Block("m")[13], 13);
}

TEST_F(MemoryTest, TransfersBeyondTheBlockStop) {
  Ok(Cmd(142) + " m, 10, 4");
  // The block has 40 bytes. Element 11 would start at 40 and element 0 at -4; element 10 with
  // offset 1 would end at 41, and so would offset 37. A record has 12 bytes, so its element 4
  // would run from 36 to 48.
  const std::string cases[] = {
      Cmd(144) + " m, 11, n",    Cmd(144) + " m, 0, n",     Cmd(144) + " m, 10, n, 1",
      Cmd(144) + " m, 1, n, -1", Cmd(145) + " m, 11, n",    Cmd(145) + " m, -3, n",
      Cmd(144) + " m, 4, back",  Cmd(145) + " m, 1, n, 37",
  };
  for (const std::string& line : cases) Fails(line, 7);
  // The largest offset that fits: 36 + 4 = 40.
  Ok(Cmd(145) + " m, 1, n, 36");
  Ok(Cmd(144) + " m, 3, back");  // bytes 24 to 35
}

TEST_F(MemoryTest, WrongArguments) {
  // m needs a block here: without one, 144 succeeds before it looks at its target, and the errors
  // 14 and 10 would not appear.
  Ok(Cmd(142) + " m, 1, 4");
  struct Case {
    std::string line;
    int code;
  };
  // A wrong number of arguments gives 56, a variable of the wrong type 14 and an undeclared name
  // 10.
  const Case cases[] = {
      {Cmd(142) + " m, 1", 56},    {Cmd(143), 56},
      {Cmd(144) + " m, 1", 56},    {Cmd(145) + " m, 1, n, 0, 0", 56},
      {Cmd(142) + " n, 1, 4", 14}, {Cmd(144) + " n, 1, k", 14},
      {Cmd(144) + " m, 1, f", 14}, {Cmd(144) + " m, 1, none", 10},
      {Cmd(143) + " n", 14},
  };
  for (const Case& c : cases) Fails(c.line, c.code);
}

// Even an undeclared target and elements out of range pass while m is empty.
TEST_F(MemoryTest, WithoutABlockNothingIsChecked) {
  Ok(Cmd(144) + " m, 0, none");
  Ok(Cmd(145) + " m, -5, n");
}

TEST_F(MemoryTest, RecordsMoveInTheirFlatLayout) {
  Ok(Cmd(142) + " m, 10, 4");
  Ok("r.a = 1");
  Ok("r.b = 2");
  Ok("r.c = -3");
  // The three INTs lie one after another, so element 2 starts at byte 12 and its c at 12 + 8 = 20.
  Ok(Cmd(145) + " m, 2, r");  // bytes 12 to 23
  EXPECT_EQ(ReadCell(Block("m") + 12), 1u);
  EXPECT_EQ(ReadCell(Block("m") + 20), static_cast<std::uint32_t>(-3));
  Ok(Cmd(144) + " m, 2, back");
  EXPECT_EQ(NumberOf("back.b"), 2);
  EXPECT_EQ(NumberOf("back.c"), -3);
}

TEST_F(MemoryTest, ABlockWithoutARecordedSizeIsReadOnlyIntoRecords) {
  Ok(Cmd(142) + " m, 3, 4");
  WriteCell(Block("m") + 8, 42);
  Ok("copy = m");  // the same block, its size not recorded in copy
  EXPECT_EQ(Must("copy")->Extra, 0);
  Fails(Cmd(144) + " copy, 1, n", 7);
  // The heap's own size of the block, 3 * 4 = 12 bytes, is the limit here, and exactly one record
  // fits.
  Ok(Cmd(144) + " copy, 1, back");
  EXPECT_EQ(NumberOf("back.c"), 42);
  Fails(Cmd(144) + " copy, 2, back", 7);  // beyond the 12 bytes the heap gave
}

// An address that a DLL might return: pages of the process the runtime did not allocate.
class ForeignPages {
 public:
  explicit ForeignPages(DWORD protection) {
    // Writable at first whatever protection is asked for, because the marker "page" has to be
    // written before the pages may become read-only.
    void* pages = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    pages_ = static_cast<std::uint8_t*>(pages);
    if (pages_) std::memcpy(pages_, "page", 4);
    DWORD old = 0;
    if (pages_) VirtualProtect(pages_, 4096, protection, &old);
  }
  // MEM_RELEASE gives back the whole reservation and requires a size of 0.
  ~ForeignPages() { VirtualFree(pages_, 0, MEM_RELEASE); }
  std::uint8_t* get() const { return pages_; }

 private:
  std::uint8_t* pages_;
};

TEST_F(MemoryTest, ForeignWritableMemoryIsWrittenOnlyInsideItsPages) {
  ForeignPages pages(PAGE_READWRITE);
  ASSERT_NE(pages.get(), nullptr);
  SetBlock("m", pages.get());
  SetInt("n", 0x01020304);
  // Element 1024 covers (1024 - 1) * 4 = 4092 to 4095, the last cell of the page; element 1025
  // would start just past it.
  Ok(Cmd(145) + " m, 1024, n");
  EXPECT_EQ(ReadCell(pages.get() + 4092), 0x01020304u);
  Fails(Cmd(145) + " m, 1025, n", 7);
  Fails(Cmd(144) + " m, 1, n", 7);  // no recorded size: only records are read
  Ok(Cmd(144) + " m, 1, back");
  EXPECT_EQ(NumberOf("back.a"), 0x65676170);  // "page"
  Ok(Cmd(143) + " m");                        // not the runtime's to free: only forgotten
  EXPECT_EQ(Block("m"), nullptr);
  // The pages can still be read after 143, which shows that it did not release them.
  EXPECT_EQ(std::memcmp(pages.get(), "page", 4), 0);
}

TEST_F(MemoryTest, ForeignReadOnlyMemoryIsNeverWritten) {
  ForeignPages pages(PAGE_READONLY);
  ASSERT_NE(pages.get(), nullptr);
  SetBlock("m", pages.get());
  // The write has to be refused with error 7 before it touches the page, since storing there would
  // raise an access violation.
  Fails(Cmd(145) + " m, 1, n", 7);
  Ok(Cmd(144) + " m, 1, back");
  EXPECT_EQ(NumberOf("back.a"), 0x65676170);
}

TEST_F(MemoryTest, BinaryFileReadsIntoForeignMemoryFollowItsPages) {
  ScratchDir dir;
  dir.Write("bytes", "0123456789");
  const std::string open = Cmd(14) + " g, " + dir.Literal("bytes") + ", \"R\"";
  RunClean(Program({Cmd(21) + " g : BFILE", open}));
  ForeignPages writable(PAGE_READWRITE), readOnly(PAGE_READONLY);
  SetBlock("m", writable.get());
  Ok(Cmd(16) + " g, m");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(writable.get()), 10), "0123456789");
  // The same file and variable now meet read-only pages: the read must stop, and the marker must
  // still be there.
  SetBlock("m", readOnly.get());
  Ok(Cmd(117) + " g, 0");
  Fails(Cmd(16) + " g, m", 7);
  EXPECT_EQ(std::memcmp(readOnly.get(), "page", 4), 0);
  Ok(Cmd(15) + " g");
}

// ---------------------------------------------------------------------------------------
// Resources

class ResourceTest : public MemoryTest {
 protected:
  // Adds targets of further types. The text in s is a marker that shows whether a failed load has
  // touched it.
  void SetUp() override {
    MemoryTest::SetUp();
    RunClean(
        Program({Cmd(21) + " s : STRING", Cmd(21) + " short[5] : ISTRING", Cmd(21) + " d : DOUBLE",
                 Cmd(21) + " ch : CHAR", "s = \"unchanged\"", "ch = \"T\""}));
  }
};

// Shows a missing resource script as a failure of its own; the null module means the test
// executable itself.
TEST_F(ResourceTest, TheTestResourcesAreThere) {
  HRSRC ten = FindResourceA(nullptr, "TEN", MAKEINTRESOURCEA(10));
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, ten), 10u);
}

TEST_F(ResourceTest, IntoAStringCutToItsCapacityLessTwo) {
  Ok(Cmd(240) + " \"TEN\", 10, short");
  EXPECT_EQ(SystemIntValue(), 1);
  EXPECT_EQ(TextOf("short"), "0123");  // capacity 6 takes 4 bytes
  // The lower-case name finds the same resource, and a STRING takes all ten bytes.
  Ok(Cmd(240) + " \"ten\", 10, s");
  EXPECT_EQ(TextOf("s"), "0123456789");
}

TEST_F(ResourceTest, ByNumberAndTypeNameIntoMemory) {
  Ok(Cmd(142) + " m, 4, 4");
  std::uint8_t* old = Block("m");
  Ok(Cmd(240) + " 77, \"QUARNDATA\", m");
  EXPECT_EQ(SystemIntValue(), 1);
  EXPECT_EQ(Must("m")->Extra, 3);
  ASSERT_NE(Block("m"), nullptr);
  // Four bytes are compared, so the literal's closing zero checks the extra byte, which Extra does
  // not count.
  EXPECT_EQ(std::memcmp(Block("m"), "abc", 4), 0);  // with one more byte, zero
  EXPECT_FALSE(q.Blocks.Contains(old));
  Ok(Cmd(145) + " m, 1, ch");  // the block is the runtime's: bounds as for 142
  // ch is one byte long, so element 5 is byte 4, beyond the recorded size of 3.
  Fails(Cmd(145) + " m, 5, ch", 7);
}

TEST_F(ResourceTest, IntoAnIntTheAddressOfItsBytes) {
  // "#10" is the text form of the type number 10. The INT receives an address, not a copy of the
  // bytes.
  Ok(Cmd(240) + " \"TEN\", \"#10\", n");
  EXPECT_EQ(SystemIntValue(), 1);
  const char* bytes = CellPointer<char>(Must("n")->Data);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, 10), "0123456789");
}

TEST_F(ResourceTest, MissingResourcesAndOtherTargetsGive0) {
  // In turn: an unknown name, an unknown type, a DOUBLE as target, a number that exists only under
  // another type, and an expression in place of a variable. None of them is an error.
  for (const char* args : {"\"MISSING\", 10, s", "\"TEN\", 11, s", "\"TEN\", 10, d", "77, 10, s",
                           "\"TEN\", 10, (5)"}) {
    // Set to 5 first, so that the 0 must come from this very line.
    SetInt("SYSTEM_INT0", 5);
    Ok(Cmd(240) + " " + args);
    EXPECT_EQ(SystemIntValue(), 0) << args;
  }
  EXPECT_EQ(TextOf("s"), "unchanged");
}

TEST_F(ResourceTest, WrongArguments) {
  struct Case {
    std::string line;
    int code;
  };
  // Quoted text as the target is error 1, unlike the expression (5) above, which only gives 0.
  const Case cases[] = {
      {Cmd(240) + " \"TEN\", 10", 56},
      {Cmd(240) + " ch, 10, s", 14},
      {Cmd(240) + " \"TEN\", m, s", 14},
      {Cmd(240) + " \"TEN\", 10, \"text\"", 1},
  };
  for (const Case& c : cases) {
    RunLine(c.line);
    EXPECT_EQ(q.ErrorCode, c.code) << c.line;
  }
}

}  // namespace
}  // namespace quarn
