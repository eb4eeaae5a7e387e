#!/usr/bin/env python3
"""Checks the strategic view's flat replay pictures against the fixture map, computing every
cell's place on its own: cell (x, y) lies at world x = sqrt(3) (x - ceil(y / 2) + y / 2),
y = 1.5 y - 1 (pointy hexes of radius 1).

The map has 8 x 5 cells: land in columns 0 to 3, sea in 4 to 7; the coast in column 3 and an
owner border in column 1 (rows 1 to 3); a river at (2, 3) and a road at (2, 1). Owners: columns
0 and 1 are the first, the rest the second.

Usage: check_flat_map.py one-copy.png four-copies.png
"""
import math
import sys

from PIL import Image

LAND = (110, 170, 80)
SEA = (30, 60, 150)
COAST = (250, 230, 60)
RIVER = (0, 255, 255)
ROAD = (150, 90, 40)
BORDER = (255, 40, 200)
COLUMNS, ROWS = 8, 5
ROOT3 = math.sqrt(3.0)


def expected(x, y):
    x %= COLUMNS
    inner = 1 <= y <= 3
    if x == 1 and inner:
        return BORDER
    if x == 3 and inner:
        return COAST
    if (x, y) == (2, 3):
        return RIVER
    if (x, y) == (2, 1):
        return ROAD
    return LAND if x <= 3 else SEA


def world(x, y):
    half = (y + 1) // 2
    return ROOT3 * (x - half + y / 2.0), 1.5 * y - 1.0


class Picture:
    def __init__(self, path, origin, scale):
        self.image = Image.open(path).convert("RGBA")
        self.origin = origin
        self.scale = scale

    def pixel(self, wx, wy):
        px = (wx - self.origin[0]) * self.scale
        py = self.image.height - (wy - self.origin[1]) * self.scale
        return self.image.getpixel((int(px), int(py)))

    def at_cell(self, x, y):
        return self.pixel(*world(x, y))


def close(a, b):
    return all(abs(int(p) - int(q)) <= 2 for p, q in zip(a[:3], b)) and a[3] > 0


def main():
    failures = []
    one = Picture(sys.argv[1], (-2.5, -3.0), 15.0)
    for y in range(ROWS):
        for x in range(COLUMNS):
            got = one.at_cell(x, y)
            if not close(got, expected(x, y)):
                failures.append(f"one copy: cell ({x}, {y}) is {got}, expected {expected(x, y)}")
    # The coast lies between land and sea, the border between the two owners' land.
    for y in (1, 2, 3):
        if not (close(one.at_cell(2, y), LAND) or y in (1, 3)) or not close(one.at_cell(4, y), SEA):
            failures.append(f"row {y}: the coast is not between land and sea")
        if not close(one.at_cell(0, y), LAND) or not close(one.at_cell(1, y), BORDER):
            failures.append(f"row {y}: the border is not beside the first owner's land")
    # Outside the map nothing is drawn.
    if one.pixel(14.0, world(0, 2)[1])[3] != 0:
        failures.append("one copy: something drawn past the map")

    four = Picture(sys.argv[2], (-2.2, -2.5), 4.4)
    for y in range(ROWS):
        for x in range(4 * COLUMNS):
            got = four.at_cell(x, y)
            if not close(got, expected(x, y)):
                failures.append(f"four copies: cell ({x}, {y}) is {got}, expected {expected(x, y)}")
        # The seam between copies: no gap between a copy's last column and the next one's first.
        for copy in range(1, 4):
            x = copy * COLUMNS
            west, east = world(x - 1, y), world(x, y)
            for t in (0.25, 0.5, 0.75):
                p = four.pixel(west[0] + (east[0] - west[0]) * t, west[1])
                if p[3] == 0:
                    failures.append(f"four copies: a gap at the seam before column {x}, row {y}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
