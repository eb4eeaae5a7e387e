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
    paths = [e for e in svg.findall(ns + "polyline") if e.get("class") == "path"]
    strips = [e for e in svg.findall(ns + "polyline") if e.get("class") == "strip"]
    polygons = [e for e in svg.findall(ns + "polygon") if e.get("class") == "polygon"]
    triangles = [e for e in svg.findall(ns + "polygon") if e.get("class") == "triangle"]
    fail = []
    if len(strips) != data["strips"] or len(triangles) != data["triangles"]:
        fail.append(f"counts: {len(strips)} strips, {len(triangles)} triangles against {data['strips']}, "
                    f"{data['triangles']}")
    for strip in strips:
        pts = points_of(strip)
        if len(pts) != 3 or strip.get("data-segment") not in ("6", "7"):
            fail.append(f"a strip of {strip.get('data-plot')} with {len(pts)} points, segment {strip.get('data-segment')}")
    for triangle in triangles:
        pts = points_of(triangle)
        if len(pts) != 3 or abs(area(pts)) < 1e-6:
            fail.append(f"a surface triangle {pts} without area")
    if not triangles or data["decals"] < 1:
        fail.append("no road surface")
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
                # The path finder keeps its ends a little inside the free area.
                if math.dist(end, midpoint) > 0.1:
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
    print(f"checked {len(paths)} paths, {len(strips)} strips, {len(polygons)} route polygons and "
          f"{len(triangles)} surface triangles on {len(plots)} plots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
