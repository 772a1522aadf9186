// The image transform, checked against its definition: unscrambling swaps
// bits 3 and 4, complements, and xors with key[position % 16].
#include <gtest/gtest.h>

#include <vector>

#include "image_scramble.h"

namespace {

std::uint8_t SwapBits3And4ByHand(std::uint8_t c) {
  const bool bit3 = c & (1 << 3), bit4 = c & (1 << 4);
  std::uint8_t out = c & ~((1 << 3) | (1 << 4));
  if (bit3) out |= 1 << 4;
  if (bit4) out |= 1 << 3;
  return out;
}

std::uint8_t UnscrambleByDefinition(std::uint8_t c, std::size_t position) {
  return static_cast<std::uint8_t>(~SwapBits3And4ByHand(c) ^ quarn::kScrambleKey[position % 16]);
}

TEST(Scramble, SwapsOnlyBits3And4) {
  EXPECT_EQ(quarn::SwapBits3And4(0x08), 0x10);
  EXPECT_EQ(quarn::SwapBits3And4(0x10), 0x08);
  EXPECT_EQ(quarn::SwapBits3And4(0x18), 0x18);
  EXPECT_EQ(quarn::SwapBits3And4(0xE7), 0xE7);
}

// Positions 0..47 cover every key byte three times, so a key index that
// ignores "mod 16" or is off by one shows.
TEST(Scramble, EveryByteAtEveryKeyPositionMatchesDefinitionAndRoundTrips) {
  for (std::size_t position = 0; position < 48; ++position) {
    for (int value = 0; value < 256; ++value) {
      const auto c = static_cast<std::uint8_t>(value);
      const std::uint8_t scrambled = quarn::ScrambleByte(c, position);
      ASSERT_EQ(UnscrambleByDefinition(scrambled, position), c)
          << "position " << position << " byte " << value;
      ASSERT_EQ(quarn::UnscrambleByte(c, position), UnscrambleByDefinition(c, position));
    }
  }
}

TEST(Scramble, WholeImageUsesEachBytesPosition) {
  std::vector<std::uint8_t> image(256 * 17);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> buffer = image;
  quarn::ScrambleImage(buffer.data(), buffer.size());
  for (std::size_t i = 0; i < buffer.size(); ++i)
    ASSERT_EQ(UnscrambleByDefinition(buffer[i], i), image[i]) << "position " << i;
  quarn::UnscrambleImage(buffer.data(), buffer.size());
  EXPECT_EQ(buffer, image);
}

}  // namespace
