#!/usr/bin/env python3
"""Runs the synthesis demo and checks its images against the fixture formulas.

  check_demo.py DEMO FOLDER
"""
import math
import os
import struct
import subprocess
import sys


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def read_pgm(path):
    with open(path, "rb") as image:
        data = image.read()
    header, _, rest = data.partition(b"\n")
    assert header == b"P5", path
    size, _, rest = rest.partition(b"\n")
    width, height = (int(v) for v in size.split())
    maximum, _, pixels = rest.partition(b"\n")
    assert maximum == b"255" and len(pixels) == width * height, path
    return width, height, pixels


def main(argv):
    demo, folder = argv[1], argv[2]
    os.makedirs(folder, exist_ok=True)
    problems = 0
    for width, height in ((24, 16), (96, 64), (70, 45)):
        run = subprocess.run([demo, "--passes", "fixture", "--map", "%dx%d" % (width, height), "--out", folder],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("demo failed for %dx%d: %s" % (width, height, run.stderr))
            return 1
        w, h, ids = read_pgm(os.path.join(folder, "ids.pgm"))
        _, _, heights = read_pgm(os.path.join(folder, "heights.pgm"))
        assert (w, h) == (width, height)
        for y in range(h):
            for x in range(w):
                if ids[y * w + x] != (x * 7 + y * 3) & 255:
                    problems += 1
                h_value = f32(127.5 + 120.0 * math.sin(f32(x) * f32(0.2)) * math.cos(f32(y) * f32(0.3)))
                expected = int(h_value * 65535.0 / 256.0) >> 8
                # The demo computes in single precision; allow one step of the high byte.
                if abs(heights[y * w + x] - expected) > 1:
                    problems += 1
        if "SynthesizeTerrain(cpu)" not in run.stdout:
            print("no SynthesizeTerrain line for %dx%d" % (width, height))
            problems += 1
    svg = os.path.join(folder, "lines.svg")
    run = subprocess.run([demo, "--lines", svg], capture_output=True, text=True)
    if run.returncode != 0:
        print("demo --lines failed: %s" % run.stderr)
        return 1
    lint = subprocess.run(["xmllint", "--noout", svg], capture_output=True, text=True)
    if lint.returncode != 0:
        print("xmllint refuses the SVG: %s" % lint.stderr)
        problems += 1
    import xml.etree.ElementTree as tree
    paths = tree.parse(svg).getroot().findall("{http://www.w3.org/2000/svg}path")
    points = [len(p.get("d").split(" L")) for p in paths]
    # Three lines (the open line to its root, the branch, the loop); three levels of
    # subdivision take the 5 + 2 + 3 nodes to 33 + ... points in all.
    if len(paths) != 3 or sum(points) < 40:
        print("%d paths with %s points" % (len(paths), points))
        problems += 1
    problems += check_meshes(demo, folder)
    problems += check_structures(demo, folder)
    print("%d problems" % problems)
    return 1 if problems else 0


def check_structures(demo, folder):
    """The structures' SVG: well formed, every coast and ice loop closed (its last point its
    first, shifted by whole map widths when the loop crosses the seam), no segment longer than
    two hex widths (a link across the seam drawn a map width long would be), and both height
    grids written."""
    import re
    import xml.etree.ElementTree as tree
    run = subprocess.run([demo, "--structures", folder], capture_output=True, text=True)
    if run.returncode != 0:
        print("demo --structures failed: %s" % run.stderr)
        return 1
    svg = os.path.join(folder, "structures.svg")
    problems = 0
    if subprocess.run(["xmllint", "--noout", svg], capture_output=True).returncode != 0:
        print("xmllint refuses the structures SVG")
        problems += 1
    root = tree.parse(svg).getroot()
    hex_width = float(root.get("data-hex-width"))
    map_width = float(root.get("data-map-width"))
    loops = 0
    for path in root.findall("{http://www.w3.org/2000/svg}path"):
        points = [tuple(float(v) for v in part.strip().lstrip("ML").split())
                  for part in re.split(r"(?=[ML])", path.get("d")) if part.strip()]
        for a, b in zip(points, points[1:]):
            if math.dist(a, b) > 2.0 * hex_width:
                print("%s segment %s-%s longer than two hex widths" % (path.get("class"), a, b))
                problems += 1
                break
        if path.get("class") in ("coast", "ice") and path.get("data-closed") == "1":
            loops += 1
            shift = (points[-1][0] - points[0][0]) / map_width
            if len(points) < 7 or abs(shift - round(shift)) > 1e-3 or abs(points[-1][1] - points[0][1]) > 1e-3:
                print("a %s loop of %d points does not close" % (path.get("class"), len(points)))
                problems += 1
    if loops == 0:
        print("no coast or ice loop")
        problems += 1
    for grid in ("land_heights.pgm", "shallows_heights.pgm"):
        w, h, pixels = read_pgm(os.path.join(folder, grid))
        if (w, h) != (96, 64) or max(pixels) == min(pixels):
            print("%s is %dx%d and flat" % (grid, w, h))
            problems += 1
    return problems


def check_meshes(demo, folder):
    """The OBJ of a terrain cell: face counts as the table says, indices inside each object's
    vertices, heights within the tile's range."""
    obj = os.path.join(folder, "cell.obj")
    run = subprocess.run([demo, "--mesh", obj], capture_output=True, text=True)
    if run.returncode != 0:
        print("demo --mesh failed: %s" % run.stderr)
        return 1
    problems = 0
    low = high = None
    table = {}
    for line in run.stdout.splitlines():
        words = line.split()
        if line.startswith("# height range"):
            low, high = float(words[3]), float(words[4])
        elif words and words[0].isdigit():
            table[int(words[0])] = [int(w) for w in words[1:]]
    objects = {}
    current = None
    for line in open(obj):
        words = line.split()
        if not words or words[0] == "#":
            continue
        if words[0] == "o":
            current = objects.setdefault(words[1], {"v": [], "f": [], "first": None})
        elif words[0] == "v":
            current["v"].append([float(w) for w in words[1:]])
        elif words[0] == "f":
            current["f"].append([int(w) for w in words[1:]])
    offset = 0
    for name, column in (("geometry", 2), ("material", 4)):
        mesh = objects.get(name)
        if mesh is None or 0 not in table:
            print("mesh %s or its table row missing" % name)
            return problems + 1
        count = len(mesh["v"])
        if len(mesh["f"]) != table[0][column] or table[0][column] == 0:
            print("%s: %d faces, the table says %d" % (name, len(mesh["f"]), table[0][column]))
            problems += 1
        for face in mesh["f"]:
            if any(i <= offset or i > offset + count for i in face):
                print("%s: face %s outside its %d vertices" % (name, face, count))
                problems += 1
                break
        offset += count
    for v in objects["geometry"]["v"]:
        # Heights are stored as half floats: allow their rounding.
        if not (low - 0.01 <= v[2] <= high * 1.001 + 0.01):
            print("height %f outside %f..%f" % (v[2], low, high))
            problems += 1
            break
    return problems


if __name__ == "__main__":
    sys.exit(main(sys.argv))
