// The screen of a window: its creation windowed or full screen, flipping, filling and its
// palette.
#include "screen.h"

#include "display_mode.h"

#include <algorithm>

namespace quarn {
namespace {

using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

// CountFrame works out the frame rate anew once more than this many milliseconds have passed.
constexpr DWORD kFrameCountMs = 1000;

// The caller must name in `flags` each field it fills in afterwards, as DirectDraw reads only the
// fields flagged; the rest stays zero.
DDSURFACEDESC2 SurfaceRequest(DWORD flags, DWORD caps) {
  DDSURFACEDESC2 request = {};
  request.dwSize = sizeof request;
  request.dwFlags = flags;
  request.ddsCaps.dwCaps = caps;
  return request;
}

// True only when the surface had been lost and its memory is back, so the caller may try the call
// again. Restoring doesn't bring the old pixels back.
bool Restored(IDirectDrawSurface7* surface, HRESULT result) {
  return result == DDERR_SURFACELOST && surface->Restore() == DD_OK;
}

}  // namespace

// Index bits are three of red, three of green and two of blue, each spread over 0 to 255. Index 37
// (binary 001 001 01) gives red 255 / 7 = 36, green 36 and blue 255 / 3 = 85.
Palette DefaultPalette() {
  Palette palette = {};
  for (int i = 0; i < 256; ++i) {
    palette[i].peRed = static_cast<BYTE>((i >> 5 & 7) * 255 / 7);
    palette[i].peGreen = static_cast<BYTE>((i >> 2 & 7) * 255 / 7);
    palette[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
  }
  return palette;
}

// A missing library, entry point or DirectDraw object is no error yet: draw_ stays empty, and both
// Create methods then return kScreenNotReady.
Screen::Screen(ScreenRefusal* refusal) : refusal_(refusal) {
  library_.Load("ddraw.dll");
  auto create = library_.Get() ? reinterpret_cast<CreateEx>(reinterpret_cast<void*>(
                                     GetProcAddress(library_.Get(), "DirectDrawCreateEx")))
                               : nullptr;
  if (create && create(nullptr, draw_.ReceiveVoid(), IID_IDirectDraw7, nullptr) != DD_OK)
    draw_.Reset();
}

Screen::~Screen() {
  if (!fullScreen_ || !draw_) return;
  draw_->RestoreDisplayMode();
  draw_->SetCooperativeLevel(window_, DDSCL_NORMAL);
  // Under load Wine can leave the full-screen mode in place after the calls above, and both
  // restore the mode kept in the registry, which need not be the desktop's (late in a long
  // Wine session it was seen to hold 640 x 480): the desktop is given the mode it had before
  // this screen directly then.
  RestoreDisplayTo(desktop_);
}

// The system call has already been made when the refusal is asked, so a refused step can leave
// behind what it created.
bool Screen::Done(ScreenStep step, HRESULT result) const {
  return result == DD_OK && !(refusal_ && refusal_->Refuses(step));
}

// Used by windowed screens only; a full-screen one takes its back surface from the flipping chain.
// On failure back_ is left empty, which Fill and PresentWindowed test for.
int Screen::MakeBackSurface() {
  if (width_ <= 0 || height_ <= 0 || width_ > kLargestSurface || height_ > kLargestSurface)
    return kScreenBackSurface;
  DDSURFACEDESC2 request =
      SurfaceRequest(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                     DDSCAPS_OFFSCREENPLAIN | (device_ ? DDSCAPS_3DDEVICE : DDSCAPS_SYSTEMMEMORY));
  request.dwWidth = static_cast<DWORD>(width_);
  request.dwHeight = static_cast<DWORD>(height_);
  if (!Done(ScreenStep::kBackSurface, draw_->CreateSurface(&request, back_.Receive(), nullptr)))
    return back_.Reset(), kScreenBackSurface;
  return 0;
}

// Reads the pixel format from the new front surface, so it must follow the chain's creation. Above
// 8 bits no palette object is made, and that counts as success.
int Screen::MakeChainPalette() {
  format_ = PixelFormat::Of(front_.Get());
  colours_.Set(format_, entries_);
  if (!format_.Indexed()) return 0;
  HRESULT result = draw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries_.data(),
                                        palette_.Receive(), nullptr);
  if (result == DD_OK) result = front_->SetPalette(palette_.Get());
  return Done(ScreenStep::kChainPalette, result) ? 0 : kScreenChainPalette;
}

// Each step needs the ones before it, and the first to fail ends the creation with its own code.
int Screen::CreateWindowed(HWND window, int width, int height) {
  window_ = window;
  width_ = width;
  height_ = height;
  if (!draw_ || !Done(ScreenStep::kDirectDraw, DD_OK)) return kScreenNotReady;
  if (!Done(ScreenStep::kCooperativeLevel, draw_->SetCooperativeLevel(window, DDSCL_NORMAL)))
    return kScreenCooperativeLevel;
  DDSURFACEDESC2 request = SurfaceRequest(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
  if (!Done(ScreenStep::kPrimary, draw_->CreateSurface(&request, front_.Receive(), nullptr)))
    return kScreenPrimary;
  if (int failed = MakeBackSurface()) return failed;
  // The front surface is the whole desktop; the clipper holds blits to the visible part of the
  // window, so that they don't paint over others.
  if (!Done(ScreenStep::kClipper, draw_->CreateClipper(0, clipper_.Receive(), nullptr)))
    return kScreenClipper;
  if (!Done(ScreenStep::kClipperWindow, clipper_->SetHWnd(0, window))) return kScreenClipperWindow;
  if (!Done(ScreenStep::kClipperAttach, front_->SetClipper(clipper_.Get())))
    return kScreenClipperAttach;
  // The format must be known before SetPalette, which sets the colours for it and makes a palette
  // object only if it is indexed.
  format_ = PixelFormat::Of(back_.Get());
  SetPalette(entries_);
  Fill(0);
  return 0;
}

int Screen::CreateFullScreen(HWND window, int width, int height, int bits) {
  window_ = window;
  width_ = width;
  height_ = height;
  if (!draw_ || !Done(ScreenStep::kDirectDraw, DD_OK)) return kScreenNotReady;
  // Only a top-level window can own the display; Wine does not refuse a child itself (it
  // never returns from the mode change then).
  if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ||
      !Done(ScreenStep::kCooperativeLevel,
            draw_->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)))
    return kScreenCooperativeLevel;
  // From here on the destructor gives the desktop its mode and the normal level back.
  fullScreen_ = true;
  // The desktop's mode has to be read before SetDisplayMode replaces it; a size of 0 marks that
  // none could be read.
  desktop_.dmSize = sizeof desktop_;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop_)) desktop_.dmSize = 0;
  if (width <= 0 || height <= 0 || bits <= 0 ||
      !Done(ScreenStep::kDisplayMode,
            draw_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                  static_cast<DWORD>(bits), 0, 0)))
    return kScreenDisplayMode;
  DDSURFACEDESC2 request = SurfaceRequest(
      DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
      DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (device_ ? DDSCAPS_3DDEVICE : 0));
  request.dwBackBufferCount = 1;
  if (!Done(ScreenStep::kChain, draw_->CreateSurface(&request, front_.Receive(), nullptr)))
    return kScreenChain;
  if (int failed = MakeChainPalette()) return failed;
  DDSCAPS2 caps = {};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  if (!Done(ScreenStep::kChainBack, front_->GetAttachedSurface(&caps, back_.Receive())))
    return kScreenChainBack;
  Fill(0);
  return 0;
}

