"""Checks the farm tables and tile grid that farm_tiles_dump wrote, against its own copy of the
shape and tile tables: outlines, bounds, fixed masks and masks by its own even-odd rule, shoelace
areas, split options, tile colours and placements; then that every cell of the grid holds a tile
whose sides agree with each neighbour's, and that the grid equals one built here from the same
seed. Usage: farm_tiles_check.py <farm_tiles.json> [<more.json> ...]"""
import json
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "..",
                                "Libs", "Texture", "Tests", "Fixtures"))
from tinymt32 import TinyMT32  # noqa: E402

# name, index, outline, bounds (min x, max x, min y, max y), area in square cells,
# fixed mask rows (None: computed), split options as lists of (shape, dx, dy).
SHAPES = [
    ('S1', 0, [(0, 0), (0, 4), (4, 4), (4, 0)], [0, 4, 0, 4], 16, None, [[('S2', 0, 0), ('S2', 2, 0)], [('S3', 0, 0), ('S3', 0, 2)], [('T1', 0, 0), ('T10', 4, 0)], [('T9', 0, 0), ('T2', 2, 0)], [('T11', 0, 2), ('T3', 0, 0)], [('T4', 0, 0), ('T12', 0, 0)]]),
    ('S2', 1, [(0, 0), (0, 4), (2, 4), (2, 0)], [0, 2, 0, 4], 8, None, [[('S5', 0, 0), ('S5', 0, 2)], [('T9', 0, 0), ('T10', 2, 0)]]),
    ('S3', 2, [(0, 0), (0, 2), (4, 2), (4, 0)], [0, 4, 0, 2], 8, None, [[('S5', 0, 0), ('S5', 2, 0)], [('T11', 0, 0), ('T12', 0, 0)]]),
    ('S4', 3, [(0, 0), (0, 4), (6, 4), (6, 0)], [0, 6, 0, 4], 24, None, [[('S1', 0, 0), ('S2', 4, 0)], [('S2', 0, 0), ('S1', 2, 0)], [('S5', 0, 0), ('T8', 0, 2), ('T3', 2, 0)], [('T4', 0, 0), ('T7', 0, 0), ('S5', 4, 2)], [('T1', 0, 0), ('T2', 4, 0)], [('S6', 0, 0), ('S6', 0, 2)]]),
    ('S5', 4, [(0, 0), (0, 2), (2, 2), (2, 0)], [0, 2, 0, 2], 4, None, [[('F2', 0, 0), ('F3', 2, 0)], [('F1', 0, 0), ('F4', 0, 0)]]),
    ('S6', 5, [(0, 0), (0, 2), (6, 2), (6, 0)], [0, 6, 0, 2], 12, None, [[('S3', 0, 0), ('S5', 4, 0)], [('S5', 0, 0), ('S3', 2, 0)], [('T8', 0, 0), ('T12', 2, 0)], [('T11', 0, 0), ('T7', 0, 0)]]),
    ('S7', 6, [(0, 0), (0, 6), (4, 6), (4, 0)], [0, 4, 0, 6], 24, None, [[('S3', 0, 0), ('S1', 0, 2)], [('S1', 0, 0), ('S3', 0, 4)], [('T1', 0, 0), ('S5', 0, 4), ('T6', 4, 0)], [('T5', 0, 0), ('T2', 2, 2), ('S5', 2, 0)], [('T4', 0, 2), ('T3', 0, 0)], [('S8', 0, 0), ('S8', 2, 0)]]),
    ('S8', 7, [(0, 0), (0, 6), (2, 6), (2, 0)], [0, 2, 0, 6], 12, None, [[('S2', 0, 0), ('S5', 0, 4)], [('S5', 0, 0), ('S2', 0, 2)], [('T5', 0, 0), ('T10', 2, 2)], [('T9', 0, 0), ('T6', 2, 0)]]),
    ('A1', 8, [(0, 0), (-2, 4), (2, 6), (4, 2)], [-2, 4, 0, 6], 20, None, [[('A2', 0, 0), ('A2', 2, 1)], [('A4', 0, 0), ('A4', -1, 2)]]),
    ('A2', 9, [(0, 0), (-2, 4), (0, 5), (2, 1)], [-2, 2, 0, 5], 10, None, [[('A3', 0, 0), ('A3', -1, 2)]]),
    ('A3', 10, [(0, 0), (-1, 2), (1, 3), (2, 1)], [-1, 2, 0, 3], 5, None, []),
    ('A4', 11, [(0, 0), (-1, 2), (3, 4), (4, 2)], [-1, 4, 0, 4], 10, None, [[('A3', 0, 0), ('A3', 2, 1)]]),
    ('T1', 12, [(0, 0), (0, 4), (2, 4), (4, 0)], [0, 4, 0, 4], 12, None, [[('T9', 2, 0), ('S2', 0, 0)]]),
    ('T2', 13, [(0, 0), (-2, 4), (2, 4), (2, 0)], [-2, 2, 0, 4], 12, None, [[('T10', 0, 0), ('S2', 0, 0)]]),
    ('T3', 14, [(0, 0), (0, 2), (4, 4), (4, 0)], [0, 4, 0, 4], 12, None, [[('T12', 0, 2), ('S3', 0, 0)]]),
    ('T4', 15, [(0, 0), (0, 4), (4, 4), (4, 2)], [0, 4, 0, 4], 12, None, [[('S3', 0, 2), ('T11', 0, 0)]]),
    ('T5', 16, [(0, 0), (0, 6), (2, 2), (2, 0)], [0, 2, 0, 6], 8, [3, 3, 3, 1, 1, 1], [[('S5', 0, 0), ('T9', 0, 2)]]),
    ('T6', 17, [(0, 0), (-2, 4), (-2, 6), (0, 6)], [-2, 0, 0, 6], 8, [2, 2, 2, 3, 3, 3], [[('S5', -2, 4), ('T10', 0, 0)]]),
    ('T7', 18, [(0, 0), (4, 2), (6, 2), (6, 0)], [0, 6, 0, 2], 8, [63, 56], [[('S5', 4, 0), ('T12', 0, 0)]]),
    ('T8', 19, [(0, 0), (0, 2), (6, 2), (2, 0)], [0, 6, 0, 2], 8, [7, 63], [[('S5', 0, 0), ('T11', 2, 0)]]),
    ('T9', 20, [(0, 0), (0, 4), (2, 0)], [0, 2, 0, 4], 4, [3, 1, 1, 1], [[('F6', 0, 0)]]),
    ('T10', 21, [(0, 0), (-2, 4), (0, 4)], [-2, 0, 0, 4], 4, [2, 2, 2, 3], [[('F7', -1, 2)]]),
    ('T11', 22, [(0, 0), (0, 2), (4, 2)], [0, 4, 0, 2], 4, [1, 15], [[('F9', 0, 0)]]),
    ('T12', 23, [(0, 0), (4, 2), (4, 0)], [0, 4, 0, 2], 4, [15, 8], [[('F12', 2, 0)]]),
    ('F1', 24, [(0, 0), (0, 2), (2, 2)], [0, 2, 0, 2], 2, [1, 3], []),
    ('F2', 25, [(0, 0), (0, 2), (2, 0)], [0, 2, 0, 2], 2, [3, 1], []),
    ('F3', 26, [(0, 0), (-2, 2), (0, 2)], [-2, 0, 0, 2], 2, [2, 3], []),
    ('F4', 27, [(0, 0), (2, 2), (2, 0)], [0, 2, 0, 2], 2, [3, 2], []),
    ('F5', 28, [(0, 0), (0, 2), (1, 0)], [0, 1, 0, 2], 1, [1, 1], []),
    ('F6', 29, [(0, 0), (0, 2), (1, 2), (2, 0)], [0, 2, 0, 2], 3, None, []),
    ('F7', 30, [(0, 0), (-1, 2), (1, 2), (1, 0)], [-1, 1, 0, 2], 3, None, []),
    ('F8', 31, [(0, 0), (-1, 2), (0, 2)], [-1, 0, 0, 2], 1, [1, 1], []),
    ('F9', 32, [(0, 0), (0, 2), (2, 2), (2, 1)], [0, 2, 0, 2], 3, None, []),
    ('F10', 33, [(0, 0), (0, 1), (2, 1)], [0, 2, 0, 1], 1, [3], []),
    ('F11', 34, [(0, 0), (2, 1), (2, 0)], [0, 2, 0, 1], 1, [3], []),
    ('F12', 35, [(0, 0), (0, 1), (2, 2), (2, 0)], [0, 2, 0, 2], 3, None, []),
]
TILES = [
    ('Tile0', [3, 1, 0, 2], [('S4', -2, 8), ('S3', 8, 10), ('S3', 4, 8), ('S5', 0, 6), ('S5', 6, 6), ('T1', 8, 6), ('S1', -2, 2), ('S7', 2, 2), ('S6', 6, 4), ('S5', -2, 0), ('T4', 0, -2), ('S5', 4, 0), ('S7', 6, -2)]),
    ('Tile1', [0, 2, 0, 2], [('S2', -2, 8), ('T7', 0, 10), ('T8', 0, 8), ('S5', 0, 6), ('T2', 0, 2), ('T5', -2, 0), ('T4', 0, -2), ('T5', 2, 2), ('A1', 4, 4), ('A1', 6, 0), ('T2', 8, 6), ('S5', 10, 6), ('T9', 4, 0), ('T3', 6, -2), ('T10', 10, 2)]),
    ('Tile2', [3, 1, 3, 1], [('S3', 0, 10), ('S3', 8, 10), ('T2', 0, 6), ('S5', 2, 8), ('S6', 4, 8), ('S5', 0, 4), ('S4', 2, 4), ('S4', -2, 0), ('S7', 4, -2), ('S8', 8, 2), ('S5', 8, 0), ('T5', 10, 4)]),
    ('Tile3', [0, 2, 3, 1], [('T10', 0, 6), ('T5', 0, 4), ('S2', -2, 0), ('T1', 0, 0), ('A1', 2, 6), ('T11', 2, 4), ('T12', 2, 6), ('T10', 6, 8), ('A1', 4, 0), ('S3', 4, -2), ('T7', 4, 0), ('S1', 6, 6), ('T2', 8, 2), ('S5', 10, 6)]),
    ('Tile4', [0, 1, 3, 2], [('S3', 0, 10), ('T2', 0, 6), ('S4', 2, 6), ('S8', 8, 6), ('S5', 10, 6), ('S1', 0, 2), ('S2', -2, 0), ('T4', 0, -2), ('S2', 4, 0), ('S6', 4, 4), ('S7', 6, -2)]),
    ('Tile5', [3, 2, 3, 2], [('T7', 0, 10), ('S5', 10, 10), ('T2', 0, 6), ('S5', 2, 8), ('T8', 4, 8), ('T11', 2, 6), ('S2', -2, 0), ('T1', 0, 2), ('T4', 0, -2), ('A1', 4, 2), ('A1', 8, 4), ('T12', 8, 4), ('T3', 4, 0), ('S8', 8, -2), ('S5', 6, -2)]),
    ('Tile6', [0, 1, 0, 1], [('S4', -2, 8), ('S5', -2, 4), ('S4', -2, 0), ('S4', 0, 4), ('S3', 4, 8), ('S2', 8, 8), ('S5', 4, 2), ('S1', 4, -2), ('S1', 6, 2), ('S6', 6, 6), ('S5', 8, 0)]),
    ('Tile7', [3, 2, 0, 1], [('S2', -2, 8), ('T3', 0, 8), ('S5', 4, 10), ('S5', 10, 10), ('S6', 4, 8), ('S5', -2, 4), ('T1', -2, 0), ('T4', 0, 4), ('A1', 2, 0), ('T6', 6, 2), ('T12', 2, 0), ('S3', 6, 6), ('S7', 6, 0), ('S3', 4, -2), ('T5', 10, 4)]),
]

