/* G2: 300 frames of a 640 x 480 view of 32 x 32 tiles over a 40 x 30 map that wraps, the
 * view moved 3 pixels right and 2 down before each frame; the tiles at the view's edges are
 * clipped to it. */
#include "graphics.h"

#define MAP_WIDTH 40
#define MAP_HEIGHT 30

int main(void) {
  struct dd_screen s;
  if (!open_screen(&s)) return 1;
  IDirectDrawSurface7* tiles = plain_surface(s.draw, TILE_SIZE * TILE_COUNT, TILE_SIZE);
  if (!tiles || !paint_surface(tiles, TILE_SIZE * TILE_COUNT, TILE_SIZE, tile_colour)) return 1;
  int x = 0, y = 0;
  for (int frame = 0; frame < 300; frame++) {
    x = (x + 3) % (MAP_WIDTH * TILE_SIZE);
    y = (y + 2) % (MAP_HEIGHT * TILE_SIZE);
    for (int row = 0; row <= SCREEN_HEIGHT / TILE_SIZE; row++)
      for (int col = 0; col <= SCREEN_WIDTH / TILE_SIZE; col++) {
        int cell_col = (x / TILE_SIZE + col) % MAP_WIDTH,
            cell_row = (y / TILE_SIZE + row) % MAP_HEIGHT;
        int tile = (cell_col + cell_row) % TILE_COUNT;
        int left = col * TILE_SIZE - x % TILE_SIZE, top = row * TILE_SIZE - y % TILE_SIZE;
        RECT from = {tile * TILE_SIZE, 0, tile * TILE_SIZE + TILE_SIZE, TILE_SIZE};
        if (left < 0) from.left -= left, left = 0;
        if (top < 0) from.top -= top, top = 0;
        if (left + from.right - from.left > SCREEN_WIDTH)
          from.right = from.left + SCREEN_WIDTH - left;
        if (top + from.bottom - from.top > SCREEN_HEIGHT)
          from.bottom = from.top + SCREEN_HEIGHT - top;
        if (from.right > from.left && from.bottom > from.top)
          IDirectDrawSurface7_BltFast(s.back, left, top, tiles, &from, DDBLTFAST_WAIT);
      }
    flip(&s);
  }
  printf("%u %u\n", back_pixel(&s, 0, 0), back_pixel(&s, 639, 479));
  IDirectDrawSurface7_Release(tiles);
  close_screen(&s);
  return 0;
}
