/* G3: a sphere of 64 segments (8,064 triangles) lit by one directional light, turned a little
 * each frame, 200 frames in a 640 x 480 window, with DirectDraw 7 and Direct3D 7's own
 * transform and lighting (DrawIndexedPrimitive). Prints the triangles of a frame and the
 * frames drawn, as the Quarn program does, and on standard error the device and the
 * milliseconds the frames took; exits with 1 when the picture is not there. */
#include <math.h>
#include <stdio.h>
#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

enum { WIDTH = 640, HEIGHT = 480, SEGMENTS = 64, FRAMES = 200 };
enum { VERTICES = SEGMENTS * (SEGMENTS - 1) + 2, TRIANGLES = 2 * SEGMENTS * (SEGMENTS - 1) };

struct vertex {
  float x, y, z, nx, ny, nz;
};

struct scene {
  HWND window;
  LPDIRECTDRAW7 draw;
  LPDIRECTDRAWSURFACE7 primary, back, depth;
  LPDIRECTDRAWCLIPPER clipper;
  LPDIRECT3D7 d3d;
  LPDIRECT3DDEVICE7 device;
};

static struct vertex vertices[VERTICES];
static WORD indexes[3 * TRIANGLES];

static void add_triangle(int* count, WORD a, WORD b, WORD c) {
  /* Front faces have their corners clockwise: (b - a) x (c - a) points out of the sphere. */
  const struct vertex *p = &vertices[a], *q = &vertices[b], *r = &vertices[c];
  float ux = q->x - p->x, uy = q->y - p->y, uz = q->z - p->z;
  float vx = r->x - p->x, vy = r->y - p->y, vz = r->z - p->z;
  float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  int outwards =
      nx * (p->x + q->x + r->x) + ny * (p->y + q->y + r->y) + nz * (p->z + q->z + r->z) > 0;
  indexes[(*count)++] = a;
  indexes[(*count)++] = outwards ? b : c;
  indexes[(*count)++] = outwards ? c : b;
}

/* The poles and SEGMENTS - 1 rings of SEGMENTS vertices of a unit sphere, the normals along
 * the radius; a fan at each pole and two triangles for each quad between the rings. */
static void make_sphere(void) {
  const double pi = 3.14159265358979323846;
  int v = 0, count = 0;
  vertices[v++] = (struct vertex){0, 1, 0, 0, 1, 0};
  for (int ring = 1; ring < SEGMENTS; ring++) {
    double theta = pi * ring / SEGMENTS;
    for (int side = 0; side < SEGMENTS; side++) {
      double phi = 2 * pi * side / SEGMENTS;
      float x = (float)(sin(theta) * cos(phi)), y = (float)cos(theta),
            z = (float)(sin(theta) * sin(phi));
      vertices[v++] = (struct vertex){x, y, z, x, y, z};
    }
  }
  vertices[v] = (struct vertex){0, -1, 0, 0, -1, 0};
  const int bottom = v, last_ring = 1 + (SEGMENTS - 2) * SEGMENTS;
  for (int side = 0; side < SEGMENTS; side++) {
    const int next = (side + 1) % SEGMENTS;
    add_triangle(&count, 0, 1 + side, 1 + next);
    add_triangle(&count, bottom, last_ring + side, last_ring + next);
    for (int ring = 0; ring < SEGMENTS - 2; ring++) {
      const int a = 1 + ring * SEGMENTS + side, b = 1 + ring * SEGMENTS + next;
      add_triangle(&count, a, b, b + SEGMENTS);
      add_triangle(&count, a, b + SEGMENTS, a + SEGMENTS);
    }
  }
}

