#!/usr/bin/env python3
"""Reference model of the game camera's world and strategic projections and of its screen to
ground mapping, written from the camera's description rather than from its code. Matrices are
row-major and applied to row vectors, as the engine's; the ground is z = 0.

Prints one line per case:
  world zoom orbit aspect | 16 view | 16 projection | ground x y z of each screen point
  strategic zoom svtilt aspect | 16 view | 16 projection | ground points
"""
import math

FOCUS = (320.0, -192.0)
SCREEN_POINTS = [(0.0, 0.0), (0.5, 0.25), (-0.75, -0.5), (0.9, 0.9)]
NEAR, FAR = 10.0, 20000.0  # the camera's own clip planes without a configuration
HEX_SIZE = 64.0
MIN_HEXES, MAX_HEXES = 8.0, 40.0


def normalize(v):
    length = math.sqrt(sum(c * c for c in v))
    return [c / length for c in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def look_at(eye, target, up):
    z = normalize([e - t for e, t in zip(eye, target)])
    x = normalize(cross(up, z))
    y = cross(z, x)
    return [[x[0], y[0], z[0], 0.0], [x[1], y[1], z[1], 0.0], [x[2], y[2], z[2], 0.0],
            [-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0]]


def perspective(fov_y, aspect, near, far):
    h = 1.0 / math.tan(fov_y / 2.0)
    m = [[0.0] * 4 for _ in range(4)]
    m[0][0] = h / aspect
    m[1][1] = h
    m[2][2] = far / (near - far)
    m[2][3] = -1.0
    m[3][2] = near * far / (near - far)
    return m


def ortho(width, height, near, far):
    m = [[0.0] * 4 for _ in range(4)]
    m[0][0] = 2.0 / width
    m[1][1] = 2.0 / height
    m[2][2] = 1.0 / (near - far)
    m[3][2] = near / (near - far)
    m[3][3] = 1.0
    return m


def multiply(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def inverse(m):
    n = 4
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(n):
            if r != col:
                f = a[r][col]
                a[r] = [v - f * w for v, w in zip(a[r], a[col])]
    return [row[n:] for row in a]


def transform(point, m):
    v = [point[0], point[1], point[2], 1.0]
    out = [sum(v[k] * m[k][j] for k in range(4)) for j in range(4)]
    return [out[0] / out[3], out[1] / out[3], out[2] / out[3]]


def ground(sx, sy, projection, view):
    inv = inverse(multiply(view, projection))
    a = transform((sx, sy, 0.0), inv)
    b = transform((sx, sy, 1.0), inv)
    dz = b[2] - a[2]
    if abs(dz) < 1e-9 * max(1.0, abs(a[2])):
        return [0.0, 0.0, 0.0]
    t = -a[2] / dz
    return [a[i] + t * (b[i] - a[i]) for i in range(3)]


def wide_screen(aspect):
    if aspect <= 2.3333:
        return 1.0
    return 0.5 * (6.9999 / aspect - (2.3333 / aspect) ** 2)


def height(zoom):
    return min(max((1.0 - zoom) * 166.2 + zoom * 1773.6, 166.2), 1773.6)


def world(zoom, orbit, aspect):
    fov = 60.0 * wide_screen(aspect)
    tilt = 35.0
    h = height(zoom)
    elevation = math.radians(min(max(90.0 - tilt, 0.0), 90.0))
    back = h / math.tan(elevation)
    o = math.radians(orbit)
    eye = [FOCUS[0] - back * math.sin(o), FOCUS[1] - back * math.cos(o), h]
    view = look_at(eye, [FOCUS[0], FOCUS[1], 0.0], [0.0, 0.0, 1.0])
    return view, perspective(math.radians(fov), aspect, NEAR, FAR)


def strategic(zoom, svtilt, aspect):
    view = look_at([FOCUS[0], FOCUS[1], 1.0], [FOCUS[0], FOCUS[1], 0.0], [0.0, 1.0, 0.0])
    skew = [[1.0, 0, 0, 0], [0, math.cos(math.radians(svtilt)), 0, 0], [0, 0, 1.0, 0], [0, 0, 0, 1.0]]
    visible = ((1.0 - zoom) * MIN_HEXES + zoom * MAX_HEXES) * HEX_SIZE
    return multiply(view, skew), ortho(visible * aspect, visible, -1000.0, 1000.0)


def line(kind, a, b, c, view, projection):
    numbers = [kind, a, b, c]
    numbers += [v for row in view for v in row]
    numbers += [v for row in projection for v in row]
    for sx, sy in SCREEN_POINTS:
        numbers += ground(sx, sy, projection, view)
    print(" ".join(str(n) for n in numbers))


for zoom in (0.0, 0.5, 1.0):
    for orbit in (0.0, 30.0):
        for aspect in (1.7778, 3.5):
            line(0, zoom, orbit, aspect, *world(zoom, orbit, aspect))
for zoom in (0.0, 0.5, 1.0):
    for svtilt in (0.0, 40.0):
        line(1, zoom, svtilt, 1.7778, *strategic(zoom, svtilt, 1.7778))
