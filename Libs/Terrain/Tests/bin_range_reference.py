"""The bin range of a rectangle over a decal bin grid, written out from its rule on its own.

Reads lines "world_min_x world_min_y world_max_x world_max_y columns rows min_x min_y max_x max_y"
from the file named first and writes "first_column first_row end_column end_row" per line to
the file named second. Single-precision steps are kept where the grid keeps them.
"""
import math
import sys

import numpy as np

f32 = np.float32


def bin_range(world, columns, rows, box):
    wx0, wy0, wx1, wy1 = (f32(v) for v in world)
    x0, y0, x1, y1 = (f32(v) for v in box)
    width = f32(wx1 - wx0)
    height = f32(wy1 - wy0)
    inside = x0 >= f32(wx0 - width) and y0 >= f32(wy0 - height) and x1 <= f32(wx1 + width) and y1 <= f32(wy1 + height)
    if not inside or columns <= 0:
        return (0, 0, 0, 0)
    if x0 < wx0:
        x0 = f32(x0 + width)
        x1 = f32(x1 + width)
    x0, y0 = f32(x0 - f32(2)), f32(y0 - f32(2))
    x1, y1 = f32(x1 + f32(2)), f32(y1 + f32(2))
    inv_x = f32(f32(columns) / width)
    inv_y = f32(f32(rows) / height)

    def cell(offset, inverse):
        return math.trunc(float(offset) * float(inverse))

    def clamp(value, low, high):
        return max(low, min(high, value))

    return (clamp(cell(f32(x0 - wx0), inv_x), 0, columns),
            clamp(cell(f32(y0 - wy0), inv_y), 0, rows),
            max(cell(f32(x1 - wx0), inv_x) + 1, 0),
            clamp(cell(f32(y1 - wy0), inv_y) + 1, 0, rows))


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], "w") as out:
        for line in source:
            v = line.split()
            if not v:
                continue
            world = [float(x) for x in v[0:4]]
            columns, rows = int(v[4]), int(v[5])
            box = [float(x) for x in v[6:10]]
            out.write("%d %d %d %d\n" % bin_range(world, columns, rows, box))


if __name__ == "__main__":
    main()
