#!/usr/bin/env python3
"""Which points lie inside any of the polygons, by the even-odd rule (a ray towards +x, edges
half-open in y). Reads {"polygons": [[[x, y], ...], ...], "points": [[x, y], ...]} and prints one
0 or 1 a point, then a newline."""
import json
import sys


def inside(polygon, x, y):
    crossings = 0
    n = len(polygon)
    for i in range(n):
        ax, ay = polygon[i]
        bx, by = polygon[(i + 1) % n]
        if (ay > y) != (by > y):
            at = ax + (y - ay) * (bx - ax) / (by - ay)
            if x < at:
                crossings += 1
    return crossings % 2 == 1


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    flags = ["1" if any(inside(p, x, y) for p in data["polygons"]) else "0" for x, y in data["points"]]
    sys.stdout.write("".join(flags) + "\n")


if __name__ == "__main__":
    main()
