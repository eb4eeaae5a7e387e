#!/usr/bin/env python3
"""Reads a TGA written by the renderer with Pillow, and its header with struct, and checks both
against what the test says it wrote.

Usage: read_tga.py (FILE SOURCE WIDTH HEIGHT CHANNELS LUT)...
  SOURCE    the source image's pixels, rows from the top: R, G, B, A bytes (CHANNELS 4) or one
            grey byte (CHANNELS 1)
  LUT       0, or the grading table's size n: the file then starts with ceil(n^3 / WIDTH) rows
            holding the n x n x n identity table, texel after texel, the rest of the last row zero
Exits 0 when every file agrees, 1 otherwise (the problems on stdout).
"""
import struct
import sys

from PIL import Image


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def grading_byte(i, n):
    # Single precision as the fill computes it: (i + 0.5) x float(1 / n), times 255, rounded to
    # nearest with ties to even (so 42.5 for n = 3 stores 42).
    return round(f32(f32(f32(i + 0.5) * f32(1.0 / n)) * 255.0)) & 0xFF


def grading_rows(n, width):
    texels = []
    for z in range(n):
        for y in range(n):
            for x in range(n):
                texels.append(bytes((grading_byte(x, n), grading_byte(y, n), grading_byte(z, n), 255)))
    rows = -(-len(texels) // width)
    return b"".join(texels) + bytes(4 * (rows * width - len(texels))), rows


def check(path, source_path, width, height, channels, lut):
    with open(path, "rb") as f:
        data = f.read()
    with open(source_path, "rb") as f:
        expected = f.read()
    problems = []
    if lut:
        table, rows = grading_rows(lut, width)
        expected = table + expected
        height += rows
    (id_length, colour_map_type, image_type, map_first, map_length, map_depth, x, y, w, h, depth,
     descriptor) = struct.unpack("<BBBHHBHHHHBB", data[:18])
    header = (id_length, colour_map_type, image_type, map_first, map_length, map_depth, x, y, w, h, depth,
              descriptor)
    want = (0, 0, 3 if channels == 1 else 2, 0, 0, 32, 0, 0, width, height, 8 * channels, 0x20)
    if header != want:
        problems.append("header %s, expected %s" % (header, want))
    if len(data) != 18 + width * height * channels:
        problems.append("%d bytes, expected %d" % (len(data), 18 + width * height * channels))
    # The raw pixels: B, G, R, A on disk for colour.
    raw = data[18:]
    if channels == 4 and len(raw) >= 4 and len(expected) >= 4:
        if raw[:4] != bytes((expected[2], expected[1], expected[0], expected[3])):
            problems.append("first pixel on disk %s" % list(raw[:4]))
    image = Image.open(path)
    image.load()
    mode = "L" if channels == 1 else "RGBA"
    if image.size != (width, height) or image.mode != mode:
        problems.append("Pillow read %s %s" % (image.size, image.mode))
    elif image.tobytes() != expected:
        got = image.tobytes()
        first = next((i for i in range(min(len(got), len(expected))) if got[i] != expected[i]), None)
        problems.append("pixels differ (first at byte %s of %d/%d)" % (first, len(got), len(expected)))
    for problem in problems:
        print(path + ": " + problem)
    return not problems


def main():
    args = sys.argv[1:]
    if not args or len(args) % 6:
        print(__doc__)
        return 1
    ok = True
    for i in range(0, len(args), 6):
        path, source = args[i], args[i + 1]
        ok = check(path, source, *(int(a) for a in args[i + 2:i + 6])) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
