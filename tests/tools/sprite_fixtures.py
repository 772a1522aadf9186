#!/usr/bin/env python3
"""Writes the image files of the sprite-loading cases from the formats' published layouts.

    sprite_fixtures.py case formats    the case that loads each format (stdout)
    sprite_fixtures.py case bad        the case of broken files of each format (stdout)
    sprite_fixtures.py file sheet.bmp  the sprite sheet of the draw-mode cases (a file section)
    sprite_fixtures.py files DIR       every good and bad file and two map files into DIR (the
                                       seeds of the loaders' fuzz test)

Every good file holds the same 4 x 2 picture (rows top-down), so that each format's pixels are
known; formats that keep fewer bits than 8 a channel, or a single grey channel, hold what that
encoding makes of it, worked out here. The run-time's loader is not used.
"""
import struct
import sys
from pathlib import Path

from map_file import write_map

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
BLACK, YELLOW, BROWN, SLATE = (0, 0, 0), (255, 255, 0), (128, 64, 32), (16, 32, 48)
PICTURE = [[RED, GREEN, BLUE, WHITE], [BLACK, YELLOW, BROWN, SLATE]]
GREYS = [[0, 64, 128, 255], [16, 200, 96, 32]]
PALETTE = [RED, GREEN, BLUE, WHITE, BLACK, YELLOW, BROWN, SLATE]  # indexed formats' entries
MONO = [[WHITE, BLACK, WHITE, BLACK], [BLACK, BLACK, WHITE, WHITE]]
WIDTH, HEIGHT = 4, 2


def runs(values, longest):
    """(value, count) of each run of equal neighbours, at most `longest` long."""
    i = 0
    while i < len(values):
        j = i
        while j + 1 < len(values) and values[j + 1] == values[i] and j - i + 1 < longest:
            j += 1
        yield values[i], j - i + 1
        i = j + 1


def grey(rows):
    return [[(v, v, v) for v in row] for row in rows]


def indexes(rows, palette=PALETTE):
    return [[palette.index(p) for p in row] for row in rows]


# BMP ------------------------------------------------------------------------------------------

def bmp_file(info, table, pixels):
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + table + pixels


def bmp_info(width, height, bits, compression=0, colours=0, size_image=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image,
                       2835, 2835, colours, 0)


def bmp_table(palette):
    return b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def bmp_rows(rows, pack, top_down=False):
    ordered = rows if top_down else list(reversed(rows))
    return b"".join(pad4(pack(row)) for row in ordered)


def pack_bits(values, bits):
    out, acc, count = bytearray(), 0, 0
    for v in values:
        acc = acc << bits | v
        count += bits
        if count == 8:
            out.append(acc)
            acc, count = 0, 0
    if count:
        out.append(acc << (8 - count))
    return bytes(out)


def bmp_indexed(bits, top_down=False):
    rows = indexes(MONO, [BLACK, WHITE]) if bits == 1 else indexes(PICTURE)
    palette = [BLACK, WHITE] if bits == 1 else PALETTE
    pixels = bmp_rows(rows, lambda row: pack_bits(row, bits), top_down)
    height = -HEIGHT if top_down else HEIGHT
    return bmp_file(bmp_info(WIDTH, height, bits, colours=len(palette)), bmp_table(palette), pixels)


def bmp_true(bits):
    if bits == 24:
        pack = lambda row: b"".join(bytes((b, g, r)) for (r, g, b) in row)
    else:
        pack = lambda row: b"".join(bytes((b, g, r, 0)) for (r, g, b) in row)
    return bmp_file(bmp_info(WIDTH, HEIGHT, bits), b"", bmp_rows(PICTURE, pack))


def to555(c):
    r, g, b = c
    return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3


def to565(c):
    r, g, b = c
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def bmp_16(fields):
    if fields:
        pack = lambda row: b"".join(struct.pack("<H", to565(c)) for c in row)
        masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
        return bmp_file(bmp_info(WIDTH, HEIGHT, 16, compression=3), masks, bmp_rows(PICTURE, pack))
    pack = lambda row: b"".join(struct.pack("<H", to555(c)) for c in row)
    return bmp_file(bmp_info(WIDTH, HEIGHT, 16), b"", bmp_rows(PICTURE, pack))


