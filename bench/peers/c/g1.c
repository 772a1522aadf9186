/* G1: 300 frames of 200 colour-keyed 32 x 32 sprites, each frame cleared, drawn and shown. */
#include "graphics.h"

/* Paints one sprite in code, blits it repeatedly into the back surface, and prints two pixels of
   the last frame, which flip copies rather than swaps away. */
int main(void) {
  struct dd_screen s;
  if (!open_screen(&s)) return 1;
  IDirectDrawSurface7* sprite = plain_surface(s.draw, SPRITE_SIZE, SPRITE_SIZE);
  if (!sprite || !paint_surface(sprite, SPRITE_SIZE, SPRITE_SIZE, sprite_colour)) return 1;
  /* Low and high bounds are equal, so exactly one colour is transparent. */
  DDCOLORKEY key = {KEY_COLOUR, KEY_COLOUR};
  IDirectDrawSurface7_SetColorKey(sprite, DDCKEY_SRCBLT, &key);
  RECT whole = {0, 0, SPRITE_SIZE, SPRITE_SIZE};
  for (int frame = 0; frame < 300; frame++) {
    clear_back(&s);
    /* BltFast does not clip: the remainders cap x at 607 and y at 447, keeping all 32 pixels
       inside 640 x 480. */
    for (int i = 0; i < 200; i++)
      IDirectDrawSurface7_BltFast(s.back, (i * 37 + frame * 3) % 608, (i * 53 + frame * 2) % 448,
                                  sprite, &whole, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    flip(&s);
  }
  printf("%u %u\n", back_pixel(&s, 372, 409), back_pixel(&s, 364, 413));
  IDirectDrawSurface7_Release(sprite);
  close_screen(&s);
  return 0;
}
