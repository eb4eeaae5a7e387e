#!/usr/bin/env python3
"""Runs the terrain demo's water mode and reads its files back: every plot's class and material
from the fixture map, the fogged and fading columns, every triangle of the picture between three
neighbouring plot centres in the bucket of its corners' materials (bucket 0 with no corner in
sight), the bucket table's counts against the picture's, the view's instance counts against the
triangles of its plot range (copies across the seam included), and the river's vertex rows
against the independent ribbon model (river_rows.py).

    check_water_demo.py TERRAIN_DEMO OUT_FOLDER FIXTURES_FOLDER"""
import json
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The demo's fixture map (the terrain check's), row 0 first.
MAP = ["iiiiiiiiiiiiiiiiiiiiiiii", "........................", "....cccccccccccc........",
       "...cggggghhhggggc.......", "...cgggghhmhhgggc.......", "...cggggghhhgggddc......",
       "...cgglgggggggddddc.....", "...cggggggggggdddc......", "....cggggggggggcc.......",
       ".....cccccccccc.........", "........................", "............ccc.........",
       "...........cgggc........", "............ccc.........", "........................",
       "iiiiiiiiiiiiiiiiiiiiiiii"]
WIDTH, HEIGHT = len(MAP[0]), len(MAP)
PLOT = 64.0
SEEN_COLUMNS = WIDTH // 2  # the west half is in sight, its last column fading out
CLASSES = {".": (0, "WaterDeep"), "c": (1, "WaterCoast"), "l": (2, "WaterLake"), "i": (3, "WaterIce")}
NONE = 4
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def centre(x, y):
    q = x - (y >> 1)
    return PLOT * (q + 0.5 * y), 0.75 * PLOT * y


def cube(x, y):
    q = x - (y >> 1)
    return q, y, -q - y


def neighbours(a, b):
    """Hex distance 1 between two plots, across the seam on this wrapping map."""
    ca = cube(*a)
    for shift in (-WIDTH, 0, WIDTH):
        cb = cube(b[0] + shift, b[1])
        if max(abs(u - v) for u, v in zip(ca, cb)) == 1:
            return True
    return False


def read_table(path):
    table = {"materials": {}, "plots": {}, "buckets": []}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            w = line.split()
            if w[0] == "map" and len(w) == 4:
                table["map"] = tuple(int(v) for v in w[1:])
            elif w[0] == "material" and len(w) == 3:
                table["materials"][int(w[1])] = w[2]
            elif w[0] == "plot" and len(w) == 7:
                x, y, kind, material, visible, fading = (int(v) for v in w[1:])
                table["plots"][(x, y)] = {"type": kind, "material": material, "visible": visible, "fading": fading}
            elif w[0] == "view" and len(w) == 5:
                table["view"] = tuple(int(v) for v in w[1:])
            elif w[0] == "bucket" and len(w) == 10 and w[2] == "variant" and w[4] == "materials":
                materials = () if w[5] == "-" else tuple(int(v) for v in w[5].split(","))
                table["buckets"].append({"index": int(w[1]), "variant": int(w[3]), "materials": materials,
                                         "triangles": int(w[7]), "drawn": int(w[9])})
            elif w[0] in ("fading", "rivers") and len(w) == 2:
                table[w[0]] = int(w[1])
            else:
                check(False, "water.txt line %d: %r" % (number, line))
    return table


