// The text helpers: bounded lengths at every alignment and bound, decimal digits, sets of
// characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "conversions.h"
#include "text.h"

namespace quarn {
namespace {

TEST(BoundedLength, IsTheLengthCutToTheBoundAtEveryAlignment) {
  // The alignment makes offset equal to the start address modulo 64. The last terminator lands at
  // 63 + 299 = 362, inside the 400 bytes.
  alignas(64) char buffer[400];
  for (std::size_t offset = 0; offset < 64; ++offset) {
    for (std::size_t length = 0; length < 300; ++length) {
      // The refill wipes out the previous round's zero and puts non-zero bytes behind the new one,
      // so reading on past the end would give a wrong length.
      std::memset(buffer, 'x', sizeof buffer);
      buffer[offset + length] = 0;
      // The bounds sit on and beside 16, 32, 64 and 128, where code that works in blocks changes
      // its path. The bound 1000 is larger than the buffer, so there the zero has to stop the
      // search.
      for (std::size_t most :
           {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 49u, 64u, 65u, 127u, 128u, 129u, 200u, 1000u}) {
        EXPECT_EQ(BoundedLength(buffer + offset, most), std::min(length, most))
            << "offset " << offset << ", length " << length << ", bound " << most;
      }
    }
  }
}

// A text that ends at the last byte of a page is read no further, however far the bound.
TEST(BoundedLength, StopsAtTheZeroBeforeAnUnreadablePage) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  auto* pages =
      static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old;
  // With the second page closed to all access, a single byte read beyond the first page stops the
  // test with an access violation.
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
  std::memset(pages, 'x', page);
  pages[page - 1] = 0;
  for (std::size_t length : {0u, 1u, 15u, 63u, 64u, 200u, 4000u}) {
    // Keeps the start inside the first page: all the lengths fit in a page of 4096 bytes, but the
    // size is asked from the system.
    if (length >= page) continue;
    // The start is chosen so that the text's zero is the last byte of the page: with 4096 bytes
    // and length 200 it is byte 3895.
    EXPECT_EQ(BoundedLength(pages + page - 1 - length, 1u << 20), length) << length;
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(BoundedLength, ZerosBeforeTheTextDoNotCount) {
  alignas(16) char buffer[32] = {};
  // Copies the terminator too. The zeros in bytes 0 to 4 share an aligned 16-byte block with the
  // text, so a search by whole blocks has to leave them out. The text ends at byte 8, where the
  // second check starts and finds length 0.
  std::memcpy(buffer + 5, "abc", 4);
  EXPECT_EQ(BoundedLength(buffer + 5, 100), 3u);
  EXPECT_EQ(BoundedLength(buffer + 8, 100), 0u);
}

TEST(WriteDecimal, WritesWhatPrintfWrites) {
  // The smallest value is written as a difference because 2147483648 does not fit in an int. Its
  // digits cannot be had by simply negating it, as the positive number does not exist in 32 bits.
  for (std::int32_t value : {0, 7, -7, 10, 99, -100, 123456789, 2147483647, -2147483647 - 1}) {
    char expected[16], written[16];
    std::snprintf(expected, sizeof expected, "%ld", static_cast<long>(value));
    char* end = WriteDecimal(value, written);
    EXPECT_STREQ(written, expected);
    // The returned pointer stands on the closing zero, so the caller gets the length without
    // counting.
    EXPECT_EQ(static_cast<std::size_t>(end - written), std::strlen(expected));
  }
}

TEST(CharSet, HoldsItsCharactersAndNeverTheZeroByte) {
  constexpr CharSet operators("+-*/");
  for (char c : {'+', '-', '*', '/'}) EXPECT_TRUE(operators.Has(c)) << c;
  // Where char is signed, '\xff' is -1, which must not become an index in front of the set's
  // table.
  for (char c : {'a', ' ', '(', '\0', '\xff'}) EXPECT_FALSE(operators.Has(c)) << int(c);
  constexpr CharSet high("\xfe\xff");
  EXPECT_TRUE(high.Has('\xff'));
  // 0x7F and 0xFF differ in the top bit only, so a set that looked at just seven bits would fail
  // here.
  EXPECT_FALSE(high.Has('\x7f'));
}

}  // namespace
}  // namespace quarn
