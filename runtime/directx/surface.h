// Surfaces of a DirectX screen: their pixel format, and locked access to their pixels.
#pragma once
#include <windows.h>
#include <ddraw.h>

#include <cstdint>

#include "com_ptr.h"

namespace quarn {

using Surface = ComPtr<IDirectDrawSurface7>;

// How a surface keeps a pixel: its size in bits and, above 8 bits, the mask of each channel.
struct PixelFormat {
  int bits = 0;
  std::uint32_t red = 0, green = 0, blue = 0;

  static PixelFormat Of(IDirectDrawSurface7* surface);
  bool Indexed() const { return bits <= 8; }
  // A COLORREF in this format (unchanged when indexed).
  std::uint32_t FromColour(COLORREF colour) const;
  // The colour bits of a raw pixel: what is not a channel (the unused byte) is cleared.
  std::uint32_t ColourBits(std::uint32_t pixel) const;
};

// One lock of a whole surface, undone when the object goes; Pixels() is null when the
// surface could not be locked.
class SurfaceLock {
 public:
  explicit SurfaceLock(IDirectDrawSurface7* surface);
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  ~SurfaceLock();

  std::uint8_t* Pixels() const { return pixels_; }
  int Width() const { return static_cast<int>(description_.dwWidth); }
  int Height() const { return static_cast<int>(description_.dwHeight); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }
  // The raw pixel at (x, y), inside the surface.
  std::uint32_t Get(int x, int y) const;
  void Put(int x, int y, std::uint32_t pixel);
  // `count` raw pixels from (x, y) to the right, all inside the surface; with `keyed`, those
  // equal to `key` are left out.
  void PutRow(int x, int y, const std::uint32_t* pixels, int count, bool keyed, std::uint32_t key);

 private:
  std::uint8_t* Address(int x, int y) const;

  IDirectDrawSurface7* surface_;
  DDSURFACEDESC2 description_ = {};
  std::uint8_t* pixels_ = nullptr;
  int bytes_ = 0;  // per pixel
};

}  // namespace quarn
