#!/usr/bin/env python3
"""Checks what route_svg wrote: the paths and route polygons of its fixture map.

route_svg_check.py <folder>: every path of the SVG belongs to a route plot of the JSON; an
end that continues into the neighbour (cap 2) lies on the midpoint of its edge; every route
polygon has at least three points and an area; the counts agree with the JSON, and the fixture
has its crossroads (two through paths), its dead end (a fade-out cap) and its lone ring.
Stdlib only; prints a summary, exits 1 on a mismatch.
"""
import json
import math
import sys
import xml.etree.ElementTree as ET


def points_of(element):
    return [tuple(float(v) for v in pair.split(",")) for pair in element.get("points").split()]


def area(points):
    return 0.5 * sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
                     for i in range(len(points)))


def main():
    folder = sys.argv[1]
    with open(folder + "/routes.json") as f:
        data = json.load(f)
    plots = {(p["x"], p["y"]): p for p in data["plots"]}
    svg = ET.parse(folder + "/routes.svg").getroot()
    ns = "{http://www.w3.org/2000/svg}"
    paths = svg.findall(ns + "polyline")
    polygons = svg.findall(ns + "polygon")
    fail = []
    if len(paths) != data["paths"] or len(polygons) != data["polygons"]:
        fail.append(f"counts: {len(paths)} paths, {len(polygons)} polygons against {data['paths']}, {data['polygons']}")
    caps = {}
    for path in paths:
        plot = tuple(int(v) for v in path.get("data-plot").split(","))
        if plot not in plots:
            fail.append(f"a path of {plot}, which has no route")
            continue
        pts = points_of(path)
        if len(pts) < 2:
            fail.append(f"a path of {plot} with {len(pts)} points")
            continue
        for end, edge, cap in ((pts[0], path.get("data-from"), path.get("data-start-cap")),
                               (pts[-1], path.get("data-to"), path.get("data-end-cap"))):
            caps.setdefault(plot, []).append(cap)
            if cap == "2":
                midpoint = plots[plot]["edges"][int(edge)]
                if math.dist(end, midpoint) > 0.01:
                    fail.append(f"{plot}: an end at {end} off its edge {edge} midpoint {midpoint}")
    for polygon in polygons:
        pts = points_of(polygon)
        if len(pts) < 3 or abs(area(pts)) < 1.0:
            fail.append(f"an open or empty route polygon of {polygon.get('data-plot')}")
    through = [p for p in paths if p.get("data-plot") == "4,4" and p.get("data-from") != "6" and p.get("data-to") != "6"]
    if len(through) != 2:
        fail.append(f"the crossroads has {len(through)} through paths")
    if "1" not in caps.get((7, 1), []):
        fail.append("the dead end has no fade-out cap")
    ring = [p for p in paths if p.get("data-plot") == "1,6" and len(points_of(p)) == 33]
    if len(ring) != 1:
        fail.append("the lone plot has no ring")
    if data["blockers"] != 2 * len(plots):
        fail.append(f"{data['blockers']} blockers for {len(plots)} plots")
    for line in fail:
        print(line)
    if fail:
        return 1
    print(f"checked {len(paths)} paths and {len(polygons)} route polygons on {len(plots)} plots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
