// The Direct3D 7 back end: a HAL device on the screen's back surface with a z-buffer
// attached, drawing render lists as pre-transformed, lit vertices (DrawPrimitive).
#pragma once
#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <map>
#include <memory>

#include "com_ptr.h"
#include "scene_render.h"

namespace quarn {

class Direct3DDevice {
 public:
  // A device on `back` (made with DDSCAPS_3DDEVICE), or nullptr when Direct3D 7 has no HAL
  // device for it or no z-buffer can be attached.
  static std::unique_ptr<Direct3DDevice> Make(IDirectDraw7* draw, IDirect3D7* direct3d,
                                              IDirectDrawSurface7* back);

  void Draw(const RenderList& list);

 private:
  Direct3DDevice() = default;
  void SetStates(const RenderList& list);
  // The device's copy of a texture, made at its first use.
  IDirectDrawSurface7* SurfaceOf(const Texture& texture);

  ComPtr<IDirectDrawSurface7> depth_;
  ComPtr<IDirect3DDevice7> device_;
  IDirectDraw7* draw_ = nullptr;
  std::map<std::uint64_t, ComPtr<IDirectDrawSurface7>> textures_;  // by texture id
  DWORD width_ = 0, height_ = 0;
};

}  // namespace quarn
