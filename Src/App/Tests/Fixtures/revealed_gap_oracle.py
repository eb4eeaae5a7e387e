#!/usr/bin/env python3
"""Widest unrevealed gap around a ring of map columns, by brute force.

Usage: revealed_gap_oracle.py COUNT SEED
Prints one line per random mask: "mask G0 G1", the mask as a string of 0 and 1 (column 0
first, at least one 1), G0 the gap's first unrevealed column (plus the width when the
revealed span wraps, i.e. G0 <= G1), G1 the revealed column after the gap. Among gaps of
equal width the first one met walking forward from the highest revealed column wins.
"""
import random
import sys


def widest(mask):
    w = len(mask)
    last = max(i for i in range(w) if mask[i])
    best = None  # (length, order, start, end)
    for start in range(w):
        if mask[start] or not mask[(start - 1) % w]:
            continue
        length = 0
        while not mask[(start + length) % w]:
            length += 1
        end = (start + length) % w
        order = (start - last - 1) % w
        if best is None or length > best[0] or (length == best[0] and order < best[1]):
            best = (length, order, start, end)
    g0, g1 = (best[2], best[3]) if best else (0, 0)
    if g0 <= g1:
        g0 += w
    return g0, g1


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        w = rng.randint(1, 120)
        density = rng.random()
        mask = [1 if rng.random() < density else 0 for _ in range(w)]
        if not any(mask):
            mask[rng.randrange(w)] = 1
        g0, g1 = widest(mask)
        print("%s %d %d" % ("".join(str(b) for b in mask), g0, g1))


if __name__ == "__main__":
    main()
