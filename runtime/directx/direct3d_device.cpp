// The Direct3D 7 back end: the HAL device with its z-buffer, texture surfaces, and the render
// list drawn as transformed and lit vertices with Direct3D's own depth test, blending and
// vertex fog.
#include "direct3d_device.h"

#include <cstring>
#include <vector>

#include "software_rasteriser.h"

namespace quarn {
namespace {

// Pre-transformed vertices: position and 1/w, diffuse colour, specular (its alpha keeps the
// share of the vertex's own colour against the fog), one set of texture coordinates.
struct DeviceVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
// DrawPrimitive finds its way through the vertices by these flags alone, so they must agree with
// the members of DeviceVertex and their order.
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Each z-buffer format without stencil bits replaces the one before, until one of 24 bits or more
// ends the search; if there are only shallower ones, the last offered stays. When none fits,
// `found` is left as it was, which Make notices by the missing DDPF_ZBUFFER flag.
HRESULT CALLBACK FirstDepthFormat(DDPIXELFORMAT* format, void* found) {
  if (!(format->dwFlags & DDPF_ZBUFFER) || format->dwStencilBitDepth != 0) return D3DENUMRET_OK;
  *static_cast<DDPIXELFORMAT*>(found) = *format;
  return format->dwZBufferBitDepth >= 24 ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

DeviceVertex VertexOf(const ScreenVertex& s) {
  // Direct3D puts pixel centres at whole coordinates, our rasteriser at halves.
  DWORD share = ChannelByte(1 - s.fog) << 24;
  // A corner at 10.5, the centre of our pixel 10, is handed over as 10.0.
  return {s.x - 0.5f, s.y - 0.5f, s.z, s.rhw, ArgbOf(s.colour), share, s.u, s.v};
}

}  // namespace

// The z-buffer is created and attached before the device, because a Direct3D 7 device takes up the
// depth surface its target has at creation. `draw` is kept as a plain pointer without a reference,
// so it must outlive the result: SurfaceOf still creates textures through it.
std::unique_ptr<Direct3DDevice> Direct3DDevice::Make(IDirectDraw7* draw, IDirect3D7* direct3d,
                                                     IDirectDrawSurface7* back) {
  DDSURFACEDESC2 described = {};
  described.dwSize = sizeof described;
  // The order matters: the pointers are tested before GetSurfaceDesc is called, and the
  // description is read only once that has succeeded. Surfaces of 8 bits or fewer are refused.
  if (!draw || !direct3d || !back || back->GetSurfaceDesc(&described) != DD_OK ||
      !(described.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) ||
      described.ddpfPixelFormat.dwRGBBitCount <= 8)
    return nullptr;
  DDPIXELFORMAT depthFormat = {};
  direct3d->EnumZBufferFormats(IID_IDirect3DHALDevice, FirstDepthFormat, &depthFormat);
  if (!(depthFormat.dwFlags & DDPF_ZBUFFER)) return nullptr;
  std::unique_ptr<Direct3DDevice> made(new Direct3DDevice());
  made->draw_ = draw;
  made->width_ = described.dwWidth, made->height_ = described.dwHeight;
  DDSURFACEDESC2 request = {};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  request.dwWidth = described.dwWidth, request.dwHeight = described.dwHeight;
  request.ddpfPixelFormat = depthFormat;
  if (draw->CreateSurface(&request, made->depth_.Receive(), nullptr) != DD_OK ||
      back->AddAttachedSurface(made->depth_.Get()) != DD_OK ||
      direct3d->CreateDevice(IID_IDirect3DHALDevice, back, made->device_.Receive()) != D3D_OK) {
    // A failure after the z-buffer was created may leave it attached to the caller's back surface,
    // so it is taken off before `made` goes.
    if (made->depth_) back->DeleteAttachedSurface(0, made->depth_.Get());
    return nullptr;
  }
  return made;
}

// Surfaces are kept by texture id, so changed pixels need a new id to be seen. A failure leaves an
// empty entry in the map: the texture is not tried again, and later calls return nullptr, which
// Draw answers with plain vertex colours.
IDirectDrawSurface7* Direct3DDevice::SurfaceOf(const Texture& texture) {
  auto found = textures_.find(texture.id);
  if (found != textures_.end()) return found->second.Get();
  ComPtr<IDirectDrawSurface7>& surface = textures_[texture.id];
  const Image& image = texture.pixels;
  DDSURFACEDESC2 request = {};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  // Direct3D keeps managed textures in system memory and moves them to video memory as they are
  // needed.
  request.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  request.dwWidth = static_cast<DWORD>(image.width),
  request.dwHeight = static_cast<DWORD>(image.height);
  request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
  // No alpha is declared for the texture's pixels; SetStates takes alpha from the diffuse colour
  // alone.
  request.ddpfPixelFormat.dwFlags = DDPF_RGB;
  request.ddpfPixelFormat.dwRGBBitCount = 32;
  request.ddpfPixelFormat.dwRBitMask = 0xFF0000;
  request.ddpfPixelFormat.dwGBitMask = 0xFF00;
  request.ddpfPixelFormat.dwBBitMask = 0xFF;
  if (image.width <= 0 || draw_->CreateSurface(&request, surface.Receive(), nullptr) != DD_OK)
    return surface.Reset(), nullptr;
  DDSURFACEDESC2 locked = {};
  locked.dwSize = sizeof locked;
  if (surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK)
    return surface.Reset(), nullptr;
  // Copied row by row, since lPitch may be more than the image's width * 4: a row of 100 pixels is
  // 400 bytes, but the next one starts lPitch bytes on.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.lpSurface) + y * locked.lPitch,
                &image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)],
                static_cast<std::size_t>(image.width) * 4);
  surface->Unlock(nullptr);
  return surface.Get();
}

