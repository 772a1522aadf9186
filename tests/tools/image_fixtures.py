#!/usr/bin/env python3
"""Writes the image fixtures of the image cases as "== file" sections ({x:HH} bytes).

    image_fixtures.py NAME...

Each NAME is one of the fixtures below; the sections go to stdout, to be pasted into a case.
The pictures are 2 x 2: red, green over blue, white (the same in every format); the JPEG one is
16 x 16, each quarter a whole 8 x 8 block of one colour, so that the blocks keep their colours
through the compression (made by cjpeg, of libjpeg-turbo-progs).
"""
import struct
import subprocess
import sys
import zlib

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
QUAD = [[RED, GREEN], [BLUE, WHITE]]  # rows top-down


def bmp(rows, width=None, height=None, pixel_bytes=None, header_only=False):
    """A 24-bit BI_RGB BMP file; width, height and pixel_bytes may lie about the rows."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) // 4 * 4
    pixels = b"".join(
        b"".join(bytes((b, g, r)) for (r, g, b) in row).ljust(stride, b"\0")
        for row in reversed(rows))
    if pixel_bytes is not None:
        pixels = pixels.ljust(pixel_bytes, b"\0")[:pixel_bytes]
    if header_only:
        pixels = b""
    info = struct.pack("<IiiHHIIiiII", 40, w if width is None else width, h if height is None else height, 1, 24, 0, 0, 2835, 2835,
                       0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def lzw(indexes, min_size):
    """GIF LZW codes of the colour indexes, packed little-endian."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {(i,): i for i in range(clear)}
    size, codes, word = min_size + 1, [(clear, min_size + 1)], ()
    for i in indexes:
        if word + (i,) in table:
            word += (i,)
            continue
        codes.append((table[word], size))
        table[word + (i,)] = len(table) + 2
        if len(table) + 2 > (1 << size) and size < 12:
            size += 1
        word = (i,)
    codes += [(table[word], size), (end, size)]
    bits, count, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits)
    return bytes(out)


def gif(rows):
    palette = [RED, GREEN, BLUE, WHITE]
    indexes = [palette.index(p) for row in rows for p in row]
    data = lzw(indexes, 2)
    return (b"GIF89a" + struct.pack("<HHBBB", len(rows[0]), len(rows), 0x81, 0, 0)
            + b"".join(bytes(p) for p in palette)
            + b"," + struct.pack("<HHHHB", 0, 0, len(rows[0]), len(rows), 0)
            + b"\x02" + bytes([len(data)]) + data + b"\0;")


def jpeg(rows, block=8):
    """A baseline JPEG, each pixel of ROWS a BLOCK x BLOCK square, at full quality and with the
    colours not subsampled."""
    pixels = b"".join(b"".join(bytes(p) * block for p in row) * block for row in rows)
    ppm = b"P6 %d %d 255\n" % (len(rows[0]) * block, len(rows) * block) + pixels
    return subprocess.run(["cjpeg", "-quality", "100", "-sample", "1x1", "-baseline"], input=ppm,
                          stdout=subprocess.PIPE, check=True).stdout


def ico(colour, size=16):
    """An icon of one 32-bit image, all `colour`."""
    r, g, b = colour
    pixels = bytes((b, g, r, 255)) * (size * size)
    mask = b"\0" * (size * 4)  # one bit a pixel, rows of 4 bytes: all opaque
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0) + pixels + mask
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image)


FIXTURES = {
    "quad.bmp": lambda: bmp(QUAD),
    "quad.png": lambda: png(QUAD),
    "quad.gif": lambda: gif(QUAD),
    "quad.jpg": lambda: jpeg(QUAD),
    "wide.png": lambda: png([[RED] * 96]),
    "red.ico": lambda: ico(RED),
    "lying.bmp": lambda: bmp(QUAD, width=1000, height=1000, pixel_bytes=4096 - 54),
    "headeronly.bmp": lambda: bmp(QUAD, header_only=True),
    "short.bmp": lambda: bmp(QUAD)[:40],
    "huge.bmp": lambda: bmp(QUAD, width=100000, height=100000),
    "zerowide.bmp": lambda: bmp(QUAD, width=0),
    "truncated.ico": lambda: ico(RED)[:60],
}


def escaped(data):
    return "".join("{x:%02X}" % b for b in data) + "{eol}"


def main(names):
    for name in names:
        print("== file " + name)
        print(escaped(FIXTURES[name]()))


if __name__ == "__main__":
    main(sys.argv[1:] or sorted(FIXTURES))
