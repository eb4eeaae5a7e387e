#!/usr/bin/env python3
"""Checks that three 3-vectors (nine numbers on the command line) are finite, of unit length
and pairwise perpendicular, within 1e-4. Exit code 0 when they are."""
import math
import sys

values = [float(v) for v in sys.argv[1:]]
if len(values) != 9 or not all(math.isfinite(v) for v in values):
    print("need nine finite numbers:", values)
    sys.exit(1)
rows = [values[0:3], values[3:6], values[6:9]]
for i, a in enumerate(rows):
    for j, b in enumerate(rows):
        dot = sum(x * y for x, y in zip(a, b))
        want = 1.0 if i == j else 0.0
        if abs(dot - want) > 1e-4:
            print("rows %d and %d: dot %f, want %f" % (i, j, dot, want))
            sys.exit(1)
sys.exit(0)
