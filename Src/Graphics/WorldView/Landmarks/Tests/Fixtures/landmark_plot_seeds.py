#!/usr/bin/env python3
"""Independent plot seeds: Thomas Wang's 32-bit hash of (x << 16) | y for each "x,y" argument."""
import sys

MASK = 0xFFFFFFFF


def wang(k):
    k = ((k ^ 61) ^ (k >> 16)) & MASK
    k = (k * 9) & MASK
    k ^= k >> 4
    k = (k * 0x27D4EB2D) & MASK
    k ^= k >> 15
    return k


for argument in sys.argv[1:]:
    x, y = (int(v) for v in argument.split(","))
    print(x, y, wang(((x << 16) | y) & MASK))
