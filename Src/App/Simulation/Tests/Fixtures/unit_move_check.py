#!/usr/bin/env python3
"""Compares a unit move's member table (t, member, x, y, heading) with the golden one."""
import csv
import math
import sys


def read(path):
    with open(path, newline="") as f:
        return [row for row in csv.reader(f) if row and not row[0].startswith("#")]


def main():
    if len(sys.argv) != 3:
        print("usage: unit_move_check.py <written.csv> <golden.csv>")
        return 2
    written, golden = read(sys.argv[1]), read(sys.argv[2])
    if len(written) != len(golden):
        print(f"{len(written)} rows, the golden file has {len(golden)}")
        return 1
    for line, (a, b) in enumerate(zip(written, golden), 1):
        if a[:2] != b[:2]:
            print(f"row {line}: {a[:2]} against {b[:2]}")
            return 1
        for column, (x, y) in enumerate(zip(a[2:], b[2:]), 3):
            x, y = float(x), float(y)
            if not (math.isfinite(x) and abs(x - y) <= 1e-4):
                print(f"row {line} column {column}: {x} against {y}")
                return 1
    print(f"{len(written)} rows agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