def check_plots(table):
    check(table.get("map") == (WIDTH, HEIGHT, 1), "map line %r" % (table.get("map"),))
    names = table["materials"]
    check(sorted(names.values()) == sorted(name for _, name in CLASSES.values()),
          "materials %r, one per water class" % names)
    fading = 0
    for y, row in enumerate(MAP):
        for x, c in enumerate(row):
            plot = table["plots"].get((x, y))
            if plot is None:
                check(False, "plot %d,%d missing" % (x, y))
                continue
            kind, name = CLASSES.get(c, (NONE, None))
            check(plot["type"] == kind, "plot %d,%d type %d, map says %d" % (x, y, plot["type"], kind))
            if name is None:
                check(plot["material"] == -1, "land plot %d,%d has material %d" % (x, y, plot["material"]))
            else:
                check(names.get(plot["material"]) == name,
                      "plot %d,%d material %d, not %s" % (x, y, plot["material"], name))
            check(plot["visible"] == (1 if x < SEEN_COLUMNS else 0), "plot %d,%d visible %d" % (x, y, plot["visible"]))
            check(plot["fading"] == (1 if x == SEEN_COLUMNS - 1 else 0), "plot %d,%d fading %d" % (x, y, plot["fading"]))
            fading += plot["fading"]
    check(table.get("fading") == fading == HEIGHT, "fading %r, %d plots fading" % (table.get("fading"), fading))
    check(table.get("rivers") == 1, "rivers %r, the map has one" % table.get("rivers"))


def corner_state(table, x, y):
    """(material or None, visible) of a corner plot; rows off the map are the border."""
    plot = table["plots"].get((x % WIDTH, y)) if 0 <= y < HEIGHT else None
    if plot is None:
        return None, False
    return (plot["material"] if plot["material"] >= 0 else None), plot["visible"] == 1


