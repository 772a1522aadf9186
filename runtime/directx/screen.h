// Screen: a DirectDraw display of a window, inside it or full screen, with one back surface
// on which every frame is drawn, and a palette for 8-bit modes.
#pragma once
#include <windows.h>
#include <ddraw.h>

#include <array>
#include <cstdint>

#include "com_ptr.h"
#include "colour_space.h"
#include "surface.h"
#include "windows_module.h"

namespace quarn {

// Creation results: 0, or the step that failed.
constexpr int kScreenNotReady = -1, kScreenCooperativeLevel = -2, kScreenPrimary = -4,
              kScreenBackSurface = -8, kScreenClipper = -16, kScreenClipperWindow = -32,
              kScreenClipperAttach = -64;
// Full screen: the display mode, the flipping chain, the palette on its front surface (at 8
// bits), its back buffer.
constexpr int kScreenDisplayMode = -4, kScreenChain = -8, kScreenChainPalette = -16,
              kScreenChainBack = -32;

// The steps of a screen's creation, in their order.
enum class ScreenStep {
  kDirectDraw,
  kCooperativeLevel,
  kPrimary,
  kBackSurface,
  kClipper,
  kClipperWindow,
  kClipperAttach,
  kDisplayMode,
  kChain,
  kChainPalette,
  kChainBack,
};

// Stands in for DirectDraw's refusals: a step it refuses fails as if DirectDraw had failed
// it, so that every failure code can be seen, even those no real system gives.
class ScreenRefusal {
 public:
  virtual ~ScreenRefusal() = default;
  virtual bool Refuses(ScreenStep step) = 0;
};

// The widest and tallest surface a screen asks DirectDraw for: larger sizes fail as a back
// surface DirectDraw cannot make, rather than as an allocation that takes the machine's memory.
constexpr int kLargestSurface = 8192;

// The palette every new screen starts with: three bits of red, three of green, two of blue.
Palette DefaultPalette();

class Screen {
 public:
  // With `refusal`, each creation step asks it whether to fail.
  explicit Screen(ScreenRefusal* refusal = nullptr);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  // A full-screen screen gives the desktop its own mode back first.
  ~Screen();

  // Asks, before the screen is created, for a back surface that Direct3D can render to.
  void WantDevice() { device_ = true; }
  int CreateWindowed(HWND window, int width, int height);
  int CreateFullScreen(HWND window, int width, int height, int bits);

  // Presents the back surface: waits for the vertical blank unless `noWait`; a windowed
  // screen's copy is stretched over the client area, or with `stretch` false copied unscaled.
  void Flip(bool noWait, bool stretch);
  // The back surface again on the window, as the last flip showed it (its paint).
  void Present();
  void Fill(std::uint32_t pixel);
  std::uint32_t ConvertColour(COLORREF colour) const { return format_.FromColour(colour); }
  void SetPalette(const Palette& entries);
  void SetPaletteEntry(int index, COLORREF colour);
  const Palette& Entries() const { return entries_; }

  IDirectDraw7* Draw() const { return draw_.Get(); }
  IDirectDrawSurface7* Back() const { return back_.Get(); }
  const PixelFormat& Format() const { return format_; }
  // The back surface's colours, through the palette at 8 bits.
  ColourSpace& Colours() { return colours_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool FullScreen() const { return fullScreen_; }
  std::uint32_t Frames() const { return frames_; }

 private:
  // Whether a creation step succeeded: DirectDraw's `result`, unless the step is refused.
  bool Done(ScreenStep step, HRESULT result) const;
  int MakeBackSurface();
  int MakeChainPalette();
  void CountFrame();
  void PresentWindowed(bool stretch);

  ScreenRefusal* refusal_;
  LoadedLibrary library_;  // freed after every interface
  ComPtr<IDirectDraw7> draw_;
  ComPtr<IDirectDrawSurface7> front_, back_;
  ComPtr<IDirectDrawClipper> clipper_;
  ComPtr<IDirectDrawPalette> palette_;
  Palette entries_ = DefaultPalette();
  PixelFormat format_;
  ColourSpace colours_;
  HWND window_ = nullptr;
  DEVMODEA desktop_ = {};  // the desktop's mode before a full-screen screen changed it
  int width_ = 0, height_ = 0;
  bool fullScreen_ = false, stretched_ = true, device_ = false;
  std::uint32_t frames_ = 0, framesCounted_ = 0, framesPerSecond_ = 0;
  DWORD countStart_ = GetTickCount();
};

}  // namespace quarn
