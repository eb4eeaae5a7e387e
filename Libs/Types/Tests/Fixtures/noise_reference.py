"""numpy float32 port of Perlin's published improved noise (2002 reference) and of the 2-D
simplex steps, over 10,000 seeded points.

Writes: uint32 count, then per point x, y, z, improved(x, y, z), simplex(x, y) as float32.
"""
import struct
import sys

import numpy as np

F = np.float32

# The permutation published with the improved-noise reference.
PERMUTATION = np.array([
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
    140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
    247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
    57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
    60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
    65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
    200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
    52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
    207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
    119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
    218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
    81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
    184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
], dtype=np.int64)
P = np.concatenate([PERMUTATION, PERMUTATION])

GRADIENTS = np.array([(1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (0, 1),
                      (0, -1)], dtype=np.float32)


def fade(t):
    return t * t * t * (t * (t * F(6) - F(15)) + F(10))


def lerp(t, a, b):
    return a + t * (b - a)


def grad(hash_value, x, y, z):
    h = hash_value & 15
    u = np.where(h < 8, x, y)
    v = np.where(h < 4, y, np.where((h == 12) | (h == 14), x, z))
    return np.where((h & 1) == 0, u, -u) + np.where((h & 2) == 0, v, -v)


def improved(x, y, z):
    fx, fy, fz = np.floor(x), np.floor(y), np.floor(z)
    X, Y, Z = (fx.astype(np.int64) & 255), (fy.astype(np.int64) & 255), (fz.astype(np.int64) & 255)
    x, y, z = x - fx, y - fy, z - fz
    u, v, w = fade(x), fade(y), fade(z)
    A = P[X] + Y
    AA, AB = P[A] + Z, P[A + 1] + Z
    B = P[X + 1] + Y
    BA, BB = P[B] + Z, P[B + 1] + Z
    one = F(1)
    return lerp(w, lerp(v, lerp(u, grad(P[AA], x, y, z), grad(P[BA], x - one, y, z)),
                        lerp(u, grad(P[AB], x, y - one, z), grad(P[BB], x - one, y - one, z))),
                lerp(v, lerp(u, grad(P[AA + 1], x, y, z - one), grad(P[BA + 1], x - one, y, z - one)),
                     lerp(u, grad(P[AB + 1], x, y - one, z - one), grad(P[BB + 1], x - one, y - one, z - one))))


def simplex(x, y):
    F2, G2, C2 = F(0.36602542), F(0.21132487), F(0.57735026)
    s = (x + y) * F2
    i = np.floor(x + s).astype(np.int64)
    j = np.floor(y + s).astype(np.int64)
    t = (i + j).astype(np.float32) * G2
    x0 = x - (i.astype(np.float32) - t)
    y0 = y - (j.astype(np.float32) - t)
    i1 = np.where(x0 > y0, 1, 0)
    j1 = 1 - i1
    x1 = (x0 - i1.astype(np.float32)) + G2
    y1 = (y0 - j1.astype(np.float32)) + G2
    x2, y2 = x0 - C2, y0 - C2
    g0 = P[(i + P[j % 256]) % 256] % 12
    g1 = P[(i + i1 + P[(j + j1) % 256]) % 256] % 12
    g2 = P[(i + 1 + P[(j + 1) % 256]) % 256] % 12

    def corner(cx, cy, g):
        r = F(0.5) - (cx * cx + cy * cy)
        r2 = r * r
        q = r2 * r2 * (GRADIENTS[g, 0] * cx + GRADIENTS[g, 1] * cy)
        return np.where(r < 0, F(0), q)

    return ((corner(x0, y0, g0) + corner(x1, y1, g1)) + corner(x2, y2, g2)) * F(70)


def main():
    assert list(PERMUTATION[:8]) == [151, 160, 137, 91, 90, 15, 131, 13]
    assert sorted(PERMUTATION) == list(range(256))
    rng = np.random.default_rng(20303)
    count = 10000
    points = rng.uniform(-300.0, 300.0, size=(count, 3)).astype(np.float32)
    points[:1000] = rng.uniform(-2.0, 2.0, size=(1000, 3)).astype(np.float32)
    x, y, z = points[:, 0], points[:, 1], points[:, 2]
    records = np.stack([x, y, z, improved(x, y, z), simplex(x, y)], axis=1).astype(np.float32)
    with open(sys.argv[-1], 'wb') as out:
        out.write(struct.pack('<I', count))
        out.write(records.tobytes())


if __name__ == '__main__':
    main()
