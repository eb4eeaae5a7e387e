#!/usr/bin/env python3
"""Tiles of a synthesis grid, from the tiling rules alone.

  tiling_oracle.py W H TILE APRON   prints one line per tile:
  "<index> core x0 y0 x1 y1 padded x0 y0 x1 y1 world <core low> <core high> <padded low> <padded high>"

Tiles go column by column; the last column and row may be narrower; the apron is clamped at
the top and bottom but reaches past the left and right edges. World positions use the
cell-to-world matrix rows (1, 0.25), (0, 0.75), (0.5, -0.5), (10, 20) on the cube vector
(x, r, -(x + r), 1) with r = y - (x >> 1).
"""
import sys


def world(x, y):
    r = y - (x >> 1)
    s = -(x + r)
    return (x * 1.0 + r * 0.0 + s * 0.5 + 10.0, x * 0.25 + r * 0.75 + s * -0.5 + 20.0)


def main(argv):
    w, h, tile, apron = (int(v) for v in argv[1:5])
    index = 0
    for x in range(0, w, tile):
        for y in range(0, h, tile):
            core = (x, y, min(x + tile, w), min(y + tile, h))
            padded = (core[0] - apron, max(core[1] - apron, 0), core[2] + apron, min(core[3] + apron, h))
            corners = [world(core[0], core[1]), world(core[2], core[3]), world(padded[0], padded[1]),
                       world(padded[2], padded[3])]
            print("%d core %d %d %d %d padded %d %d %d %d world %s" % (
                index, *core, *padded, " ".join("%.6g %.6g" % c for c in corners)))
            index += 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
