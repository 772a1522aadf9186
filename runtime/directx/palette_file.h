// Palettes taken from the colour table of a bitmap: a bitmap resource or a .bmp file.
#pragma once
#include <string>

#include "screen.h"

namespace quarn {

// Writes the colour table of the bitmap `name` (a bitmap resource of the executable, else a
// file) over the first entries of `palette`, as many as the table holds. False, `palette`
// unchanged, when there is no such bitmap, it has more than 8 bits per pixel or its headers
// are incomplete.
bool ReadBitmapPalette(const std::string& name, Palette& palette);

// The same from the bytes of a bitmap's information header and what follows it.
bool PaletteFromInfo(const unsigned char* info, std::size_t size, Palette& palette);

}  // namespace quarn
