#!/usr/bin/env python3
"""Reference for the world map's view: three cameras over an 84 x 54 wrapping grid of hex size
64. Written from the formulas alone, in plain lists and double precision; prints the golden
table world_view_golden.txt that the view tests compare with.

Row vectors throughout: a point p goes to p x M, the left matrix of a product applies first and
the translation is in the last row. Clip space: x, y in [-1, 1], z in [0, 1].

The view is built as the world map's view for a 1920 x 1080 target: the derived matrices
(camera, screen, texture to world), the overlay region and its matrices, and the shadow light
fitted to the overlay region.

Run: python3 world_view_reference.py > world_view_golden.txt
"""
import math

FLT_MAX = 3.4028234663852886e38


def identity():
    return [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def transform4(v, m):
    return [sum(v[k] * m[k][j] for k in range(4)) for j in range(4)]


def project(p, m):
    x, y, z, w = transform4([p[0], p[1], p[2], 1.0], m)
    return [x / w, y / w, z / w]


def inverse(m):
    n = 4
    a = [row[:] + identity()[i] for i, row in enumerate(m)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[pivot] = a[pivot], a[c]
        p = a[c][c]
        a[c] = [v / p for v in a[c]]
        for r in range(n):
            if r != c:
                f = a[r][c]
                a[r] = [vr - f * vc for vr, vc in zip(a[r], a[c])]
    return [row[n:] for row in a]


def translation(x, y, z):
    m = identity()
    m[3][0], m[3][1], m[3][2] = x, y, z
    return m


def scaling(x, y, z):
    m = identity()
    m[0][0], m[1][1], m[2][2] = x, y, z
    return m


def rotation_z(a):
    m = identity()
    c, s = math.cos(a), math.sin(a)
    m[0][0], m[0][1], m[1][0], m[1][1] = c, s, -s, c
    return m


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def scale(a, k):
    return [x * k for x in a]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def normalise(a):
    return scale(a, 1.0 / math.sqrt(dot(a, a)))


def look_at(eye, target, up):
    z = normalise(sub(eye, target))
    x = normalise(cross(up, z))
    y = cross(z, x)
    return [[x[0], y[0], z[0], 0.0], [x[1], y[1], z[1], 0.0], [x[2], y[2], z[2], 0.0],
            [-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0]]


def perspective_fov(fov, aspect, near, far):
    h = 1.0 / math.tan(fov * 0.5)
    m = [[0.0] * 4 for _ in range(4)]
    m[0][0], m[1][1] = h / aspect, h
    m[2][2], m[2][3] = far / (near - far), -1.0
    m[3][2] = near * far / (near - far)
    return m


def hex_basis():
    # Rotation about z by pi/6, x scaled by 1.1547343, then the shear taking half of x off y's
    # axial output (entry [0][1] in this row-vector layout: odd rows sit half a hex towards +x).
    shear = identity()
    shear[0][1] = -0.49999997
    return mul(mul(rotation_z(0.5235988), scaling(1.1547343, 1.0, 1.0)), shear)


CORNERS = [(2 / 3, -1 / 3), (1 / 3, 1 / 3), (-1 / 3, 2 / 3), (-2 / 3, 1 / 3), (-1 / 3, -1 / 3), (1 / 3, -2 / 3)]


class Grid:
    def __init__(self, columns, rows, hex_size):
        self.columns, self.rows, self.hex_size = columns, rows, hex_size
        layout = mul(mul(translation(columns * hex_size * 0.5, rows * 0.866 * hex_size * 0.5, 0.0),
                         scaling(1.0 / hex_size, 1.0 / hex_size, 1.0)), hex_basis())
        flatten = identity()
        flatten[2][2] = 0.0
        self.hex_to_world = mul(inverse(layout), flatten)
        to_cube = identity()
        to_cube[0][2], to_cube[1][2], to_cube[2][2] = -1.0, -1.0, 0.0
        self.world_to_hex = mul(layout, to_cube)
        self.corners = [self.cube(q, r, with_origin=False) for q, r in CORNERS]
        c0 = self.plot_centre(0, 0)
        c1 = self.plot_centre(columns - 1, rows - 1)
        xs = [c[0] + k[0] for c in (c0, c1) for k in self.corners]
        ys = [c[1] + k[1] for c in (c0, c1) for k in self.corners]
        self.min = [min(xs), min(ys), -50.0]
        self.max = [max(xs), max(ys), float(hex_size)]

    def cube(self, q, r, with_origin=True):
        a, b, c, o = self.hex_to_world
        x = q * a[0] + r * b[0] - (q + r) * c[0] + (o[0] if with_origin else 0.0)
        y = q * a[1] + r * b[1] - (q + r) * c[1] + (o[1] if with_origin else 0.0)
        return [x, y]

    def plot_centre(self, column, row):
        return self.cube(column - (row >> 1), row)

    def axial_hex_at(self, x, y):
        q, r, s, _ = transform4([x, y, 0.0, 1.0], self.world_to_hex)
        rq, rr, rs = round_half_away(q), round_half_away(r), round_half_away(s)
        dq, dr, ds = abs(rq - q), abs(rr - r), abs(rs - s)
        if rq + rr + rs != 0:
            if dq >= dr and dq >= ds:
                rq = -rr - rs
            elif dr >= ds:
                rr = -rq - rs
        return int(rq), int(rr)

    def offset_hex_at(self, x, y):
        q, r = self.axial_hex_at(x, y)
        return q + (r >> 1), r


def round_half_away(x):
    return math.floor(abs(x) + 0.5) * (1 if x >= 0 else -1)


def frustum_corners(vp):
    inv = inverse(vp)
    clip = [(-1, 1), (1, 1), (1, -1), (-1, -1)]
    return [project([x, y, z], inv) for z in (0.0, 1.0) for x, y in clip]


def frustum_planes(vp):
    col = [[vp[r][c] for r in range(4)] for c in range(4)]
    return [sub(col[3], col[2]), col[2], sub(col[3], col[0]), add(col[3], col[0]), add(col[3], col[1]),
            sub(col[3], col[1])]


def box_outside(planes, lo, hi):
    for p in planes:
        far = [hi[i] if p[i] >= 0.0 else lo[i] for i in range(3)]
        if dot(p[:3], far) + p[3] < 0.0:
            return True
    return False


def copy_region(grid, ox, bounds, centre, planes):
    bmin = [grid.min[0] + ox, grid.min[1]]
    bmax = [grid.max[0] + ox, grid.max[1]]
    clamp = lambda v, i: min(max(v, bmin[i]), bmax[i])
    lo = [clamp(bounds[0], 0), clamp(bounds[1], 1)]
    hi = [clamp(bounds[2], 0), clamp(bounds[3], 1)]
    cx, cy = clamp(centre[0], 0), clamp(centre[1], 1)
    radius2 = ((bmax[1] - bmin[1]) / 2) ** 2 + ((bmax[0] - bmin[0]) / 2) ** 2
    ex = [min(k[0] for k in grid.corners), min(k[1] for k in grid.corners),
          max(k[0] for k in grid.corners), max(k[1] for k in grid.corners)]
    a = grid.offset_hex_at(*lo)
    b = grid.offset_hex_at(*hi)
    result = [FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX]
    for row in range(min(a[1], b[1]), max(a[1], b[1]) + 1):
        for column in range(min(a[0], b[0]), max(a[0], b[0]) + 1):
            h = grid.plot_centre(column, row)
            if (h[0] - cx) ** 2 + (h[1] - cy) ** 2 >= radius2:
                continue
            box_lo = [h[0] + ex[0], h[1] + ex[1], grid.min[2]]
            box_hi = [h[0] + ex[2], h[1] + ex[3], grid.max[2]]
            if box_outside(planes, box_lo, box_hi):
                continue
            result = [min(result[0], box_lo[0]), min(result[1], box_lo[1]), max(result[2], box_hi[0]),
                      max(result[3], box_hi[1])]
    return result


def visible_region(vp, grid):
    corners = frustum_corners(vp)
    near_mean = scale(add(add(corners[0], corners[1]), add(corners[2], corners[3])), 0.25)
    far_mean = scale(add(add(corners[4], corners[5]), add(corners[6], corners[7])), 0.25)
    ray = sub(far_mean, near_mean)
    length = math.sqrt(dot(ray, ray))
    u = scale(ray, 1.0 / length)
    centre = add(near_mean, scale(u, min(max(-near_mean[2] / u[2], 0.0), length)))
    bounds = [FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX]

    def extend(p):
        bounds[0], bounds[1] = min(bounds[0], p[0]), min(bounds[1], p[1])
        bounds[2], bounds[3] = max(bounds[2], p[0]), max(bounds[3], p[1])

    for i in range(4):
        n, f = corners[i], corners[i + 4]
        edge = sub(f, n)
        li = math.sqrt(dot(edge, edge))
        ui = scale(edge, 1.0 / li)
        t = -n[2] / ui[2] if ui[2] != 0.0 else -1.0
        if t >= 0.0:
            extend(add(n, scale(ui, min(t, li))))
        else:
            extend(f if i < 2 else n)
    w = grid.max[0] - grid.min[0]
    k_first = 0
    while grid.min[0] + (k_first + 1) * w < bounds[0]:
        k_first += 1
    while not grid.min[0] + k_first * w < bounds[0]:
        k_first -= 1
    k_last = 0
    while grid.max[0] + (k_last - 1) * w > bounds[2]:
        k_last -= 1
    while not grid.max[0] + k_last * w > bounds[2]:
        k_last += 1
    planes = frustum_planes(vp)
    result = [FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX]
    for k in range(k_first, k_last + 1):
        r = copy_region(grid, k * w, bounds, centre, planes)
        result = [min(result[0], r[0]), min(result[1], r[1]), max(result[2], r[2]), max(result[3], r[3])]
    return result


def wrap_copies(region, w, x):
    first = last = 0
    while (first - 1) * w + x < region[0]:
        first += 1
    while (first - 1) * w + x > region[0]:
        first -= 1
    while last * w + x > region[2]:
        last -= 1
    while last * w + x < region[2]:
        last += 1
    return first, last


def quantise(d):
    return normalise([round_half_away(c * 512.0) / 512.0 for c in d])


def fit_light(d, region, n, f):
    s = (f - n) / (math.sqrt(dot(d, d)) * d[2])
    oblique = [[d[2] * s, 0, 0, 0], [0, d[2] * s, 0, 0], [-d[0] * s, -d[1] * s, -1, 0],
               [d[0] * s * f, d[1] * s * f, f, d[2] * s]]
    r = region[:]
    ox, oy = abs(d[0] * (f - n) / d[2]), abs(d[1] * (f - n) / d[2])
    if d[0] > 0:
        r[2] += ox
    else:
        r[0] -= ox
    if d[1] > 0:
        r[3] += oy
    else:
        r[1] -= oy
    w, h = r[2] - r[0], r[3] - r[1]
    fit = [[2 / w, 0, 0, 0], [0, 2 / h, 0, 0], [0, 0, 1, 0], [-(r[0] + r[2]) / w, -(r[1] + r[3]) / h, 0, 1]]
    return mul(oblique, fit)


def transpose(m):
    return [[m[j][i] for j in range(4)] for i in range(4)]


def rigid_inverse(m):
    # The rotation transposed, the translation rotated back and negated.
    r = identity()
    for i in range(3):
        for j in range(3):
            r[i][j] = m[j][i]
    t = m[3][:3]
    for i in range(3):
        r[3][i] = -dot(t, m[i][:3])
    return r


CLIP_TO_TEXTURE = [[1.0, 0.0, 0.0, 0.0], [0.0, -1.0, 0.0, 0.0], [0.0, 0.0, 2.0, 0.0], [1.0, 1.0, 0.0, 2.0]]


def ortho(w, h, near, far):
    m = [[0.0] * 4 for _ in range(4)]
    m[0][0], m[1][1] = 2.0 / w, 2.0 / h
    m[2][2], m[3][2], m[3][3] = 1.0 / (near - far), near / (near - far), 1.0
    return m


def hex_centre_at(grid, x, y):
    return grid.cube(*grid.axial_hex_at(x, y))


def overlay_region(grid, visible):
    lo = hex_centre_at(grid, visible[0], visible[1])
    hi = hex_centre_at(grid, visible[2], visible[3])
    s = float(grid.hex_size)
    return [lo[0] - s, lo[1] - s, hi[0] + s, hi[1] + s]


def overlay_matrices(region):
    t = translation(-(region[0] + region[2]) / 2, -(region[1] + region[3]) / 2, -2.0)
    vp = mul(t, ortho(region[2] - region[0], region[3] - region[1], 1.0, 5000.0))
    return t, vp, mul(vp, CLIP_TO_TEXTURE)


def light_look_at(d, region, n, f):
    target = [(region[0] + region[2]) / 2, (region[1] + region[3]) / 2, (n + f) / 2]
    up = [0.0, 1.0, 0.0] if d[0] == 0.0 and d[1] == 0.0 else [0.0, 0.0, 1.0]
    return look_at(add(target, scale(d, 5000.0)), target, up)


def cameras():
    distance = 2500.0
    tilt = math.radians(35.0)
    tilted_eye = [0.0, -distance * math.sin(tilt), distance * math.cos(tilt)]
    orbit = math.radians(30.0)
    orbited_eye = [tilted_eye[0] * math.cos(orbit) - tilted_eye[1] * math.sin(orbit),
                   tilted_eye[0] * math.sin(orbit) + tilted_eye[1] * math.cos(orbit), tilted_eye[2]]
    target = [300.0, 200.0, 0.0]
    return [
        ("down", [target[0], target[1], distance], target, [0.0, 1.0, 0.0]),
        ("tilted", add(tilted_eye, target), target, [0.0, 0.0, 1.0]),
        ("orbited", add(orbited_eye, target), target, [0.0, 0.0, 1.0]),
    ]


def main():
    grid = Grid(84, 54, 64)
    projection = perspective_fov(0.7853982, 16.0 / 9.0, 10.0, 10000.0)
    light = quantise([0.3, 0.2, 0.9])
    wrap_width = 84 * 64
    width, height = 1920.0, 1080.0
    for name, eye, target, up in cameras():
        view = look_at(eye, target, up)
        vp = mul(view, projection)
        to_texture = mul(vp, CLIP_TO_TEXTURE)
        region = visible_region(vp, grid)
        first, last = wrap_copies(region, wrap_width, grid.max[0])
        overlay = overlay_region(grid, region)
        overlay_t, overlay_vp, overlay_sampling = overlay_matrices(overlay)
        n, f = grid.min[2], grid.max[2]
        light_matrix = fit_light(light, overlay, n, f)
        shadow_sampling = mul(light_matrix, CLIP_TO_TEXTURE)
        rows = [
            ("eye", eye), ("target", target), ("up", up),
            ("viewProjection", sum(vp, [])), ("inverseViewProjection", sum(inverse(vp), [])),
            ("camera", sum(rigid_inverse(view), [])),
            ("screen", sum(mul(to_texture, scaling(width, height, 1.0)), [])),
            ("textureToWorld", sum(inverse(to_texture), [])),
            ("visibleRegion", region), ("copies", [first, last]),
            ("overlayRegion", overlay), ("overlayTranslation", sum(overlay_t, [])),
            ("overlayViewProjection", sum(overlay_vp, [])), ("overlaySampling", sum(overlay_sampling, [])),
            ("lightMatrix", sum(light_matrix, [])), ("shadowSampling", sum(shadow_sampling, [])),
            ("inverseShadowSampling", sum(inverse(shadow_sampling), [])),
            ("lightLookAt", sum(light_look_at(light, overlay, n, f), [])),
        ]
        for field, values in rows:
            print(name, field, " ".join(repr(float(v)) for v in values))


if __name__ == "__main__":
    main()
