#!/usr/bin/env python3
"""Writes inilifter.ico: the program icon in 32 x 32 and 16 x 16 pixels,
16 colours, the same drawing as the Qt front's (gui/qt/program_icon.cpp):
the old init folder at the top left, the new one at the bottom right, and an
arrow from the old into the new. Run it after changing the drawing."""
import struct
import sys

TRANSPARENT = None
# Indexes into the standard 16-colour palette below.
OUTLINE, OLD_FOLDER, NEW_FOLDER, ARROW = 0, 3, 11, 12
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00),
    (0x80, 0x80, 0x00), (0x00, 0x00, 0x80), (0x80, 0x00, 0x80),
    (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80),
    (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF),
    (0xFF, 0xFF, 0xFF),
]


def outlined_rect(grid, x, y, w, h, fill):
    # As a painter draws a rectangle with a one-pixel pen: the outline on
    # x..x+w and y..y+h, the fill inside.
    for py in range(y, y + h + 1):
        for px in range(x, x + w + 1):
            edge = px in (x, x + w) or py in (y, y + h)
            grid[py][px] = OUTLINE if edge else fill


def filled_rect(grid, x, y, w, h, fill):
    for py in range(y, y + h):
        for px in range(x, x + w):
            grid[py][px] = fill


def folder(grid, left, top, width, height, fill):
    outlined_rect(grid, left, top, width // 2 - 1, 3, fill)
    outlined_rect(grid, left, top + 3, width - 1, height - 4, fill)


def drawing():
    grid = [[TRANSPARENT] * 32 for _ in range(32)]
    folder(grid, 1, 2, 16, 13, OLD_FOLDER)
    folder(grid, 14, 15, 17, 15, NEW_FOLDER)
    filled_rect(grid, 5, 15, 3, 8, ARROW)  # down from the old folder
    filled_rect(grid, 5, 20, 5, 3, ARROW)  # then right
    for py in range(17, 26):  # the head, (9,17) (13,21) (9,25), into the new
        reach = 4 - abs(py - 21)
        for px in range(9, 9 + reach + 1):
            grid[py][px] = ARROW
    return grid


def halved(grid):
    # Each pixel of the small icon is the most telling of its four: the
    # outline, else a colour, else transparent.
    small = [[TRANSPARENT] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            four = [grid[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
            colours = [c for c in four if c is not None]
            if OUTLINE in colours:
                small[y][x] = OUTLINE
            elif colours:
                small[y][x] = max(set(colours), key=colours.count)
    return small


def image(grid):
    size = len(grid)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0,
                         16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor_rows, and_rows = [], []
    for row in reversed(grid):  # bottom-up
        nibbles = [0 if c is None else c for c in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor_rows.append(data + b"\0" * (-len(data) % 4))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is None else 0)
        mask = bits.to_bytes(size // 8, "big")
        and_rows.append(mask + b"\0" * (-len(mask) % 4))
    return header + palette + b"".join(xor_rows) + b"".join(and_rows)


def main(out):
    big = drawing()
    images = [image(big), image(halved(big))]
    offset = 6 + 16 * len(images)
    entries = b""
    for data, size in zip(images, (32, 16)):
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data),
                               offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "inilifter.ico")
