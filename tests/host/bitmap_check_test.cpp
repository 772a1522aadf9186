// The BMP check that the compiler and the run-time apply before a bitmap reaches a loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quarn/bitmap_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `bytes` bytes of `value`, lowest first, which is the byte order of BMP fields.
// Nothing checks the range, so the buffer must already reach `at + bytes`.
void Put(Bytes& b, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A sound BMP file: 2 x 2 pixels of `bits` bits with a full colour table for 8 bits or less.
Bytes Bmp(int bits = 24) {
  const std::uint32_t table = bits <= 8 ? (1u << bits) * 4 : 0;
  // Rows are padded to a multiple of 4 bytes: at 24 bits, (48 + 31) / 32 * 4 = 8, so the default
  // file has 54 + 2 * 8 = 70 bytes.
  const std::uint32_t row = (2 * bits + 31) / 32 * 4;
  Bytes b(14 + 40 + table + row * 2, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
  Put(b, 10, 14 + 40 + table, 4);
  Put(b, 14, 40, 4);
  Put(b, 18, 2, 4);
  Put(b, 22, 2, 4);
  Put(b, 26, 1, 2);
  Put(b, 28, static_cast<std::uint32_t>(bits), 2);
  return b;
}

// The last argument says whether the data begins with the 14-byte file header.
bool Sound(const Bytes& b) { return quarn::IsSoundBitmap(b.data(), b.size(), true); }

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

class BrokenBitmap : public testing::TestWithParam<Damage> {};

TEST_P(BrokenBitmap, IsRefused) {
  Bytes b = Bmp();
  GetParam().apply(b);
  EXPECT_FALSE(Sound(b));
}

// Every case starts from a fresh 70-byte file. one_row_short drops a single byte,
// colours_used_beyond claims 200 * 4 = 800 bytes of table, and pixels_offset_beyond moves the 16
// pixel bytes to 60, so that they would end at 76.
INSTANTIATE_TEST_SUITE_P(
    Check, BrokenBitmap,
    testing::Values(Damage{"no_bm", [](Bytes& b) { b[0] = 'X'; }},
                    Damage{"header_only", [](Bytes& b) { b.resize(54); }},
                    Damage{"forty_bytes", [](Bytes& b) { b.resize(40); }},
                    Damage{"empty", [](Bytes& b) { b.clear(); }},
                    Damage{"one_row_short", [](Bytes& b) { b.resize(b.size() - 1); }},
                    Damage{"claims_1000_square",
                           [](Bytes& b) {
                             Put(b, 18, 1000, 4);
                             Put(b, 22, 1000, 4);
                             b.resize(4096);
                           }},
                    Damage{"claims_100000_square",
                           [](Bytes& b) {
                             // This claims 3 * 10^10 bytes of pixels, more than a 32-bit size can
                             // hold.
                             Put(b, 18, 100000, 4);
                             Put(b, 22, 100000, 4);
                           }},
                    Damage{"width_0", [](Bytes& b) { Put(b, 18, 0, 4); }},
                    Damage{"width_negative", [](Bytes& b) { Put(b, 18, 0xFFFFFFFE, 4); }},
                    Damage{"height_0", [](Bytes& b) { Put(b, 22, 0, 4); }},
                    Damage{"two_planes", [](Bytes& b) { Put(b, 26, 2, 2); }},
                    Damage{"seven_bits", [](Bytes& b) { Put(b, 28, 7, 2); }},
                    Damage{"header_size_41", [](Bytes& b) { Put(b, 14, 41, 4); }},
                    Damage{"jpeg_compression", [](Bytes& b) { Put(b, 30, 4, 4); }},
                    Damage{"rle_size_beyond",
                           [](Bytes& b) {
                             Put(b, 28, 8, 2);
                             Put(b, 30, 1, 4);
                             // The length of run-length data does not follow from width and
                             // height, so the claimed size itself has to fit the file.
                             Put(b, 34, 1000, 4);
                           }},
                    Damage{"colours_used_beyond", [](Bytes& b) { Put(b, 46, 200, 4); }},
                    Damage{"pixels_offset_beyond", [](Bytes& b) { Put(b, 10, 60, 4); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(BitmapCheck, SoundBitmapsPass) {
  for (int bits : {1, 4, 8, 24, 32}) EXPECT_TRUE(Sound(Bmp(bits))) << bits << " bits";
  // A negative height means rows stored from the top down and is sound, unlike a negative width.
  Bytes topDown = Bmp();
  Put(topDown, 22, 0xFFFFFFFE, 4);  // height -2
  EXPECT_TRUE(Sound(topDown));
  const Bytes file = Bmp();
  Bytes resource(file.begin() + 14, file.end());
  EXPECT_TRUE(quarn::IsSoundBitmap(resource.data(), resource.size(), false));
  resource.pop_back();
  EXPECT_FALSE(quarn::IsSoundBitmap(resource.data(), resource.size(), false));
  Bytes bitfields = Bmp(16);
  Put(bitfields, 30, 3, 4);  // the three masks after the header: 12 bytes more
  EXPECT_FALSE(Sound(bitfields));
  // The pixels now start at 54 + 12 = 66. The size field at offset 2 still says 62 while the file
  // has 74 bytes, and the check is expected to accept that.
  bitfields.insert(bitfields.begin() + 54, 12, 0);
  Put(bitfields, 10, 66, 4);
  EXPECT_TRUE(Sound(bitfields));
}

}  // namespace
