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
    print("%d problems" % problems)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
