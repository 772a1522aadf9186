// Map files read with every count checked against the bytes the file holds, and written.
#include "map_file.h"

#include "image_loading.h"
#include "whole_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace quarn {
namespace {

// Reads and writes maps as a plain run of 32-bit little-endian values: width, height, the cells,
// then a count of animation records and the records themselves. Reading decodes into local storage
// and moves it into the map and tile set at the very end, so a rejected file leaves both
// unchanged. The size limit leaves 64 MB beyond the largest cell array for the records.
constexpr long kMostFile = 4 * kMostCells + 64L * 1024 * 1024;
// A record starts with six values, the last of which says how many more follow; a sixth value of 3
// makes the record nine values long.
constexpr std::size_t kRecordHead = 6;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads int32 values from the bytes of a file, refusing to read past their end.
class Reader {
 public:
  // Keeps a reference, so the bytes must outlive the reader.
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Next(std::int32_t& value) {
    // `at_` never passes the end, so the subtraction cannot wrap around.
    if (bytes_.size() - at_ < 4) return false;
    // The lowest byte comes first: 2C 01 00 00 reads as 300. The top byte is made unsigned so that
    // its shift cannot run into a sign bit.
    std::uint32_t v = bytes_[at_] | bytes_[at_ + 1] << 8 | bytes_[at_ + 2] << 16 |
                      static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24;
    value = static_cast<std::int32_t>(v);
    at_ += 4;
    return true;
  }
  std::size_t ValuesLeft() const { return (bytes_.size() - at_) / 4; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

bool ReadRecords(Reader& reader, std::vector<std::vector<std::int32_t>>& records) {
  if (reader.AtEnd()) return true;  // no animation records
  std::int32_t count = 0;
  // Each record takes at least six values, so 13 values left allow at most two records. A file
  // ending in one to three stray bytes fails here, as it is not at its end yet holds no whole
  // value.
  if (!reader.Next(count) || count < 0 ||
      static_cast<std::size_t>(count) > reader.ValuesLeft() / kRecordHead)
    return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::vector<std::int32_t> record(kRecordHead);
    for (std::int32_t& value : record)
      if (!reader.Next(value)) return false;
    std::int32_t following = record[kRecordHead - 1];
    // Checked before the resize, so a false count cannot cause a huge allocation, and the reads
    // after it cannot fail.
    if (following < 0 || static_cast<std::size_t>(following) > reader.ValuesLeft()) return false;
    record.resize(kRecordHead + static_cast<std::size_t>(following));
    for (std::size_t k = kRecordHead; k < record.size(); ++k) reader.Next(record[k]);
    records.push_back(std::move(record));
  }
  return true;
}

bool Write(std::FILE* file, std::int32_t value) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
  return std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

bool LoadMapFile(const std::string& name, TileMap& map, TileSet& tiles) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(name, bytes, kMostFile) && DecodeMapFile(bytes, map, tiles);
}

bool DecodeMapFile(const std::vector<std::uint8_t>& bytes, TileMap& map, TileSet& tiles) {
  Reader reader(bytes);
  std::int32_t width = 0, height = 0;
  // The product is taken in 64 bits, as two large int32 sides would overflow, and is compared with
  // the values present before the cells are allocated.
  if (!reader.Next(width) || !reader.Next(height) || width <= 0 || height <= 0 ||
      std::int64_t{width} * height > kMostCells ||
      static_cast<std::size_t>(std::int64_t{width} * height) > reader.ValuesLeft())
    return false;
  std::vector<std::int32_t> cells(static_cast<std::size_t>(width) * height);
  for (std::int32_t& cell : cells) reader.Next(cell);
  std::vector<std::vector<std::int32_t>> records;
  if (!ReadRecords(reader, records)) return false;
  map.width = width;
  map.height = height;
  map.cells = std::move(cells);
  // The old scroll position belonged to the replaced map.
  map.x = map.y = 0;
  tiles.records = std::move(records);
  return true;
}

bool SaveMapFile(const std::string& name, const TileMap& map, const TileSet& tiles) {
  File file(std::fopen(name.c_str(), "wb"));
  if (!file) return false;
  bool written = Write(file.get(), map.width) && Write(file.get(), map.height);
  // After the first failed write, `written` stays false and the remaining writes are skipped.
  for (std::int32_t cell : map.cells) written = written && Write(file.get(), cell);
  written = written && Write(file.get(), static_cast<std::int32_t>(tiles.records.size()));
  for (const auto& record : tiles.records)
    for (std::int32_t value : record) written = written && Write(file.get(), value);
  // Closing flushes buffered data and can itself fail, so its result counts. Releasing the pointer
  // prevents a second close; after a failed write the pointer closes the file instead.
  return written && std::fclose(file.release()) == 0;
}

}  // namespace quarn
