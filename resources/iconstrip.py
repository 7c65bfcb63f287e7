#!/usr/bin/env python3
"""Lays square RGBA PNG icons side by side on a white ground and writes a 24-bit BMP.

The notification popup copies its icon out of such a strip with BitBlt, so the strip is an
ordinary bitmap resource without alpha: each icon is blended onto white here.

    iconstrip.py OUT.bmp IN.png [IN.png ...]
"""
import os
import struct
import sys
import zlib

from premultiply import chunks, unfilter


def read_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    header = None
    idat = b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError(path + ": only 8-bit RGBA PNG without interlacing is handled")
    return width, height, unfilter(zlib.decompress(idat), width, height)


def main(target, sources):
    icons = [read_rgba(s) for s in sources]
    size = icons[0][1]
    if any(w != size or h != size for w, h, _ in icons):
        raise ValueError("the icons must all be square and of one size")
    width = size * len(icons)
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    # Bottom row first, blue-green-red, rows padded to four bytes.
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for _, _, rows in icons:
            src = rows[y]
            for x in range(size):
                r, g, b, a = src[4 * x:4 * x + 4]
                row += bytes(((b * a + 255 * (255 - a) + 127) // 255,
                              (g * a + 255 * (255 - a) + 127) // 255,
                              (r * a + 255 * (255 - a) + 127) // 255))
        row += b"\0" * (stride - len(row))
        pixels += row
    info = struct.pack("<IiiHHIIiiII", 40, width, size, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    tmp = target + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header + info + pixels)
    os.replace(tmp, target)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
