#!/usr/bin/env python3
"""Nearest hex centres for random ground points, from the grid's description alone.

Hex centres: columns one hex size apart along x, rows about 0.866 hex sizes apart, odd rows
shifted half a hex towards larger columns. The layout maps a world position to axial
coordinates by moving the origin to the map's corner (half the map's width and half its
height in 0.866-row units), dividing by the hex size, rotating by 30 degrees, stretching x
by 1.1547343 and shearing y by -0.5 times x; centres are where that map gives whole numbers.

Usage: hex_grid_oracle.py COLUMNS ROWS WRAP COUNT SEED
Prints one line per point: "x y column row", with (-1, -1) off a map that does not wrap.
Only points more than 0.05 units from every cell edge are printed.
"""
import math
import random
import sys

HEX = 64.0
MARGIN = 0.05


def layout(columns, rows):
    # world -> axial as a 2x2 linear part plus an offset, in double precision
    tx = columns * HEX * 0.5
    ty = rows * 0.866 * HEX * 0.5
    c, s = math.cos(math.pi / 6), math.sin(math.pi / 6)
    # row vector times matrices: rotation [[c, s], [-s, c]], scale x, shear y -= 0.5 x
    def axial(x, y):
        x, y = (x + tx) / HEX, (y + ty) / HEX
        x, y = x * c - y * s, x * s + y * c
        x *= 1.1547343
        y -= 0.5 * x
        return x, y

    # the inverse, by solving for the centres of axial (1, 0), (0, 1) and (0, 0)
    o = solve(axial, 0.0, 0.0)
    a = solve(axial, 1.0, 0.0)
    b = solve(axial, 0.0, 1.0)
    return o, (a[0] - o[0], a[1] - o[1]), (b[0] - o[0], b[1] - o[1])


def solve(axial, q, r):
    # axial is affine: find the world point with axial(x, y) == (q, r)
    o = axial(0.0, 0.0)
    ex = axial(1.0, 0.0)
    ey = axial(0.0, 1.0)
    m = ((ex[0] - o[0], ex[1] - o[1]), (ey[0] - o[0], ey[1] - o[1]))
    det = m[0][0] * m[1][1] - m[0][1] * m[1][0]
    dq, dr = q - o[0], r - o[1]
    x = (dq * m[1][1] - dr * m[1][0]) / det
    y = (dr * m[0][0] - dq * m[0][1]) / det
    return x, y


def main():
    columns, rows, wrap, count, seed = (int(v) for v in sys.argv[1:6])
    o, a, b = layout(columns, rows)

    def centre(column, row):
        q = column - (row >> 1)
        return o[0] + q * a[0] + row * b[0], o[1] + q * a[1] + row * b[1]

    rng = random.Random(seed)
    width = columns * HEX
    height = rows * 0.866 * HEX
    printed = 0
    while printed < count:
        # a map's width beyond each side, and a few rows above and below
        x = rng.uniform(-1.5 * width, 1.5 * width)
        y = rng.uniform(-0.5 * height - 3 * HEX, 0.5 * height + 3 * HEX)
        # rough guess, then brute force over the hexes around it
        row0 = int(math.floor((y - o[1]) / b[1] + 0.5))
        col0 = int(math.floor((x - o[0] - row0 * b[0]) / a[0] + 0.5)) + (row0 >> 1)
        found = []
        for row in range(row0 - 3, row0 + 4):
            for column in range(col0 - 3, col0 + 4):
                cx, cy = centre(column, row)
                found.append(((x - cx) ** 2 + (y - cy) ** 2, column, row, cx, cy))
        found.sort()
        d1, column, row, c1x, c1y = found[0]
        d2, _, _, c2x, c2y = found[1]
        # distance to the edge shared with the second nearest centre
        gap = (d2 - d1) / (2.0 * math.hypot(c2x - c1x, c2y - c1y))
        if gap <= MARGIN:
            continue
        if wrap:
            column %= columns
        elif not (0 <= column < columns and 0 <= row < rows):
            column, row = -1, -1
        print("%.4f %.4f %d %d" % (x, y, column, row))
        printed += 1


if __name__ == "__main__":
    main()
