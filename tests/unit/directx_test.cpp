// DirectX screens and sprites seen from outside the run-time's own reads: each creation step
// made to fail gives its code, sprites drawn on a screen (and on a 5-5-5 surface, which no
// display mode here gives) are read back through locks of the test's own, and an image of no
// known type names itself on the debugger output.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_modes.h"
#include "image_loading.h"
#include "screen.h"
#include "sprite.h"

namespace quarn {
namespace {

// Refuses one step of a screen's creation.
class RefuseOne : public ScreenRefusal {
 public:
  explicit RefuseOne(ScreenStep step) : step_(step) {}
  bool Refuses(ScreenStep step) override { return step == step_; }

 private:
  ScreenStep step_;
};

class PopupWindow {
 public:
  PopupWindow()
      : handle_(CreateWindowExA(0, "STATIC", "directx test", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;
  ~PopupWindow() { DestroyWindow(handle_); }
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

struct StepCase {
  ScreenStep step;
  int code;
};

TEST(ScreenCreation, EachWindowedStepGivesItsCode) {
  const StepCase cases[] = {
      {ScreenStep::kDirectDraw, -1},     {ScreenStep::kCooperativeLevel, -2},
      {ScreenStep::kPrimary, -4},        {ScreenStep::kBackSurface, -8},
      {ScreenStep::kClipper, -16},       {ScreenStep::kClipperWindow, -32},
      {ScreenStep::kClipperAttach, -64}, {ScreenStep::kDisplayMode, 0},  // not a windowed step
  };
  PopupWindow window;
  for (const StepCase& c : cases) {
    RefuseOne refusal(c.step);
    Screen screen(&refusal);
    EXPECT_EQ(screen.CreateWindowed(window.Handle(), 32, 32), c.code)
        << "step " << static_cast<int>(c.step);
  }
}

TEST(ScreenCreation, EachFullScreenStepGivesItsCodeAndTheDesktopComesBack) {
  const StepCase cases[] = {
      {ScreenStep::kDirectDraw, -1},    {ScreenStep::kCooperativeLevel, -2},
      {ScreenStep::kDisplayMode, -4},   {ScreenStep::kChain, -8},
      {ScreenStep::kChainPalette, -16}, {ScreenStep::kChainBack, -32},
      {ScreenStep::kClipper, 0},  // not a full-screen step
  };
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_NE(width, 640);
  PopupWindow window;
  for (const StepCase& c : cases) {
    {
      RefuseOne refusal(c.step);
      Screen screen(&refusal);
      EXPECT_EQ(screen.CreateFullScreen(window.Handle(), 640, 480, 8), c.code)
          << "step " << static_cast<int>(c.step);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width) << "step " << static_cast<int>(c.step);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height) << "step " << static_cast<int>(c.step);
  }
}

// Writes another display mode into the registry for as long as it lives (late in a long Wine
// session the registry was seen to hold a full-screen mode); the registry's own mode comes
// back after.
class RegistryMode {
 public:
  RegistryMode(int width, int height) {
    saved_.dmSize = sizeof saved_;
    EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &saved_);
    DEVMODEA mode = saved_;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY | CDS_NORESET);
  }
  RegistryMode(const RegistryMode&) = delete;
  RegistryMode& operator=(const RegistryMode&) = delete;
  ~RegistryMode() {
    saved_.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ChangeDisplaySettingsA(&saved_, CDS_UPDATEREGISTRY | CDS_NORESET);
  }

 private:
  DEVMODEA saved_ = {};
};

TEST(ScreenCreation, TheDesktopGetsItsOwnModeBackWhateverTheRegistryHolds) {
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_NE(width, 800);
  PopupWindow window;
  RegistryMode other(800, 600);
  {
    Screen screen;
    ASSERT_EQ(screen.CreateFullScreen(window.Handle(), 640, 480, 16), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
}

// The raw pixel of `bytes` bytes at (x, y) of a surface, read through a lock of its own.
std::uint32_t LockedPixel(IDirectDrawSurface7* surface, int x, int y, int bytes = 4) {
  DDSURFACEDESC2 description = {};
  description.dwSize = sizeof description;
  if (surface->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_SURFACEMEMORYPTR, nullptr) != DD_OK)
    return 0xFFFFFFFF;
  std::uint32_t pixel = 0;
  const auto* memory = static_cast<const std::uint8_t*>(description.lpSurface);
  std::memcpy(&pixel, memory + y * description.lPitch + x * bytes, bytes);
  surface->Unlock(nullptr);
  return pixel;
}

class SpriteOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(screen.CreateWindowed(window.Handle(), 32, 32), 0);
    ASSERT_EQ(screen.Format().bits, 32);
    // 4 x 2: red, the key (magenta), green, blue over white, black, grey, yellow.
    image.width = 4;
    image.height = 2;
    image.pixels = {0xFF0000, 0xFF00FF, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080, 0xFFFF00};
    ASSERT_TRUE(sprite.Cut(image, screen.Colours(), 4, 2, 0));
    sprite.key = screen.ConvertColour(RGB(255, 0, 255));
  }
  void Draw(int mode, std::uint32_t background) {
    screen.Fill(background);
    SurfaceLock lock(screen.Back());
    DrawSprite(sprite, lock, screen.Colours(), mode);
  }
  // Colour bits only: fills set the unused byte.
  std::uint32_t At(int x, int y) { return LockedPixel(screen.Back(), x, y) & 0xFFFFFF; }

