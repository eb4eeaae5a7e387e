#!/usr/bin/env python3
"""Checks a minimap picture against the facts of its fixture map, placing every plot on its
own: pointy hexes of width w (corner radius r = w / sqrt(3)) with odd rows half a hex east and
rows growing north, plot (0, 0) in the south-west corner of the map's world rectangle.

A visible city shows its owner's colour, each channel c as 255 * c ** 0.45, at its plot; a
hidden one shows the background; the selected city shows the selection's green in its middle
and its owner's colour around it. The camera outline shows in its colour just inside each of
its four sides, and the background inside it.

Usage: check_minimap.py picture.png facts.json
"""
import json
import math
import sys

from PIL import Image

SELECTED = (0, 255, 0)
OUTLINE = (255, 255, 255)
TOLERANCE = 3


def main():
    picture = Image.open(sys.argv[1]).convert("RGB")
    with open(sys.argv[2]) as handle:
        facts = json.load(handle)
    width, height = picture.size
    x0, y0, x1, y1 = facts["view"]
    map_x, map_y = facts["map"][0], facts["map"][1]
    hex_width = facts["hex_width"]
    radius = hex_width / math.sqrt(3.0)
    view_width = x1 - x0

    def pixel_of(wx, wy):
        px = (wx - x0) / (x1 - x0) * width
        py = (1.0 - (wy - y0) / (y1 - y0)) * height
        return int(px), int(py)

    def plot_centre(x, y):
        return (map_x + hex_width / 2 + hex_width * (x + 0.5 * (y & 1)), map_y + radius + 1.5 * radius * y)

    def colour_at(wx, wy):
        px, py = pixel_of(wx, wy)
        if not (0 <= px < width and 0 <= py < height):
            return None
        return picture.getpixel((px, py))

    def near(a, b):
        return a is not None and all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))

    failures = []
    background = tuple(facts["background"])
    for city in facts["cities"]:
        cx, cy = plot_centre(city["x"], city["y"])
        owner = tuple(round(255 * c ** 0.45) for c in city["colour"])
        where = "city at (%d, %d)" % (city["x"], city["y"])
        if not city["visible"]:
            if not near(colour_at(cx, cy), background):
                failures.append("%s is hidden but shows %s" % (where, colour_at(cx, cy)))
            continue
        # The city blip is 0.0005 of the view's width times its width of 40 on each side of
        # the centre; the selection's 25.
        ring = 0.0005 * view_width * (40 + 25) / 2
        if city["selected"]:
            if not near(colour_at(cx, cy), SELECTED):
                failures.append("%s is selected but its middle shows %s" % (where, colour_at(cx, cy)))
            probe = colour_at(cx + ring, cy)
            if not near(probe, owner):
                failures.append("%s shows %s around the selection, not its owner's %s" % (where, probe, owner))
            continue
        # The whole square, its middle and each of its four quarters.
        half = 0.0005 * view_width * 40
        for dx, dy in ((0, 0), (-0.6, -0.6), (0.6, -0.6), (0.6, 0.6), (-0.6, 0.6)):
            probe = colour_at(cx + dx * half, cy + dy * half)
            if not near(probe, owner):
                failures.append("%s shows %s at (%g, %g) of its blip, not its owner's %s" % (where, probe, dx, dy, owner))

    corners = facts["outline"]
    inset = facts["outline_width"] / 2
    centre = (sum(c[0] for c in corners) / 4, sum(c[1] for c in corners) / 4)
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        dx, dy = centre[0] - mx, centre[1] - my
        length = math.hypot(dx, dy)
        sample = (mx + dx / length * inset, my + dy / length * inset)
        if not near(colour_at(*sample), OUTLINE):
            failures.append("outline side %d shows %s at %s" % (i, colour_at(*sample), sample))
    if not near(colour_at(*centre), background):
        failures.append("inside the outline shows %s" % (colour_at(*centre),))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
