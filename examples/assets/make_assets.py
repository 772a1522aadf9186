#!/usr/bin/env python3
"""Draws the pictures and the level of the DirectX examples (coin-run.bas, map-editor.bas)
and writes them beside this script:

  tiles.bmp   four 32 x 32 tiles in a row: 0 grass, 1 path, 2 lava, 3 stone
  hero.bmp    the player, four 32 x 32 frames of a walk, on the key colour magenta
  coin.bmp    a coin turning, four 16 x 16 frames, on magenta
  level.map   the coin-run level: 60 x 15 cells, a path along row 7, lava pools and stones

The files are committed; run the script again after changing it. The pictures are 24-bit
bottom-up BMP files, the map is the run-time's map file (little-endian int32 width, height,
the cells row by row, then the number of animation records, here 0).
"""
import random
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
KEY = (255, 0, 255)
GRASS, PATH, LAVA, STONE = 0, 1, 2, 3
LEVEL_WIDTH, LEVEL_HEIGHT, PATH_ROW = 60, 15, 7


def bmp(pixels):
    """A 24-bit BMP of rows of (r, g, b), top row first."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) // 4 * 4
    body = b"".join(
        b"".join(bytes((b, g, r)) for (r, g, b) in row).ljust(stride, b"\0")
        for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(body), 0, 0, 54) + info + body


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def box(picture, left, top, width, height, colour):
    for y in range(max(top, 0), min(top + height, len(picture))):
        for x in range(max(left, 0), min(left + width, len(picture[0]))):
            picture[y][x] = colour


def disc(picture, cx, cy, rx, ry, colour):
    for y in range(len(picture)):
        for x in range(len(picture[0])):
            if rx > 0 and ry > 0 and ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                picture[y][x] = colour


def dappled(base, spots, seed):
    """A 32 x 32 tile of one colour with a few spots of others, the same every run."""
    chance = random.Random(seed)
    tile = canvas(32, 32, base)
    for _ in range(40):
        tile[chance.randrange(32)][chance.randrange(32)] = chance.choice(spots)
    return tile


def tiles():
    grass = dappled((60, 160, 60), [(40, 130, 40), (90, 190, 80)], 1)
    path = dappled((210, 180, 120), [(180, 150, 100), (230, 205, 150)], 2)
    lava = dappled((230, 70, 20), [(255, 160, 0), (180, 30, 10)], 3)
    stone = canvas(32, 32, (120, 120, 130))
    for y in (0, 15, 16, 31):
        box(stone, 0, y, 32, 1, (80, 80, 90))
    for x, top in ((0, 0), (16, 16), (31, 0)):
        box(stone, x, top, 1, 16, (80, 80, 90))
    row = [sum((t[y] for t in (grass, path, lava, stone)), []) for y in range(32)]
    return row


def hero():
    """Four frames of a walk: the legs swing, the arms swing the other way."""
    sheet = canvas(128, 32, KEY)
    for frame, swing in enumerate((0, 4, 0, -4)):
        left = frame * 32
        frame_picture = canvas(32, 32, KEY)
        disc(frame_picture, 16, 6, 5, 5, (250, 200, 160))      # head
        box(frame_picture, 11, 11, 10, 11, (40, 80, 200))       # body
        box(frame_picture, 8 - swing // 2, 12, 3, 8, (250, 200, 160))   # arms
        box(frame_picture, 21 + swing // 2, 12, 3, 8, (250, 200, 160))
        box(frame_picture, 12 + swing, 22, 3, 9, (60, 40, 30))  # legs
        box(frame_picture, 17 - swing, 22, 3, 9, (60, 40, 30))
        box(frame_picture, 14, 4, 1, 1, (0, 0, 0))              # eyes
        box(frame_picture, 18, 4, 1, 1, (0, 0, 0))
        for y in range(32):
            sheet[y][left:left + 32] = frame_picture[y]
    return sheet


def coin():
    sheet = canvas(64, 16, KEY)
    for frame, half_width in enumerate((7, 5, 2, 5)):
        picture = canvas(16, 16, KEY)
        disc(picture, 8, 8, half_width, 7, (200, 150, 0))
        disc(picture, 8, 8, max(half_width - 2, 0.6), 5, (255, 215, 0))
        for y in range(16):
            sheet[y][frame * 16:frame * 16 + 16] = picture[y]
    return sheet


def level():
    cells = [[GRASS] * LEVEL_WIDTH for _ in range(LEVEL_HEIGHT)]
    for col in range(LEVEL_WIDTH):
        cells[0][col] = cells[LEVEL_HEIGHT - 1][col] = STONE
        cells[PATH_ROW][col] = PATH
    for row in range(LEVEL_HEIGHT):
        cells[row][0] = cells[row][LEVEL_WIDTH - 1] = STONE
    # Pools above and below the path, never on the rows beside it.
    for left, top, width, height in ((8, 2, 4, 3), (15, 10, 5, 3), (24, 3, 3, 2), (30, 10, 4, 2),
                                     (38, 2, 6, 3), (47, 11, 3, 2), (52, 3, 4, 2)):
        for row in range(top, top + height):
            for col in range(left, left + width):
                cells[row][col] = LAVA
    flat = [cell for row in cells for cell in row]
    return (struct.pack("<ii", LEVEL_WIDTH, LEVEL_HEIGHT) + struct.pack("<%di" % len(flat), *flat)
            + struct.pack("<i", 0))


def main():
    (HERE / "tiles.bmp").write_bytes(bmp(tiles()))
    (HERE / "hero.bmp").write_bytes(bmp(hero()))
    (HERE / "coin.bmp").write_bytes(bmp(coin()))
    (HERE / "level.map").write_bytes(level())


if __name__ == "__main__":
    main()
