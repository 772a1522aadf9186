"""Reads and writes tile-map files, independently of the run-time: little-endian int32 width,
height, the cells row by row, the number of animation records, and the records (six int32
values, the sixth counting the int32 values that follow)."""
import struct


def write_map(width, height, cells, records=()):
    out = struct.pack("<ii", width, height) + struct.pack("<%di" % len(cells), *cells)
    out += struct.pack("<i", len(records))
    for record in records:
        out += struct.pack("<%di" % len(record), *record)
    return out


def read_map(data):
    width, height = struct.unpack_from("<ii", data, 0)
    at = 8
    cells = list(struct.unpack_from("<%di" % (width * height), data, at))
    at += 4 * width * height
    records = []
    if at < len(data):
        (count,) = struct.unpack_from("<i", data, at)
        at += 4
        for _ in range(count):
            head = list(struct.unpack_from("<6i", data, at))
            at += 24
            rest = list(struct.unpack_from("<%di" % head[5], data, at))
            at += 4 * head[5]
            records.append(head + rest)
    return width, height, cells, records


def escaped(data):
    """The bytes as a program case's file section line."""
    return "".join("{x:%02X}" % b for b in data) + "{eol}" if data else "{eol}"