def bmp_32_fields():
    """Blue in the top byte, then green, then red: masks that are not the default ones."""
    pack = lambda row: b"".join(struct.pack("<I", b << 24 | g << 16 | r << 8) for (r, g, b) in row)
    masks = struct.pack("<III", 0xFF00, 0xFF0000, 0xFF000000)
    return bmp_file(bmp_info(WIDTH, HEIGHT, 32, compression=3), masks, bmp_rows(PICTURE, pack))


def rle8_codes(rows):
    """Bottom row first: a run, an absolute run, an end of line each; an end of bitmap."""
    out = bytearray()
    for row in reversed(rows):
        out += bytes((1, row[0]))               # a run of one
        out += bytes((0, 3)) + bytes(row[1:]) + b"\0"  # three absolute, padded to a word
        out += b"\0\0"
    return bytes(out + b"\0\1")


def rle4_codes(rows):
    """The bottom row as three absolute nibbles and a run of one, the top row as two runs of
    two alternating nibbles."""
    bottom, top = rows[1], rows[0]
    out = bytes((0, 3, bottom[0] << 4 | bottom[1], bottom[2] << 4, 1, bottom[3] << 4, 0, 0))
    out += bytes((2, top[0] << 4 | top[1], 2, top[2] << 4 | top[3], 0, 0))
    return out + b"\0\1"


def bmp_rle(bits, codes=None):
    data = codes if codes is not None else (rle8_codes if bits == 8 else rle4_codes)(indexes(PICTURE))
    info = bmp_info(WIDTH, HEIGHT, bits, compression=1 if bits == 8 else 2, colours=8,
                    size_image=len(data))
    return bmp_file(info, bmp_table(PALETTE), data)


# TGA ------------------------------------------------------------------------------------------

def tga_header(kind, bits, map_length=0, map_bits=0, top_down=False, width=WIDTH, height=HEIGHT,
               ident=b""):
    return struct.pack("<BBBHHBHHHHBB", len(ident), 1 if map_length else 0, kind, 0, map_length,
                       map_bits, 0, 0, width, height, bits, 0x20 if top_down else 0) + ident


def tga_pixel(c, bits):
    r, g, b = c
    if bits == 16:
        return struct.pack("<H", to555(c))
    return bytes((b, g, r)) + (b"\xff" if bits == 32 else b"")


def tga_rle(pixels):
    """Packets over the whole image: a run for equal neighbours, else raw packets of one."""
    out = bytearray()
    for value, count in runs(pixels, 128):
        out += (bytes((0x80 | (count - 1),)) if count > 1 else b"\0") + value
    return bytes(out)


def tga(kind, bits, top_down=False, rle=False):
    if kind == 1:
        rows, entry = indexes(PICTURE), lambda v: bytes((v,))
    elif kind == 3:
        rows, entry = GREYS, lambda v: bytes((v,))
    else:
        rows, entry = PICTURE, lambda c: tga_pixel(c, bits)
    ordered = rows if top_down else list(reversed(rows))
    pixels = [entry(v) for row in ordered for v in row]
    if rle:
        pixels[1:3] = [pixels[1], pixels[1]]  # a repeated pixel for a run packet
    data = tga_rle(pixels) if rle else b"".join(pixels)
    colour_map = b"".join(bytes((b, g, r)) for (r, g, b) in PALETTE) if kind == 1 else b""
    header = tga_header(kind + (8 if rle else 0), bits, len(PALETTE) if kind == 1 else 0,
                        24 if kind == 1 else 0, top_down, ident=b"id")
    return header + colour_map + data


