/* The pictures of the graphics benchmarks, the same colours as the BMP files that
 * run_bench.py writes for the Quarn programs: a 32 x 32 sprite, a disc on the key colour,
 * and four 32 x 32 tiles in a row. */
#include "dd_screen.h"

#define SPRITE_SIZE 32
#define TILE_SIZE 32
#define TILE_COUNT 4

static inline unsigned sprite_colour(int x, int y) {
  if ((x - 16) * (x - 16) + (y - 16) * (y - 16) > 225) return KEY_COLOUR;
  return (unsigned)(x * 8) << 16 | (unsigned)(y * 8) << 8 | 128;
}

static inline unsigned tile_colour(int x, int y) {
  return (unsigned)(x / TILE_SIZE * 60 + 20) << 16 | (unsigned)(x % TILE_SIZE * 8) << 8 |
         (unsigned)(y * 8);
}
