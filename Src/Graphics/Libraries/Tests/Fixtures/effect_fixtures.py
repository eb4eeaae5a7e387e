#!/usr/bin/env python3
"""Independent fixtures of the effect-library tests.

effect_fixtures.py matrix RX RY RZ OX OY OZ
    The local transform of an effect placed with those values (degrees, units): rotations about
    x, y and -z, then the offset, for row vectors (p' = p M); 16 numbers, row by row.
effect_fixtures.py blob VERSION
    An effect-definition blob with one emitter definition of that version, as hex.
"""
import math
import os
import sys


def multiply(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def rotation(axis, angle):
    c, s = math.cos(angle), math.sin(angle)
    m = [[1.0 if r == k else 0.0 for k in range(4)] for r in range(4)]
    i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]
    m[i][i], m[i][j], m[j][i], m[j][j] = c, s, -s, c
    return m


def matrix(rx, ry, rz, ox, oy, oz):
    degrees = 0.017453292
    m = multiply(rotation("x", rx * degrees), rotation("y", ry * degrees))
    m = multiply(m, rotation("z", -rz * degrees))
    translation = [[1.0 if r == k else 0.0 for k in range(4)] for r in range(4)]
    translation[3][0:3] = [ox, oy, oz]
    return multiply(m, translation)


def blob(version):
    """One emitter definition with the identity matrix, written by the particle tests' writer."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "../../../../../Libs/Particle/Tests/Fixtures"))
    import make_definition_blob
    data, _ = make_definition_blob.blob({"version": version, "chunks": [{"type": 0, "name": "Emitter"}]})
    return data


if __name__ == "__main__":
    if sys.argv[1] == "matrix":
        rows = matrix(*[float(v) for v in sys.argv[2:8]])
        print(" ".join(repr(v) for row in rows for v in row))
    else:
        sys.stdout.write(blob(int(sys.argv[2])).hex())
