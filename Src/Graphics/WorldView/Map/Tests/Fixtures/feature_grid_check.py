#!/usr/bin/env python3
"""Independent check of the feature grid's outlines against the river lines.

Reads the SVG the feature-grid test writes: every plot outline is a <polygon class="outline">,
every river a <polyline class="river"> of its control points (x, y). Each river is sampled here
as a uniform quadratic B-spline (open: segments 1 .. n-3 of the control points), and the check
fails when any outline edge crosses the sampled centre line. Exits 1 on a crossing.
"""
import sys
import xml.etree.ElementTree as ET


def points_of(text):
    out = []
    for pair in text.split():
        x, y = pair.split(",")
        out.append((float(x), float(y)))
    return out


def bspline(control, steps=16):
    out = []
    for k in range(1, len(control) - 2):
        p0, p1, p2 = control[k], control[k + 1], control[k + 2] if k + 2 < len(control) else control[k + 1]
        for i in range(steps + 1):
            t = i / steps
            w0, w1, w2 = 0.5 * (1 - t) ** 2, 0.5 + t - t * t, 0.5 * t * t
            out.append((w0 * p0[0] + w1 * p1[0] + w2 * p2[0], w0 * p0[1] + w1 * p1[1] + w2 * p2[1]))
    return out


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def crosses(a, b, c, d):
    d1, d2 = cross(c, d, a), cross(c, d, b)
    d3, d4 = cross(a, b, c), cross(a, b, d)
    return d1 * d2 < 0 and d3 * d4 < 0


def main():
    root = ET.parse(sys.argv[1]).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    outlines = [points_of(e.get("points")) for e in root.iter(ns + "polygon") if e.get("class") == "outline"]
    rivers = [bspline(points_of(e.get("points"))) for e in root.iter(ns + "polyline") if e.get("class") == "river"]
    bad = 0
    for o, outline in enumerate(outlines):
        ring = outline + outline[:1]
        for river in rivers:
            for i in range(len(ring) - 1):
                for j in range(len(river) - 1):
                    if crosses(ring[i], ring[i + 1], river[j], river[j + 1]):
                        bad += 1
                        if bad <= 10:
                            print("outline %d edge %d crosses the river at %r" % (o, i, river[j]))
                        break
    print("%d crossings over %d outlines and %d rivers" % (bad, len(outlines), len(rivers)))
    return 1 if bad or not outlines or not rivers else 0


if __name__ == "__main__":
    sys.exit(main())