// The rate covers the time actually elapsed: 61 frames in 1016 ms give 61000 / 1016 = 60. The
// unsigned subtraction stays right when the tick count wraps round.
void Screen::CountFrame() {
  ++frames_;
  ++framesCounted_;
  DWORD elapsed = GetTickCount() - countStart_;
  if (elapsed <= kFrameCountMs) return;
  framesPerSecond_ = framesCounted_ * 1000 / elapsed;
  framesCounted_ = 0;
  countStart_ = GetTickCount();
}

void Screen::PresentWindowed(bool stretch) {
  RECT client;
  if (!front_ || !back_ || !GetClientRect(window_, &client)) return;
  POINT origin = {0, 0};
  ClientToScreen(window_, &origin);
  RECT source = {0, 0, width_, height_};
  // Without stretching, both rectangles shrink to the common size: a 640 x 480 screen in an 800 x
  // 300 client area copies its top 640 x 300 pixels one to one.
  if (!stretch) {
    source.right = std::min<LONG>(width_, client.right);
    source.bottom = std::min<LONG>(height_, client.bottom);
    client.right = source.right;
    client.bottom = source.bottom;
  }
  // A minimised window has an empty client area, so there is nothing to copy.
  if (client.right <= 0 || client.bottom <= 0) return;
  // Blits to the front surface take desktop coordinates, not the window's.
  OffsetRect(&client, origin.x, origin.y);
  HRESULT result = front_->Blt(&client, back_.Get(), &source, DDBLT_WAIT, nullptr);
  if (Restored(front_.Get(), result) || Restored(back_.Get(), result))
    front_->Blt(&client, back_.Get(), &source, DDBLT_WAIT, nullptr);
}

// The frame is counted even if nothing can be shown. In full screen the flip repeats while the
// surface is lost and can be restored; any other result ends the loop.
void Screen::Flip(bool noWait, bool stretch) {
  CountFrame();
  if (!draw_ || !front_) return;
  if (fullScreen_) {
    HRESULT result;
    do result = front_->Flip(nullptr, noWait ? DDFLIP_NOVSYNC : DDFLIP_WAIT);
    while (Restored(front_.Get(), result));
    return;
  }
  if (!noWait) draw_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  // Kept so that Present can repeat the last picture in the same way.
  stretched_ = stretch;
  PresentWindowed(stretch);
}

void Screen::Present() {
  if (!fullScreen_) PresentWindowed(stretched_);
}

// `pixel` is a raw value in the back surface's own format, not a COLORREF.
void Screen::Fill(std::uint32_t pixel) {
  if (!back_) return;
  DDBLTFX effects = {};
  effects.dwSize = sizeof effects;
  effects.dwFillColor = pixel;
  HRESULT result = back_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
  if (Restored(back_.Get(), result))
    back_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

// The entries are kept even with no surface yet, and the Create methods apply them later. An
// existing palette object is changed in place, so it needs no attaching again.
void Screen::SetPalette(const Palette& entries) {
  entries_ = entries;
  colours_.Set(format_, entries_);
  if (!draw_ || !front_) return;
  if (palette_) {
    palette_->SetEntries(0, 0, 256, entries_.data());
    return;
  }
  // Only a palettized front surface takes one; a windowed screen above 8 bits keeps the entries.
  if (!format_.Indexed()) return;
  if (draw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries_.data(), palette_.Receive(),
                           nullptr) == DD_OK)
    front_->SetPalette(palette_.Get());
}

// Indexes outside 0 to 255 are ignored. The change goes through SetPalette as a whole palette,
// which keeps entries_, colours_ and the palette object in step.
void Screen::SetPaletteEntry(int index, COLORREF colour) {
  if (index < 0 || index > 255) return;
  Palette entries = entries_;
  entries[index] = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
  SetPalette(entries);
}

}  // namespace quarn
