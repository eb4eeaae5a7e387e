#!/usr/bin/env python3
"""Compares a picture the software device drew (raw RGBA bytes, row by row) with the
checked-in picture: every pixel within TOLERANCE of the golden one in each channel.

    golden_picture_check.py <drawn.rgba> <width> <height> <golden.png> [--write]

Shared by the picture tests of the particles, the terrain cells and the leader scene.

--write makes the golden picture from the drawn bytes instead (a person looks at it first).
Exit code 0 when the pictures agree; the first differing pixels otherwise.
"""
import sys

from PIL import Image

TOLERANCE = 2


def main():
    raw, width, height, golden = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    with open(raw, "rb") as f:
        drawn = Image.frombytes("RGBA", (width, height), f.read()).convert("RGB")
    if "--write" in sys.argv[5:]:
        drawn.save(golden)
        print("wrote %s" % golden)
        return 0
    expected = Image.open(golden).convert("RGB")
    if expected.size != drawn.size:
        print("drawn %d x %d, the golden picture %d x %d" % (drawn.size + expected.size))
        return 1
    a, b = drawn.load(), expected.load()
    off = [(x, y) for y in range(height) for x in range(width)
           if any(abs(p - q) > TOLERANCE for p, q in zip(a[x, y], b[x, y]))]
    for x, y in off[:5]:
        print("pixel (%d, %d) is %s, the golden picture has %s" % (x, y, a[x, y], b[x, y]))
    if off:
        print("%d of %d pixels differ" % (len(off), width * height))
        return 1
    print("%d pixels agree with %s" % (width * height, golden))
    return 0


if __name__ == "__main__":
    sys.exit(main())
