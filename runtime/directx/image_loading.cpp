// The image loader: each file recognised by its content and decoded by its format's decoder,
// else tried as a bitmap resource of the executable.
#include "image_loading.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "image_formats.h"
#include "whole_file.h"

namespace quarn {
namespace {

// Turns a file or a bitmap resource into pixels, choosing the decoder by asking each format in
// table order whether it knows the bytes. Decoders size their image through StartImage, which
// applies the limits here before memory is taken. The pixel limit is separate from the limit on
// each side: 16384 x 1024 just fits, while 16384 x 16384 does not.
constexpr std::int64_t kMostPixels = 16 * 1024 * 1024;
constexpr long kMostImageFile = 64L * 1024 * 1024;
constexpr char kUnsupported[] = "Error: CDXImage - Unsupported Image type.";

struct ImageFormat {
  bool (*recognise)(const Bytes& file);
  bool (*decode)(const Bytes& file, Image& image);
};

// The formats with a signature first; TGA, which has none, is recognised last.
constexpr ImageFormat kFormats[] = {
    {IsBmp, DecodeBmp}, {IsPsd, DecodePsd}, {IsJpeg, DecodeJpeg},
    {IsPcx, DecodePcx}, {IsTga, DecodeTga},
};

}  // namespace

bool StartImage(Image& image, std::int64_t width, std::int64_t height, std::uint64_t smallestData,
                std::size_t available) {
  // The sides are tested before they are multiplied, so the product stays small enough for 64
  // bits. The last test keeps a short file from claiming a huge image.
  if (width <= 0 || height <= 0 || width > kLargestImage || height > kLargestImage ||
      width * height > kMostPixels || smallestData > available)
    return false;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  return true;
}

// The bytes belong to the loaded executable, so the caller must neither free nor change them.
// Without a resource, `data` is null and `size` is 0.
bool BitmapResource(const std::string& name, const std::uint8_t*& data, std::size_t& size) {
  HRSRC found = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(2));  // RT_BITMAP
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  size = data ? SizeofResource(nullptr, found) : 0;
  return data != nullptr;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image& image) {
  Bytes file{data, size};
  for (const ImageFormat& format : kFormats)
    if (format.recognise(file)) {
      if (format.decode(file, image)) return true;
      // A decoder may fail after it has sized the image, so the partial result is dropped. The
      // first format that recognises the file decides, and no later one is tried.
      image = Image();
      return false;
    }
  OutputDebugStringA(kUnsupported);
  return false;
}

bool LoadImageNamed(const std::string& name, Image& image) {
  std::vector<std::uint8_t> bytes;
  // The resource is a fallback for a file that cannot be read; a file that was read but does not
  // decode fails without it.
  if (!ReadWholeFile(name, bytes, kMostImageFile)) {
    const std::uint8_t* resource = nullptr;
    std::size_t size = 0;
    return BitmapResource(name, resource, size) && DecodePackedBitmap(resource, size, image);
  }
  return DecodeImage(bytes.data(), bytes.size(), image);
}

}  // namespace quarn
