// The tile-map file: little-endian int32 width and height, the cells row by row, the number of
// tile-animation records, and the records (six int32 values, the sixth counting the int32
// values that follow it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tile_map.h"

namespace quarn {

// Reads a map file into `map` (its size and cells, the position back at 0, 0) and its records
// into `tiles`; false, both unchanged, when the file cannot be read or is malformed.
bool LoadMapFile(const std::string& name, TileMap& map, TileSet& tiles);
// The same from the bytes of a map file.
bool DecodeMapFile(const std::vector<std::uint8_t>& bytes, TileMap& map, TileSet& tiles);
// Writes the map and the tile set's records; false when the file cannot be written.
bool SaveMapFile(const std::string& name, const TileMap& map, const TileSet& tiles);

}  // namespace quarn
