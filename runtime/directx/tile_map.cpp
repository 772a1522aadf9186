// Tile maps: making, cells, scrolling with and without wrap, drawing and the corner test.
#include "tile_map.h"

#include <algorithm>

#include "draw_modes.h"

namespace quarn {
namespace {

// The remainder moved into 0 to size - 1, as % keeps the sign of a negative value: -5 in 320 gives
// 315. A size of 0 gives 0 instead of a division by zero.
std::int64_t Wrapped(std::int64_t value, std::int64_t size) {
  if (size <= 0) return 0;
  value %= size;
  return value < 0 ? value + size : value;
}

}  // namespace

bool TileMap::Make(int w, int h, std::int32_t tile) {
  // The product is taken in 64 bits so that large sizes can't overflow before the comparison.
  if (w <= 0 || h <= 0 || std::int64_t{w} * h > kMostCells) return false;
  width = w;
  height = h;
  cells.assign(static_cast<std::size_t>(w) * h, tile);
  // A new map starts unscrolled; the view size and the wrap setting stay as they were.
  x = y = 0;
  return true;
}

std::int32_t TileMap::Cell(std::int64_t col, std::int64_t row) const {
  if (col < 0 || row < 0 || col >= width || row >= height) return 0;
  return cells[static_cast<std::size_t>(col + row * width)];
}

void TileMap::SetCell(std::int64_t col, std::int64_t row, std::int32_t tile) {
  if (col < 0 || row < 0 || col >= width || row >= height) return;
  cells[static_cast<std::size_t>(col + row * width)] = tile;
}

void TileMap::Scroll(const TileSet& tiles, int direction, std::int32_t amount) {
  if (direction < 0 || direction > 3) return;
  bool vertical = direction < 2;
  // Up and left lower the position, down and right raise it; a negative amount reverses this.
  std::int64_t sign = direction == 0 || direction == 2 ? -1 : 1;
  std::int64_t size = vertical ? std::int64_t{height} * tiles.sheet.frameHeight
                               : std::int64_t{width} * tiles.sheet.frameWidth;
  std::int32_t& position = vertical ? y : x;
  std::int64_t moved = position + sign * amount;
  if (wrap) {
    moved = Wrapped(moved, size);
  } else {
    // The furthest position that still fills the view: a 320 pixel map in a 200 pixel view stops
    // at 120. A map smaller than its view gives 0, which keeps the clamp's upper bound from
    // falling below its lower one.
    std::int64_t last = std::max<std::int64_t>(0, size - (vertical ? viewHeight : viewWidth));
    moved = std::clamp<std::int64_t>(moved, 0, last);
  }
  position = static_cast<std::int32_t>(moved);
}

void TileMap::Draw(const TileSet& tiles, SurfaceLock& surface, bool keyed) const {
  const Sprite& sheet = tiles.sheet;
  int tw = sheet.frameWidth, th = sheet.frameHeight;
  if (!surface.Pixels() || tw <= 0 || th <= 0 || width <= 0 || height <= 0) return;
  bool wraps = wrap || keyed;
  // Division rounded down, where / alone rounds towards zero. With x = -5 and tiles 32 wide,
  // firstCol is -1 and shiftX is 27, so the first tile is drawn at -27.
  std::int64_t firstCol = x / tw - (x % tw < 0), firstRow = y / th - (y % th < 0);
  int shiftX = static_cast<int>(x - firstCol * tw), shiftY = static_cast<int>(y - firstRow * th);
  // One tile for the division's remainder and one for the shift: a 100 pixel view of 32 pixel
  // tiles shifted by 31 needs 5 columns, as 4 would end at 97.
  int cols = viewWidth / tw + 2, rows = viewHeight / th + 2;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      std::int64_t col = firstCol + c, row = firstRow + r;
      if (wraps) col = Wrapped(col, width), row = Wrapped(row, height);
      if (col < 0 || row < 0 || col >= width || row >= height) continue;
      std::int32_t tile = cells[static_cast<std::size_t>(col + row * width)];
      // Numbers without a frame in the sheet leave the surface as it is, so -1 works as an empty
      // cell.
      if (tile < 0 || tile >= sheet.frames) continue;
      CopyFrame(sheet, tile, c * tw - shiftX, r * th - shiftY, surface, keyed);
    }
}

bool TileMap::Touches(const TileSet& tiles, const Sprite& sprite, std::int32_t tile) const {
  int tw = tiles.sheet.frameWidth, th = tiles.sheet.frameHeight;
  if (tw <= 0 || th <= 0 || width <= 0 || height <= 0) return false;
  const std::int64_t corners[4][2] = {
      {sprite.x, sprite.y},
      {std::int64_t{sprite.x} + sprite.frameWidth, sprite.y},
      {sprite.x, std::int64_t{sprite.y} + sprite.frameHeight},
      {std::int64_t{sprite.x} + sprite.frameWidth, std::int64_t{sprite.y} + sprite.frameHeight}};
  for (const auto& corner : corners) {
    // Adding the scroll position turns a screen position into a map position. A corner outside the
    // map is tested against the nearest edge cell, and the map is not wrapped here even when wrap
    // is set.
    std::int64_t col = std::clamp<std::int64_t>((corner[0] + x) / tw, 0, width - 1);
    std::int64_t row = std::clamp<std::int64_t>((corner[1] + y) / th, 0, height - 1);
    if (Cell(col, row) == tile) return true;
  }
  return false;
}

}  // namespace quarn
