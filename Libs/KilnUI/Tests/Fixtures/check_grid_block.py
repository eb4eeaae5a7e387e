#!/usr/bin/env python3
"""Works out the nine pieces of a grid on its own and checks a dumped 528-byte grid block.

Usage: check_grid_block.py BLOCK JSON
JSON holds start, corner, size, texsize, control, hkern, vkern, texoffset, stateoffset,
origin (each a pair), dims (texture width, height), color, alpha, handles (first, second),
twohandles and clip (4 numbers or null). All arithmetic is float32, as the control's.
Prints the first difference and exits 1, or exits 0."""
import json
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def vec(pair):
    return [f32(pair[0]), f32(pair[1])]


# Piece order C, UC, LC, L, R, UL, UR, LL, LR as (column, row).
PLACE = [(1, 1), (1, 0), (1, 2), (0, 1), (2, 1), (0, 0), (2, 0), (0, 2), (2, 2)]


def at(column, row):
    return PLACE.index((column, row))


def pieces(case):
    s, c, z, t = vec(case["start"]), vec(case["corner"]), vec(case["size"]), vec(case["texsize"])
    region = [f32(2 * c[i] + z[i]) if t[i] == 0 else t[i] for i in range(2)]
    bands = [[c[i], z[i], f32(region[i] - f32(c[i] + z[i]))] for i in range(2)]
    lows = [[s[i], f32(s[i] + c[i]), f32(f32(s[i] + c[i]) + z[i])] for i in range(2)]
    sizes = [[bands[0][col], bands[1][row]] for col, row in PLACE]
    starts = [[lows[0][col], lows[1][row]] for col, row in PLACE]
    return sizes, starts


def layout(case, sizes):
    w, h = vec(case["control"])
    kl, kr = vec(case["hkern"])
    kt, kb = vec(case["vkern"])
    for row in range(3):
        m = at(1, row)
        sizes[m][0] = f32(f32(f32(f32(w - sizes[at(0, row)][0]) - sizes[at(2, row)][0]) + kl) + kr)
    for col in range(3):
        m = at(col, 1)
        sizes[m][1] = f32(f32(f32(f32(h - sizes[at(col, 0)][1]) - sizes[at(col, 2)][1]) + kt) + kb)
    positions = []
    for i, (col, row) in enumerate(PLACE):
        x = 0.0 if col == 0 else f32(sizes[at(0, row)][0] - kl) if col == 1 else f32(w - sizes[i][0])
        y = 0.0 if row == 0 else f32(sizes[at(col, 0)][1] - kt) if row == 1 else f32(h - sizes[i][1])
        positions.append([x, y])
    return positions


def main():
    data = open(sys.argv[1], "rb").read()
    case = json.loads(sys.argv[2])
    if len(data) != 528:
        print("block of %d bytes" % len(data))
        return 1
    sizes, starts = pieces(case)
    offset = vec(case["texoffset"])
    starts = [[f32(p[0] + offset[0]), f32(p[1] + offset[1])] for p in starts]
    ends = [[f32(starts[i][0] + sizes[i][0]), f32(starts[i][1] + sizes[i][1])] for i in range(9)]
    positions = layout(case, sizes)
    ox, oy = vec(case["origin"])
    so = vec(case["stateoffset"])
    dw, dh = [f32(d) for d in case["dims"]]
    floats = struct.unpack_from("<132f", data, 0)
    for i in range(9):
        want = [sizes[i][0], sizes[i][1], f32(ox + positions[i][0]), f32(oy + positions[i][1]),
                f32(f32(ends[i][0] - starts[i][0]) / dw), f32(f32(ends[i][1] - starts[i][1]) / dh),
                f32(f32(starts[i][0] + so[0]) / dw), f32(f32(starts[i][1] + so[1]) / dh)]
        got = [floats[4 * i + k] for k in range(4)] + [floats[36 + 4 * i + k] for k in range(4)]
        if got != want:
            print("piece %d: %r, expected %r" % (i, got, want))
            return 1
    color = struct.unpack_from("<4f", data, 432)
    want = tuple(f32(f32((case["color"] >> (8 * k)) & 0xFF) / f32(255.0)) for k in range(4))
    if color != want:
        print("colour %r, expected %r" % (color, want))
        return 1
    if struct.unpack_from("<f", data, 460)[0] != f32(case["alpha"]):
        print("alpha %r" % struct.unpack_from("<f", data, 460))
        return 1
    clip = case["clip"] or [0, 0, 0, 0]
    if list(struct.unpack_from("<4f", data, 480)) != [f32(clip[0]), f32(clip[2]), f32(clip[1]), f32(clip[3])]:
        print("clip %r" % (struct.unpack_from("<4f", data, 480),))
        return 1
    flag, = struct.unpack_from("<I", data, 496)
    first, = struct.unpack_from("<Q", data, 500)
    second, = struct.unpack_from("<Q", data, 512)
    if (flag, first, second) != (case["twohandles"], case["handles"][0], case["handles"][1]):
        print("handles %r" % ((flag, first, second),))
        return 1
    return 0


sys.exit(main())
