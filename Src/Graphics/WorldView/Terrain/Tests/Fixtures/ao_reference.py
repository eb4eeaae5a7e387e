#!/usr/bin/env python3
"""Independent model of the ambient-occlusion camera and its two constant blocks (plain lists,
row-major matrices, row vectors). Arguments: min x, min y, max x, max y, min z, max z, depth
resolution, power, scale, bias, min. Prints block A (20 floats), block B (28 floats) and the
camera's view x projection x texture bias (16 floats), one value a line."""
import math
import sys


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def normalized(a):
    n = math.sqrt(dot(a, a))
    return [v / n for v in a]


def look_at(eye, target, up):
    # Right-handed: the camera looks down its -z.
    z = normalized(sub(eye, target))
    x = normalized(cross(up, z))
    y = cross(z, x)
    return [[x[0], y[0], z[0], 0.0], [x[1], y[1], z[1], 0.0], [x[2], y[2], z[2], 0.0],
            [-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0]]


def ortho(width, height, near, far):
    return [[2.0 / width, 0, 0, 0], [0, 2.0 / height, 0, 0], [0, 0, 1.0 / (near - far), 0],
            [0, 0, near / (near - far), 1.0]]


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def inverse(m):
    # Gauss-Jordan with partial pivoting.
    n = 4
    a = [list(m[r]) + [1.0 if r == c else 0.0 for c in range(n)] for r in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(n):
            if r != col:
                f = a[r][col]
                a[r] = [a[r][k] - f * a[col][k] for k in range(2 * n)]
    return [row[n:] for row in a]


def flat(m):
    return [v for row in m for v in row]


def main():
    v = [float(x) for x in sys.argv[1:]]
    x0, y0, x1, y1, z0, z1, res, power, scale, bias, minimum = v
    cx, cy = 0.5 * (x0 + x1), 0.5 * (y0 + y1)
    depth = z1 - z0
    view = look_at([cx, cy, z1], [cx, cy, z0], [0.0, 1.0, 0.0])
    proj = ortho(x1 - x0, y1 - y0, 0.0, depth)
    vp = mul(view, proj)
    texture_bias = [[1, 0, 0, 0], [0, -1, 0, 0], [0, 0, 2, 0], [1, 1, 0, 2]]
    block_a = [res, res, 1.0 / res, 1.0 / res] + flat(inverse(vp))
    block_b = flat(view) + [power, scale, bias, minimum,
                            proj[0][0] * 0.5, proj[1][1] * -0.5, 1.0 / depth, depth, 0, 0, 0, 0]
    for value in block_a + block_b + flat(mul(vp, texture_bias)):
        print(repr(float(value)))


if __name__ == "__main__":
    main()
