#!/usr/bin/env python3
"""Writes the shipped font-icon atlas (Data/Assets/UI/FontIcons.dds).

Our own drawings, white on transparent so text colour can tint them: a star, a ring and an
up arrow, placed where Data/Assets/UI/FontIcons.xml says (Start, Size). The file is an
uncompressed 32-bit DDS (bytes R, G, B, A), the form the UI's texture loader reads.
  write_font_icons.py OUTPUT.dds
"""
import math
import struct
import sys

WIDTH, HEIGHT = 64, 32


def star(x, y):
    # A five-pointed star in a 22x22 cell: inside when the radius is under the star's outline.
    dx, dy = x - 10.5, y - 11.0
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx) + math.pi / 2
    sector = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
    outline = 4.5 + 6.0 * abs(1.0 - 2.0 * sector)
    return r <= outline


def ring(x, y):
    r = math.hypot(x - 10.5, y - 10.5)
    return 6.0 <= r <= 10.0


def arrow(x, y):
    head = y < 9 and abs(x - 7.5) <= y
    shaft = 9 <= y < 21 and 5 <= x <= 10
    return head or shaft


# (left, top, width, height, drawing): the cells of FontIcons.xml.
CELLS = [(0, 0, 22, 22, star), (22, 0, 22, 22, ring), (44, 0, 16, 22, arrow)]


def pixels():
    data = bytearray(WIDTH * HEIGHT * 4)
    for left, top, width, height, draw in CELLS:
        for y in range(height):
            for x in range(width):
                if draw(x, y):
                    at = ((top + y) * WIDTH + left + x) * 4
                    data[at:at + 4] = bytes((255, 255, 255, 255))
    return bytes(data)


def dds(width, height, body):
    # Caps, height, width, pitch and pixel format given; RGB with alpha, 32 bits, R in the low byte.
    pixel_format = struct.pack('<II4sIIIII', 32, 0x41, b'\0\0\0\0', 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)
    header = struct.pack('<IIIIIII', 124, 0x100F, height, width, width * 4, 0, 1)
    header += bytes(11 * 4) + pixel_format + struct.pack('<IIIII', 0x1000, 0, 0, 0, 0)
    assert len(header) == 124
    return b'DDS ' + header + body


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], 'wb') as out:
        out.write(dds(WIDTH, HEIGHT, pixels()))


if __name__ == '__main__':
    main()
