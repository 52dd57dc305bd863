#!/usr/bin/env python3
"""Draws peraluz.ico, the icon of peraluz.exe and of its shortcuts.

The picture is the tray's and the Linux menu's (packaging/peraluz.svg): a
yellow P on a navy disc, drawn here from the same shapes with nothing but
Python's standard library, at the sizes Windows asks for (16, 32 and 48
pixels for lists and the taskbar, 256 for large icons in Explorer).

    packaging/windows/make-icon.py [peraluz.ico]

The file it writes is committed; run it again after changing the picture.
Its output is the same byte for byte on every run.
"""

import struct
import sys
import zlib

NAVY = (0x00, 0x00, 0x80)
YELLOW = (0xFF, 0xFF, 0x80)
SIZES = (16, 32, 48, 256)


def in_disc(x, y):
    """The disc of the SVG: centre (16, 16), radius 15."""
    return (x - 16) ** 2 + (y - 16) ** 2 <= 15 ** 2


def in_d(x, y, left, right, top, bottom):
    """A D: a rectangle from left to right whose right side is a half disc."""
    if not top <= y <= bottom or x < left:
        return False
    if x <= right:
        return True
    radius = (bottom - top) / 2
    return (x - right) ** 2 + (y - (top + radius)) ** 2 <= radius ** 2


def in_p(x, y):
    """The P of the SVG's path: a bowl with a hole and a stem below it."""
    bowl = in_d(x, y, 11, 17.5, 7, 18)
    hole = in_d(x, y, 14.5, 17.3, 10, 15)
    stem = 11 <= x <= 14.5 and 18 <= y <= 25
    return (bowl and not hole) or stem


def render(size):
    """Rows of (r, g, b, a), top first, each pixel the average of a grid of
    samples so that the edges are smooth."""
    grid = 16 if size <= 48 else 6
    scale = 32 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            red = green = blue = alpha = 0
            for sy in range(grid):
                y = (py + (sy + 0.5) / grid) * scale
                for sx in range(grid):
                    x = (px + (sx + 0.5) / grid) * scale
                    if not in_disc(x, y):
                        continue
                    colour = YELLOW if in_p(x, y) else NAVY
                    red += colour[0]
                    green += colour[1]
                    blue += colour[2]
                    alpha += 1
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(red / alpha), round(green / alpha), round(blue / alpha),
                            round(255 * alpha / (grid * grid))))
        rows.append(row)
    return rows


def png(rows):
    """The picture as a PNG: 8-bit RGBA, no filter, no time stamp."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(rows):
    """The picture as an icon's bitmap: 32-bit BGRA rows from the bottom,
    then the 1-bit mask (set where the picture is transparent) that older
    parts of Windows draw with."""
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + bytes(mask)


def icon():
    """The .ico: a bitmap for the small sizes, which every part of Windows
    reads, and a PNG for 256 pixels, as Windows' own icons have."""
    images = [png(render(size)) if size >= 256 else dib(render(size)) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = len(directory) + 16 * len(SIZES)
    entries = b""
    for size, image in zip(SIZES, images):
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "peraluz.ico"
    with open(target, "wb") as out:
        out.write(icon())


if __name__ == "__main__":
    main()
