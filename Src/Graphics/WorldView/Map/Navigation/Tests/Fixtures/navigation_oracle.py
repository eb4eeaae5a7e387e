#!/usr/bin/env python3
"""Independent checks of the navigation code, from what it wrote.

  navigation_oracle.py outlines SEED COUNT OUT   random star-shaped outlines with up to two holes
  navigation_oracle.py meshes FILE               triangles cover each area once (shapely)
  navigation_oracle.py search FILE               corridors exist exactly when a path does (networkx)
  navigation_oracle.py sampling FILE             hashes, noise, splines and counts recomputed here

Exit 1 with one line per problem. Only API that shapely 1.8 / 2.x and networkx 2.8 / 3.x
share is used. Single-precision arithmetic is reproduced by rounding after every operation.
"""
import math
import random
import struct
import sys


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def read_points(fields):
    count = int(fields[1])
    values = [float(v) for v in fields[2:2 + 2 * count]]
    return list(zip(values[0::2], values[1::2]))


# ---- outlines ---------------------------------------------------------------------------

def outlines(seed, count, path):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for case in range(count):
            n = rng.randint(8, 14)
            angles = sorted((i + rng.uniform(0.1, 0.9)) * 2 * math.pi / n for i in range(n))
            outer = [(round(r * math.cos(a), 3), round(r * math.sin(a), 3))
                     for a, r in ((a, rng.uniform(4, 10)) for a in angles)]
            if rng.random() < 0.5:
                outer.reverse()
            out.write("case %d\n" % case)
            out.write("area %d %s\n" % (len(outer), " ".join("%r %r" % p for p in outer)))
            for h in range(rng.randint(0, 2)):
                cx = -1.5 if h == 0 else 1.5
                cy = rng.uniform(-0.5, 0.5)
                size = rng.uniform(0.2, 0.5)
                hole = [(cx - size, cy - size), (cx - size, cy + size), (cx + size, cy + size), (cx + size, cy - size)]
                out.write("hole %d %s\n" % (len(hole), " ".join("%r %r" % p for p in hole)))


# ---- meshes -------------------------------------------------------------------------------

def meshes(path):
    from shapely.geometry import Polygon
    problems = []
    cases = []
    current = None
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields[0] == "mesh":
                current = {"name": fields[1], "areas": [], "triangles": [], "built": fields[2] == "1"}
                cases.append(current)
            elif fields[0] == "area":
                current["areas"].append([read_points(fields), []])
            elif fields[0] == "hole":
                current["areas"][-1][1].append(read_points(fields))
            elif fields[0] == "triangle":
                v = [float(x) for x in fields[1:7]]
                current["triangles"].append([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])])
    for case in cases:
        name = case["name"]
        if not case["built"]:
            problems.append("%s: not built" % name)
            continue
        expected = sum(Polygon(outer, holes).area for outer, holes in case["areas"])
        triangles = [Polygon(t) for t in case["triangles"]]
        for t in case["triangles"]:
            (ax, ay), (bx, by), (cx, cy) = t
            if (bx - ax) * (cy - ay) - (cx - ax) * (by - ay) > 1e-9:
                problems.append("%s: a counter-clockwise triangle %s" % (name, t))
        got = sum(t.area for t in triangles)
        if abs(got - expected) > 1e-4:
            problems.append("%s: triangles cover %.6f, the area is %.6f" % (name, got, expected))
        for i in range(len(triangles)):
            for j in range(i + 1, len(triangles)):
                overlap = triangles[i].intersection(triangles[j]).area
                if overlap > 1e-6:
                    problems.append("%s: triangles %d and %d overlap by %g" % (name, i, j, overlap))
    return report(problems, "%d meshes" % len(cases))


# ---- search ---------------------------------------------------------------------------------

def search(path):
    import networkx
    problems = []
    graphs = {}
    queries = []
    name = None
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields[0] == "graph":
                name = fields[1]
                graphs[name] = networkx.Graph()
                graphs[name].add_nodes_from(range(int(fields[2])))
            elif fields[0] == "edge":
                graphs[name].add_edges_from([(int(fields[1]), int(fields[2]))])
            elif fields[0] == "query":
                start, goal, found = int(fields[1]), int(fields[2]), fields[3] == "1"
                queries.append((name, start, goal, found, [int(v) for v in fields[4:]]))
    for name, start, goal, found, corridor in queries:
        graph = graphs[name]
        reachable = networkx.has_path(graph, start, goal)
        if found != reachable:
            problems.append("%s: %d to %d found %s, a path exists: %s" % (name, start, goal, found, reachable))
            continue
        if not found:
            continue
        if not corridor or corridor[0] != start or corridor[-1] != goal:
            problems.append("%s: corridor %s does not run from %d to %d" % (name, corridor, start, goal))
        if len(set(corridor)) != len(corridor):
            problems.append("%s: corridor %s repeats a triangle" % (name, corridor))
        for a, b in zip(corridor, corridor[1:]):
            if not graph.has_edge(a, b):
                problems.append("%s: corridor steps from %d to %d, which are not neighbours" % (name, a, b))
    return report(problems, "%d searches" % len(queries))


# ---- sampling ---------------------------------------------------------------------------

PERMUTATION = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,
    21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88,
    237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83,
    111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216,
    80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186,
    3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17,
    182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129,
    22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238,
    210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184,
    84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195,
    78, 66, 215, 61, 156, 180]
