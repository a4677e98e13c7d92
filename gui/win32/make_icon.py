#!/usr/bin/env python3
"""Writes inilifter.ico: the program icon in 32 x 32 and 16 x 16 pixels,
16 colours, from the drawing the Qt front paints too
(gui/program_icon_drawing.h): the old init folder at the top left, the new
one at the bottom right, and an arrow from the old into the new. Run it
after changing the drawing; a test compares its output with inilifter.ico."""
import os
import re
import struct
import sys

DRAWING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                       "program_icon_drawing.h")

TRANSPARENT = None
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00),
    (0x80, 0x80, 0x00), (0x00, 0x00, 0x80), (0x80, 0x00, 0x80),
    (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80),
    (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF),
    (0xFF, 0xFF, 0xFF),
]


def read_drawing(path):
    """The header's colours (as palette indexes) and its three arrays, each
    a list of the items between one pair of braces."""
    text = open(path, encoding="utf-8").read()
    colours = {}
    for name, r, g, b in re.findall(
            r"constexpr Colour (\w+) = \{(\w+), (\w+), (\w+)\};", text):
        colours[name] = PALETTE.index((int(r, 0), int(g, 0), int(b, 0)))
    arrays = {}
    for name, body in re.findall(r"constexpr \w+ (\w+)\[\] = \{(.*?)\n\};",
                                 text, re.S):
        items = []
        for item in re.findall(r"\{([^{}]*)\}", body):
            items.append([colours[v] if v in colours else int(v, 0)
                          for v in (x.strip() for x in item.split(","))])
        arrays[name] = items
    return colours, arrays


def outlined_rect(grid, x, y, w, h, fill, outline):
    # As a painter draws a rectangle with a one-pixel pen: the outline on
    # x..x+w and y..y+h, the fill inside.
    for py in range(y, y + h + 1):
        for px in range(x, x + w + 1):
            edge = px in (x, x + w) or py in (y, y + h)
            grid[py][px] = outline if edge else fill


def filled_rect(grid, x, y, w, h, fill):
    for py in range(y, y + h):
        for px in range(x, x + w):
            grid[py][px] = fill


def folder(grid, left, top, width, height, fill, outline):
    outlined_rect(grid, left, top, width // 2 - 1, 3, fill, outline)
    outlined_rect(grid, left, top + 3, width - 1, height - 4, fill, outline)


def head(grid, points, fill):
    # A head pointing right with an upright base: (x, top), (tip), (x, bottom).
    (base_x, top), (tip_x, tip_y), (base_x2, bottom) = points
    assert base_x == base_x2 and tip_x > base_x and top < tip_y < bottom
    half = tip_y - top
    assert bottom - tip_y == half
    for py in range(top, bottom + 1):
        reach = (tip_x - base_x) * (half - abs(py - tip_y)) // half
        for px in range(base_x, base_x + reach + 1):
            grid[py][px] = fill


def drawing(path=DRAWING):
    colours, arrays = read_drawing(path)
    outline, arrow = colours["kOutline"], colours["kArrow"]
    grid = [[TRANSPARENT] * 32 for _ in range(32)]
    for left, top, width, height, fill in arrays["kFolders"]:
        folder(grid, left, top, width, height, fill, outline)
    for x, y, width, height in arrays["kArrowBars"]:
        filled_rect(grid, x, y, width, height, arrow)
    head(grid, arrays["kArrowHead"], arrow)
    return grid, outline


def halved(grid, outline):
    # Each pixel of the small icon is the most telling of its four: the
    # outline, else a colour, else transparent.
    small = [[TRANSPARENT] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            four = [grid[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
            colours = [c for c in four if c is not None]
            if outline in colours:
                small[y][x] = outline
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
    big, outline = drawing()
    images = [image(big), image(halved(big, outline))]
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
