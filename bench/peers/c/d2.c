/* D2: 100,000 short lines, each with a pen of its own colour, drawn in the back buffer and
 * shown one by one. */
#include "draw_window.h"

int main(void) {
  struct draw_window w;
  if (!open_draw_window(&w)) return 1;
  for (int i = 0; i < 100000; i++) {
    const int x = i * 7 % 390, y = i * 13 % 290, x2 = x + 1 + i % 10, y2 = y + i % 7;
    HPEN pen = CreatePen(PS_SOLID, 1, (COLORREF)(i * 167));
    HGDIOBJ old = SelectObject(w.buffer, pen);
    MoveToEx(w.buffer, x, y, NULL);
    LineTo(w.buffer, x2, y2);
    SelectObject(w.buffer, old);
    DeleteObject(pen);
    show_rectangle(&w, min(x, x2), min(y, y2), max(x, x2) + 1, max(y, y2) + 1);
  }
  const POINT at[] = {{99999 * 7 % 390, 99999 * 13 % 290},
                      {99998 * 7 % 390, 99998 * 13 % 290},
                      {99997 * 7 % 390, 99997 * 13 % 290},
                      {200, 150}};
  print_pixels(&w, at, 4);
  close_draw_window(&w);
  return 0;
}