def tga_expected(kind, bits, rle, top_down=False):
    if kind == 3:
        rows = grey(GREYS)
    elif bits == 16:
        rows = [[tuple((v >> 3) * 255 // 31 for v in c) for c in row] for row in PICTURE]
    else:
        rows = [row[:] for row in PICTURE]
    if rle:  # the second pixel of the first row stored repeated over the third
        first = rows[0] if top_down else rows[1]
        first[2] = first[1]
    return rows


# PCX ------------------------------------------------------------------------------------------

def pcx_rle(line):
    out = bytearray()
    for value, count in runs(line, 63):
        out += bytes((0xC0 | count, value)) if count > 1 or value >= 0xC0 else bytes((value,))
    return bytes(out)


def pcx_header(planes, line_bytes, width=WIDTH, height=HEIGHT):
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72)
    header += b"\0" * 48 + b"\0" + bytes((planes,)) + struct.pack("<HH", line_bytes, 1)
    return header.ljust(128, b"\0")


def pcx(planes):
    line_bytes = WIDTH  # even already
    lines = []
    for row in PICTURE:
        if planes == 1:
            lines.append(bytes(PALETTE.index(c) for c in row))
        else:
            lines.append(b"".join(bytes(c[k] for c in row) for k in range(3)))
    data = b"".join(pcx_rle(line) for line in lines)
    tail = b"\x0c" + b"".join(bytes(c) for c in PALETTE).ljust(768, b"\0") if planes == 1 else b""
    return pcx_header(planes, line_bytes) + data + tail


# PSD ------------------------------------------------------------------------------------------

def packbits(row):
    out = bytearray()
    for value, count in runs(row, 128):
        out += (struct.pack("b", 1 - count) if count > 1 else b"\0") + bytes((value,))
    return bytes(out)


def psd(mode, rle, width=WIDTH, height=HEIGHT, planes=None, extra_channel=False):
    if planes is None:
        if mode == 3:
            planes = [[bytes(c[k] for c in row) for row in PICTURE] for k in range(3)]
        elif mode == 1:
            planes = [[bytes(row) for row in GREYS]]
        else:
            planes = [[bytes(PALETTE.index(c) for c in row) for row in PICTURE]]
        if extra_channel:
            planes.append([b"\xff" * width for _ in range(height)])
    colour_data = b""
    if mode == 2:
        table = PALETTE + [BLACK] * (256 - len(PALETTE))
        colour_data = b"".join(bytes(c[k] for c in table) for k in range(3))
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, len(planes), height, width, 8, mode)
    sections = struct.pack(">I", len(colour_data)) + colour_data
    sections += struct.pack(">I", 4) + b"8BIM" + struct.pack(">I", 0)  # resources, layers
    if rle:
        coded = [[packbits(row) for row in plane] for plane in planes]
        counts = b"".join(struct.pack(">H", len(row)) for plane in coded for row in plane)
        data = struct.pack(">H", 1) + counts + b"".join(row for plane in coded for row in plane)
    else:
        data = struct.pack(">H", 0) + b"".join(row for plane in planes for row in plane)
    return header + sections + data


# JPEG -----------------------------------------------------------------------------------------

class BitWriter:
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> i & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # a stuffed zero after every 0xFF
                self.acc, self.count = 0, 0

    def done(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def segment(marker, body):
    return bytes((0xFF, marker)) + struct.pack(">H", len(body) + 2) + body


def jpeg(blocks):
    """A baseline JPEG of 8 x 8 blocks side by side, each of one colour, sampled 1:1, with a
    quantisation table of ones: each block is its DC coefficient and an end of block.
    DC categories have 4-bit codes (0000 for category 0 and so on), EOB the 2-bit code 00."""
    ycc = []
    for (r, g, b) in blocks:
        y = 0.299 * r + 0.587 * g + 0.114 * b
        cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128
        cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128
        ycc.append([min(255, max(0, round(v))) for v in (y, cb, cr)])
    dqt = segment(0xDB, b"\0" + b"\1" * 64)
    sof = segment(0xC0, struct.pack(">BHHB", 8, 8, 8 * len(blocks), 3) +
                  b"".join(bytes((k + 1, 0x11, 0)) for k in range(3)))
    dc_lengths = bytes((0, 0, 0, 12) + (0,) * 12)
    ac_lengths = bytes((0, 2) + (0,) * 14)
    dht = segment(0xC4, b"\x00" + dc_lengths + bytes(range(12)) + b"\x10" + ac_lengths +
                  b"\x00\xf0")
    sos = segment(0xDA, b"\3" + b"".join(bytes((k + 1, 0)) for k in range(3)) + b"\0\x3f\0")
    bits, previous = BitWriter(), [0, 0, 0]
    for block in ycc:
        for k in range(3):
            dc = 8 * (block[k] - 128)
            diff, previous[k] = dc - previous[k], dc
            size = abs(diff).bit_length()
            bits.put(size, 4)
            if size:
                bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
            bits.put(0, 2)  # end of block
    return b"\xff\xd8" + dqt + sof + dht + sos + bits.done() + b"\xff\xd9"


JPEG_BLOCKS = [RED, BLUE]


# The cases ------------------------------------------------------------------------------------

# name -> (bytes, expected rows top-down, tolerance of each channel)
def good_files():
    mono = [row[:] for row in MONO]
    files = {
        "bmp1.bmp": (bmp_indexed(1), mono, 0),
        "bmp4.bmp": (bmp_indexed(4), PICTURE, 0),
        "bmp8.bmp": (bmp_indexed(8), PICTURE, 0),
        "bmp8top.bmp": (bmp_indexed(8, top_down=True), PICTURE, 0),
        "bmp16.bmp": (bmp_16(False), [[tuple((v >> 3) * 255 // 31 for v in c) for c in row]
                                      for row in PICTURE], 0),
        "bmp565.bmp": (bmp_16(True), [[((c[0] >> 3) * 255 // 31, (c[1] >> 2) * 255 // 63,
                                        (c[2] >> 3) * 255 // 31) for c in row]
                                      for row in PICTURE], 0),
        "bmp24.bmp": (bmp_true(24), PICTURE, 0),
        "bmp32.bmp": (bmp_true(32), PICTURE, 0),
        "fields32.bmp": (bmp_32_fields(), PICTURE, 0),
        "rle8.bmp": (bmp_rle(8), PICTURE, 0),
        "rle4.bmp": (bmp_rle(4), PICTURE, 0),
        "mapped.tga": (tga(1, 8), tga_expected(1, 8, False), 0),
        "mappedrle.tga": (tga(1, 8, rle=True), tga_expected(1, 8, True), 0),
        "true24.tga": (tga(2, 24), tga_expected(2, 24, False), 0),
        "true32rle.tga": (tga(2, 32, top_down=True, rle=True), tga_expected(2, 32, True, top_down=True), 0),
        "true16.tga": (tga(2, 16), tga_expected(2, 16, False), 0),
        "grey.tga": (tga(3, 8), tga_expected(3, 8, False), 0),
        "greyrle.tga": (tga(3, 8, rle=True), tga_expected(3, 8, True), 0),
        "indexed.pcx": (pcx(1), PICTURE, 0),
        "planes.pcx": (pcx(3), PICTURE, 0),
        "rgb.psd": (psd(3, False), PICTURE, 0),
        "rgbrle.psd": (psd(3, True, extra_channel=True), PICTURE, 0),
        "grey.psd": (psd(1, True), grey(GREYS), 0),
        "indexed.psd": (psd(2, False), PICTURE, 0),
        # Two 8 x 8 blocks: the case reads one pixel of each.
        "blocks.jpg": (jpeg(JPEG_BLOCKS), [JPEG_BLOCKS], 3),
    }
    return files


def huge_bmp():
    return bmp_file(bmp_info(20000, 20000, 24), b"", b"")


def corrupt_rle8():
    return bmp_rle(8, bytes((1, 0, 0, 9, 1, 2)))  # an absolute run of 9 in a row of 4, cut


def bad_files():
    """name -> bytes: per format a cut file, a 20000 x 20000 claim with nothing after it, and
    damaged compressed data."""
    good = {name: data for name, (data, _, _) in good_files().items()}
    return {
        "empty.tga": b"",
        "text.pcx": b"hello, this is no image at all\r\n",
        "cut.bmp": good["rle8.bmp"][:len(good["rle8.bmp"]) - 8],
        "huge.bmp": huge_bmp(),
        "badrle.bmp": corrupt_rle8(),
        "runpast.bmp": bmp_rle(8, bytes((9, 1, 0, 1))),  # a run of 9 in a row of 4
        "cut.tga": good["true24.tga"][:-5],
        "huge.tga": tga_header(2, 24, width=20000, height=20000),
        "badrle.tga": tga_header(10, 24) + bytes((0xFF, 1, 2, 3)),  # a run of 128 past 8
        "nomap.tga": tga_header(1, 8) + b"\0" * 8,  # colour-mapped without a map
        "cut.pcx": good["planes.pcx"][:130],
        "huge.pcx": pcx_header(3, 20000, width=20000, height=20000),
        "badrle.pcx": pcx_header(3, WIDTH) + bytes((0xC0, 5)) * 40,  # runs of none
        "nopalette.pcx": good["indexed.pcx"][:-769],
        "cut.psd": good["rgbrle.psd"][:-3],
        "huge.psd": psd(3, False, width=20000, height=20000, planes=[[], [], []]),
        "badrle.psd": psd(1, True, planes=[[b"\1\2\3\4\5", b"\1\2\3\4\5"]]),  # rows too long
        "sections.psd": good["rgb.psd"][:26] + b"\xff\xff\xff\xff",
        "cut.jpg": good["blocks.jpg"][:40],
        "huge.jpg": b"\xff\xd8" + segment(0xC0, struct.pack(">BHHB", 8, 20000, 20000, 1) +
                                          b"\1\x11\0") + b"\xff\xd9",
        "text.jpg": b"\xff\xd8\xff" + b"not really a JPEG" * 4,
    }


MAGENTA, CYAN, GREY = (255, 0, 255), (0, 255, 255), (128, 128, 128)


def sheet():
    """64 x 32 of 16 x 16 frames, numbered left to right, then top to bottom: 0 red with the
    key (magenta) at (0, 0) and white at (1, 2); 1 green with a red 2 x 2 top-left corner;
    2 white; 3 yellow; 4 cyan; 5 blue; 6 black; 7 grey."""
    colours = [RED, GREEN, WHITE, YELLOW, CYAN, BLUE, BLACK, GREY]
    rows = [[colours[(y // 16) * 4 + x // 16] for x in range(64)] for y in range(32)]
    rows[0][0], rows[2][1] = MAGENTA, WHITE
    for y in range(2):
        for x in range(16, 18):
            rows[y][x] = RED
    pack = lambda row: b"".join(bytes((b, g, r)) for (r, g, b) in row)
    return bmp_file(bmp_info(64, 32, 24), b"", bmp_rows(rows, pack))


def escaped(data):
    return "".join("{x:%02X}" % b for b in data) + "{eol}"


def hexed(c):
    return "%X" % (c[0] << 16 | c[1] << 8 | c[2])


FORMATS_HEAD = """\
' Every image format the loader reads, each file holding a known 4 x 2 picture (written by
' tests/tools/sprite_fixtures.py from the formats' layouts), loaded as a sprite of one frame,
' drawn with mode 0 and read back through POINT on a 32-bit windowed screen: BMP at 1, 4, 8,
' 16 (5-5-5 and 5-6-5 bit fields), 24 and 32 bits (and bit fields in another order), top-down,
' RLE8 and RLE4; TGA colour-mapped, true-colour at 16, 24 and 32 bits and grey, raw and
' run-length coded, top-down; PCX with its palette and in three planes; PSD RGB raw and PackBits
' (with an alpha channel), grey and indexed; a JPEG through the system's decoder, whose pixels
' may differ from the encoded ones by the decoder's rounding. After a flip the window shows the
' last picture, copied unscaled (GetPixel). Regenerate with: sprite_fixtures.py case formats
== source
DECLARE FUNCTION GetDC LIB "user32.dll" (h AS WINDOW) AS INT
DECLARE FUNCTION FreeDC LIB "user32.dll" ALIAS "ReleaseDC" (h AS WINDOW, d AS INT) AS INT
DECLARE FUNCTION GetPixel LIB "gdi32.dll" (d AS INT, x AS INT, y AS INT) AS INT
DECLARE FUNCTION Sleep LIB "kernel32.dll" (n AS INT) AS INT
DIM w AS WINDOW
DIM s AS INT
SUB events()
END SUB
FUNCTION near(a AS INT, b AS INT, within AS INT) AS INT
  IF ABS(a MOD 256 - b MOD 256) > within THEN RETURN 0
  IF ABS((a \\ 256) MOD 256 - (b \\ 256) MOD 256) > within THEN RETURN 0
  IF ABS((a \\ 65536) MOD 256 - (b \\ 65536) MOD 256) > within THEN RETURN 0
  RETURN 1
END FUNCTION
SUB show(name AS STRING, across AS INT, down AS INT)
  CLEARSCREEN w, RGB(1, 2, 3)
  s = LOADSPRITE(w, name, across, down, 0)
  IF s = 0 THEN
    PRINT name, " not loaded"
    EXIT SUB
  END IF
  SETSPRITE s, 8, 0
  DRAWSPRITE w, s
  PRINT name, " ",
  FOR y = 0 TO down - 1
    FOR x = 0 TO across - 1
      PRINT HEX$(POINT(w, x, y)), " ",
    NEXT x
  NEXT y
  PRINT
END SUB
OPENWINDOW(w, 0, 0, 64, 64, &H40, 0, "formats", events)
PRINT "open ", OPENSCREEN(w, 32, 32)
"""

FORMATS_TAIL = """\
CLEARSCREEN w, RGB(1, 2, 3)
s = LOADSPRITE(w, "blocks.jpg", 16, 8, 0)
SETSPRITE s, 8, 0
DRAWSPRITE w, s
PRINT "jpeg near ", near(POINT(w, 3, 3), &H{a}, 3), " ", near(POINT(w, 12, 4), &H{b}, 3)
FLIP w, 0, 0
FOR i = 1 TO 5
  WAITEVENT 1
NEXT i
Sleep(300)
FLIP w, 0, 0
Sleep(300)
DIM d AS INT
d = GetDC(w)
PRINT "window ", near(GetPixel(d, 3, 3), &H{a_ref}, 3), " ", near(GetPixel(d, 12, 4), &H{b_ref}, 3)
FreeDC(w, d)
"""


def formats_case():
    out = [FORMATS_HEAD]
    expected = ["open 0 "]
    for name, (_, rows, tolerance) in good_files().items():
        if name.endswith(".jpg"):
            continue
        out.append('show("%s", %d, %d)\n' % (name, len(rows[0]), len(rows)))
        expected.append(name + " " + "".join(hexed(c) + " " for row in rows for c in row))
    a, b = (c[0] << 16 | c[1] << 8 | c[2] for c in JPEG_BLOCKS)
    # GetPixel gives a COLORREF: red in the low byte.
    a_ref, b_ref = (c[2] << 16 | c[1] << 8 | c[0] for c in JPEG_BLOCKS)
    out.append(FORMATS_TAIL.format(a="%X" % a, b="%X" % b, a_ref="%X" % a_ref, b_ref="%X" % b_ref))
    expected += ["jpeg near 1  1 ", "window 1  1 "]
    for name, (data, _, _) in good_files().items():
        out.append("== file %s\n%s\n" % (name, escaped(data)))
    out.append("== stdout\n" + "\n".join(expected) + "\n== box\nnone\n")
    return "".join(out)


BAD_HEAD = """\
' Broken images of every format give LOADSPRITE's 0 and the program goes on: a missing file,
' an empty file and text (no type the loader knows), files cut short, headers claiming
' 20000 x 20000 pixels with nothing after them, damaged run-length data, a colour-mapped TGA
' without its map, a PCX without its palette, a PSD whose sections run past the end, and a
' JPEG that is no JPEG. Regenerate with: sprite_fixtures.py case bad
== source
DIM w AS WINDOW
SUB events()
END SUB
OPENWINDOW(w, 0, 0, 64, 64, &H40, 0, "bad images", events)
PRINT OPENSCREEN(w, 32, 32)
PRINT "missing.tga ", LOADSPRITE(w, "missing.tga", 1, 1, 0)
"""


def bad_case():
    out, expected = [BAD_HEAD], ["0 ", "missing.tga 0 "]
    for name in bad_files():
        out.append('PRINT "%s ", LOADSPRITE(w, "%s", 1, 1, 0)\n' % (name, name))
        expected.append(name + " 0 ")
    out.append('PRINT "still ", LOADSPRITE(w, "good.tga", 1, 1, 0) <> 0\n')
    expected.append("still 1 ")
    files = dict(bad_files())
    files["good.tga"] = good_files()["true24.tga"][0]
    for name, data in files.items():
        out.append("== file %s\n%s\n" % (name, escaped(data)))
    out.append("== stdout\n" + "\n".join(expected) + "\n== box\nnone\n")
    return "".join(out)


def map_files():
    """Tile-map files: cells only, and cells with two animation records."""
    return {
        "plain.map": write_map(3, 2, [1, 2, 3, 4, 5, 6]),
        "records.map": write_map(2, 2, [0, 1, 1, 0],
                                 [[1, 2, 3, 4, 0, 2, 7, 8], [5, 6, 7, 8, 0, 0]]),
    }


def write_files(directory):
    """The fuzz seeds: every good and bad image and the map files."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    for name, (data, _, _) in good_files().items():
        (directory / name).write_bytes(data)
    for name, data in bad_files().items():
        (directory / ("bad-" + name)).write_bytes(data)
    (directory / "sheet.bmp").write_bytes(sheet())
    for name, data in map_files().items():
        (directory / name).write_bytes(data)


def main(argv):
    if argv[:2] == ["case", "formats"]:
        sys.stdout.write(formats_case())
    elif argv[:2] == ["case", "bad"]:
        sys.stdout.write(bad_case())
    elif argv == ["file", "sheet.bmp"]:
        print("== file sheet.bmp\n" + escaped(sheet()))
    elif len(argv) == 2 and argv[0] == "files":
        write_files(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
