#!/usr/bin/env python3
"""Checks a curve sampled at even distances (distance, x, y per row): neighbouring samples lie
their distance step apart within 1 % (2 % for the first and the last step, where the curve's
pace along its parameter changes fastest and the 48-sample table is coarsest), and the heading
between them turns by small steps only."""
import csv
import math
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: combat_path_check.py <samples.csv>")
        return 2
    with open(sys.argv[1], newline="") as f:
        rows = [[float(v) for v in row] for row in csv.reader(f) if row and not row[0].startswith("#")]
    if len(rows) < 3:
        print("too few samples")
        return 1
    headings = []
    steps = list(zip(rows, rows[1:]))
    for i, ((d0, x0, y0), (d1, x1, y1)) in enumerate(steps):
        step = d1 - d0
        chord = math.hypot(x1 - x0, y1 - y0)
        tolerance = 0.02 if i in (0, len(steps) - 1) else 0.01
        if abs(chord - step) > tolerance * step:
            print(f"at {d0}: samples {chord:.4f} apart for a step of {step}")
            return 1
        headings.append(math.atan2(y1 - y0, x1 - x0))
    for i, (a, b) in enumerate(zip(headings, headings[1:])):
        turn = (b - a + math.pi) % (2 * math.pi) - math.pi
        if abs(turn) > math.radians(15):
            print(f"sample {i}: the heading jumps by {math.degrees(turn):.1f} degrees")
            return 1
    print(f"{len(rows)} samples evenly spaced, headings continuous")
    return 0


if __name__ == "__main__":
    sys.exit(main())
