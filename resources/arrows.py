#!/usr/bin/env python3
"""Draws the toolbar's scroll arrows: a 24-bit BMP with two arrows side by side, left then
right, black on white (the toolbar copies them with SRCAND, so white leaves the background).

  arrows.py OUT.bmp SCALE      SCALE 1: 16 x 38 (96 dpi), SCALE 2: 32 x 76 (192 dpi)
"""
import struct
import sys


def arrow_pixels(scale):
    width, height = 16 * scale, 38 * scale
    half = width // 2
    rows = [[(255, 255, 255)] * width for _ in range(height)]
    mid = height / 2.0
    reach = 6 * scale           # half the height of an arrow
    depth = 5 * scale           # from tip to base
    for y in range(height):
        dy = abs(y + 0.5 - mid)
        if dy >= reach:
            continue
        span = depth * (1.0 - dy / reach)
        for i in range(half):
            x = i + 0.5
            # Left arrow: tip at 1 * scale, base to its right.
            if 1 * scale <= x <= 1 * scale + span:
                rows[y][i] = (0, 0, 0)
            # Right arrow: the mirror image in the right half.
            if half - 1 * scale - span <= x <= half - 1 * scale:
                rows[y][half + i] = (0, 0, 0)
    return width, height, rows


def write_bmp(path, width, height, rows):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    out, scale = sys.argv[1], int(sys.argv[2])
    write_bmp(out, *arrow_pixels(scale))


if __name__ == "__main__":
    main()
