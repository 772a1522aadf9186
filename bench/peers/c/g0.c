/* G0: start-up of the graphics benchmarks: the window, its screen and one cleared frame. */
#include "graphics.h"

int main(void) {
  struct dd_screen s;
  if (!open_screen(&s)) return 1;
  clear_back(&s);
  flip(&s);
  printf("%u\n", back_pixel(&s, 0, 0));
  close_screen(&s);
  return 0;
}
