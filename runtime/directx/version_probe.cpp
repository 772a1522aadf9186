// The DirectX version probe: each step tried in turn, every object released and every library
// freed again.
#include "version_probe.h"

#include <windows.h>
#include <ddraw.h>
#include <objbase.h>

#include "com_ptr.h"
#include "windows_module.h"

namespace quarn {
namespace {

// The DirectMusic object and interface the probe asks for.
const GUID kDirectMusicClass = {
    0x636b9f10, 0x0c7d, 0x11d1, {0x95, 0xb2, 0x00, 0x20, 0xaf, 0xdc, 0x74, 0x21}};
const GUID kDirectMusicInterface = {
    0x6536115a, 0x7b2d, 0x11d2, {0xba, 0x18, 0x00, 0x00, 0xf8, 0x75, 0xac, 0x12}};

using Create = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

// Null for a missing library as for a missing procedure, so one check covers both.
FARPROC Find(HMODULE library, const char* name) {
  return library ? GetProcAddress(library, name) : nullptr;
}

// Nothing checks the type: F must match the procedure's real parameters and calling convention.
template <class F>
F As(FARPROC procedure) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(procedure));
}

// Returns the code it is given, so that a failing step can report and leave in one statement. The
// messages bring their own line ends because the debugger output adds none.
int Failed(int code, const char* message) {
  OutputDebugStringA(message);
  return code;
}

// The steps from version 3 upwards. The caller keeps ownership of both arguments, and each return
// value holds the version reached in its upper byte.
int ProbeAfterDirectInput(IDirectDraw* draw, HMODULE ddraw) {
  // DirectDraw wants a cooperative level before it creates surfaces; the normal level needs no
  // window.
  if (draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
    return Failed(0, "Couldn't Set coop level\r\n");
  DDSURFACEDESC request = {};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS;
  request.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ComPtr<IDirectDrawSurface> primary;
  if (draw->CreateSurface(&request, primary.Receive(), nullptr) != DD_OK)
    return Failed(0, "Couldn't CreateSurface\r\n");
  // Only whether the interface exists matters here; the pointer is not kept.
  if (!primary.As<IDirectDrawSurface3>(IID_IDirectDrawSurface3))
    return Failed(0x300, "Couldn't QI DDS3\r\n");
  if (!primary.As<IDirectDrawSurface4>(IID_IDirectDrawSurface4))
    return Failed(0x500, "Couldn't QI DDS4\r\n");
  {
    // Declared before the object so that it is destroyed after it: music must be released while
    // COM is still running. The block ends both before the next step.
    ComSession com;
    ComPtr<IUnknown> music;
    if (FAILED(CoCreateInstance(kDirectMusicClass, nullptr, CLSCTX_INPROC_SERVER,
                                kDirectMusicInterface, music.ReceiveVoid())))
      return Failed(0x600, "Couldn't create CLSID_DirectMusic\r\n");
  }
  // Looked up at run time, so a library without it ends the probe with a code instead of keeping
  // the program from starting.
  auto createEx = As<CreateEx>(Find(ddraw, "DirectDrawCreateEx"));
  if (!createEx) return Failed(0x601, "Couldn't GetProcAddress DirectDrawCreateEx\r\n");
  ComPtr<IUnknown> draw7;
  if (createEx(nullptr, draw7.ReceiveVoid(), IID_IDirectDraw7, nullptr) != DD_OK)
    return Failed(0x601, "Couldn't DirectDrawCreateEx\r\n");
  LoadedLibrary d3d8, helper;
  d3d8.Load("D3D8.DLL");
  if (!d3d8.Get()) return Failed(0x700, "Couldn't LoadLibrary D3D8.DLL\r\n");
  helper.Load("dpnhpast.dll");
  if (!helper.Get()) return Failed(0x800, "Couldn't LoadLibrary dpnhpast.dll\r\n");
  // Differs from the 0x800 of the step before only in the low byte, so both come out as version 8.
  return 0x801;
}

int ProbeCode() {
  // The libraries are declared before draw, so the object is released before the code behind it is
  // unloaded.
  LoadedLibrary ddraw, dinput;
  ddraw.Load("DDRAW.DLL");
  if (!ddraw.Get()) return Failed(0, "Couldn't LoadLibrary DDraw\r\n");
  auto create = As<Create>(Find(ddraw.Get(), "DirectDrawCreate"));
  if (!create) return Failed(0, "Couldn't GetProcAddress DirectDrawCreate\r\n");
  ComPtr<IDirectDraw> draw;
  if (create(nullptr, draw.Receive(), nullptr) != DD_OK)
    return Failed(0, "Couldn't create DDraw\r\n");
  if (!draw.As<IDirectDraw2>(IID_IDirectDraw2)) return Failed(0x100, "Couldn't QI DDraw2\r\n");
  dinput.Load("DINPUT.DLL");
  if (!dinput.Get()) return Failed(0x200, "Couldn't LoadLibrary DInput\r\n");
  // Finding the procedure is enough; no DirectInput object is created.
  if (!Find(dinput.Get(), "DirectInputCreateA"))
    return Failed(0x200, "Couldn't GetProcAddress DInputCreate\r\n");
  return ProbeAfterDirectInput(draw.Get(), ddraw.Get());
}

}  // namespace

// Drops the low byte, which tells apart steps within a version: 0x600 and 0x601 both give 6.
int ProbeDirectXVersion() { return ProbeCode() >> 8; }

}  // namespace quarn