static HRESULT CALLBACK take_z_format(DDPIXELFORMAT* format, void* chosen) {
  if (!(format->dwFlags & DDPF_ZBUFFER)) return D3DENUMRET_OK;
  *(DDPIXELFORMAT*)chosen = *format;
  return format->dwZBufferBitDepth == 16 ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

static int open_window(struct scene* s) {
  WNDCLASSA class_info = {0};
  class_info.lpfnWndProc = DefWindowProcA;
  class_info.hInstance = GetModuleHandleA(NULL);
  class_info.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  class_info.lpszClassName = "G3Peer";
  if (!RegisterClassA(&class_info)) return 0;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  RECT frame = {0, 0, WIDTH, HEIGHT};
  AdjustWindowRect(&frame, style, FALSE);
  s->window = CreateWindowExA(0, "G3Peer", "G3", style, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, NULL, NULL, class_info.hInstance, NULL);
  return s->window != NULL;
}

static LPDIRECTDRAWSURFACE7 make_surface(struct scene* s, DWORD caps, const DDPIXELFORMAT* format) {
  DDSURFACEDESC2 desc = {0};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = caps;
  if (!(caps & DDSCAPS_PRIMARYSURFACE)) {
    desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = WIDTH;
    desc.dwHeight = HEIGHT;
  }
  if (format) {
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = *format;
  }
  LPDIRECTDRAWSURFACE7 surface = NULL;
  return FAILED(IDirectDraw7_CreateSurface(s->draw, &desc, &surface, NULL)) ? NULL : surface;
}

/* The screen: DirectDraw windowed, the primary surface clipped to the window, a back surface
 * for the 3D device with a z-buffer attached, and the device. */
static int open_screen(struct scene* s) {
  if (FAILED(DirectDrawCreateEx(NULL, (void**)&s->draw, &IID_IDirectDraw7, NULL))) return 0;
  if (FAILED(IDirectDraw7_SetCooperativeLevel(s->draw, s->window, DDSCL_NORMAL))) return 0;
  if (!(s->primary = make_surface(s, DDSCAPS_PRIMARYSURFACE, NULL))) return 0;
  if (FAILED(IDirectDraw7_CreateClipper(s->draw, 0, &s->clipper, NULL))) return 0;
  IDirectDrawClipper_SetHWnd(s->clipper, 0, s->window);
  IDirectDrawSurface7_SetClipper(s->primary, s->clipper);
  if (!(s->back = make_surface(s, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, NULL))) return 0;
  if (FAILED(IDirectDraw7_QueryInterface(s->draw, &IID_IDirect3D7, (void**)&s->d3d))) return 0;
  DDPIXELFORMAT z = {0};
  IDirect3D7_EnumZBufferFormats(s->d3d, &IID_IDirect3DHALDevice, take_z_format, &z);
  if (!z.dwSize || !(s->depth = make_surface(s, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, &z)))
    return 0;
  if (FAILED(IDirectDrawSurface7_AddAttachedSurface(s->back, s->depth))) return 0;
  const GUID* kinds[] = {&IID_IDirect3DTnLHalDevice, &IID_IDirect3DHALDevice,
                         &IID_IDirect3DRGBDevice};
  const char* names[] = {"T&L HAL", "HAL", "RGB"};
  for (int i = 0; i < 3; i++) {
    if (SUCCEEDED(IDirect3D7_CreateDevice(s->d3d, kinds[i], s->back, &s->device))) {
      fprintf(stderr, "g3: the %s device\n", names[i]);
      return 1;
    }
  }
  return 0;
}

static void close_screen(struct scene* s) {
  if (s->device) IDirect3DDevice7_Release(s->device);
  if (s->d3d) IDirect3D7_Release(s->d3d);
  if (s->depth) IDirectDrawSurface7_Release(s->depth);
  if (s->back) IDirectDrawSurface7_Release(s->back);
  if (s->clipper) IDirectDrawClipper_Release(s->clipper);
  if (s->primary) IDirectDrawSurface7_Release(s->primary);
  if (s->draw) IDirectDraw7_Release(s->draw);
  if (s->window) DestroyWindow(s->window);
}

static D3DCOLORVALUE colour(float r, float g, float b) {
  D3DCOLORVALUE value;
  value.r = r, value.g = g, value.b = b, value.a = 1;
  return value;
}

/* The camera 3 units before the sphere, a perspective of half-width 0.5 at distance 1 across
 * the width, front plane 1 and back plane 5000; a white light along (1, -1, 1), a white
 * material and a little ambient light. */
static void set_up_scene(struct scene* s) {
  D3DVIEWPORT7 viewport = {0, 0, WIDTH, HEIGHT, 0.0f, 1.0f};
  IDirect3DDevice7_SetViewport(s->device, &viewport);
  const float front = 1, back = 5000, q = back / (back - front);
  D3DMATRIX view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
  D3DMATRIX projection = {2 * front / 1.0f, 0, 0, 0, 0, 2 * front / 0.75f, 0, 0, 0, 0, q, 1, 0, 0,
                          -q * front,       0};
  IDirect3DDevice7_SetTransform(s->device, D3DTRANSFORMSTATE_VIEW, &view);
  IDirect3DDevice7_SetTransform(s->device, D3DTRANSFORMSTATE_PROJECTION, &projection);
  D3DMATERIAL7 material = {0};
  material.diffuse = material.ambient = colour(1, 1, 1);
  IDirect3DDevice7_SetMaterial(s->device, &material);
  D3DLIGHT7 light = {0};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = colour(1, 1, 1);
  light.dvDirection.x = light.dvDirection.z = 0.57735f;
  light.dvDirection.y = -0.57735f;
  IDirect3DDevice7_SetLight(s->device, 0, &light);
  IDirect3DDevice7_LightEnable(s->device, 0, TRUE);
  IDirect3DDevice7_SetRenderState(s->device, D3DRENDERSTATE_LIGHTING, TRUE);
  IDirect3DDevice7_SetRenderState(s->device, D3DRENDERSTATE_AMBIENT, 0x00202020);
  IDirect3DDevice7_SetRenderState(s->device, D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
}

static void pump_messages(void) {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

/* One frame: the sphere turned by ANGLE about y, drawn on the back surface and copied to
 * the window. */
static int draw_frame(struct scene* s, float angle) {
  const float c = cosf(angle), n = sinf(angle);
  D3DMATRIX world = {c, 0, -n, 0, 0, 1, 0, 0, n, 0, c, 0, 0, 0, 0, 1};
  IDirect3DDevice7_Clear(s->device, 0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (FAILED(IDirect3DDevice7_BeginScene(s->device))) return 0;
  IDirect3DDevice7_SetTransform(s->device, D3DTRANSFORMSTATE_WORLD, &world);
  HRESULT drawn = IDirect3DDevice7_DrawIndexedPrimitive(s->device, D3DPT_TRIANGLELIST,
                                                        D3DFVF_XYZ | D3DFVF_NORMAL, vertices,
                                                        VERTICES, indexes, 3 * TRIANGLES, 0);
  IDirect3DDevice7_EndScene(s->device);
  if (FAILED(drawn)) return 0;
  POINT origin = {0, 0};
  ClientToScreen(s->window, &origin);
  RECT to = {origin.x, origin.y, origin.x + WIDTH, origin.y + HEIGHT};
  IDirectDrawSurface7_Blt(s->primary, &to, s->back, NULL, DDBLT_WAIT, NULL);
  pump_messages();
  return 1;
}

/* The colour at (x, y) of the back surface, without alpha. */
static DWORD back_pixel(struct scene* s, int x, int y) {
  DDSURFACEDESC2 desc = {0};
  desc.dwSize = sizeof desc;
  if (FAILED(IDirectDrawSurface7_Lock(s->back, NULL, &desc, DDLOCK_WAIT | DDLOCK_READONLY, NULL)))
    return 0;
  const BYTE* row = (const BYTE*)desc.lpSurface + y * desc.lPitch;
  const int bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
  DWORD value = 0;
  for (int i = 0; i < bytes && i < 4; i++) value |= (DWORD)row[x * bytes + i] << (8 * i);
  IDirectDrawSurface7_Unlock(s->back, NULL);
  return value & (desc.ddpfPixelFormat.dwRBitMask | desc.ddpfPixelFormat.dwGBitMask |
                  desc.ddpfPixelFormat.dwBBitMask);
}

int main(void) {
  struct scene s = {0};
  make_sphere();
  if (!open_window(&s) || !open_screen(&s)) {
    fprintf(stderr, "g3: no DirectDraw 7 screen with a Direct3D 7 device\n");
    close_screen(&s);
    return 1;
  }
  set_up_scene(&s);
  pump_messages();
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  int frames = 0;
  while (frames < FRAMES && draw_frame(&s, 0.05f * frames)) frames++;
  QueryPerformanceCounter(&end);
  /* The light falls on the sphere's middle; the corner is the cleared background. */
  const int lit = back_pixel(&s, WIDTH / 2, HEIGHT / 2) != 0 && back_pixel(&s, 2, 2) == 0;
  close_screen(&s);
  if (frames < FRAMES || !lit) {
    fprintf(stderr, "g3: %d frames drawn, the sphere %s\n", frames, lit ? "seen" : "not seen");
    return 1;
  }
  fprintf(stderr, "g3: %d frames in %.1f ms\n", frames,
          1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart);
  printf("%d %d\n", TRIANGLES, frames);
  return 0;
}