PLOT_SIZE = 64.0
PRE_LOOPS = 16  # the program's generator runs 16 steps after seeding


def even_odd_mask(points, bounds):
    min_x, max_x, min_y, max_y = bounds
    rows = [0] * 8
    n = len(points)
    for y in range(min_y, max_y):
        for x in range(min_x, max_x):
            cx, cy = Fraction(2 * x + 1, 2), Fraction(2 * y + 1, 2)
            inside = False
            for i in range(n):
                x0, y0 = points[i - 1]
                x1, y1 = points[i]
                if y0 == y1 or not (min(y0, y1) < cy <= max(y0, y1)) or cx > max(x0, x1):
                    continue
                if x0 == x1 or cx <= Fraction(x1 - x0, y1 - y0) * (cy - y0) + x0:
                    inside = not inside
            if inside:
                rows[y - min_y] |= 1 << (x - min_x)
    return rows


def signed_area(points):
    n = len(points)
    if n < 3:
        return 0.0
    return 0.5 * sum(points[i][0] * (points[(i + 1) % n][1] - points[i - 1][1]) for i in range(n))


def wang_hash(x):
    m = 0xFFFFFFFF
    x = (x ^ 61) ^ (x >> 16)
    x = (x * 9) & m
    x ^= x >> 4
    x = (x * 0x27D4EB2D) & m
    x ^= x >> 15
    return x


