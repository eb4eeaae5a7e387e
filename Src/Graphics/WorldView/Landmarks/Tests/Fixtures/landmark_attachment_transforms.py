#!/usr/bin/env python3
"""Recomputes attachment-point transforms from a JSON description of skeletons and compares
them with the transforms a load produced.

Input: {"skeletons": [{"bones": [{"parent": p, "position": [x, y, z], "orientation": [x, y, z, w],
"scale": [sx, sy, sz]}, ...]}, ...], "points": [{"skeleton": s, "bone": b, "offset": [16 floats],
"loaded": [16 floats]}, ...]}.

Matrices are row-major 4 x 4 with row vectors (p' = p M): a bone's local matrix is scale, then
rotation (unit quaternion), then translation; its world matrix is local times its parent's world
(a root, or a parent not before it, hangs from identity). A point's transform is its offset matrix
times its bone's world matrix. Exits 1 when any element differs by more than 1e-5."""
import json
import math
import sys


def multiply(a, b):
    return [sum(a[r * 4 + k] * b[k * 4 + c] for k in range(4)) for r in range(4) for c in range(4)]


def local_matrix(bone):
    x, y, z, w = bone["orientation"]
    norm = math.sqrt(x * x + y * y + z * z + w * w)
    x, y, z, w = (x / norm, y / norm, z / norm, w / norm) if norm > 0 else (0.0, 0.0, 0.0, 1.0)
    # Rotation of a row vector by the quaternion: the transpose of the column-vector form.
    column = [
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ]
    m = [0.0] * 16
    for r in range(3):
        for c in range(3):
            m[r * 4 + c] = bone["scale"][r] * column[c][r]
    m[12:15] = bone["position"]
    m[15] = 1.0
    return m


def world_matrices(bones):
    identity = [1.0 if r == c else 0.0 for r in range(4) for c in range(4)]
    world = []
    for index, bone in enumerate(bones):
        parent = bone["parent"]
        above = world[parent] if 0 <= parent < index else identity
        world.append(multiply(local_matrix(bone), above))
    return world


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        data = json.load(handle)
    worlds = [world_matrices(skeleton["bones"]) for skeleton in data["skeletons"]]
    failures = 0
    for number, point in enumerate(data["points"]):
        expected = multiply(point["offset"], worlds[point["skeleton"]][point["bone"]])
        worst = max(abs(e - l) for e, l in zip(expected, point["loaded"]))
        if worst > 1e-5:
            failures += 1
            print("point %d differs by %g: expected %s, loaded %s" % (number, worst, expected, point["loaded"]))
    print("%d points checked, %d differ" % (len(data["points"]), failures))
    return 1 if failures or not data["points"] else 0


if __name__ == "__main__":
    sys.exit(main())
