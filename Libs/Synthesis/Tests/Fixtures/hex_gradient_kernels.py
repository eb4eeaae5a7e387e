#!/usr/bin/env python3
"""The two hex gradient kernels, computed independently of the library: Gaussian-derivative
weights over the 61 cells within four hex steps, pruned and normalised. Prints one line per
tap: set, offset x, offset y, gx, gy (the checked-in golden table is this output)."""
import math

DIRECTIONS = [(0, 1, -1), (-1, 0, 1), (1, -1, 0), (0, -1, 1), (1, 0, -1), (-1, 1, 0)]
SIDE_OF = [1, 2, 0, 4, 5, 3]
SIGMA = 0.7
AMPLITUDE = 0.56991756
PRUNE = 0.003


def offsets():
    cells = [(0, 0)]
    for ring in range(1, 5):
        for j in range(6):
            corner, side = DIRECTIONS[j], DIRECTIONS[SIDE_OF[j]]
            for s in range(ring):
                cells.append((ring * corner[0] + s * side[0], ring * corner[1] + s * side[1]))
    return cells


def to_plane(x, y):
    # Inverse of Scaling(1.1547344, 1, 1) x shear (row 0, column 1 = -0.5), row vectors.
    a, b = 1.1547344, -0.5 * 1.1547344
    u = x / a
    v = x * (-b / a) + y
    return u, v


def gaussian(z):
    return AMPLITUDE * math.exp(-(z * z) / (2 * SIGMA * SIGMA))


def kernel(centre):
    taps = []
    for (x, y) in offsets():
        u, v = to_plane(x - centre[0], y - centre[1])
        gx = gaussian(u) * (0 - u) / (SIGMA * SIGMA) * gaussian(v)
        gy = gaussian(v) * (0 - v) / (SIGMA * SIGMA) * gaussian(u)
        taps.append([x, y, gx, gy])
    i = 0
    while i < len(taps):
        if abs(taps[i][2]) < PRUNE and abs(taps[i][3]) < PRUNE:
            taps[i] = taps[-1]
            taps.pop()
        i += 1
    sx = sum(abs(t[2]) for t in taps)
    sy = sum(abs(t[3]) for t in taps)
    return [[t[0], t[1], t[2] / sx, t[3] / sy] for t in taps]


for name, centre in (("A", (0.0, 0.0)), ("B", (0.0, -0.5))):
    for x, y, gx, gy in kernel(centre):
        print(f"{name} {x} {y} {gx:.9f} {gy:.9f}")
