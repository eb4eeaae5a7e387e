#!/usr/bin/env python3
"""Runs the terrain demo's clutter mode with one job thread and with eight and reads its files
back: the same table either way, a count for every plot that matches its instance lines, forest
only on grassland and hills, no instance inside a river strip (while the forest grows right up
to them), a well-formed picture with one dot per instance and one shape per strip, and the
PNG the software device drew (the plants as cones placed by their instances' matrices, the
river strips) the same either way and equal to golden/clutter.png within a small tolerance
(AUREVANT_WRITE_GOLDEN=1 writes the golden picture instead, once a person has looked at it).

    check_clutter_demo.py TERRAIN_DEMO OUT_FOLDER"""
import math
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The demo's fixture map (the terrain check's), row 0 first: g grassland and h hills grow forest.
MAP = ["iiiiiiiiiiiiiiiiiiiiiiii", "........................", "....cccccccccccc........",
       "...cggggghhhggggc.......", "...cgggghhmhhgggc.......", "...cggggghhhgggddc......",
       "...cgglgggggggddddc.....", "...cggggggggggdddc......", "....cggggggggggcc.......",
       ".....cccccccccc.........", "........................", "............ccc.........",
       "...........cgggc........", "............ccc.........", "........................",
       "iiiiiiiiiiiiiiiiiiiiiiii"]
RIVER_EDGES = 6  # plots 6 to 11 of row 6
# The "Forest" set's high-detail group (the demo clears its minimums: nothing blocked comes back)
# and the scale range of each: "Scale" and "ScaleVariation" of the art, 0 without a "Scale".
PLANTS = {"TreeOak": (0.8, 1.2), "TreePine": (1.5, 1.5), "Shrub": (0.0, 0.0), "Stump": (0.0, 0.0)}
GOLDEN_PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "clutter.png")
PIXEL_TOLERANCE = 2
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(demo, folder, threads):
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([demo, "--map", "fixture", "--out", folder, "--threads", str(threads), "--clutter"],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "demo with %d threads exited %d: %s" % (threads, result.returncode, result.stderr))
    return result.returncode == 0


def read_table(path):
    rivers, plots, current = [], {}, None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if words[0] == "river" and len(words) == 9:
                v = [float(w) for w in words[1:]]
                rivers.append([(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])])
            elif words[0] == "plot" and len(words) == 5:
                current = (int(words[1]), int(words[2]))
                check(current not in plots, "plot %s listed twice" % (current,))
                plots[current] = {"set": words[3], "count": int(words[4]), "instances": []}
            elif words[0] == "instance" and len(words) == 9 and current is not None:
                x, y, height, scale, rx, ry, rz = (float(w) for w in words[1:8])
                plots[current]["instances"].append((x, y, height, scale, rx, ry, rz, words[8]))
            else:
                check(False, "line %d: %r" % (number, line))
    return rivers, plots


def inside(quad, x, y):
    # The strip's corners are (start left, start right, end left, end right): walk them as a ring.
    ring = [quad[0], quad[2], quad[3], quad[1]]
    signs = set()
    for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        signs.add(cross > 0)
    return len(signs) == 1


