// The commands of tile maps: the tile set (172), making (174), loading (173) and saving (179)
// a map, drawing (175), scrolling (176, 177), cells (183, 169), sizes (180, 181, 182) and
// whether a sprite touches a tile (170).
#include <string>

#include "arguments.h"
#include "directx_module.h"
#include "image_loading.h"
#include "map_file.h"
#include "quarn/directx_commands.h"
#include "screen_arguments.h"

namespace quarn {
namespace {

// Carries out the script's tile map commands on the tile set and map that belong to a window. Each
// command first resolves its arguments, window first, and returns false as soon as one fails,
// before it changes anything. LoadTiles has to come first, since it creates the tile set together
// with an empty map, and the other commands need both. Loading, making and saving report their own
// failure to the script as a result of 0, which is not a command error.
struct MapTarget {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  TileSet* tiles = nullptr;
  TileMap* map = nullptr;
};

// The window argument with its screen and tile map: ErrorCode 25, 23, or 64 before LOADTILES.
bool MapArgument(Quarn& q, ParsedLine& line, MapTarget& t) {
  // The window must be resolved before the next lines, which dereference it.
  if (!ScreenArgument(q, line, 0, t.window, t.screen)) return false;
  t.tiles = DirectXModule::TilesOf(*t.window);
  t.map = DirectXModule::MapOf(*t.window);
  if (!t.tiles || !t.map) return q.Fail(ERR_NO_TILE_MAP), false;
  return true;
}

// The map target and `count` numbers after it.
bool MapAndNumbers(Quarn& q, ParsedLine& line, MapTarget& t, int count, std::int32_t* n) {
  // `n` must have room for `count` values; they are read from argument 1 on, after the window.
  return MapArgument(q, line, t) && NumberArguments(q, line, 1, count, n);
}

// The optional wrap flag at `index`; `wrap` is left as it is without it.
bool WrapArgument(Quarn& q, ParsedLine& line, int index, bool& wrap) {
  // Count includes the window, so with four arguments index 4 is absent and the caller's default
  // stands.
  if (line.Count <= index) return true;
  std::int32_t value = 0;
  if (!NumberArguments(q, line, index, 1, &value)) return false;
  wrap = value != 0;
  return true;
}

}  // namespace

bool LoadTiles(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  std::string name;
  std::int32_t n[3] = {};
  if (!ScreenArgument(q, line, 0, window, screen) || !TextArgument(q, line, 1, name) ||
      !NumberArguments(q, line, 2, 3, n))
    return false;
  // Both are built aside and handed over together once the sheet has been cut.
  auto tiles = std::make_unique<TileSet>();
  auto map = std::make_unique<TileMap>();
  Image image;
  bool loaded =
      LoadImageNamed(name, image) && tiles->sheet.Cut(image, screen->Colours(), n[0], n[1], n[2]);
  DirectXModule& directX = q.ModuleOf<DirectXModule>();
  // A failed load also drops the window's old tiles and map, so later map commands fail until
  // tiles are loaded again. Bad arguments, in contrast, return earlier and keep them.
  if (!loaded) return directX.ReplaceTiles(*window, nullptr, nullptr), ReturnInt(q, line, 0);
  // A new map's view covers the whole screen.
  map->viewWidth = screen->Width();
  map->viewHeight = screen->Height();
  directX.ReplaceTiles(*window, std::move(tiles), std::move(map));
  return ReturnInt(q, line, 1);
}

bool MakeMap(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t n[3] = {};
  bool wrap = false;
  if (!MapAndNumbers(q, line, t, 3, n) || !WrapArgument(q, line, 4, wrap)) return false;
  if (!t.map->Make(n[0], n[1], n[2])) return ReturnInt(q, line, 0);
  // The flag and the records change only after Make succeeds. Without the argument, wrapping is
  // turned off, as `wrap` started false.
  t.map->wrap = wrap;
  t.tiles->records.clear();
  return ReturnInt(q, line, 1);
}

bool LoadMap(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::string name;
  bool wrap = false;
  if (!MapArgument(q, line, t) || !TextArgument(q, line, 1, name)) return false;
  // Unlike MakeMap, leaving out the flag keeps the map's present setting. It can be read only now,
  // because the map pointer is null until MapArgument succeeds.
  wrap = t.map->wrap;
  if (!WrapArgument(q, line, 2, wrap)) return false;
  if (!LoadMapFile(name, *t.map, *t.tiles)) return ReturnInt(q, line, 0);
  // Decoding a map file does not touch the flag, so it is set here, and a failed load leaves it
  // alone.
  t.map->wrap = wrap;
  return ReturnInt(q, line, 1);
}

bool SaveMap(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::string name;
  if (!MapArgument(q, line, t) || !TextArgument(q, line, 1, name)) return false;
  return ReturnInt(q, line, SaveMapFile(name, *t.map, *t.tiles));
}

bool DrawMap(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t key = 0;
  if (!MapAndNumbers(q, line, t, line.Count - 1, &key)) return false;
  bool keyed = line.Count > 1;
  // The key stays on the sheet after this command, but a later draw without a key argument still
  // passes `keyed` as false.
  if (keyed) t.tiles->sheet.key = t.screen->ConvertColour(static_cast<COLORREF>(key));
  // The lock lives until the function returns, so it covers the whole draw.
  SurfaceLock lock(t.screen->Back());
  t.map->Draw(*t.tiles, lock, keyed);
  return true;
}

bool ScrollMap(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t n[2] = {};
  if (!MapAndNumbers(q, line, t, 2, n)) return false;
  t.map->Scroll(*t.tiles, n[0], n[1]);
  return true;
}

bool SetMapPosition(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t n[2] = {};
  if (!MapAndNumbers(q, line, t, 2, n)) return false;
  // The position is replaced outright, whereas ScrollMap hands its numbers to the map's Scroll
  // along with the tiles.
  t.map->x = n[0];
  t.map->y = n[1];
  return true;
}

bool ReadMapCell(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t n[2] = {};
  if (!MapAndNumbers(q, line, t, 2, n)) return false;
  return ReturnInt(q, line, t.map->Cell(n[0], n[1]));
}

bool WriteMapCell(Quarn& q, ParsedLine& line) {
  MapTarget t;
  std::int32_t n[3] = {};
  if (!MapAndNumbers(q, line, t, 3, n)) return false;
  // Changes the map in memory only; SaveMap has to be called to put it in a file.
  t.map->SetCell(n[0], n[1], n[2]);
  return true;
}

bool TileCount(Quarn& q, ParsedLine& line) {
  MapTarget t;
  // Counts the frames cut from the sheet, so it already answers after LoadTiles, before a map is
  // made or loaded.
  return MapArgument(q, line, t) && ReturnInt(q, line, t.tiles->sheet.frames);
}

bool MapWidth(Quarn& q, ParsedLine& line) {
  MapTarget t;
  return MapArgument(q, line, t) && ReturnInt(q, line, t.map->width);
}

bool MapHeight(Quarn& q, ParsedLine& line) {
  MapTarget t;
  return MapArgument(q, line, t) && ReturnInt(q, line, t.map->height);
}

bool TouchesTile(Quarn& q, ParsedLine& line) {
  MapTarget t;
  Sprite* sprite = nullptr;
  std::int32_t tile = 0;
  if (!MapArgument(q, line, t) || !SpriteArgument(q, line, 1, sprite) ||
      !NumberArguments(q, line, 2, 1, &tile))
    return false;
  // The sprite and the map are only examined; the script gets 1 for a touch and 0 for none.
  return ReturnInt(q, line, t.map->Touches(*t.tiles, *sprite, tile));
}

}  // namespace quarn
