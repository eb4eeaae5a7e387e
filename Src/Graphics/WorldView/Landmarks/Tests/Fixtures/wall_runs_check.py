"""Checks the refitted wall curves against an independent evaluation of the quadratic Bezier
chain written from the description of the wall-run build (stdlib only): the resampled chains to
1e-5, the fitted lengths and the piece fill."""
import json
import math
import sys

TOL = 1e-5


def lerp(a, b, u):
    return [a[i] + (b[i] - a[i]) * u for i in range(3)]


def evaluate(points, t):
    """Point and horizontal unit tangent of the chain at t (clamped to [0.001, 0.999])."""
    if not points:
        return [0.0, 0.0, 0.0], (1.0, 0.0)
    segments = (len(points) - 1) // 2
    if segments == 0:
        return list(points[0]), (1.0, 0.0)
    t = min(max(t, 0.001), 0.999)
    a = t * segments
    i = min(int(math.floor(a)), segments - 1)
    u = a - i
    p0, p1, p2 = points[2 * i], points[2 * i + 1], points[2 * i + 2]
    A, B = lerp(p0, p1, u), lerp(p1, p2, u)
    dx, dy = B[0] - A[0], B[1] - A[1]
    length = math.hypot(dx, dy)
    tangent = (dx / length, dy / length) if length > 0 else (1.0, 0.0)
    return lerp(A, B, u), tangent


def intersect(p1, d1, p2, d2):
    v1, v2 = abs(d1[0]) < 0.0001, abs(d2[0]) < 0.0001
    middle = ((p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2)
    if v1 and v2:
        return middle
    s1 = 0.0 if v1 else d1[1] / d1[0]
    s2 = 0.0 if v2 else d2[1] / d2[0]
    if not v1 and not v2 and s1 == s2:
        return middle
    if v1:
        return (p1[0], s2 * (p1[0] - p2[0]) + p2[1])
    if v2:
        return (p2[0], s1 * (p2[0] - p1[0]) + p1[1])
    c1, c2 = p1[1] - s1 * p1[0], p2[1] - s2 * p2[0]
    x = (c2 - c1) / (s1 - s2)
    return (x, s1 * x + c1)


def resample(points, unit):
    lengths, ts = [], []
    previous, total = points[0], 0.0
    for k in range(100):
        t = k * 0.01
        sample, _ = evaluate(points, t)
        total += math.hypot(sample[0] - previous[0], sample[1] - previous[1])
        lengths.append(total)
        ts.append(t)
        previous = sample

    def find(target):
        k = 0
        while k < 98 and lengths[k + 1] < target:
            k += 1
        span = lengths[k + 1] - lengths[k]
        f = min(max((target - lengths[k]) / span, 0.0), 1.0) if span > 0 else 0.0
        return ts[k] + (ts[k + 1] - ts[k]) * f

    n = math.floor(total / unit + 0.5)
    fitted = max(1, n) * unit
    ratio = total / fitted
    out = []
    prev_t, prev_point = None, None
    step = 0
    while step * unit <= fitted + 0.0001:
        d = step * unit
        if step == 0:
            t = find(0.0)
            end, _ = evaluate(points, t)
            out.append(end)
        else:
            tm = find((d - unit / 2) * ratio)
            t = find(d * ratio)
            _, t0 = evaluate(points, prev_t)
            middle, tmid = evaluate(points, tm)
            end, t1 = evaluate(points, t)
            control = middle
            if t0[0] * tmid[0] + t0[1] * tmid[1] > 0.25 and t1[0] * tmid[0] + t1[1] * tmid[1] > 0.25:
                across = (-tmid[1], tmid[0])
                a = intersect(prev_point, t0, middle, across)
                b = intersect(end, t1, middle, across)
                control = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, middle[2]]
            out.append(control)
            out.append(end)
        prev_t, prev_point = t, end
        step += 1
    return out, fitted


def fill(length, units, unit):
    chosen, remaining = [], length
    while units[-1] * unit <= remaining:
        for u in units:
            if u * unit <= remaining:
                chosen.append(u)
                remaining -= u * unit
    return chosen


def main():
    problems, checked = [], 0
    for path in sys.argv[1:]:
        with open(path) as handle:
            data = json.load(handle)
        unit = data["unitLength"]
        for curve in data["curves"]:
            name = curve["name"]
            expected, fitted = resample(curve["input"], unit)
            got = curve["resampled"]
            if len(got) != len(expected) or len(got) % 2 != 1:
                problems.append("%s: %d points, expected %d" % (name, len(got), len(expected)))
                continue
            for i, (g, e) in enumerate(zip(got, expected)):
                if any(abs(g[k] - e[k]) > TOL * max(1.0, abs(e[k])) for k in range(3)):
                    problems.append("%s point %d: %s, expected %s" % (name, i, g, e))
            if abs(curve["fittedLength"] - fitted) > TOL:
                problems.append("%s: fitted %s, expected %s" % (name, curve["fittedLength"], fitted))
            pieces = fill(fitted + 0.001, data["pieceUnits"], unit)
            if curve["pieces"] != pieces:
                problems.append("%s: pieces %s, expected %s" % (name, curve["pieces"], pieces))
            checked += 1
    if problems:
        print("\n".join(problems))
        return 1
    print("all agree (%d curves)" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
