#!/usr/bin/env python3
"""Converts a read-back screenshot image to the TGA the player should get, independently of the
program, and compares it with the program's file.

Usage: screenshot_reference.py RAW FORMAT WIDTH HEIGHT TGA GRADING [RAW FORMAT ...]
  RAW      the read-back image's first mip, rows packed
  FORMAT   28 (R8G8B8A8), 87 (B8G8R8A8) or 24 (R10G10B10A2)
  GRADING  0, or the lookup size n of the grading table above the image
Several files may be checked in one run, six arguments each. Exit 0 when every file matches,
1 otherwise (the first differences of each are printed).
"""
import struct
import sys

from PIL import Image


def unorm(value, bits):
    """A bits-wide unsigned normalised value as 8 bits, rounded to nearest."""
    top = (1 << bits) - 1
    return (value * 255 + top // 2) // top


def reference_rgb(raw, fmt, width, height):
    pixels = []
    for i in range(width * height):
        texel = raw[i * 4:i * 4 + 4]
        if fmt == 28:
            pixels.append((texel[0], texel[1], texel[2]))
        elif fmt == 87:
            pixels.append((texel[2], texel[1], texel[0]))
        elif fmt == 24:
            packed = struct.unpack("<I", texel)[0]
            pixels.append(tuple(unorm((packed >> (10 * c)) & 0x3FF, 10) for c in range(3)))
        else:
            raise SystemExit("format %d not known here" % fmt)
    return pixels


def grading_entry(n, i):
    """Entry i of the identity lookup table laid out over whole rows above the image: cell
    (r, g, b) of the n x n x n cube, red fastest, each component the centre of its cell scaled to
    0-255; None past the cube (the rest of the last row is zero)."""
    if i >= n * n * n:
        return None
    cell = (i % n, (i // n) % n, i // (n * n))
    return tuple(round((v + 0.5) / n * 255) for v in cell)


def check(raw_path, fmt, width, height, tga_path, grading):
    with open(raw_path, "rb") as f:
        raw = f.read()
    expected = reference_rgb(raw, fmt, width, height)
    image = Image.open(tga_path).convert("RGBA")
    rows = (grading ** 3 + width - 1) // width if grading else 0
    if image.size != (width, height + rows):
        return ["size %s, expected %dx%d" % (image.size, width, height + rows)]
    found = list(image.getdata())
    problems = []
    for i, want in enumerate(expected):
        got = found[rows * width + i]
        if got[:3] != want or got[3] != 255:
            problems.append("pixel %d: %s, expected %s opaque" % (i, got, want))
    if grading:
        # The table's layout is the TGA writer's own test; here a spread of entries and the tail.
        count = grading ** 3
        for i in list(range(0, count, 61)) + list(range(count - 1, rows * width)):
            want, got = grading_entry(grading, i), found[i]
            if want is None:
                if got != (0, 0, 0, 0):
                    problems.append("table tail %d: %s, expected zero" % (i, got))
            elif any(abs(a - b) > 1 for a, b in zip(got[:3], want)):
                problems.append("table entry %d: %s, expected %s" % (i, got, want))
    return problems


def main():
    args = sys.argv[1:]
    if not args or len(args) % 6:
        print(__doc__)
        return 2
    failed = False
    for at in range(0, len(args), 6):
        raw_path, fmt, width, height, tga_path, grading = args[at:at + 6]
        problems = check(raw_path, int(fmt), int(width), int(height), tga_path, int(grading))
        for problem in problems[:10]:
            print("%s: %s" % (tga_path, problem))
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
