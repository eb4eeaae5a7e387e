#!/usr/bin/env python3
"""Independent reference for the river and coastline blockers.

Reads the JSON the feature-line blocker test writes: the lines (kind, points with x, y and
for rivers the width value), the map's x range and wrap flag, sample points and the blocked
bytes the client's queries gave for kind masks 1 (rivers) and 2 (coastlines). Rebuilds every
strip from the lines (seam copies included) in double precision, tests each point against the
strips' triangles, and reports points where the client disagrees; points closer than 0.01 to a
triangle edge are not judged. Exits 1 on any mismatch.
"""
import json
import math
import sys


def copies(points, lo, hi, wraps):
    if not wraps:
        return [0.0]
    width = hi - lo
    a = min(p[0] for p in points) - 10
    b = max(p[0] for p in points) + 10
    shifts = []
    if b > lo and a < hi:
        shifts.append(0.0)
    ea, eb, s = a, b, 0.0
    while ea < lo:
        ea, eb, s = ea + width, eb + width, s + width
        if eb > lo and ea < hi:
            shifts.append(s)
    ea, eb, s = a, b, 0.0
    while eb > hi:
        ea, eb, s = ea - width, eb - width, s - width
        if eb > lo and ea < hi:
            shifts.append(s)
    return shifts


def strip(points, river, shift):
    out = []
    for i in range(1, len(points) - 2):  # the pair at point n - 2 is not part of the strip
        dx = points[i + 1][0] - points[i - 1][0]
        dy = points[i + 1][1] - points[i - 1][1]
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        h = points[i][2] + 2 if river else 10
        x, y = points[i][0] + shift, points[i][1]
        out.append((x + nx * h, y + ny * h))
        out.append((x - nx * h, y - ny * h))
    return out


def edge(a, b, p):
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])


def seg_distance(a, b, p):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / max(dx * dx + dy * dy, 1e-30)))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def main():
    with open(sys.argv[1]) as source:
        data = json.load(source)
    triangles = {1: [], 2: []}
    for line in data["lines"]:
        river = line["kind"] == 2
        pts = line["points"]
        if len(pts) < 4:
            continue
        for shift in copies(pts, data["minX"], data["maxX"], data["wraps"]):
            s = strip(pts, river, shift)
            for k in range((len(s) - 2) // 2):
                triangles[1 if river else 2] += [(s[2 * k], s[2 * k + 1], s[2 * k + 2]),
                                                 (s[2 * k + 1], s[2 * k + 2], s[2 * k + 3])]
    mismatches = 0
    judged = 0
    for query in data["queries"]:
        tris = triangles[query["kinds"]]
        for p, byte in zip(data["points"], query["blocked"]):
            inside = False
            near = False
            for a, b, c in tris:
                if min(seg_distance(a, b, p), seg_distance(b, c, p), seg_distance(c, a, p)) < 0.01:
                    near = True
                e0, e1, e2 = edge(a, b, p), edge(b, c, p), edge(c, a, p)
                if (e0 >= 0 and e1 >= 0 and e2 >= 0) or (e0 <= 0 and e1 <= 0 and e2 <= 0):
                    inside = True
            if near:
                continue
            judged += 1
            if inside != bool(byte):
                mismatches += 1
                if mismatches <= 20:
                    print("kinds %d point %r: client %d, reference %d" % (query["kinds"], p, byte, inside))
    print("%d mismatches over %d judged points" % (mismatches, judged))
    return 1 if mismatches or judged == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
