// The decoders of the image formats the loader recognises, and the checked byte reading and
// image sizing they share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image_loading.h"

namespace quarn {

// The bytes of one image file; every read is checked against its end.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= size && count <= size - offset;
  }
  std::uint32_t Le16(std::size_t at) const { return data[at] | data[at + 1] << 8; }
  std::uint32_t Le32(std::size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
  std::uint32_t Be16(std::size_t at) const { return data[at] << 8 | data[at + 1]; }
  std::uint32_t Be32(std::size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
};

// A forward reader over a range of bytes that fails, and stays failed, at its end.
class ByteStream {
 public:
  ByteStream(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool Next(std::uint8_t& byte) {
    if (at_ == end_) return failed_ = true, false;
    byte = *at_++;
    return true;
  }
  bool Skip(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) < count) return failed_ = true, false;
    at_ += count;
    return true;
  }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }
  bool Failed() const { return failed_; }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  bool failed_ = false;
};

// Makes `image` width x height, all black, when that size may be loaded at all and
// `smallestData`, the fewest bytes that can describe so many pixels in the file's encoding,
// are there; false, nothing allocated, otherwise.
bool StartImage(Image& image, std::int64_t width, std::int64_t height, std::uint64_t smallestData,
                std::size_t available);

// Each decoder: false for a file it cannot read; recognisers look at the first bytes only.
bool IsBmp(const Bytes& file);
bool DecodeBmp(const Bytes& file, Image& image);
bool IsPsd(const Bytes& file);
bool DecodePsd(const Bytes& file, Image& image);
bool IsJpeg(const Bytes& file);
bool DecodeJpeg(const Bytes& file, Image& image);
bool IsPcx(const Bytes& file);
bool DecodePcx(const Bytes& file, Image& image);
bool IsTga(const Bytes& file);
bool DecodeTga(const Bytes& file, Image& image);

}  // namespace quarn
