#!/usr/bin/env python3
"""Independent reference for the placement-blocker queries.

Reads the JSON the blocker oracle test writes (blockers, points and the database's blocked
bytes for each query) and recomputes every byte point by point: the triangle edge functions
(zero counts as non-negative), the strip's two triangles per quad, and the even-odd crossing
rule for polygons, each in single-precision arithmetic like the client. Exits 1 on the first
mismatches, printing them.
"""
import json
import struct
import sys


_FLOAT = struct.Struct("f")


def f32(value):
    return _FLOAT.unpack(_FLOAT.pack(value))[0]


def edge(ax, ay, bx, by, px, py):
    return f32(f32(f32(bx - ax) * f32(py - ay)) - f32(f32(by - ay) * f32(px - ax)))


def in_triangle(a, b, c, px, py):
    e0 = edge(a[0], a[1], b[0], b[1], px, py)
    e1 = edge(b[0], b[1], c[0], c[1], px, py)
    e2 = edge(c[0], c[1], a[0], a[1], px, py)
    return (e0 >= 0 and e1 >= 0 and e2 >= 0) or (e0 < 0 and e1 < 0 and e2 < 0)


def crossing_parity(vertices, px, py):
    if len(vertices) < 3:
        return False
    inside = False
    a = vertices[-1]
    for b in vertices:
        low, high = min(a[1], b[1]), max(a[1], b[1])
        if low < py <= high and px <= max(a[0], b[0]) and a[1] != b[1]:
            if a[0] == b[0] or px <= f32(a[0] + f32(f32(f32(py - a[1]) * f32(b[0] - a[0])) / f32(b[1] - a[1]))):
                inside = not inside
        a = b
    return inside


def transformed(points, t):
    tx, ty, a, b, c, d = t
    return [(f32(f32(f32(a * x) + f32(c * y)) + tx), f32(f32(f32(b * x) + f32(d * y)) + ty)) for x, y in points]


def bounds(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


class Shape:
    def __init__(self, record):
        self.kinds = record["kinds"] & 0xFF
        kind = record["shape"]
        if kind == "triangles":
            points = [tuple(p) for p in record["points"]]
            if record["transform"] is not None:
                points = transformed(points, record["transform"])
            idx = record["indices"]
            self.triangles = [(points[idx[i]], points[idx[i + 1]], points[idx[i + 2]]) for i in range(0, len(idx) - 2, 3)]
            self.bounds = bounds(points)
            self.covers = self.cover_triangles
        elif kind == "strip":
            p = [tuple(q) for q in record["points"]]
            quads = (len(p) - 2) // 2
            self.triangles = []
            for k in range(quads):
                self.triangles.append((p[2 * k], p[2 * k + 1], p[2 * k + 2]))
                self.triangles.append((p[2 * k + 1], p[2 * k + 2], p[2 * k + 3]))
            self.bounds = bounds(p)
            self.covers = self.cover_triangles
        else:
            self.polygons = [[tuple(v) for v in polygon] for polygon in record["polygons"]]
            tx, ty, a, b, c, d = record["transform"]
            det = f32(f32(a * d) - f32(b * c))
            self.inverse = (f32(-tx), f32(-ty), f32(d / det), f32(-b / det), f32(-c / det), f32(a / det))
            self.bounds = bounds(transformed([v for polygon in self.polygons for v in polygon], record["transform"]))
            self.covers = self.cover_polygons

    def inside_bounds(self, x, y):
        min_x, min_y, max_x, max_y = self.bounds
        return min_x <= x < max_x and min_y <= y < max_y

    def cover_triangles(self, x, y):
        # Outside a triangle's closed box, every rule agrees it is not covered.
        for a, b, c in self.triangles:
            if min(a[0], b[0], c[0]) <= x <= max(a[0], b[0], c[0]) and \
                    min(a[1], b[1], c[1]) <= y <= max(a[1], b[1], c[1]) and in_triangle(a, b, c, x, y):
                return True
        return False

    def cover_polygons(self, x, y):
        m = self.inverse
        lx, ly = f32(x + m[0]), f32(y + m[1])
        local = (f32(f32(m[2] * lx) + f32(m[4] * ly)), f32(f32(m[3] * lx) + f32(m[5] * ly)))
        return any(crossing_parity(polygon, local[0], local[1]) for polygon in self.polygons)


def main():
    with open(sys.argv[1]) as source:
        data = json.load(source)
    shapes = [Shape(record) for record in data["blockers"]]
    points = [(f32(x), f32(y)) for x, y in data["points"]]
    # The kinds of the shapes covering each point; a query blocks the points sharing one.
    covering = []
    for x, y in points:
        kinds = 0
        for s in shapes:
            if s.kinds & ~kinds and s.inside_bounds(x, y) and s.covers(x, y):
                kinds |= s.kinds
        covering.append(kinds)
    mismatches = []
    for q, query in enumerate(data["queries"]):
        for k, byte in enumerate(query["blocked"]):
            i = query["first"] + k
            x, y = points[i]
            expected = bool(covering[i] & query["kinds"])
            if bool(byte) != expected:
                mismatches.append("query %d point %d (%r, %r): client %d, reference %d"
                                  % (q, i, x, y, byte, expected))
    for line in mismatches[:20]:
        print(line)
    print("%d mismatches over %d queries of %d points and %d blockers"
          % (len(mismatches), len(data["queries"]), len(points), len(shapes)))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
