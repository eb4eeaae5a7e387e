#!/usr/bin/env python3
"""Independent model of the dynamic-light grid: reads the grid and the frame's lights as JSON
on stdin (every light visible), prints the cell table and the flattened light list as JSON.

Cells: a light covers the rows floor((y - oy -+ r) / h) clamped to the grid and the columns
floor((x - ox -+ r) / w), each clamped to one grid width past the edges; a column left of the
grid lands width cells to the right with its x moved right by the grid's world width, one
right of it the other way. Entries are grouped by cell, highest cell first, keeping the
order in which they were made within a cell."""
import json
import math
import sys


def main():
    data = json.load(sys.stdin)
    ox, oy, mx, my, cell = data["originX"], data["originY"], data["maxX"], data["maxY"], data["cell"]
    cols = math.ceil((mx - ox) / cell)
    rows = math.ceil((my - oy) / cell)
    width = mx - ox
    entries = []  # (cell, light index, shift)
    for index, light in enumerate(data["lights"]):
        x, y, r = light[0], light[1], light[3]
        r0 = min(max(math.floor((y - oy - r) / cell), 0), rows - 1)
        r1 = min(max(math.floor((y - oy + r) / cell), 0), rows - 1)
        c0 = max(math.floor((x - ox - r) / cell), -cols)
        c1 = min(math.floor((x - ox + r) / cell), 2 * cols - 1)
        for c in range(c0, c1 + 1):
            shift, column = 0, c
            if c < 0:
                shift, column = 1, c + cols
            elif c >= cols:
                shift, column = -1, c - cols
            for rr in range(r0, r1 + 1):
                entries.append((column + cols * rr, index, shift))
    entries.sort(key=lambda e: -e[0])  # stable: creation order within a cell
    table = [[0, 0] for _ in range(cols * rows)]
    flat = []
    i = 0
    while i < len(entries):
        j = i
        while j < len(entries) and entries[j][0] == entries[i][0]:
            light = list(data["lights"][entries[j][1]])
            light[0] += entries[j][2] * width
            flat.append(light)
            j += 1
        table[entries[i][0]] = [i, j]
        i = j
    # One number a line: cellsX, cellsY, the table's words, the list's floats.
    for value in [cols, rows] + [w for pair in table for w in pair] + [v for light in flat for v in light]:
        print(repr(value))


if __name__ == "__main__":
    main()