  PopupWindow window;
  Screen screen;
  Image image;
  Sprite sprite;
};

TEST_F(SpriteOnScreen, KeyedCopyLeavesTheBackgroundUnderTheKey) {
  Draw(100, 0x000040);
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(1, 0), 0x000040u);
  EXPECT_EQ(At(3, 1), 0xFFFF00u);
  EXPECT_EQ(At(4, 0), 0x000040u);  // right of the sprite
  Draw(0, 0x000040);
  EXPECT_EQ(At(1, 0), 0xFF00FFu);
}

TEST_F(SpriteOnScreen, MirrorsAndHalfBlendMoveAndMixPixels) {
  Draw(8, 0);
  EXPECT_EQ(At(3, 0), 0xFF0000u);
  EXPECT_EQ(At(0, 1), 0xFFFF00u);
  Draw(9, 0);
  EXPECT_EQ(At(0, 1), 0xFF0000u);
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  Draw(2, 0x0000C8);
  EXPECT_EQ(At(0, 0), 0x7F0064u);  // (255 + 0) / 2 and (0 + 200) / 2, by weights of 128 / 256
}

// A system-memory surface of 5-5-5 pixels (no display mode here gives one).
Surface Surface555(IDirectDraw7* draw, int width, int height) {
  DDSURFACEDESC2 request = {};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  request.dwWidth = static_cast<DWORD>(width);
  request.dwHeight = static_cast<DWORD>(height);
  request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
  request.ddpfPixelFormat.dwFlags = DDPF_RGB;
  request.ddpfPixelFormat.dwRGBBitCount = 16;
  request.ddpfPixelFormat.dwRBitMask = 0x7C00;
  request.ddpfPixelFormat.dwGBitMask = 0x03E0;
  request.ddpfPixelFormat.dwBBitMask = 0x001F;
  Surface surface;
  if (draw->CreateSurface(&request, surface.Receive(), nullptr) != DD_OK) surface.Reset();
  return surface;
}

std::uint32_t Locked16(IDirectDrawSurface7* surface, int x, int y) {
  return LockedPixel(surface, x, y, 2);
}

TEST_F(SpriteOnScreen, At555TheKeyedCopyAndTheAlphaBlendKeepFiveBitsAChannel) {
  Surface surface = Surface555(screen.Draw(), 8, 8);
  ASSERT_TRUE(surface);
  PixelFormat format = PixelFormat::Of(surface.Get());
  ASSERT_EQ(format.green, 0x03E0u);
  ColourSpace colours;
  colours.Set(format, screen.Entries());
  Sprite s;
  ASSERT_TRUE(s.Cut(image, colours, 4, 2, 0));
  s.key = format.FromColour(RGB(255, 0, 255));
  EXPECT_EQ(s.key, 0x7C1Fu);
  auto draw = [&](int mode) {
    SurfaceLock lock(surface.Get());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) lock.Put(x, y, 0x001F);  // blue
    DrawSprite(s, lock, colours, mode);
  };
  draw(100);
  EXPECT_EQ(Locked16(surface.Get(), 0, 0), 0x7C00u);  // red
  EXPECT_EQ(Locked16(surface.Get(), 1, 0), 0x001Fu);  // the key: the background
  EXPECT_EQ(Locked16(surface.Get(), 3, 1), 0x7FE0u);  // yellow
  s.alpha = 128;
  draw(1);
  // White (row 1, column 0) at 128 over blue: red and green 15 or 16 of 31, blue 31.
  std::uint32_t blend = Locked16(surface.Get(), 0, 1);
  EXPECT_NEAR(blend >> 10, 15.5, 0.5);
  EXPECT_NEAR(blend >> 5 & 31, 15.5, 0.5);
  EXPECT_EQ(blend & 31, 31u);
}

// Collects what OutputDebugStringA raises while it lives (no debugger is attached).
class DebuggerOutput {
 public:
  DebuggerOutput() : handler_(AddVectoredExceptionHandler(1, Catch)) { lines_.clear(); }
  DebuggerOutput(const DebuggerOutput&) = delete;
  DebuggerOutput& operator=(const DebuggerOutput&) = delete;
  ~DebuggerOutput() { RemoveVectoredExceptionHandler(handler_); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static LONG CALLBACK Catch(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD& r = *e->ExceptionRecord;
    if (r.ExceptionCode != DBG_PRINTEXCEPTION_C || r.NumberParameters < 2)
      return EXCEPTION_CONTINUE_SEARCH;
    lines_.push_back(reinterpret_cast<const char*>(r.ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  static std::vector<std::string> lines_;
  void* handler_;
};
std::vector<std::string> DebuggerOutput::lines_;

TEST(ImageTypes, AnUnknownTypeNamesItselfOnTheDebuggerOutput) {
  const std::string text = "GIF89a and then nothing an image loader knows";
  Image image;
  {
    DebuggerOutput output;
    EXPECT_FALSE(
        DecodeImage(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), image));
    ASSERT_EQ(output.Lines().size(), 1u);
    EXPECT_EQ(output.Lines()[0], "Error: CDXImage - Unsupported Image type.");
  }
  // A known type that is damaged fails without the line.
  const std::uint8_t cutBmp[] = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0};
  DebuggerOutput output;
  EXPECT_FALSE(DecodeImage(cutBmp, sizeof cutBmp, image));
  EXPECT_TRUE(output.Lines().empty());
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace quarn
