#!/usr/bin/env python3
"""The sprite vertices of one particle, from the facing formulas, independently of the C++ code.

particle_vertices.py '[CASE, ...]'
CASE: {"flags": [w1, w2, w3], "drawType": 0-4, "extents": [w, h], "fixed": [A1, A2, A3],
       "emitter": [E0, E1, E2], "emitterPosition": P, "view": [16 floats, row-major],
       "position": p, "velocity": v, "rect": [umin, vmin, umax, vmax], "index": first vertex}
Prints, for each case, a line "case N", then one line per vertex:
u v cornerX cornerY normal(3) up(3) right(3).
"""
import json
import math
import sys


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    length = math.sqrt(dot(a, a))
    return [x / length for x in a] if length > 0 else list(a)


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def view_basis(c, camera_right, camera_up, forward):
    w1, w2, w3 = c["flags"]
    a1, a2, a3 = c["fixed"]
    e0, e1, e2 = c["emitter"]
    if w1 & 8:
        return a1, a3, a2
    if w1 & 0x10:
        return a2, a3, a1
    if w1 & 0x20:
        return a2, a1, a3
    if w1 & 0x40:
        return norm(e0), norm(e1), norm(e2)
    for bit, axis in ((0x800000, e0), (0x1000000, e1), (0x2000000, e2)):
        if w1 & bit:
            up = norm(axis)
            return norm(cross(up, forward)), up, forward
    if w3 & 0x100:
        return a2, a3, a1
    if w3 & 0x200:
        k = dot(e2, a1)
        if k >= 1:
            return a2, a3, a1
        if k <= -1:
            return [-x for x in a2], a3, [-x for x in a1]
        up = norm([e - k * a for e, a in zip(e2, a1)])
        return norm(cross(up, a1)), up, a1
    if c["drawType"] == 2:
        d = norm(e2)
        if abs(dot(d, camera_right)) > 0.7071:
            return norm(cross(d, forward)), d, forward
        right = norm(e0)
        return right, norm(cross(forward, right)), forward
    return camera_right, camera_up, forward


def facing(c, basis, camera):
    """(right, up, normal) after the per-particle mode, or the view's basis."""
    w1, w2, w3 = c["flags"]
    right, up, normal = basis
    a1, a2, a3 = c["fixed"]
    e0, e1, e2 = c["emitter"]
    v = norm(c["velocity"])
    d = norm(sub(c["position"], c["emitterPosition"]))
    to_camera = norm(sub(camera, c["emitterPosition"]))
    strip = c["drawType"] == 2

    def velocity(first, n, test):
        r = norm(cross(n, first)) if dot(test, first) > 0 else norm(cross(first, n))
        return r, first, n

    def radial(dd, x0, x2):
        r = norm(cross(dd, x0)) if dot(dd, x2) > 0 else norm(cross(x0, dd))
        return r, cross(dd, r), dd

    def strip_basis(primary, reference):
        r = norm(cross(reference, primary))
        return r, norm(cross(primary, r)), primary

    if w2 & 0x20:
        return norm(e0), norm(e1), norm(e2)
    modes = [
        (w1 & 0x80000, lambda: radial(d, e0, e2), (d, e0)),
        (w1 & 0x4000000, lambda: velocity(v, normal, right), (v, up)),
        (w3 & 0x80, lambda: radial(d, a2, a3), (d, a2)),
        (w3 & 0x400, lambda: velocity(v, a3, a2), (v, a1)),
        (w3 & 0x800, lambda: velocity(v, e2, e0), (v, e1)),
        (w3 & 0x2000, lambda: velocity(v, to_camera, right), (v, up)),
    ]
    for selected, plain, strip_inputs in modes:
        if selected:
            return strip_basis(*strip_inputs) if strip else plain()
    return right, up, normal


def corners(c):
    w, h = c["extents"]
    umin, vmin, umax, vmax = c["rect"]
    kind = c["drawType"]
    if kind == 0:
        return [(umin, vmin, 0, h), (umin, vmax, -w, 0), (umax, vmin, w, 0), (umax, vmax, 0, -h)]
    if kind == 1:
        return [(umin, vmin, -w, h), (umin, vmax, -w, -h), (umax, vmin, w, h), (umax, vmax, w, -h)]
    if kind == 3:
        return [(umin, vmin, 0, 0.577 * h), (umin, vmax, -0.5 * w, -0.288 * h), (umax, vmin, 0.5 * w, -0.288 * h)]
    if kind == 2:
        pair = [(umin, vmin, -w, 0), (umax, vmin, w, 0)]
        return pair * 2 if c["index"] % 4 else pair
    return []


def vertices(c):
    m = c["view"]
    camera_right = [m[0], m[4], m[8]]
    camera_up = [m[1], m[5], m[9]]
    forward = [m[2], m[6], m[10]]
    camera = [-(m[12] * m[4 * k] + m[13] * m[4 * k + 1] + m[14] * m[4 * k + 2]) for k in range(3)]
    right, up, normal = facing(c, view_basis(c, camera_right, camera_up, forward), camera)
    for u, v, x, y in corners(c):
        print(" ".join("%.6f" % f for f in [u, v, x, y] + list(normal) + list(up) + list(right)))


for number, case in enumerate(json.loads(sys.argv[1])):
    print("case %d" % number)
    vertices(case)