def distance(quad, x, y):
    # From the point to the strip's centre line.
    (ax, ay), (bx, by) = [((p[0] + q[0]) / 2, (p[1] + q[1]) / 2) for p, q in ((quad[0], quad[1]), (quad[2], quad[3]))]
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def check_table(rivers, plots):
    check(len(rivers) == RIVER_EDGES, "%d river strips" % len(rivers))
    forest = {(x, y) for y, row in enumerate(MAP) for x, c in enumerate(row) if c in "gh"}
    check(set(plots) == forest, "plots with clutter: %s" % sorted(set(plots) ^ forest))
    total = 0
    for plot, entry in sorted(plots.items()):
        instances = entry["instances"]
        total += len(instances)
        check(entry["set"] == "Forest", "plot %s set %s" % (plot, entry["set"]))
        check(entry["count"] == len(instances), "plot %s: count %d, %d instances" % (plot, entry["count"], len(instances)))
        check(0 < len(instances) <= 512, "plot %s: %d instances" % (plot, len(instances)))
        counts = {}
        for *_, plant in instances:
            counts[plant] = counts.get(plant, 0) + 1
        check(counts.get("Stump") == 1, "plot %s: %s centre models" % (plot, counts.get("Stump")))
        for x, y, height, scale, rx, ry, rz, plant in instances:
            check(plant in PLANTS, "plot %s: plant %s" % (plot, plant))
            low, high = PLANTS.get(plant, (0.0, 0.0))
            check(low - 1e-3 <= scale <= high + 1e-3, "plot %s: %s scale %g" % (plot, plant, scale))
            check(all(abs(a) <= 180.0 for a in (rx, ry, rz)), "plot %s: angles %g %g %g" % (plot, rx, ry, rz))
            for n, quad in enumerate(rivers):
                check(not inside(quad, x, y),
                      "plot %s: %s at %.2f %.2f in river strip %d" % (plot, plant, x, y, n))
    check(total > 200, "%d instances on the map" % total)
    # The river runs through forest: instances stand on both banks, close to the strips.
    near = [(x, y) for entry in plots.values() for x, y, *_ in entry["instances"]
            if any(distance(quad, x, y) < 20.0 for quad in rivers)]
    check(len(near) >= 10, "%d instances within 20 units of the river" % len(near))
    for plot in [(x, 6) for x in range(7, 12)] + [(x, 7) for x in range(6, 12)]:
        check(plots.get(plot, {}).get("instances"), "no forest beside the river at %s" % (plot,))
    return total


def check_picture(path, total, rivers):
    result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "xmllint: %s" % result.stderr.strip())
    root = ElementTree.parse(path).getroot()
    tag = lambda name: "{http://www.w3.org/2000/svg}" + name
    check(root.tag == tag("svg"), "root %s" % root.tag)
    check(len(root.findall(tag("circle"))) == total, "%d dots for %d instances" % (len(root.findall(tag("circle"))), total))
    check(len(root.findall(tag("polygon"))) == len(rivers), "%d river shapes" % len(root.findall(tag("polygon"))))


def check_png(one, eight):
    from PIL import Image
    a, b = (Image.open(path).convert("RGB") for path in (one, eight))
    check(a.tobytes() == b.tobytes(), "clutter.png differs between one thread and eight")
    if os.environ.get("AUREVANT_WRITE_GOLDEN"):
        a.save(GOLDEN_PICTURE)
        print("wrote %s" % GOLDEN_PICTURE)
        return
    golden = Image.open(GOLDEN_PICTURE).convert("RGB")
    check(golden.size == a.size, "clutter.png is %d x %d, the golden one %d x %d" % (a.size + golden.size))
    if golden.size != a.size:
        return
    drawn, expected = a.load(), golden.load()
    off = [(x, y) for y in range(a.size[1]) for x in range(a.size[0])
           if any(abs(p - q) > PIXEL_TOLERANCE for p, q in zip(drawn[x, y], expected[x, y]))]
    check(not off, "%d pixels differ from the golden picture, first %s: %s against %s" % (
        len(off), off[0] if off else None, drawn[off[0]] if off else None, expected[off[0]] if off else None))
    # Forest green where the plants stand, the river's blue across it.
    colours = set(a.getdata())
    check((0x2e, 0x7d, 0x32) in colours or (0x1b, 0x5e, 0x20) in colours, "no plant colour in clutter.png")
    check((0x1e, 0x88, 0xe5) in colours, "no river colour in clutter.png")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    demo, out = sys.argv[1], sys.argv[2]
    one, eight = os.path.join(out, "clutter1"), os.path.join(out, "clutter8")
    if run(demo, one, 1) and run(demo, eight, 8):
        with open(os.path.join(one, "clutter.txt"), "rb") as a, open(os.path.join(eight, "clutter.txt"), "rb") as b:
            check(a.read() == b.read(), "clutter.txt differs between one thread and eight")
        rivers, plots = read_table(os.path.join(eight, "clutter.txt"))
        total = check_table(rivers, plots)
        check_picture(os.path.join(eight, "clutter.svg"), total, rivers)
        check_png(os.path.join(one, "clutter.png"), os.path.join(eight, "clutter.png"))
    for failure in failures[:40]:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
