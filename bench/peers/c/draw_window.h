/* The window of the drawing benchmarks' C peers, as a Quarn program opens it: a visible
 * window with a caption, a screen-sized back buffer made once and filled with the window
 * colour, and the copy of a rectangle of that buffer to the window after each drawing
 * command (GetDC, BitBlt, ReleaseDC). */
#include <stdio.h>
#include <windows.h>

struct draw_window {
  HWND window;
  HDC buffer;
  HBITMAP bitmap;
  HGDIOBJ first_bitmap;
};

static inline void pump_messages(void) {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

/* A visible window at 0, 0 of 640 x 480 pixels, painted once; NULL when the system cannot
 * make it. */
static inline HWND open_benchmark_window(const char* title) {
  WNDCLASSA class_info = {0};
  class_info.lpfnWndProc = DefWindowProcA;
  class_info.hInstance = GetModuleHandleA(NULL);
  class_info.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  class_info.lpszClassName = "BenchmarkPeer";
  if (!RegisterClassA(&class_info)) return NULL;
  HWND window = CreateWindowExA(0, "BenchmarkPeer", title,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE,
                                0, 0, 640, 480, NULL, NULL, class_info.hInstance, NULL);
  if (!window) return NULL;
  UpdateWindow(window);
  pump_messages();
  return window;
}

/* The window with its back buffer; 0 when the system cannot make one of them. */
static inline int open_draw_window(struct draw_window* w) {
  w->window = open_benchmark_window("D");
  if (!w->window) return 0;
  HDC screen = GetDC(w->window);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  w->buffer = CreateCompatibleDC(screen);
  w->bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(w->window, screen);
  if (!w->buffer || !w->bitmap) return 0;
  w->first_bitmap = SelectObject(w->buffer, w->bitmap);
  RECT all = {0, 0, width, height};
  FillRect(w->buffer, &all, GetSysColorBrush(COLOR_WINDOW));
  return 1;
}

/* Copies the rectangle from (left, top) to (right, bottom), right and bottom excluded, from
 * the back buffer to the window. */
static inline void show_rectangle(const struct draw_window* w, int left, int top, int right,
                                  int bottom) {
  HDC screen = GetDC(w->window);
  BitBlt(screen, left, top, right - left, bottom - top, w->buffer, left, top, SRCCOPY);
  ReleaseDC(w->window, screen);
}

/* Prints the colours of the pixels in the back buffer, as POINT reads them, on one line. */
static inline void print_pixels(const struct draw_window* w, const POINT* at, int count) {
  for (int i = 0; i < count; i++)
    printf("%lu ", (unsigned long)GetPixel(w->buffer, at[i].x, at[i].y));
  printf("\n");
}

static inline void close_draw_window(struct draw_window* w) {
  SelectObject(w->buffer, w->first_bitmap);
  DeleteObject(w->bitmap);
  DeleteDC(w->buffer);
  DestroyWindow(w->window);
}
