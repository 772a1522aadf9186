// The DirectX layer's part of a running program: the screens of windows, and how windows with
// a screen draw, paint and go.
#pragma once
#include <map>
#include <memory>

#include "drawing_context.h"
#include "module.h"
#include "quarn.h"
#include "scene_engine.h"
#include "screen.h"
#include "sprite.h"
#include "tile_map.h"

namespace quarn {

class WindowPainter;

class DirectXModule : public Module, public ScreenDrawing {
 public:
  static constexpr ModuleSlot kSlot = ModuleSlot::kDirectX;

  DirectXModule(Quarn& q, WindowPainter& painter);
  ~DirectXModule() override;

  // Gives `window` a new screen made by `create` (the screen it had goes first); the
  // creation's result, the screen kept only when it is 0.
  template <class Create>
  int OpenScreen(CQuarnWnd& window, Create create) {
    CloseScreen(window);
    auto screen = std::make_unique<Screen>();
    int result = create(*screen);
    if (result == 0) Attach(window, std::move(screen));
    return result;
  }
  // The screen of a window, or nullptr.
  static Screen* ScreenOf(CQuarnWnd& window) { return static_cast<Screen*>(window.DxScreen); }
  // The sprites of a window with a screen.
  static SpriteList& SpritesOf(CQuarnWnd& window) {
    return *static_cast<SpriteList*>(window.SpriteList);
  }
  // The tile set and map of a window, or nullptr before its first tile set.
  static TileSet* TilesOf(CQuarnWnd& window) { return static_cast<TileSet*>(window.TileSet); }
  static TileMap* MapOf(CQuarnWnd& window) { return static_cast<TileMap*>(window.TileMap); }
  // Gives the window a new tile set and an empty map over it; the old ones go.
  void ReplaceTiles(CQuarnWnd& window, std::unique_ptr<TileSet> tiles,
                    std::unique_ptr<TileMap> map);
  // The 3D engine of a window, or nullptr.
  static SceneEngine* SceneOf(CQuarnWnd& window) {
    return static_cast<SceneEngine*>(window.Scene3D);
  }
  // Gives a window that has just got its screen the 3D engine made on it.
  void AttachScene(CQuarnWnd& window, std::unique_ptr<SceneEngine> scene);
  // The live 3D object a program's value names, of any window, or nullptr.
  Object3D* LiveObject(std::uint32_t value) const;
  // The live sprite a program's value names, or nullptr.
  Sprite* LiveSprite(std::uint32_t value) const;
  void CloseScreen(CQuarnWnd& window);

  void Reset(Quarn&) override;
  void BeforeErrorBox(Quarn&) override;

  HDC BackSurfaceDC(CQuarnWnd& window) override;
  void ReleaseBackSurfaceDC(CQuarnWnd& window, HDC dc) override;
  bool IsFullScreen(CQuarnWnd& window) override;
  void HandlePaint(CQuarnWnd& window, HDC paintDC) override;
  void WritePixel(CQuarnWnd& window, int x, int y, COLORREF colour) override;
  std::uint32_t ReadPixel(CQuarnWnd& window, int x, int y) override;
  void WindowDestroyed(CQuarnWnd& window) override;

 private:
  void Attach(CQuarnWnd& window, std::unique_ptr<Screen> screen);
  void CloseAll();

  Quarn& engine_;
  // What a window with a screen owns; the sprites and the 3D engine go before their screen.
  struct WindowScreen {
    std::unique_ptr<Screen> screen;
    SpriteList sprites;
    std::unique_ptr<TileSet> tiles;
    std::unique_ptr<TileMap> map;
    std::unique_ptr<SceneEngine> scene;
  };
  std::map<CQuarnWnd*, WindowScreen> screens_;
};

// Installs the DirectX layer into an engine whose drawing layer is installed.
void InstallDirectX(Quarn& q);

}  // namespace quarn
