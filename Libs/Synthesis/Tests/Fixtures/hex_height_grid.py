#!/usr/bin/env python3
"""The land and shallows height grids written from the stamping and relaxation rules, in
single precision step by step, for the height-grid test.

  hex_height_grid.py MAP land MASK BASE [RULE_MASK RULE_ID RULE_FLAGS RULE_VALUE]...
  hex_height_grid.py MAP shallows MASK_A MASK_B VALUE_A VALUE_B VALUE_INNER

Prints the detail grid's values row by row (repr of each value)."""
import struct
import sys

STEPS = [(0, 1), (-1, 0), (1, -1), (0, -1), (1, 0), (-1, 1)]
CLASSES = ".cghmild"


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def load(path):
    width = height = wrap = 0
    cells, rows, in_rows = {}, 0, False
    for line in open(path):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if words[0] == "size":
            width, height = int(words[1]), int(words[2])
        elif words[0] == "wrap":
            wrap = int(words[1])
        elif words[0] == "rows":
            in_rows = True
        elif words[0] in ("river", "cliff"):
            in_rows = False
            x, y, d = int(words[1]), int(words[2]), int(words[3])
            key = "river" if words[0] == "river" else "cliff"
            cells[(x, y)][key] |= 1 << d
        elif in_rows:
            for x, c in enumerate(line[:width]):
                cls = max(CLASSES.find(c), 0)
                cells[(x, rows)] = {"cls": cls, "id": cls + 100, "river": 0, "cliff": 0}
            rows += 1
    return width, height, wrap, cells


def main(argv):
    width, height, wrap, cells = load(argv[1])
    W, H = 2 * width, 2 * height

    def hex_at(q, r):
        if r < 0 or r >= height:
            return None
        x = q + (r >> 1)
        if wrap:
            while x < 0:
                x += 16 * width
            x %= width
        if x < 0 or x >= width:
            return None
        return cells[(x, r)]

    def centre(x, y):
        l = x - (y >> 1)
        if l % 2 or y % 2:
            return None
        return hex_at(l // 2, y // 2)

    def neighbour(x, y, d):
        l, i = x - (y >> 1) + STEPS[d][0], y + STEPS[d][1]
        nx = l + (i >> 1)
        if i < 0 or i >= H:
            return None
        if wrap:
            nx %= W
        if nx < 0 or nx >= W:
            return None
        return nx, i

    grid = [0.0] * (W * H)
    classes = [0] * (W * H)

    def matches(mask, ident, h):
        if 0 <= h["cls"] < 32 and mask & (1 << h["cls"]):
            return True
        return ident != -1 and (ident == 0 or ident == h["id"])

    def stamp(mask, ident, check_a, check_b, mode_all, write_class, write_value, cls, value):
        for y in range(H):
            for x in range(W):
                gate_a, gate_b = not check_a, not check_b
                if centre(x, y) is None:
                    for d in range(6):
                        n = neighbour(x, y, d)
                        h = centre(*n) if n else None
                        if h is None:
                            continue
                        facing = 1 << ((d + 3) % 6)
                        if check_a and h["river"] & facing:
                            gate_a = True
                        if check_b and h["cliff"] & facing:
                            gate_b = True
                if not (gate_a and gate_b):
                    continue
                seen = [centre(x, y)] + [centre(*n) if n else None for n in (neighbour(x, y, d) for d in range(6))]
                n_c = sum(1 for h in seen if h is not None)
                m = sum(1 for h in seen if h is not None and matches(mask, ident, h))
                if (m == n_c) if mode_all else (m > 0):
                    if write_class:
                        classes[y * W + x] = cls
                    if write_value:
                        grid[y * W + x] = f32(value)

    def fill(cls, value):
        for i in range(W * H):
            if classes[i] == cls:
                grid[i] = f32(value)

    def smooth(bits, iterations):
        copy = list(grid)
        for p in range(iterations):
            source = grid if p == 0 else copy
            for y in range(H):
                for x in range(W):
                    at = y * W + x
                    if not classes[at] & bits:
                        continue
                    s = 0.0
                    for d in range(6):
                        n = neighbour(x, y, d)
                        s = f32(s + (source[n[1] * W + n[0]] if n else source[at]))
                    copy[at] = f32(s / 6.0)
        grid[:] = copy

    kind = argv[2]
    if kind == "land":
        mask, base = int(argv[3]), float(argv[4])
        stamp(0xFFFFFFFF, 0, False, False, False, True, True, 2, base)
        stamp(mask, 0, False, False, True, True, False, 1, 0.0)
        rest = argv[5:]
        for k in range(0, len(rest), 4):
            rmask, rid, rflags, rvalue = int(rest[k]), int(rest[k + 1]), int(rest[k + 2]), float(rest[k + 3])
            stamp(rmask, rid, bool(rflags & 1), bool(rflags & 2), False, True, True, 2, rvalue)
        smooth(1, 16)
    else:
        a, b = int(argv[3]), int(argv[4])
        va, vb, vi = float(argv[5]), float(argv[6]), float(argv[7])
        stamp(a, -1, False, False, False, True, False, 1, 0.0)
        stamp(a, -1, False, False, True, True, False, 2, 0.0)
        stamp(b, -1, False, False, False, True, False, 4, 0.0)
        stamp(~(a | b) & 0xFFFFFFFF, -1, False, False, True, True, False, 1, 0.0)
        fill(1, f32(f32(va + vb) * 0.5))
        fill(2, va)
        fill(4, vb)
        smooth(1, 16)
        stamp(a, -1, False, False, True, True, True, 8, vi)
    print(" ".join(repr(v) for v in grid))


if __name__ == "__main__":
    main(sys.argv)
