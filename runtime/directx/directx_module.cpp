// The DirectX module: the screens windows own, drawing and pixels on their back surfaces, and
// the desktop's own display mode given back before a full-screen window goes.
#include "directx_module.h"

#include "window_painter.h"
#include "windows_module.h"

namespace quarn {

DirectXModule::DirectXModule(Quarn& q, WindowPainter& painter) : engine_(q) {
  painter.Screens = this;
}

// The painter is reached through the engine: the windows module that held the one this
// module was installed into may have been replaced since.
DirectXModule::~DirectXModule() {
  CloseAll();
  if (!engine_.HasModule(ModuleSlot::kWindows)) return;
  auto* painter = static_cast<WindowPainter*>(engine_.ModuleOf<WindowsModule>().Drawing.get());
  if (painter && painter->Screens == this) painter->Screens = nullptr;
}

void DirectXModule::Attach(CQuarnWnd& window, std::unique_ptr<Screen> screen) {
  WindowScreen& owned = screens_[&window];
  owned.screen = std::move(screen);
  window.DxScreen = owned.screen.get();
  window.SpriteList = &owned.sprites;
}

void DirectXModule::ReplaceTiles(CQuarnWnd& window, std::unique_ptr<TileSet> tiles,
                                 std::unique_ptr<TileMap> map) {
  WindowScreen& owned = screens_[&window];
  owned.tiles = std::move(tiles);
  owned.map = std::move(map);
  window.TileSet = owned.tiles.get();
  window.TileMap = owned.map.get();
}

void DirectXModule::AttachScene(CQuarnWnd& window, std::unique_ptr<SceneEngine> scene) {
  WindowScreen& owned = screens_[&window];
  owned.scene = std::move(scene);
  window.Scene3D = owned.scene.get();
}

Object3D* DirectXModule::LiveObject(std::uint32_t value) const {
  if (value == 0) return nullptr;
  for (const auto& entry : screens_)
    if (entry.second.scene)
      if (Object3D* object = entry.second.scene->Find(value)) return object;
  return nullptr;
}

Sprite* DirectXModule::LiveSprite(std::uint32_t value) const {
  for (const auto& entry : screens_)
    for (const auto& sprite : entry.second.sprites)
      if (reinterpret_cast<std::uintptr_t>(sprite.get()) == value) return sprite.get();
  return nullptr;
}

void DirectXModule::CloseScreen(CQuarnWnd& window) {
  auto found = screens_.find(&window);
  if (found == screens_.end()) return;
  window.DxScreen = nullptr;
  window.Scene3D = nullptr;
  window.SpriteList = nullptr;
  window.TileSet = nullptr;
  window.TileMap = nullptr;
  screens_.erase(found);  // a full-screen screen restores the display mode as it goes
}

void DirectXModule::CloseAll() {
  while (!screens_.empty()) CloseScreen(*screens_.begin()->first);
}

void DirectXModule::Reset(Quarn&) { CloseAll(); }

// Full-screen screens go before any window does, so that the error box appears on the
// desktop in its own mode.
void DirectXModule::BeforeErrorBox(Quarn&) {
  for (auto it = screens_.begin(); it != screens_.end();) {
    CQuarnWnd* window = (it++)->first;
    if (ScreenOf(*window)->FullScreen()) CloseScreen(*window);
  }
}

HDC DirectXModule::BackSurfaceDC(CQuarnWnd& window) {
  Screen* screen = ScreenOf(window);
  HDC dc = nullptr;
  if (!screen || !screen->Back()) return nullptr;
  HRESULT result = screen->Back()->GetDC(&dc);
  if (result == DDERR_SURFACELOST && screen->Back()->Restore() == DD_OK)
    result = screen->Back()->GetDC(&dc);
  return result == DD_OK ? dc : nullptr;
}

void DirectXModule::ReleaseBackSurfaceDC(CQuarnWnd& window, HDC dc) {
  if (Screen* screen = ScreenOf(window))
    if (screen->Back() && dc) screen->Back()->ReleaseDC(dc);
}

bool DirectXModule::IsFullScreen(CQuarnWnd& window) {
  Screen* screen = ScreenOf(window);
  return screen && screen->FullScreen();
}

void DirectXModule::HandlePaint(CQuarnWnd& window, HDC) {
  if (Screen* screen = ScreenOf(window)) screen->Present();
}

void DirectXModule::WritePixel(CQuarnWnd& window, int x, int y, COLORREF colour) {
  Screen* screen = ScreenOf(window);
  if (!screen) return;
  SurfaceLock lock(screen->Back());
  if (lock.Pixels() && lock.Inside(x, y)) lock.Put(x, y, screen->ConvertColour(colour));
}

std::uint32_t DirectXModule::ReadPixel(CQuarnWnd& window, int x, int y) {
  Screen* screen = ScreenOf(window);
  if (!screen) return CLR_INVALID;
  SurfaceLock lock(screen->Back());
  if (!lock.Pixels() || !lock.Inside(x, y)) return CLR_INVALID;
  return screen->Format().ColourBits(lock.Get(x, y));
}

void DirectXModule::WindowDestroyed(CQuarnWnd& window) { CloseScreen(window); }

void InstallDirectX(Quarn& q) {
  auto& painter = static_cast<WindowPainter&>(*q.ModuleOf<WindowsModule>().Drawing);
  q.InstallModule(ModuleSlot::kDirectX, std::make_unique<DirectXModule>(q, painter));
}

}  // namespace quarn
