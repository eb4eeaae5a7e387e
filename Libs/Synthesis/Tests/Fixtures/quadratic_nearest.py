"""Checks nearest points on quadratic curves against dense sampling.

Each input line holds x0 y0 x1 y1 x2 y2 px py d: a curve from (x0, y0) over the control point
(x1, y1) to (x2, y2), a point, and the distance the client found. The client takes the nearer
end (the far end only when strictly nearer) unless the curve leaves that end toward the point;
then the nearest point of the whole curve counts.
"""
import math
import sys


def point(c, s):
    u = 1.0 - s
    return (u * u * c[0] + 2 * s * u * c[2] + s * s * c[4], u * u * c[1] + 2 * s * u * c[3] + s * s * c[5])


def dist(c, s, px, py):
    x, y = point(c, s)
    return math.hypot(x - px, y - py)


def nearest(c, px, py):
    d0 = dist(c, 0.0, px, py)
    d2 = dist(c, 1.0, px, py)
    far = d2 < d0
    ex, ey = (c[4], c[5]) if far else (c[0], c[1])
    if (c[2] - ex) * (px - ex) + (c[3] - ey) * (py - ey) <= 0.0:
        return min(d0, d2)
    n = 400
    best = min(range(n + 1), key=lambda i: dist(c, i / n, px, py))
    lo, hi = max(0.0, (best - 1) / n), min(1.0, (best + 1) / n)
    g = (math.sqrt(5) - 1) / 2
    for _ in range(80):
        a, b = hi - g * (hi - lo), lo + g * (hi - lo)
        if dist(c, a, px, py) < dist(c, b, px, py):
            hi = b
        else:
            lo = a
    return min(d0, d2, dist(c, 0.5 * (lo + hi), px, py))


def main():
    bad = 0
    count = 0
    with open(sys.argv[1]) as f:
        for line in f:
            v = [float(t) for t in line.split()]
            if len(v) != 9:
                continue
            count += 1
            want = nearest(v[:6], v[6], v[7])
            if abs(want - v[8]) > 1e-3:
                bad += 1
                if bad <= 10:
                    print("curve %s point %s: client %.6f, dense %.6f" % (v[:6], v[6:8], v[8], want))
    print("%d of %d disagree" % (bad, count))
    return 1 if bad or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