GRADIENTS = [(1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (0, 1), (0, -1)]
F2, G2, C2 = f32(0.36602542), f32(0.21132487), f32(0.57735026)


def floor_int(v):
    if not (-2147483648.0 < v < 2147483648.0):
        return -2147483648
    t = int(v)
    if t != v and v < 0:
        t -= 1
    return t


def simplex(x, y):
    s = f32(f32(x + y) * F2)
    i, j = floor_int(f32(x + s)), floor_int(f32(y + s))
    t = f32(f32(float((i + j + 2**31) % 2**32 - 2**31)) * G2)
    x0 = f32(x - f32(f32(i) - t))
    y0 = f32(y - f32(f32(j) - t))
    i1, j1 = (1, 0) if x0 > y0 else (0, 1)
    x1, y1 = f32(f32(x0 - i1) + G2), f32(f32(y0 - j1) + G2)
    x2, y2 = f32(x0 - C2), f32(y0 - C2)
    p = PERMUTATION
    g0 = p[(i + p[j % 256]) % 256] % 12
    g1 = p[(i + i1 + p[(j + j1) % 256]) % 256] % 12
    g2 = p[(i + 1 + p[(j + 1) % 256]) % 256] % 12

    def corner(cx, cy, g):
        r = f32(0.5 - f32(f32(cx * cx) + f32(cy * cy)))
        if r < 0:
            return 0.0
        r2 = f32(r * r)
        gx, gy = GRADIENTS[g]
        return f32(f32(r2 * r2) * f32(f32(gx * cx) + f32(gy * cy)))

    q0, q1, q2 = corner(x0, y0, g0), corner(x1, y1, g1), corner(x2, y2, g2)
    return f32(f32(f32(q0 + q1) + q2) * 70.0)


def wang32(x):
    x = ((x ^ 61) ^ (x >> 16)) & 0xFFFFFFFF
    x = (x * 9) & 0xFFFFFFFF
    x ^= x >> 4
    x = (x * 0x27D4EB2D) & 0xFFFFFFFF
    x ^= x >> 15
    return x


def normalize(x, y):
    length = math.sqrt(x * x + y * y)
    return (x / length, y / length) if length > 0 else (0.0, 0.0)


def noise_for(seed):
    k = wang32(seed)
    origin = ((k & 0xFFFF) * 3.0518509e-05 - 1, (k >> 16) * 3.0518509e-05 - 1)
    amplitude = 1 + 3 * ((seed & 0xFFFF) * 1.5259022e-05)
    m = wang32(k)
    if m == 0x7FFF7FFF:
        m += 1
    d = normalize((m & 0xFFFF) - 32767, (m >> 16) - 32767)
    return origin, amplitude, (d[0] * 0.03125, d[1] * 0.03125)


def hermite(keys, x, derivative):
    n = len(keys)
    x *= n - 1
    c = math.floor(x)
    if c >= n - 1:
        return keys[-1][1] if derivative else keys[-1][0]
    e = min(max(x - c, 0.0), 1.0)
    if derivative:
        w = (6 * e * e - 6 * e, 3 * e * e - 4 * e + 1, 6 * e - 6 * e * e, 3 * e * e - 2 * e)
    else:
        w = (2 * e ** 3 - 3 * e * e + 1, e ** 3 - 2 * e * e + e, 3 * e * e - 2 * e ** 3, e ** 3 - e * e)
    (p0, t0), (p1, t1) = keys[c], keys[c + 1]
    return tuple(w[0] * p0[i] + w[1] * t0[i] + w[2] * p1[i] + w[3] * t1[i] for i in range(2))


def sampling(path):
    problems = []
    checked = 0
    keys = []

    def close(name, got, expected):
        if abs(got - expected) > 1e-5:
            problems.append("%s: %r, recomputed %r" % (name, got, expected))

    with open(path) as lines:
        for line in lines:
            fields = line.split()
            checked += 1
            if fields[0] == "wang":
                if int(fields[2]) != wang32(int(fields[1])):
                    problems.append("wang %s: %s, recomputed %d" % (fields[1], fields[2], wang32(int(fields[1]))))
            elif fields[0] == "noise":
                x, y, got = (float(v) for v in fields[1:4])
                close("noise at %r %r" % (x, y), got, simplex(f32(x), f32(y)))
            elif fields[0] == "seed":
                seed = int(fields[1])
                values = [float(v) for v in fields[2:7]]
                origin, amplitude, direction = noise_for(seed)
                for name, got, expected in zip(("origin x", "origin y", "amplitude", "direction x", "direction y"),
                                               values, (*origin, amplitude, *direction)):
                    close("seed %d %s" % (seed, name), got, expected)
            elif fields[0] == "key":
                v = [float(x) for x in fields[1:5]]
                keys.append(((v[0], v[1]), (v[2], v[3])))
            elif fields[0] == "eval":
                x = float(fields[1])
                v = [float(t) for t in fields[2:6]]
                position, derivative = hermite(keys, x, False), hermite(keys, x, True)
                for name, got, expected in zip(("x", "y", "dx", "dy"), v, (*position, *derivative)):
                    close("spline at %r %s" % (x, name), got, expected)
            elif fields[0] == "count":
                points = [float(v) for v in fields[2:]]
                pairs = list(zip(points[0::2], points[1::2]))
                length = sum(math.dist(a, b) for a, b in zip(pairs, pairs[1:]))
                expected = max(math.floor(length), 2 * len(pairs) - 2)
                if int(fields[1]) != expected:
                    problems.append("sample count %s for %s, recomputed %d" % (fields[1], pairs, expected))
    return report(problems, "%d values" % checked)


def report(problems, what):
    for problem in problems:
        print(problem)
    print("%s, %d problems" % (what, len(problems)))
    return 1 if problems else 0


def main(argv):
    if len(argv) == 5 and argv[1] == "outlines":
        outlines(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) == 3 and argv[1] in ("meshes", "search", "sampling"):
        return {"meshes": meshes, "search": search, "sampling": sampling}[argv[1]](argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
