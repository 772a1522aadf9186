// Palettes from the colour tables of bitmap resources and .bmp files, read with every size
// checked against what the bitmap holds.
#include "palette_file.h"

#include "image_loading.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace quarn {
namespace {

// Fills a palette from a bitmap's colour table, trying a resource first and a file second. Both
// routes end in PaletteFromInfo, which expects bytes that begin at the information header, so the
// file route checks and skips the 14-byte file header. Entries are written only after the last
// check, so a failed resource attempt leaves the palette untouched for the file attempt.
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kMostFile = 14 + 124 + 1024;  // the largest header and a full table

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool FromResource(const std::string& name, Palette& palette) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  return BitmapResource(name, data, size) && PaletteFromInfo(data, size, palette);
}

bool FromFile(const std::string& name, Palette& palette) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) return false;
  std::vector<unsigned char> bytes(kMostFile);
  // Small bitmaps end before the 1162 bytes asked for, so the count read bounds the parse.
  std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (size < kFileHeader || bytes[0] != 'B' || bytes[1] != 'M') return false;
  return PaletteFromInfo(bytes.data() + kFileHeader, size - kFileHeader, palette);
}

}  // namespace

bool PaletteFromInfo(const unsigned char* info, std::size_t size, Palette& palette) {
  BITMAPINFOHEADER header;
  if (size < sizeof header) return false;
  std::memcpy(&header, info, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size || header.biBitCount == 0 ||
      header.biBitCount > 8)
    return false;
  // Zero stands for a full table: 4 bits per pixel give 1 << 4 = 16 entries.
  std::size_t colours = header.biClrUsed ? header.biClrUsed : std::size_t{1} << header.biBitCount;
  if (colours > palette.size()) colours = palette.size();
  // The subtraction cannot wrap, as biSize was checked against size above.
  if ((size - header.biSize) / sizeof(RGBQUAD) < colours) return false;
  const unsigned char* table = info + header.biSize;
  for (std::size_t i = 0; i < colours; ++i) {
    const unsigned char* quad = table + i * sizeof(RGBQUAD);  // blue, green, red, reserved
    palette[i] = {quad[2], quad[1], quad[0], 0};
  }
  return true;
}

bool ReadBitmapPalette(const std::string& name, Palette& palette) {
  return FromResource(name, palette) || FromFile(name, palette);
}

}  // namespace quarn
