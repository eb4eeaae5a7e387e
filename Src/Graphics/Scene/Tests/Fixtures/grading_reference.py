#!/usr/bin/env python3
"""Independent model of the bloom chain and the colour-key grading of the screen passes.

The scene is 64 x 64 RGBA8: (51, 102, 153, 255) with a white 8 x 8 spot at x, y in [24, 32).
Key "blue" is a 32^3 RGBA8 table whose texel at centre c holds (0.6 r, 0.6 g, 0.6 b + 0.4);
key "identity" holds c itself (both rounded to bytes). The chain's levels are 16, 8, 4, 2
and 1 texels square, stored as 11-11-10 floats. Bloom width 1, strength 0.5, threshold 0.8,
exposure 1. Prints, for each case named on the command line, a line of its 64 x 64 x 4 output
bytes.
"""
import math
import struct
import sys

SIDE = 64
WIDTH, STRENGTH, THRESHOLD, EXPOSURE = 1.0, 0.5, 0.8, 1.0


def scene_texel(x, y):
    if 24 <= x < 32 and 24 <= y < 32:
        return (1.0, 1.0, 1.0, 1.0)
    return (51 / 255, 102 / 255, 153 / 255, 1.0)


def small_float(value, mantissa):
    """A channel of the 11-11-10 format: the half's exponent and its top mantissa bits."""
    if not value > 0:
        return 0.0
    half = struct.unpack('<H', struct.pack('<e', min(value, 65504.0)))[0] & 0x7FFF
    drop = 10 - mantissa
    largest = (0x1E << mantissa) | ((1 << mantissa) - 1)
    bits = min((half + (1 << (drop - 1))) >> drop, largest)
    return struct.unpack('<e', struct.pack('<H', bits << drop))[0]


def stored(c):
    return (small_float(c[0], 6), small_float(c[1], 6), small_float(c[2], 5), 1.0)


def byte(v):
    return int(min(max(v, 0.0), 1.0) * 255 + 0.5)


class Level:
    def __init__(self, side, texels):
        self.side = side
        self.texels = texels  # rows of (r, g, b, a)

    def texel(self, x, y):
        x = min(max(x, 0), self.side - 1)
        y = min(max(y, 0), self.side - 1)
        return self.texels[y][x]

    def bilinear(self, u, v):
        fx, fy = u * self.side - 0.5, v * self.side - 0.5
        x0, y0 = math.floor(fx), math.floor(fy)
        ax, ay = fx - x0, fy - y0
        out = []
        for i in range(4):
            top = self.texel(x0, y0)[i] * (1 - ax) + self.texel(x0 + 1, y0)[i] * ax
            bottom = self.texel(x0, y0 + 1)[i] * (1 - ax) + self.texel(x0 + 1, y0 + 1)[i] * ax
            out.append(top * (1 - ay) + bottom * ay)
        return out


def area_mean(source, x, y, side):
    scale = source.side // side
    total = [0.0, 0.0, 0.0]
    for j in range(y * scale, (y + 1) * scale):
        for i in range(x * scale, (x + 1) * scale):
            for k in range(3):
                total[k] += source.texel(i, j)[k]
    return [t / (scale * scale) for t in total]


def bright(c):
    """The part of a colour that blooms: what its least channel has above the threshold."""
    measure = min(c)
    scale = (measure - THRESHOLD) / measure if measure > THRESHOLD else 0.0
    return [v * scale for v in c]


def chain(scene):
    down = []
    source = scene
    for level in range(5):
        side = 16 >> level
        rows = []
        for y in range(side):
            row = []
            for x in range(side):
                mean = area_mean(source, x, y, side)
                row.append(stored(bright([v * EXPOSURE for v in mean]) if level == 0 else mean))
            rows.append(row)
        source = Level(side, rows)
        down.append(source)
    black = Level(4, [[(0.0, 0.0, 0.0, 0.0)] * 4 for _ in range(4)])
    above = black
    for level in (3, 2, 1, 0):
        side = 16 >> level
        rows = []
        for y in range(side):
            row = []
            for x in range(side):
                u, v = (x + 0.5) / side, (y + 0.5) / side
                a = down[level + 1].bilinear(u, v)
                b = above.bilinear(u, v)
                row.append(stored([a[i] + WIDTH * b[i] for i in range(3)]))
            rows.append(row)
        above = Level(side, rows)
    return above


def key_table(kind):
    def value(i):
        return (i + 0.5) / 32
    table = {}
    for k in range(32):
        for j in range(32):
            for i in range(32):
                c = (value(i), value(j), value(k))
                if kind == 'blue':
                    c = (0.6 * c[0], 0.6 * c[1], 0.6 * c[2] + 0.4)
                table[(i, j, k)] = [round(v * 255) / 255 for v in c]
    return table


def look_up(table, g):
    low, frac = [], []
    for v in g:
        t = v * 32 - 0.5
        low.append(math.floor(t))
        frac.append(t - math.floor(t))
    out = [0.0, 0.0, 0.0]
    for corner in range(8):
        weight = 1.0
        index = []
        for a in range(3):
            high = (corner >> a) & 1
            index.append(min(max(low[a] + high, 0), 31))
            weight *= frac[a] if high else 1 - frac[a]
        texel = table[tuple(index)]
        for i in range(3):
            out[i] += texel[i] * weight
    return out


def graded(c, keys, weights):
    g = [min(max(v, 0.0), 1.0) for v in c[:3]]
    out = [v * weights[0] for v in look_up(keys[0], g)]
    if len(keys) == 1:
        return [out[i] + g[i] * weights[1] for i in range(3)]
    second = look_up(keys[1], g)
    return [out[i] + second[i] * weights[1] + g[i] * weights[2] for i in range(3)]


def image(case, scene, blue, identity, bloom):
    cases = {
        'bloom': ([], None, False),
        'bloom-only': ([], None, True),
        'bloom-one-key': ([blue], (0.75, 0.25, 0.0), False),
        'bloom-two-keys': ([blue, identity], (0.5, 0.25, 0.25), False),
        'one-key': ([blue, identity], (0.75, 0.25, 0.0), False),
        'two-keys': ([blue, identity], (0.5, 0.25, 0.25), False),
    }
    keys, weights, only = cases[case]
    bloom = bloom if case.startswith('bloom') else None
    out = []
    for y in range(SIDE):
        for x in range(SIDE):
            s = (0.0, 0.0, 0.0, 0.0) if only else scene.texel(x, y)
            c = [s[i] * EXPOSURE for i in range(3)]
            if bloom:
                b = bloom.bilinear((x + 0.5) / SIDE, (y + 0.5) / SIDE)
                c = [c[i] + STRENGTH * b[i] for i in range(3)]
            if keys:
                c = graded(c, keys, weights)
            out.extend([byte(c[0]), byte(c[1]), byte(c[2]), byte(s[3])])
    return out


def main():
    scene = Level(SIDE, [[scene_texel(x, y) for x in range(SIDE)] for y in range(SIDE)])
    blue, identity = key_table('blue'), key_table('identity')
    bloom = chain(scene)
    for case in sys.argv[1:]:
        print(' '.join(str(v) for v in image(case, scene, blue, identity, bloom)))


if __name__ == '__main__':
    main()