// Sets what holds for the whole list. Draw changes only the texture, its colour operation,
// blending and depth writes afterwards, from run to run.
void Direct3DDevice::SetStates(const RenderList& list) {
  D3DVIEWPORT7 view = {0, 0, width_, height_, 0.0f, 1.0f};
  device_->SetViewport(&view);
  // With both fog modes at none, Direct3D reads the fog factor from the alpha of the specular
  // colour, where VertexOf puts it. SPECULARENABLE stays off because that colour carries nothing
  // to be added to the pixel.
  const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
      {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},  // the layer has culled already
      {D3DRENDERSTATE_LIGHTING, FALSE},         // and lit
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRENDERSTATE_DITHERENABLE, FALSE},
      {D3DRENDERSTATE_SPECULARENABLE, FALSE},
      {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {D3DRENDERSTATE_FOGENABLE, TRUE},
      {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
      {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE},
      {D3DRENDERSTATE_FOGCOLOR, RgbOf(list.fog)},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
  };
  for (const auto& state : states) device_->SetRenderState(state.first, state.second);
  const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stages[] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {D3DTSS_COLORARG2, D3DTA_DIFFUSE},  {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
      {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},  {D3DTSS_MAGFILTER, D3DTFG_POINT},
      {D3DTSS_MINFILTER, D3DTFN_POINT},   {D3DTSS_MIPFILTER, D3DTFP_NONE},
      {D3DTSS_ADDRESS, D3DTADDRESS_WRAP},
  };
  for (const auto& stage : stages) device_->SetTextureStageState(0, stage.first, stage.second);
}

// Triangles come first, then lines, then points, each in the order of the list. The clear stands
// before BeginScene, so a scene that cannot begin still has its background requested.
void Direct3DDevice::Draw(const RenderList& list) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, RgbOf(list.background), 1.0f, 0);
  if (device_->BeginScene() != D3D_OK) return;
  SetStates(list);
  // Triangles in runs of one texture and one blending.
  std::vector<DeviceVertex> run;
  const Texture* texture = nullptr;
  bool blended = false;
  // Draws the collected run with the current `texture` and `blended`, which it sees by reference;
  // it must therefore be called before either is changed.
  auto flush = [&]() {
    if (run.empty()) return;
    IDirectDrawSurface7* surface = texture ? SurfaceOf(*texture) : nullptr;
    device_->SetTexture(0, surface);
    // Without a surface the stage passes the diffuse colour through, so triangles whose texture is
    // absent or could not be made still appear.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, surface ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, blended);
    // Blended triangles are tested against the depth buffer but leave it alone, so they do not
    // hide what is drawn behind them later.
    device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, !blended);
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormat, run.data(),
                           static_cast<DWORD>(run.size()), 0);
    run.clear();
  };
  for (const ScreenTriangle& t : list.triangles) {
    // Only neighbours share a run: textures A, A, B, A make three runs, not two, because sorting
    // would change the drawing order. At the first triangle the run is empty and the flush does
    // nothing.
    if (t.texture != texture || t.blended != blended)
      flush(), texture = t.texture, blended = t.blended;
    for (const ScreenVertex& corner : t.corners) run.push_back(VertexOf(corner));
  }
  // No change of texture follows the last run, so it has to be drawn here.
  flush();
  texture = nullptr, blended = false;
  device_->SetTexture(0, nullptr);
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  // A blended last run leaves depth writes off; lines and points are drawn with them on.
  device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  for (const ScreenLine& line : list.lines)
    for (const ScreenVertex& end : line.ends) run.push_back(VertexOf(end));
  if (!run.empty())
    device_->DrawPrimitive(D3DPT_LINELIST, kVertexFormat, run.data(),
                           static_cast<DWORD>(run.size()), 0);
  run.clear();
  for (const ScreenVertex& point : list.points) run.push_back(VertexOf(point));
  if (!run.empty())
    device_->DrawPrimitive(D3DPT_POINTLIST, kVertexFormat, run.data(),
                           static_cast<DWORD>(run.size()), 0);
  device_->EndScene();
}

}  // namespace quarn
