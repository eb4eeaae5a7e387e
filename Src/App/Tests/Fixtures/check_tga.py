#!/usr/bin/env python3
"""Checks a screenshot file: the 18-byte TGA header (uncompressed true colour, 32 bits, rows from
the top, the given size) and an alpha of 255 in every pixel.

Usage: check_tga.py FILE WIDTH HEIGHT      exit 0 when it is right, 1 otherwise
"""
import struct
import sys


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 18:
        print("short file")
        return 1
    (id_length, colour_map_type, image_type, _cm_first, _cm_length, _cm_depth, _x, _y, w, h, depth,
     descriptor) = struct.unpack("<BBBHHBHHHHBB", data[:18])
    problems = []
    if colour_map_type != 0 or image_type != 2:
        problems.append("image type %d/%d" % (colour_map_type, image_type))
    if (w, h) != (width, height):
        problems.append("size %dx%d" % (w, h))
    if depth != 32 or descriptor != 0x20:
        problems.append("depth %d descriptor 0x%02x" % (depth, descriptor))
    pixels = data[18 + id_length:18 + id_length + w * h * 4]
    if len(pixels) != w * h * 4:
        problems.append("pixel data %d bytes" % len(pixels))
    elif any(a != 255 for a in pixels[3::4]):
        problems.append("alpha not 255")
    for problem in problems:
        print(path + ": " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
