// Pixel formats of surfaces and the locked pixel access that pixel commands use.
#include "surface.h"

#include <cstring>

namespace quarn {
namespace {

// Translates colours into a surface's own pixel layout and reads or writes raw pixels while the
// surface is locked. PixelFormat takes the channel masks from DirectDraw, and the two bit helpers
// tell where a channel sits and how wide it is. SurfaceLock holds the memory from construction to
// destruction; callers check Pixels() once and keep to the surface's bounds, because the accessors
// test neither.
int LowestBit(std::uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

int BitCount(std::uint32_t mask) {
  int count = 0;
  // Each step clears the lowest set bit, so the loop runs once per set bit: five times for 0xF800.
  for (; mask; mask &= mask - 1) ++count;
  return count;
}

// An 8-bit channel value placed into a channel mask: its top bits, as many as the mask has.
std::uint32_t IntoMask(std::uint32_t value, std::uint32_t mask) {
  int bits = BitCount(mask);
  if (bits == 0) return 0;
  // For 255 and mask 0xF800, 255 >> 3 is 31, and moving it up by 11 bits gives 0xF800.
  std::uint32_t scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << LowestBit(mask)) & mask;
}

}  // namespace

PixelFormat PixelFormat::Of(IDirectDrawSurface7* surface) {
  PixelFormat format;
  DDPIXELFORMAT pixel = {};
  pixel.dwSize = sizeof pixel;
  // On failure the format keeps 0 bits, which Indexed() treats as a palette format.
  if (!surface || surface->GetPixelFormat(&pixel) != DD_OK) return format;
  format.bits = static_cast<int>(pixel.dwRGBBitCount);
  if (!(pixel.dwFlags & DDPF_PALETTEINDEXED8) && format.bits > 8) {
    format.red = pixel.dwRBitMask;
    format.green = pixel.dwGBitMask;
    format.blue = pixel.dwBBitMask;
  }
  return format;
}

std::uint32_t PixelFormat::FromColour(COLORREF colour) const {
  // An indexed pixel is a palette number, so there are no channels to place.
  if (Indexed()) return colour;
  return IntoMask(GetRValue(colour), red) | IntoMask(GetGValue(colour), green) |
         IntoMask(GetBValue(colour), blue);
}

std::uint32_t PixelFormat::ColourBits(std::uint32_t pixel) const {
  return Indexed() ? pixel & 0xFF : pixel & (red | green | blue);
}

SurfaceLock::SurfaceLock(IDirectDrawSurface7* surface) : surface_(surface) {
  description_.dwSize = sizeof description_;
  if (!surface_) return;
  HRESULT result =
      surface_->Lock(nullptr, &description_, DDLOCK_WAIT | DDLOCK_SURFACEMEMORYPTR, nullptr);
  // A lost surface cannot be locked until it is restored. Restoring gives back the memory but not
  // the picture, and the lock is tried just once more.
  if (result == DDERR_SURFACELOST && surface_->Restore() == DD_OK)
    result = surface_->Lock(nullptr, &description_, DDLOCK_WAIT | DDLOCK_SURFACEMEMORYPTR, nullptr);
  if (result != DD_OK) return;
  // Set only after a successful lock; the destructor unlocks only if this is not null.
  pixels_ = static_cast<std::uint8_t*>(description_.lpSurface);
  // Rounded up to whole bytes: 15 bits take 2, 24 bits take 3.
  bytes_ = static_cast<int>((description_.ddpfPixelFormat.dwRGBBitCount + 7) / 8);
}

SurfaceLock::~SurfaceLock() {
  if (pixels_) surface_->Unlock(nullptr);
}

std::uint8_t* SurfaceLock::Address(int x, int y) const {
  // Rows are lPitch bytes apart, which can be more than width times pixel size.
  return pixels_ + static_cast<std::ptrdiff_t>(y) * description_.lPitch + x * bytes_;
}

std::uint32_t SurfaceLock::Get(int x, int y) const {
  std::uint32_t pixel = 0;
  // Copies only the pixel's own bytes. The rest of the value stays 0, and memcpy needs no
  // alignment, which matters for 3-byte pixels.
  std::memcpy(&pixel, Address(x, y), static_cast<std::size_t>(bytes_));
  return pixel;
}

void SurfaceLock::Put(int x, int y, std::uint32_t pixel) {
  std::memcpy(Address(x, y), &pixel, static_cast<std::size_t>(bytes_));
}

namespace {

// A row of pixels stored as `Stored` (one, two or four bytes each).
template <typename Stored>
void StoreRow(std::uint8_t* to, const std::uint32_t* pixels, int count, bool keyed,
              std::uint32_t key) {
  auto* row = reinterpret_cast<Stored*>(to);
  for (int i = 0; i < count; ++i)
    if (!keyed || pixels[i] != key) row[i] = static_cast<Stored>(pixels[i]);
}

}  // namespace

void SurfaceLock::PutRow(int x, int y, const std::uint32_t* pixels, int count, bool keyed,
                         std::uint32_t key) {
  std::uint8_t* to = Address(x, y);
  switch (bytes_) {
    case 4:
      // Without a key, 4-byte pixels already have the stored layout and are copied as a block; a
      // key needs a test per pixel.
      return keyed ? StoreRow<std::uint32_t>(to, pixels, count, true, key)
                   : static_cast<void>(std::memcpy(to, pixels, std::size_t(count) * 4));
    case 2:
      return StoreRow<std::uint16_t>(to, pixels, count, keyed, key);
    case 1:
      return StoreRow<std::uint8_t>(to, pixels, count, keyed, key);
    default:
      // No integer type is 3 bytes wide, so such pixels go through Put one by one.
      for (int i = 0; i < count; ++i)
        if (!keyed || pixels[i] != key) Put(x + i, y, pixels[i]);
  }
}

}  // namespace quarn
