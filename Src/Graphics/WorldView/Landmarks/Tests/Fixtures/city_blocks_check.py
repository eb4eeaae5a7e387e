#!/usr/bin/env python3
"""Checks city_blocks.json files: the same bytes in every run given, block counts per population
as the golden table says, more blocks as the city grows, and every block's values usable."""
import json
import math
import sys

# Blocks placed per population for the fixture city (a spined centre district and a spined
# neighbour), as first recorded and checked by eye against city_blocks.svg.
GOLDEN = {50: 74, 150: 87, 500: 92}


def main(paths):
    texts = [open(p, "rb").read() for p in paths]
    if any(t != texts[0] for t in texts[1:]):
        print("runs differ")
        return 1
    data = json.loads(texts[0])
    problems = []
    counts = {}
    for entry in data["populations"]:
        blocks = [b for d in entry["districts"] for b in d["blocks"]]
        counts[entry["population"]] = len(blocks)
        if len(blocks) != entry["placed"]:
            problems.append("population %d: %d blocks listed, %d placed" % (entry["population"], len(blocks), entry["placed"]))
        for b in blocks:
            if not all(math.isfinite(b[k]) for k in ("x", "y", "z", "angle")):
                problems.append("a block with a value that is not a number: %r" % b)
            if b["model"] == "none":
                problems.append("a block without a model: %r" % b)
            if not 0.0 <= b["angle"] <= 4 * math.pi:
                problems.append("angle out of range: %r" % b)
    ordered = [counts[p] for p in sorted(counts)]
    if ordered != sorted(ordered) or ordered[0] >= ordered[-1]:
        problems.append("blocks do not grow with the population: %r" % counts)
    if GOLDEN and counts != GOLDEN:
        problems.append("counts %r, golden %r" % (counts, GOLDEN))
    for p in problems:
        print(p)
    if not problems:
        print("all agree:", counts)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
