#!/usr/bin/env python3
"""2:1 hex down-sampling written from the rule, for the pyramid test: reads 'width height'
then the cells (row by row) from the file given, prints the next level's cells row by row
(repr of each float, single precision values stay exact)."""
import sys

with open(sys.argv[1]) as f:
    words = f.read().split()
w, h = int(words[0]), int(words[1])
cells = [float(v) for v in words[2:]]
dw, dh = w >> 1, h >> 1
out = []
for i in range(dh):
    for j in range(dw):
        x = min(max(2 * j, 0), w - 1)
        y = min(max(2 * (i - (j >> 1)) + (x >> 1), 0), h - 1)
        out.append(cells[y * w + x])
print(" ".join(repr(v) for v in out))
