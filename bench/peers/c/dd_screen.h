/* The DirectDraw screen of the graphics benchmarks' C peers, made as a Quarn program's
 * windowed screen is: the window of the drawing peers (draw_window.h), an IDirectDraw7 at the
 * normal cooperative level, the primary surface with a clipper on the window, and a 640 x 480
 * back surface in system memory; a frame is shown by a blit of the whole back surface,
 * stretched over the client area. The pictures are made in code with the colours that the
 * Quarn benchmarks' BMP files hold (run_bench.py writes those). */
#include <ddraw.h>

#include "draw_window.h"

#define SCREEN_WIDTH 640
#define SCREEN_HEIGHT 480
#define KEY_COLOUR 0xFF00FFu

struct dd_screen {
  HWND window;
  IDirectDraw7* draw;
  IDirectDrawSurface7* front;
  IDirectDrawSurface7* back;
  IDirectDrawClipper* clipper;
};

/* An off-screen surface of width x height in system memory, or NULL. */
static inline IDirectDrawSurface7* plain_surface(IDirectDraw7* draw, int width, int height) {
  DDSURFACEDESC2 request = {0};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  request.dwWidth = width;
  request.dwHeight = height;
  IDirectDrawSurface7* surface = NULL;
  if (IDirectDraw7_CreateSurface(draw, &request, &surface, NULL) != DD_OK) return NULL;
  return surface;
}

/* The window with its screen; 0 when a step fails. */
static inline int open_screen(struct dd_screen* s) {
  s->window = open_benchmark_window("G");
  if (!s->window) return 0;
  if (DirectDrawCreateEx(NULL, (void**)&s->draw, &IID_IDirectDraw7, NULL) != DD_OK) return 0;
  if (IDirectDraw7_SetCooperativeLevel(s->draw, s->window, DDSCL_NORMAL) != DD_OK) return 0;
  DDSURFACEDESC2 request = {0};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS;
  request.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (IDirectDraw7_CreateSurface(s->draw, &request, &s->front, NULL) != DD_OK) return 0;
  s->back = plain_surface(s->draw, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (!s->back) return 0;
  if (IDirectDraw7_CreateClipper(s->draw, 0, &s->clipper, NULL) != DD_OK) return 0;
  if (IDirectDrawClipper_SetHWnd(s->clipper, 0, s->window) != DD_OK) return 0;
  return IDirectDrawSurface7_SetClipper(s->front, s->clipper) == DD_OK;
}

/* Writes colour (x, y) of each pixel into a 32-bit surface; 0 when it cannot be locked. */
static inline int paint_surface(IDirectDrawSurface7* surface, int width, int height,
                                unsigned (*colour)(int x, int y)) {
  DDSURFACEDESC2 locked = {0};
  locked.dwSize = sizeof locked;
  if (IDirectDrawSurface7_Lock(surface, NULL, &locked, DDLOCK_WAIT, NULL) != DD_OK) return 0;
  for (int y = 0; y < height; y++) {
    unsigned* row = (unsigned*)((char*)locked.lpSurface + y * locked.lPitch);
    for (int x = 0; x < width; x++) row[x] = colour(x, y);
  }
  IDirectDrawSurface7_Unlock(surface, NULL);
  return 1;
}

static inline void clear_back(struct dd_screen* s) {
  DDBLTFX effects = {0};
  effects.dwSize = sizeof effects;
  IDirectDrawSurface7_Blt(s->back, NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

/* Shows the frame without waiting for the vertical blank, stretched over the client area. */
static inline void flip(struct dd_screen* s) {
  RECT client;
  GetClientRect(s->window, &client);
  POINT origin = {0, 0};
  ClientToScreen(s->window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  IDirectDrawSurface7_Blt(s->front, &client, s->back, NULL, DDBLT_WAIT, NULL);
  pump_messages();
}

/* The colour bits of the back surface's pixel at (x, y), as POINT reads them. */
static inline unsigned back_pixel(struct dd_screen* s, int x, int y) {
  DDSURFACEDESC2 locked = {0};
  locked.dwSize = sizeof locked;
  if (IDirectDrawSurface7_Lock(s->back, NULL, &locked, DDLOCK_WAIT, NULL) != DD_OK) return 0;
  unsigned pixel = ((unsigned*)((char*)locked.lpSurface + y * locked.lPitch))[x] & 0xFFFFFF;
  IDirectDrawSurface7_Unlock(s->back, NULL);
  return pixel;
}

static inline void close_screen(struct dd_screen* s) {
  IDirectDrawSurface7_Release(s->back);
  IDirectDrawClipper_Release(s->clipper);
  IDirectDrawSurface7_Release(s->front);
  IDirectDraw7_Release(s->draw);
  DestroyWindow(s->window);
}
