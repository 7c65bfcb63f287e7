#!/usr/bin/env python3
"""Part of the run command on a machine without a display: writes the picture of a virtual X
server's screen (the XWD file that Xvfb keeps with -fbdir) to a PNG file every few seconds,
so that a person can look at the device screen. Each picture replaces the last one whole.

  screen-png.py XWD-FILE PNG-FILE SECONDS
"""
import os
import struct
import sys
import time
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise ValueError("only 32-bit screens are read")
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        if byte_order == 0:     # blue, green, red, pad
            rgb = bytearray(width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
        else:                   # pad, red, green, blue
            rgb = bytearray(width * 3)
            rgb[0::3] = line[1::4]
            rgb[1::3] = line[2::4]
            rgb[2::3] = line[3::4]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main():
    xwd, png, seconds = sys.argv[1], sys.argv[2], max(1, int(sys.argv[3]))
    while True:
        try:
            write_png(png, *read_xwd(xwd))
        except (OSError, ValueError, struct.error) as e:
            print("screen-png: %s" % e, file=sys.stderr)
        time.sleep(seconds)


if __name__ == "__main__":
    main()
