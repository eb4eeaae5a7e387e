#!/usr/bin/env python3
"""Compares a wonder-reveal picture with the checked-in one, pixel by pixel.

Usage: wonder_picture_check.py PICTURE GOLDEN [TOLERANCE]
Passes when both have the same size and no channel of any pixel differs by more than the
tolerance (default 8); prints the count of differing pixels otherwise.
"""
import sys

from PIL import Image


def main():
    picture = Image.open(sys.argv[1]).convert("RGB")
    golden = Image.open(sys.argv[2]).convert("RGB")
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    if picture.size != golden.size:
        print("size %s, golden %s" % (picture.size, golden.size))
        return 1
    a, b = picture.load(), golden.load()
    width, height = picture.size
    bad = 0
    for y in range(height):
        for x in range(width):
            if any(abs(p - q) > tolerance for p, q in zip(a[x, y], b[x, y])):
                bad += 1
    if bad:
        print("%d of %d pixels differ" % (bad, width * height))
        return 1
    print("same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
