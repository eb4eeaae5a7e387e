#!/usr/bin/env python3
"""Reads a benchmark CSV with the csv module and compares it with the expected frame times.
Usage: benchmark_csv.py CSV EXPECTED   (EXPECTED: one time per line). Exit 0 when every row
is one float equal to the expected time within 1e-5 ms and the counts match."""
import csv
import sys

with open(sys.argv[1], newline="") as f:
    rows = list(csv.reader(f))
with open(sys.argv[2]) as f:
    expected = [float(line) for line in f if line.strip()]
if len(rows) != len(expected):
    print("rows %d, expected %d" % (len(rows), len(expected)))
    sys.exit(1)
for i, (row, want) in enumerate(zip(rows, expected)):
    if len(row) != 1 or abs(float(row[0]) - want) > 1e-5:
        print("row %d: %r, expected %f" % (i, row, want))
        sys.exit(1)
sys.exit(0)
