// The draw modes of sprites, on a locked back surface, clipped to it.
#pragma once
#include "colour_space.h"
#include "sprite.h"
#include "surface.h"

namespace quarn {

// The mode that draws each sprite with its own (the sprite list's).
constexpr int kOwnMode = 300;

// Draws the sprite's current frame at its position with `mode` (kOwnMode: its own): 0 copy,
// 1 alpha, 2 half and half, 3 scaled, 4 and 5 shadow, 7 rotated and scaled, 8 and 9 mirrored,
// 10 stretched to its size 0 x 0 (nothing); 100 more honours the colour key; other modes draw
// as 0 (or 100).
void DrawSprite(const Sprite& sprite, SurfaceLock& surface, ColourSpace& colours, int mode);

// Copies frame `number` of `sheet` with its top-left corner at (left, top), clipped to the
// surface; with `keyed` the sheet's key pixels are left out. Sprites in modes 0 and 100 and
// the tiles of a map are drawn this way, row by row.
void CopyFrame(const Sprite& sheet, std::int32_t number, std::int64_t left, std::int64_t top,
               SurfaceLock& surface, bool keyed);

}  // namespace quarn