def check_triangles(table, svg_path):
    result = subprocess.run(["xmllint", "--noout", svg_path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "xmllint: %s" % result.stderr.strip())
    root = ElementTree.parse(svg_path).getroot()
    buckets = {b["index"]: b for b in table["buckets"]}
    check(sorted(buckets) == list(range(len(buckets))), "bucket numbers %r" % sorted(buckets))
    check(buckets.get(0, {}).get("materials") == () and buckets.get(0, {}).get("variant") == 6,
          "bucket 0 is the fogged one: %r" % buckets.get(0))
    keys = set()
    for b in table["buckets"][1:]:
        check(1 <= len(b["materials"]) <= 3 and b["variant"] == 2 * (len(b["materials"]) - 1),
              "bucket %d: %r" % (b["index"], b))
        check(b["materials"] not in keys, "bucket %d repeats a material set" % b["index"])
        keys.add(b["materials"])
    counts, triangles = {}, {}
    for polygon in root.iter("{http://www.w3.org/2000/svg}polygon"):
        bucket = int(polygon.get("data-bucket"))
        x, y, direction = polygon.get("data-plot").split(",")
        x, y = int(x), int(y)
        corners = [tuple(int(v) for v in c.split(",")) for c in polygon.get("data-corners").split()]
        points = [tuple(float(v) for v in p.split(",")) for p in polygon.get("points").split()]
        where = "triangle %s of %d,%d" % (direction, x, y)
        check((x, y, direction) not in triangles, where + " drawn twice")
        triangles[(x, y, direction)] = bucket
        counts[bucket] = counts.get(bucket, 0) + 1
        # Three mutually neighbouring plots, one of them the owner and one its east neighbour;
        # an up triangle reaches the next row, a down one the row before.
        check(len(corners) == 3 and corners[0] == (x, y) and corners[1] == (x + 1, y), where + " corners %r" % corners)
        if len(corners) != 3:
            continue
        check(all(neighbours(a, b) for a, b in ((corners[0], corners[1]), (corners[0], corners[2]),
                                                (corners[1], corners[2]))), where + " corners not neighbours %r" % corners)
        check(corners[2][1] == y + (1 if direction == "up" else -1), where + " third corner %r" % (corners[2],))
        for (cx, cy), (px, py) in zip(corners, points):
            ex, ey = centre(cx, cy)
            check(abs(px - ex) < 0.01 and abs(py + ey) < 0.01, where + " point %r not at %r" % ((px, py), (ex, -ey)))
        states = [corner_state(table, cx, cy) for cx, cy in corners]
        materials = tuple(sorted({m for m, _ in states if m is not None}))
        seen = any(v for _, v in states)
        expected = materials if seen else ()
        check(bucket in buckets and buckets[bucket]["materials"] == expected,
              where + " in bucket %d, its corners say %r (seen %s)" % (bucket, expected, seen))
    # Every triangle with a water corner is there (rows -1 to the height are drawn).
    for y in range(-1, HEIGHT + 1):
        for x in range(WIDTH):
            for direction, dy in (("up", 1), ("down", -1)):
                third = (x + (y & 1), y + dy)
                water = any(corner_state(table, cx, cy)[0] is not None for cx, cy in ((x, y), (x + 1, y), third))
                check(((x, y, direction) in triangles) == (water and -1 <= third[1] <= HEIGHT),
                      "triangle %s of %d,%d: present %s" % (direction, x, y, (x, y, direction) in triangles))
    for b in table["buckets"]:
        check(b["triangles"] == counts.get(b["index"], 0),
              "bucket %d: %d triangles, the picture has %d" % (b["index"], b["triangles"], counts.get(b["index"], 0)))
    # The view's instances: each plot of its range, the columns wrapped, draws its triangles.
    c0, r0, c1, r1 = table["view"]
    check(c0 < 0 and r0 >= -1 and r1 <= HEIGHT + 1, "view %r" % (table["view"],))
    drawn = {}
    for r in range(r0, r1):
        for c in range(c0, c1):
            for direction in ("up", "down"):
                bucket = triangles.get((c % WIDTH, r, direction))
                if bucket is not None:
                    drawn[bucket] = drawn.get(bucket, 0) + 1
    for b in table["buckets"]:
        check(b["drawn"] == drawn.get(b["index"], 0),
              "bucket %d: %d drawn, its range holds %d" % (b["index"], b["drawn"], drawn.get(b["index"], 0)))
    check(sum(drawn.values()) > 0 and sum(b["triangles"] for b in table["buckets"]) > 0, "nothing drawn")


def check_rivers(path, fixtures):
    points, rivers, t = [], [], None
    with open(path) as f:
        for line in f:
            w = line.split()
            if w[0] == "texture":
                t = float(w[1])
            elif w[0] == "point":
                points.append([float(v) for v in w[1:]])
            elif w[0] == "river":
                rivers.append({"rows": int(w[3]), "vertices": int(w[5]), "primitives": int(w[7]), "data": []})
            elif w[0] == "row":
                rivers[-1]["data"].append([])
            else:
                rivers[-1]["data"][-1].append([f32(float(v)) for v in w])
    check(t is not None and len(points) >= 4, "river input: texture %r, %d points" % (t, len(points)))
    check(len(rivers) == 1, "%d river ranges" % len(rivers))
    if not rivers:
        return
    river = rivers[0]
    check(river["vertices"] == 4 * river["rows"] and river["primitives"] == 6 * (river["rows"] - 1),
          "river counts %r" % {k: river[k] for k in ("rows", "vertices", "primitives")})
    # Two corner cuts give 4 (n - 1) - 2 points; every odd one but the last makes a row.
    n = 4 * (len(points) - 1) - 2
    check(river["rows"] == (n - 1) // 2, "%d rows from %d points" % (river["rows"], len(points)))
    result = subprocess.run([sys.executable, os.path.join(fixtures, "river_rows.py")],
                            input=json.dumps({"T": t, "rivers": [points]}), capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, "river_rows.py: %s" % result.stderr.strip())
    lines = result.stdout.split("\n")
    check(lines and lines[0] == "river %d" % river["rows"], "model says %r" % lines[:1])
    for k, row in enumerate(river["data"]):
        model = [f32(float(v)) for v in lines[1 + k].split()] if 1 + k < len(lines) else []
        ours = [v for vertex in row for v in vertex]
        check(len(row) == 4 and ours == model, "river row %d differs from the model" % k)


def main():
    demo, folder, fixtures = sys.argv[1:4]
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([demo, "--map", "fixture", "--out", folder, "--threads", "2", "--water"],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "demo exited %d: %s" % (result.returncode, result.stderr))
    if result.returncode == 0:
        table = read_table(os.path.join(folder, "water.txt"))
        check_plots(table)
        check_triangles(table, os.path.join(folder, "water.svg"))
        check_rivers(os.path.join(folder, "rivers.txt"), fixtures)
    for message in failures[:40]:
        print("FAIL:", message)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("water demo: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
