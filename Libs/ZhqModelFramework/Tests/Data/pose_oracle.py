#!/usr/bin/env python3
"""Reference of the kit's pose maths on bone chains, standard library only (lists of floats):
usage pose_oracle.py FILE. Each line of FILE is one case in JSON: per bone its parent, rest
transform (position, quaternion x y z w, scale) and inverse world matrix, and the weighted
samples that reach it ({"values": [weight, duration, local time], "keys": [[time, position,
quaternion], ...] or null for the rest transform}); the root matrix, the special bones
([bone, offset matrix]), the skinned meshes ([rows per bone, [bones]]) and what the program
computed ("got": world matrices, special-bone matrices, skinning rows). Matrices are row-major
with row vectors (p' = p M); a bone's local matrix is scale, then rotation, then translation,
and its world matrix local x parent's world (the root matrix above the first bone). Exits 1,
naming the values, when any differs by more than 1e-5."""
import json
import math
import sys

FILL = 0.2  # main poses are topped up with the rest pose below this weight


def normalise(q):
    n = math.sqrt(sum(v * v for v in q))
    return [0.0, 0.0, 0.0, 1.0] if n <= 1e-12 else [v / n for v in q]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def sample(keys, time):
    if len(keys) == 1 or time <= keys[0][0]:
        return keys[0][1:4], keys[0][4:8]
    if time >= keys[-1][0]:
        return keys[-1][1:4], keys[-1][4:8]
    i = max(k for k in range(len(keys)) if keys[k][0] <= time)
    a, b = keys[i], keys[i + 1]
    u = (time - a[0]) / (b[0] - a[0])
    sign = -1.0 if dot(a[4:8], b[4:8]) < 0 else 1.0
    position = [a[1 + j] + u * (b[1 + j] - a[1 + j]) for j in range(3)]
    orientation = normalise([a[4 + j] + u * (sign * b[4 + j] - a[4 + j]) for j in range(4)])
    return position, orientation


def local_transform(bone):
    rest = bone["rest"]
    weight, position, orientation, scale = 0.0, [0.0] * 3, [0.0] * 4, [0.0] * 3

    def add(w, p, q, s):
        nonlocal weight
        if dot(orientation, q) < 0:
            q = [-v for v in q]
        weight += w
        for j in range(3):
            position[j] += w * p[j]
            scale[j] += w * s[j]
        for j in range(4):
            orientation[j] += w * q[j]

    for c in bone["contributions"]:
        w, duration, time = c["values"]
        clock = math.fmod(time, duration) if duration > 0 else 0.0
        if c["keys"] is None:
            p, q = rest[0:3], rest[3:7]
        else:
            p, q = sample(c["keys"], clock)
        add(w, p, q, rest[7:10])
    if weight < FILL:
        add(FILL - weight, rest[0:3], normalise(rest[3:7]), rest[7:10])
    return [v / weight for v in position], normalise(orientation), [v / weight for v in scale]


def matrix_of(position, q, scale):
    x, y, z, w = q
    rows = [[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)],
            [2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)],
            [2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)]]
    m = []
    for r in range(3):
        m += [scale[r] * rows[r][c] for c in range(3)] + [0.0]
    return m + list(position) + [1.0]


def multiply(a, b):
    return [sum(a[i * 4 + k] * b[k * 4 + j] for k in range(4)) for i in range(4) for j in range(4)]


def check(case, number, errors):
    world = []
    for b, bone in enumerate(case["bones"]):
        local = matrix_of(*local_transform(bone))
        parent = bone["parent"]
        world.append(multiply(local, world[parent] if 0 <= parent < b else case["root"]))
    special = [multiply(offset, world[bone]) for bone, offset in case["special"]]
    rows = []
    for per_bone, bones in case["skin"]:
        for bone in bones:
            m = multiply(case["bones"][bone]["inverse"], world[bone])
            if per_bone == 4:
                rows += [m[r * 4:r * 4 + 4] for r in range(4)]
            else:
                rows += [[m[r * 4 + c] for r in range(4)] for c in range(3)]
    got = case["got"]
    for name, expected, actual in (("world", world, got["world"]), ("special", special, got["special"]),
                                   ("rows", rows, got["rows"])):
        if len(expected) != len(actual):
            errors.append(f"case {number}: {len(actual)} {name} entries, expected {len(expected)}")
            continue
        for i, (e, a) in enumerate(zip(expected, actual)):
            if any(abs(x - y) > 1e-5 for x, y in zip(e, a)):
                errors.append(f"case {number}: {name} {i}: {a} expected {e}")


def main(path):
    errors = []
    with open(path) as cases:
        for number, line in enumerate(cases, 1):
            check(json.loads(line), number, errors)
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
