// TGA files: colour-mapped, true-colour and grey images, raw and run-length coded, stored
// from the bottom or the top, read with every size checked against the file.
#include "image_formats.h"

namespace quarn {
namespace {

constexpr std::size_t kHeader = 18;
// A packet's low seven bits hold its length less one, so the longest is 0x7F + 1 = 128 pixels.
constexpr int kRunPixels = 128;  // the longest packet

// kRunLength is a bit added to the other types: a type byte of 10 is 8 + 2, run-length coded true
// colour.
enum TgaType { kMapped = 1, kTrueColour = 2, kGrey = 3, kRunLength = 8 };

struct TgaLayout {
  int type = 0;  // without the run-length bit
  bool runLength = false, topDown = false, rightToLeft = false;
  int width = 0, height = 0, pixelBytes = 0, pixelBits = 0;
  int mapFirst = 0, mapLength = 0, mapEntryBits = 0;
  std::size_t mapOffset = 0, pixelOffset = 0;
};

// A 15- or 16-bit pixel (five bits of each channel, the top bit unused), 24 or 32 bits (blue,
// green, red, [alpha]) as 0x00RRGGBB.
std::uint32_t Colour(const std::uint8_t* p, int bits) {
  if (bits == 15 || bits == 16) {
    std::uint32_t v = p[0] | p[1] << 8;
    // Multiplying before dividing stretches five bits over the full byte: 31 gives 255, and 16
    // gives 16 * 255 / 31 = 131.
    std::uint32_t r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31,
                  b = (v & 31) * 255 / 31;
    return r << 16 | g << 8 | b;
  }
  return std::uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
}

bool EntryBitsKnown(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Fills the layout from the header and finds where the colour map and the pixels start. False for
// a type or depth the reader can't take, which also keeps pixelBytes at 4 or less, the size of
// Read's pixel buffer.
bool ReadTgaLayout(const Bytes& file, TgaLayout& layout) {
  if (!file.Has(0, kHeader)) return false;
  const std::uint8_t* h = file.data;
  layout.type = h[2] & ~kRunLength;
  layout.runLength = (h[2] & kRunLength) != 0;
  layout.mapFirst = static_cast<int>(file.Le16(3));
  layout.mapLength = static_cast<int>(file.Le16(5));
  layout.mapEntryBits = h[7];
  layout.width = static_cast<int>(file.Le16(12));
  layout.height = static_cast<int>(file.Le16(14));
  layout.pixelBits = h[16];
  layout.rightToLeft = (h[17] & 0x10) != 0;
  layout.topDown = (h[17] & 0x20) != 0;
  layout.pixelBytes = (layout.pixelBits + 7) / 8;
  bool hasMap = h[1] == 1;
  // Checked even for images that don't use their map, because the map's length in bytes must be
  // known to step over it.
  if (hasMap && !EntryBitsKnown(layout.mapEntryBits)) return false;
  switch (layout.type) {
    case kMapped:
      if (!hasMap || layout.pixelBits != 8 || layout.mapLength == 0) return false;
      break;
    case kTrueColour:
      if (!EntryBitsKnown(layout.pixelBits)) return false;
      break;
    case kGrey:
      if (layout.pixelBits != 8 && layout.pixelBits != 16) return false;  // 16: grey, alpha
      break;
    default:
      return false;
  }
  // h[0] is the length of the free text between the header and the map.
  layout.mapOffset = kHeader + h[0];
  std::size_t mapBytes =
      hasMap ? static_cast<std::size_t>(layout.mapLength) * ((layout.mapEntryBits + 7) / 8) : 0;
  layout.pixelOffset = layout.mapOffset + mapBytes;
  // Without a map this still checks that the text ends inside the file. DecodeTga and TgaReader
  // subtract pixelOffset from the file size and rely on it not being larger.
  return file.Has(layout.mapOffset, mapBytes);
}

// Decodes the pixels in file order, with done_ counting those stored. It keeps references, so
// file, layout and image must outlive it, and image.pixels must already hold width * height
// entries, as Store doesn't check.
class TgaReader {
 public:
  TgaReader(const Bytes& file, const TgaLayout& layout, Image& image)
      : file_(file),
        layout_(layout),
        image_(image),
        in_(file.data + layout.pixelOffset, file.size - layout.pixelOffset) {}

  bool Read() {
    std::size_t total = static_cast<std::size_t>(layout_.width) * layout_.height;
    std::uint8_t pixel[4] = {};
    while (done_ < total) {
      std::uint8_t packet = 0x7F;  // raw data is one long raw packet
      if (layout_.runLength && !in_.Next(packet)) return false;
      std::size_t count = layout_.runLength ? (packet & 0x7F) + 1u : total;
      if (count > total - done_) return false;  // a packet past the image
      // A repeated packet reads one pixel and stores it count times; a raw one reads a new pixel
      // each time. Packets may run on from one row into the next, since Store works out the place
      // from done_ alone.
      bool repeated = layout_.runLength && (packet & 0x80);
      for (std::size_t i = 0; i < count; ++i) {
        if ((i == 0 || !repeated) && !ReadPixel(pixel)) return false;
        Store(pixel);
      }
    }
    return true;
  }

 private:
  bool ReadPixel(std::uint8_t* pixel) {
    for (int i = 0; i < layout_.pixelBytes; ++i)
      if (!in_.Next(pixel[i])) return false;
    return true;
  }
  std::uint32_t ToRgb(const std::uint8_t* pixel) const {
    switch (layout_.type) {
      case kMapped: {
        // The stored map begins at colour number mapFirst: with mapFirst 16, pixel 20 takes entry
        // 4. Numbers outside the map become black rather than failing the image.
        int index = pixel[0] - layout_.mapFirst;
        if (index < 0 || index >= layout_.mapLength) return 0;
        int entryBytes = (layout_.mapEntryBits + 7) / 8;
        return Colour(file_.data + layout_.mapOffset + static_cast<std::size_t>(index) * entryBytes,
                      layout_.mapEntryBits);
      }
      case kGrey:
        // Copies the grey into all three channels, 0x80 becoming 0x808080; a second byte, if
        // present, is ignored.
        return pixel[0] * 0x010101u;
      default:
        return Colour(pixel, layout_.pixelBits);
    }
  }
  void Store(const std::uint8_t* pixel) {
    // Turns the file order into a place in the top-down image. In a 4 x 3 image stored from the
    // bottom, pixel 1 has x = 1 and y = 0, which becomes row 2, index 9.
    int x = static_cast<int>(done_ % layout_.width), y = static_cast<int>(done_ / layout_.width);
    if (layout_.rightToLeft) x = layout_.width - 1 - x;
    if (!layout_.topDown) y = layout_.height - 1 - y;
    image_.pixels[static_cast<std::size_t>(y) * layout_.width + x] = ToRgb(pixel);
    ++done_;
  }

  const Bytes& file_;
  const TgaLayout& layout_;
  Image& image_;
  ByteStream in_;
  std::size_t done_ = 0;
};

}  // namespace

// The format has no signature at its start, so this judges by the map and type bytes alone;
// ReadTgaLayout makes the stricter checks.
bool IsTga(const Bytes& file) {
  if (!file.Has(0, kHeader) || file.data[1] > 1) return false;
  int type = file.data[2] & ~kRunLength;
  return type == kMapped || type == kTrueColour || type == kGrey;
}

bool DecodeTga(const Bytes& file, Image& image) {
  TgaLayout layout;
  if (!ReadTgaLayout(file, layout)) return false;
  // The fewest bytes such an image can take, to compare with what the file has left. 300
  // run-length coded pixels of 3 bytes need at least 3 packets of 1 + 3 bytes, so 12.
  std::uint64_t pixels = std::uint64_t(layout.width) * std::uint64_t(layout.height);
  // A run packet of one pixel stands for up to 128.
  std::uint64_t smallest = layout.runLength
                               ? (pixels + kRunPixels - 1) / kRunPixels * (1 + layout.pixelBytes)
                               : pixels * layout.pixelBytes;
  if (!StartImage(image, layout.width, layout.height, smallest, file.size - layout.pixelOffset))
    return false;
  return TgaReader(file, layout, image).Read();
}

}  // namespace quarn
