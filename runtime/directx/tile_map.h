// Tile sets and tile maps: a grid of tile numbers drawn from one image cut into tiles, with a
// scroll position, wrap-around, and the animation records that map files bring.
#pragma once
#include <cstdint>
#include <vector>

#include "colour_space.h"
#include "sprite.h"
#include "surface.h"

namespace quarn {

struct TileSet {
  Sprite sheet;  // the image cut into tiles, as a sprite's frames
  // The tile-animation records of the last map file read: six int32 values (the sixth the
  // count of those that follow) and the values that follow, kept as read.
  std::vector<std::vector<std::int32_t>> records;
};

// The most cells a map may have.
constexpr std::int64_t kMostCells = 16 * 1024 * 1024;

struct TileMap {
  int width = 0, height = 0;
  std::vector<std::int32_t> cells;  // col + row * width
  int viewWidth = 0, viewHeight = 0;
  std::int32_t x = 0, y = 0;
  bool wrap = false;

  // Makes the map width x height of `tile`; false, the map unchanged, for sizes out of range.
  bool Make(int w, int h, std::int32_t tile);
  // The cell, or 0 outside the map; writes outside it are ignored.
  std::int32_t Cell(std::int64_t col, std::int64_t row) const;
  void SetCell(std::int64_t col, std::int64_t row, std::int32_t tile);
  // Scrolls by `amount` pixels: 0 up, 1 down, 2 left, 3 right.
  void Scroll(const TileSet& tiles, int direction, std::int32_t amount);
  // The visible cells, one extra column and row, copied (or with `keyed` the key left out,
  // always wrapping) to the surface.
  void Draw(const TileSet& tiles, SurfaceLock& surface, bool keyed) const;
  // Whether a corner of the sprite lies on a cell holding `tile`.
  bool Touches(const TileSet& tiles, const Sprite& sprite, std::int32_t tile) const;
};

}  // namespace quarn
