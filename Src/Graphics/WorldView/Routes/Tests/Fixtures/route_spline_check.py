#!/usr/bin/env python3
"""Checks the route spline's points and samples against the Hermite curve written out here.

Reads the JSON the route spline test writes: splines of control points (position, tangent),
each with points the program evaluated at parameters and sample runs (n, area limit, cosine
limit, the parameters the program kept). Stdlib only; prints a summary, exits 1 on a mismatch.
"""
import json
import math
import sys


def evaluate(points, t):
    n = len(points)
    if n == 0:
        return (0.0, 0.0)
    if n == 1 or t >= 1.0:
        return tuple(points[-1][0])
    if not t > 0.0:
        return tuple(points[0][0])
    u = t * (n - 1)
    k = min(int(math.floor(u)), n - 2)
    f = min(max(u - k, 0.0), 1.0)
    h00 = 2 * f ** 3 - 3 * f ** 2 + 1
    h10 = f ** 3 - 2 * f ** 2 + f
    h01 = 3 * f ** 2 - 2 * f ** 3
    h11 = f ** 3 - f ** 2
    (p0, t0), (p1, t1) = points[k], points[k + 1]
    return tuple(h00 * p0[i] + h10 * t0[i] + h01 * p1[i] + h11 * t1[i] for i in range(2))


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def length(v):
    return math.hypot(v[0], v[1])


def unit(v):
    d = length(v)
    return (0.0, 0.0) if d == 0.0 else (v[0] / d, v[1] / d)


def nearest_on_segment(a, b, p):
    ab = sub(b, a)
    dd = ab[0] ** 2 + ab[1] ** 2
    if dd == 0.0:
        return a
    s = min(max(((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / dd, 0.0), 1.0)
    return (a[0] + s * ab[0], a[1] + s * ab[1])


def sample(points, n, area, cosine):
    if n < 2:
        return []
    if n == 2:
        return [0.0, 1.0]
    step = 1.0 / n
    p0, p1, p2 = evaluate(points, 0.0), evaluate(points, step), evaluate(points, 2 * step)
    values = [0.0]
    accumulated = 0.0
    for j in range(2, n):
        q = nearest_on_segment(p0, p2, p1)
        accumulated += length(sub(p1, q)) * length(sub(p2, p0))
        a, b = unit(sub(p0, p1)), unit(sub(p1, p2))
        if accumulated > 2 * area or a[0] * b[0] + a[1] * b[1] < cosine:
            values.append((j - 1) * step)
            p0 = p1
            accumulated = 0.0
        p1 = p2
        p2 = evaluate(points, (j + 1) * step)
    values.append(1.0)
    return values


def main():
    with open(sys.argv[1]) as f:
        splines = json.load(f)
    evaluated = sampled = 0
    for index, spline in enumerate(splines):
        points = spline["points"]
        for t, x, y in spline["evaluated"]:
            ex, ey = evaluate(points, t)
            if abs(ex - x) > 1e-5 or abs(ey - y) > 1e-5:
                print(f"spline {index}: S({t}) = ({x}, {y}), expected ({ex}, {ey})")
                return 1
            evaluated += 1
        for run in spline["samples"]:
            expected = sample(points, run["n"], run["area"], run["cosine"])
            got = run["values"]
            if len(expected) != len(got) or any(abs(a - b) > 1e-5 for a, b in zip(expected, got)):
                print(f"spline {index}: sample n={run['n']} gave {got}, expected {expected}")
                return 1
            sampled += 1
    print(f"matched {len(splines)} splines: {evaluated} points, {sampled} samplings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
