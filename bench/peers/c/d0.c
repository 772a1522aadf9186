/* D0: start-up with an open window and its back buffer: the drawing benchmarks' baseline. */
#include "draw_window.h"

int main(void) {
  struct draw_window w;
  if (!open_draw_window(&w)) return 1;
  const POINT at[] = {{10, 10}};
  print_pixels(&w, at, 1);
  close_draw_window(&w);
  return 0;
}