def build_grid(width, height, wraps, seed):
    colours = [t[1] for t in TILES]
    rng = TinyMT32(seed, PRE_LOOPS)
    perms = []
    for _ in range(64):
        p = list(range(8))
        for j in range(8, 1, -1):
            r = rng.next_uint() % j
            p[j - 1], p[r] = p[r], p[j - 1]
        perms.append(p)
    cells = [None] * (width * height)
    for y in range(height):
        for x in range(width):
            for cand in perms[wang_hash((x + width * y) & 0xFFFFFFFF) & 63]:
                ok = True
                for side, (dx, dy) in enumerate(((1, 0), (0, 1), (-1, 0), (0, -1))):
                    nx, ny = x + dx, y + dy
                    if wraps:
                        nx %= width
                    if not (0 <= nx < width and 0 <= ny < height) or cells[ny * width + nx] is None:
                        continue
                    if colours[cand][side] != colours[cells[ny * width + nx]][(side + 2) % 4]:
                        ok = False
                        break
                if ok:
                    cells[y * width + x] = cand
                    break
    return cells


def check(path):
    errors = []
    with open(path) as f:
        dump = json.load(f)
    names = [s[0] for s in SHAPES]
    if len(dump["shapes"]) != len(SHAPES):
        errors.append("%d shapes, not %d" % (len(dump["shapes"]), len(SHAPES)))
    for got, (name, index, points, bounds, area, mask, splits) in zip(dump["shapes"], SHAPES):
        where = name
        if got["name"] != name or got["key"] != index:
            errors.append("%s: name %s key %d" % (where, got["name"], got["key"]))
        if [tuple(p) for p in got["points"]] != points:
            errors.append("%s: outline %s" % (where, got["points"]))
        if got["bounds"] != bounds:
            errors.append("%s: bounds %s" % (where, got["bounds"]))
        want_mask = (mask + [0] * 8)[:8] if mask is not None else even_odd_mask(points, bounds)
        if got["mask"] != want_mask:
            errors.append("%s: mask %s, want %s" % (where, got["mask"], want_mask))
        scale = PLOT_SIZE / 12.0
        want_area = -signed_area([(x * scale, y * scale) for x, y in points])
        if abs(want_area - area * scale * scale) > 1e-6 * want_area:
            errors.append("%s: table area %g against the outline's %g" % (where, area * scale * scale, want_area))
        if abs(got["area"] - want_area) > 1e-4 * want_area:
            errors.append("%s: area %g, want %g" % (where, got["area"], want_area))
        want_splits = [[[names.index(s), dx, dy] for s, dx, dy in option] for option in splits]
        if got["splits"] != want_splits:
            errors.append("%s: splits %s" % (where, got["splits"]))
    if len(dump["tiles"]) != len(TILES):
        errors.append("%d tiles, not %d" % (len(dump["tiles"]), len(TILES)))
    for got, (name, colours, placements) in zip(dump["tiles"], TILES):
        if got["colours"] != colours:
            errors.append("%s: colours %s" % (name, got["colours"]))
        if got["placements"] != [[names.index(s), x, y] for s, x, y in placements]:
            errors.append("%s: placements %s" % (name, got["placements"]))

    grid = dump["grid"]
    width, height, wraps, cells = grid["width"], grid["height"], grid["wraps"], grid["cells"]
    colours = [t[1] for t in TILES]
    pairs = 0
    for y in range(height):
        for x in range(width):
            tile = cells[y * width + x]
            if not 0 <= tile < 8:
                errors.append("cell %d,%d holds no tile (%d)" % (x, y, tile))
                continue
            for side, (dx, dy) in enumerate(((1, 0), (0, 1))):
                nx, ny = x + dx, y + dy
                if wraps:
                    nx %= width
                if not (0 <= nx < width and 0 <= ny < height) or (nx, ny) == (x, y):
                    continue
                other = cells[ny * width + nx]
                if 0 <= other < 8:
                    pairs += 1
                    if colours[tile][side] != colours[other][side + 2]:
                        errors.append("cells %d,%d and %d,%d disagree" % (x, y, nx, ny))
    if cells != build_grid(width, height, wraps, grid["seed"]):
        errors.append("the grid differs from the one built here")
    print("%s: %d shapes, %d tiles, %d x %d grid, %d neighbour pairs, %d errors" %
          (os.path.basename(path), len(dump["shapes"]), len(dump["tiles"]), width, height, pairs, len(errors)))
    for e in errors[:20]:
        print("  " + e)
    return not errors


def main():
    ok = all([check(p) for p in sys.argv[1:]])
    print("all agree" if ok else "differences found")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
