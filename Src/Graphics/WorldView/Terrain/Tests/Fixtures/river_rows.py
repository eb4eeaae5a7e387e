#!/usr/bin/env python3
"""Independent model of the river ribbons: reads {"T": texture length, "rivers": [[[x, y,
width, height, extra], ...], ...]} as JSON on stdin and prints, per river, its vertex rows
(four vertices of twelve numbers per row) in single precision.

Each river is cut twice at its corners (every pair p, q becomes 0.75p + 0.25q and
0.25p + 0.75q), then every odd point j below n - 1 gives a row across the river from points
j - 1, j, j + 1 and min(j + 2, n - 1). The whole river is modelled at once, however long.
The atlas column of the two layers comes from Thomas Wang's 32-bit hash of the rounded
distance, so that the C++ build of the same rows can be compared number for number."""
import json
import math
import struct
import sys


def f(x):
    """x rounded to the nearest single-precision value."""
    return struct.unpack("f", struct.pack("f", x))[0]


def wang(x):
    m = 0xFFFFFFFF
    x = ((x ^ 61) ^ (x >> 16)) & m
    x = (x * 9) & m
    x = (x ^ (x >> 4)) & m
    x = (x * 0x27D4EB2D) & m
    x = (x ^ (x >> 15)) & m
    return x


def round_int(v):
    if not (-2147483648.0 <= v < 2147483648.0):
        return -2147483648
    return int(round(v))  # ties to even


def subdivide(points):
    out = []
    for p, q in zip(points, points[1:]):
        out.append([f(f(0.75 * a) + f(0.25 * b)) for a, b in zip(p, q)])
        out.append([f(f(0.25 * a) + f(0.75 * b)) for a, b in zip(p, q)])
    return out


def layer(distance, t, phase, bias, offsets):
    length = f(distance / t)
    flip = 1.0 if round_int(f(distance / t)) & 1 else 0.0
    period = round_int(f(f(distance / f(2.0 * t)) + phase)) & 0xFFFFFFFF
    variant = wang((234 * ((period + bias) & 0xFFFFFFFF)) & 0xFFFFFFFF) % 4
    return [(length, f(f(0.25 * variant) + f(0.25 * f(f(0.5 * o) + 0.5))), flip) for o in offsets]


def river_rows(points, t):
    p = subdivide(subdivide([[f(v) for v in point] for point in points]))
    n = len(p)
    s, a, b = 0.0, 0.0, t
    rows = []
    j = 1
    while j < n - 1:
        prev, here, nxt, ahead = p[j - 1], p[j], p[j + 1], p[min(j + 2, n - 1)]
        sx, sy = f(ahead[0] - here[0]), f(ahead[1] - here[1])
        step = f(math.sqrt(f(f(sx * sx) + f(sy * sy))))
        s = f(s + step)
        nx, ny = f(prev[1] - nxt[1]), f(nxt[0] - prev[0])
        norm = f(math.sqrt(f(f(nx * nx) + f(ny * ny))))
        if norm > 0.0:
            nx, ny = f(nx / norm), f(ny / norm)
        else:
            nx, ny = 0.0, 0.0
        w = here[2]
        half = f(1.5 * w)
        inner = 1.0 if 1.0 < half else half
        rec = f(1.0 / w) if w != 0.0 and math.isfinite(w) else 0.0
        offsets = [-1.5, f(f(inner - half) * rec), f(f(half - inner) * rec), 1.5]
        la = layer(a, t, 1.5, 1232, offsets)
        lb = layer(b, t, 0.5, 8347, offsets)
        row = []
        for k, src in enumerate([nxt, here, here, nxt]):
            along = f(offsets[k] * src[2])
            row.append([f(src[0] + f(along * nx)), f(src[1] + f(along * ny)), src[3],
                        la[k][0], la[k][1], la[k][2], lb[k][0], lb[k][1], lb[k][2],
                        f(0.5 * f(offsets[k] + 1.0)), s, here[4] if k in (1, 2) else 0.0])
        rows.append(row)
        a, b = f(a + step), f(b + step)
        j += 2
    return rows


def main():
    data = json.load(sys.stdin)
    t = f(data["T"])
    for points in data["rivers"]:
        rows = river_rows(points, t)
        print("river", len(rows))
        for row in rows:
            print(" ".join("%.9g" % v for vertex in row for v in vertex))


main()
