// A bounded fuzz run of the image and map-file loaders: the files of the folder it runs in,
// mutated (bits and bytes flipped, size fields set to edge values, cut, cut out, spliced),
// each decoded as an image and as a map. A crash or a hang fails the test; a crash leaves the
// input that caused it in crash-input.bin, to be kept as a regression seed.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "image_loading.h"
#include "whole_file.h"
#include "map_file.h"

namespace quarn {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr auto kRunFor = std::chrono::seconds(30);
constexpr int kMostRuns = 200000;

std::vector<Bytes> ReadSeeds() {
  std::vector<Bytes> seeds;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) return seeds;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (std::string(found.cFileName) == "crash-input.bin") continue;
    Bytes bytes;
    if (ReadWholeFile(found.cFileName, bytes, 1L << 20)) seeds.push_back(std::move(bytes));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return seeds;
}

// xorshift32: the same mutations on every run.
class Random {
 public:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t Below(std::size_t n) { return n ? Next() % n : 0; }

 private:
  std::uint32_t state_ = 0x2545F491;
};

const std::uint32_t kEdgeValues[] = {0,       1,          2,          0x7F,       0x80,      0xFF,
                                     0x7FFF,  0x8000,     0xFFFF,     20000,      0x4000,    0x4001,
                                     1000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};

void SetField(Bytes& data, Random& random) {
  if (data.size() < 4) return;
  std::size_t at = random.Below(data.size() - 3);
  std::uint32_t value = kEdgeValues[random.Below(std::size(kEdgeValues))];
  int width = random.Below(2) ? 4 : 2;
  bool big = random.Below(2);
  for (int i = 0; i < width; ++i) {
    int shift = 8 * (big ? width - 1 - i : i);
    data[at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

void Mutate(Bytes& data, const std::vector<Bytes>& seeds, Random& random) {
  switch (random.Below(7)) {
    case 0:
      if (!data.empty()) data[random.Below(data.size())] ^= 1u << random.Below(8);
      break;
    case 1:
      if (!data.empty())
        data[random.Below(data.size())] = static_cast<std::uint8_t>(kEdgeValues[random.Below(6)]);
      break;
    case 2:
      SetField(data, random);
      break;
    case 3:
      data.resize(random.Below(data.size() + 1));
      break;
    case 4: {
      std::size_t from = random.Below(data.size() + 1);
      std::size_t count = random.Below(data.size() - from + 1);
      data.erase(data.begin() + from, data.begin() + from + count);
      break;
    }
    case 5: {
      std::size_t at = random.Below(data.size() + 1);
      std::size_t from = random.Below(data.size() + 1);
      Bytes copy(data.begin() + from, data.begin() + from + random.Below(data.size() - from + 1));
      data.insert(data.begin() + at, copy.begin(), copy.end());
      break;
    }
    default: {
      const Bytes& other = seeds[random.Below(seeds.size())];
      data.resize(random.Below(data.size() + 1));
      std::size_t from = random.Below(other.size() + 1);
      data.insert(data.end(), other.begin() + from, other.end());
    }
  }
}

const Bytes* current = nullptr;  // the input being decoded, for the crash handler

LONG WINAPI KeepCrashInput(EXCEPTION_POINTERS*) {
  if (current) {
    if (std::FILE* file = std::fopen("crash-input.bin", "wb")) {
      std::fwrite(current->data(), 1, current->size(), file);
      std::fclose(file);
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(LoaderFuzz, MutatedFilesNeverCrashTheLoaders) {
  std::vector<Bytes> seeds = ReadSeeds();
  ASSERT_GE(seeds.size(), 10u) << "run in the folder of the seed files";
  SetUnhandledExceptionFilter(KeepCrashInput);
  ComSession com;  // once for the whole run, not for every JPEG
  Random random;
  auto start = std::chrono::steady_clock::now();
  int runs = 0, images = 0, maps = 0;
  for (; runs < kMostRuns && std::chrono::steady_clock::now() - start < kRunFor; ++runs) {
    Bytes data = seeds[random.Below(seeds.size())];
    for (std::size_t n = 1 + random.Below(4); n > 0; --n) Mutate(data, seeds, random);
    current = &data;
    Image image;
    if (DecodeImage(data.data(), data.size(), image)) {
      ++images;
      ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    }
    TileMap map;
    TileSet tiles;
    if (DecodeMapFile(data, map, tiles)) {
      ++maps;
      ASSERT_EQ(map.cells.size(), static_cast<std::size_t>(map.width) * map.height);
    }
    current = nullptr;
  }
  std::printf("%d inputs: %d decoded as images, %d as maps\n", runs, images, maps);
  EXPECT_GT(images, 0);
  EXPECT_GT(maps, 0);
}

}  // namespace
}  // namespace quarn
