/* D1: 100,000 pixels, each of its own colour, set in the back buffer and shown one by one. */
#include "draw_window.h"

int main(void) {
  struct draw_window w;
  if (!open_draw_window(&w)) return 1;
  for (int i = 0; i < 100000; i++) {
    const int x = i * 7 % 400, y = i / 400;
    SetPixelV(w.buffer, x, y, (COLORREF)(i * 167));
    show_rectangle(&w, x, y, x + 1, y + 1);
  }
  const POINT at[] = {{0, 0}, {399, 249}, {123, 45}, {200, 100}};
  print_pixels(&w, at, 4);
  close_draw_window(&w);
  return 0;
}
