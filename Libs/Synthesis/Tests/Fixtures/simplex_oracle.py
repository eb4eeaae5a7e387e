#!/usr/bin/env python3
"""The synthesis's plane simplex noise recomputed in single precision.

  simplex_oracle.py FILE   lines "x y value"; exit 1 when a value differs by more than 1e-6
"""
import math
import struct
import sys


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


GRADIENTS = [(1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (0, 1), (0, -1)]


def mix(key):
    h = ((key ^ 61) ^ (key >> 16)) & 0xFFFFFFFF
    h = (h * 9) & 0xFFFFFFFF
    h ^= h >> 4
    h = (h * 668265261) & 0xFFFFFFFF
    h ^= h >> 15
    return h % 12


def corner(dx, dy, key):
    t = f32(0.5 - f32(f32(dx * dx) + f32(dy * dy)))
    if t < 0:
        return 0.0
    gx, gy = GRADIENTS[mix(key & 0xFFFFFFFF)]
    t2 = f32(t * t)
    return f32(f32(f32(gx * dx) + f32(gy * dy)) * f32(t2 * t2))


def noise(x, y):
    s = f32(f32(x + y) * f32(0.36602542))
    i, j = math.floor(f32(x + s)), math.floor(f32(y + s))
    key = (i + 65536 * j) & 0xFFFFFFFF
    t = f32(f32(float(i + j)) * f32(0.21132487))
    x0 = f32(x - f32(f32(i) - t))
    y0 = f32(y - f32(f32(j) - t))
    first = x0 > y0
    x1 = f32(f32(x0 - (1.0 if first else 0.0)) + f32(0.21132487))
    y1 = f32(f32(y0 - (0.0 if first else 1.0)) + f32(0.21132487))
    x2, y2 = f32(x0 - f32(0.57735026)), f32(y0 - f32(0.57735026))
    total = f32(f32(corner(x0, y0, key) + corner(x1, y1, key + (1 if first else 65536))) + corner(x2, y2, key + 65537))
    return f32(70.0 * total)


def main(argv):
    problems = 0
    count = 0
    with open(argv[1]) as lines:
        for line in lines:
            x, y, value = (float(v) for v in line.split())
            expected = noise(f32(x), f32(y))
            count += 1
            if abs(expected - value) > 1e-6:
                problems += 1
                if problems <= 10:
                    print("noise at %r %r: %r, recomputed %r" % (x, y, value, expected))
    print("%d values, %d problems" % (count, problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
