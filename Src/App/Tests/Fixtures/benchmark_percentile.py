#!/usr/bin/env python3
"""Prints the nearest-rank 99th percentile of the frame times (ms), one per line, in FILE."""
import math
import sys

with open(sys.argv[1]) as f:
    times = sorted(float(line) for line in f if line.strip())
rank = math.ceil(0.99 * len(times))
print("%.6f" % times[rank - 1])
