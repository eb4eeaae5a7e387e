#!/usr/bin/env python3
"""Independent check of polygon merges and carves with shapely.

  polygon_oracle.py generate SEED COUNT CASES   writes COUNT random cases
  polygon_oracle.py check CASES RESULTS         compares the program's results; exit 1 on a mismatch

Shapes are axis-aligned and rotated rectangles and convex polygons whose corners lie on a
0.5-unit lattice, so no result depends on the 1/128 snapping. A merge case merges its
clockwise shapes one by one into an empty set; a carve case then carves a counter-clockwise
operand out of that set. Only API that shapely 1.8 and 2.x share is used.
"""
import random
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union

TOLERANCE = 1e-3


def signed_area(points):
    total = 0.0
    for i, (x, y) in enumerate(points):
        nx, ny = points[(i + 1) % len(points)]
        total += x * ny - nx * y
    return total * 0.5


def clockwise(points):
    return points if signed_area(points) < 0 else points[::-1]


def lattice(rng, low, high):
    return rng.randint(int(low * 2), int(high * 2)) / 2.0


def rectangle(rng):
    x, y = lattice(rng, -4, 4), lattice(rng, -4, 4)
    w, h = lattice(rng, 0.5, 4), lattice(rng, 0.5, 4)
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def rotated_rectangle(rng):
    # Sides along (a, b) and (-b, a) keep every corner on the lattice.
    x, y = lattice(rng, -4, 4), lattice(rng, -4, 4)
    a, b = lattice(rng, 0.5, 2.5), lattice(rng, 0.5, 2.5)
    k = rng.randint(1, 2)
    return [(x, y), (x + a, y + b), (x + a - k * b, y + b + k * a), (x - k * b, y + k * a)]


def convex(rng):
    while True:
        points = {(lattice(rng, -4, 4), lattice(rng, -4, 4)) for _ in range(rng.randint(4, 8))}
        hull = Polygon(list(points)).convex_hull
        if hull.geom_type == "Polygon" and hull.area > 0.5:
            return [tuple(p) for p in list(hull.exterior.coords)[:-1]]


def shape(rng):
    return rng.choice([rectangle, rotated_rectangle, convex])(rng)


def write_points(out, tag, points):
    out.write("%s %d %s\n" % (tag, len(points), " ".join("%r %r" % p for p in points)))


def generate(seed, count, path):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for case in range(count):
            kind = "carve" if case % 2 else "merge"
            shapes = [clockwise(shape(rng)) for _ in range(rng.randint(1, 4))]
            out.write("case %d %s %d\n" % (case, kind, len(shapes)))
            for points in shapes:
                write_points(out, "shape", points)
            if kind == "carve":
                write_points(out, "operand", clockwise(shape(rng))[::-1])


def read_points(fields):
    count = int(fields[1])
    values = [float(v) for v in fields[2:2 + 2 * count]]
    return list(zip(values[0::2], values[1::2]))


def read_cases(path):
    cases = {}
    current = None
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields[0] == "case":
                current = {"kind": fields[2], "shapes": [], "operand": None}
                cases[int(fields[1])] = current
            elif fields[0] == "shape":
                current["shapes"].append(read_points(fields))
            elif fields[0] == "operand":
                current["operand"] = read_points(fields)
    return cases


def read_results(path):
    results = {}
    current = None
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields[0] == "result":
                current = {"consistent": fields[2] == "1", "contours": []}
                results[int(fields[1])] = current
            elif fields[0] == "contour":
                current["contours"].append(read_points(fields))
    return results


def simple_rings(points):
    """Splits a ring that touches itself at a repeated vertex into simple rings."""
    rings, stack = [], []
    for p in points:
        if p in stack:
            at = stack.index(p)
            rings.append(stack[at:])
            stack = stack[:at + 1]
        else:
            stack.append(p)
    rings.append(stack)
    return [r for r in rings if len(r) >= 3]


def region(contours, filled_clockwise):
    """The filled region: shells of the filled orientation, each with the holes it holds."""
    shells, holes = [], []
    for contour in contours:
        for ring in simple_rings(contour):
            (shells if (signed_area(ring) < 0) == filled_clockwise else holes).append(ring)
    polygons, problems = [], []
    for shell in shells:
        outline = Polygon(shell)
        inner = [h for h in holes if outline.contains(Polygon(h).representative_point())]
        # A hole belongs to the innermost shell that holds it.
        inner = [h for h in inner
                 if not any(Polygon(s).contains(Polygon(h).representative_point()) and
                            outline.contains(Polygon(s).representative_point()) and s is not shell
                            for s in shells)]
        polygon = Polygon(shell, inner)
        if not polygon.is_valid:
            problems.append("invalid polygon %s" % polygon.wkt)
        polygons.append(polygon)
    return unary_union(polygons) if polygons else Polygon(), problems


def check(cases_path, results_path):
    cases, results = read_cases(cases_path), read_results(results_path)
    failures = []
    for number, case in sorted(cases.items()):
        result = results.get(number)
        if result is None:
            failures.append("case %d: no result" % number)
            continue
        union = unary_union([Polygon(s) for s in case["shapes"]])
        if case["kind"] == "merge":
            expected, filled_clockwise = union, True
        else:
            expected, filled_clockwise = Polygon(case["operand"]).difference(union), False
        got, problems = region(result["contours"], filled_clockwise)
        area = sum(signed_area(c) for c in result["contours"]) * (-1 if filled_clockwise else 1)
        if not result["consistent"]:
            problems.append("the set is not consistent")
        if abs(area - expected.area) > TOLERANCE:
            problems.append("area %.6f, expected %.6f" % (area, expected.area))
        elif got.symmetric_difference(expected).area > TOLERANCE:
            problems.append("region differs by %.6f" % got.symmetric_difference(expected).area)
        for problem in problems:
            failures.append("case %d (%s): %s" % (number, case["kind"], problem))
    for failure in failures:
        print(failure)
    print("%d cases, %d problems" % (len(cases), len(failures)))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 5 and argv[1] == "generate":
        generate(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
