#!/usr/bin/env python3
"""Refinement of a feature line recomputed from the subdivision rules.

  refine_oracle.py FILE

FILE: a line "filter minTap maxTap w0 w1 w2 w3 w4 midParent midChild", a line "levels N",
a line "input x y ..." (a chain from its root) and a line "output x y ..." (what the program
made). Per level: a midpoint between each node and its parent (midParent and midChild
weights), then every node's position becomes the weighted sum of its taps at offsets -2..2
along the chain, the walk stopping at the ends and reusing the end node. Exit 1 when a
position differs by more than 1e-5.
"""
import sys


def refine(points, flt, levels):
    min_tap, max_tap, weights, mid_parent, mid_child = flt
    for _ in range(levels):
        chain = [points[0]]
        for parent, child in zip(points, points[1:]):
            chain.append((parent[0] * mid_parent + child[0] * mid_child, parent[1] * mid_parent + child[1] * mid_child))
            chain.append(child)
        smoothed = []
        for i in range(len(chain)):
            x = y = 0.0
            for t in range(min_tap, max_tap):
                j = min(max(i + t - 2, 0), len(chain) - 1)
                x += chain[j][0] * weights[t]
                y += chain[j][1] * weights[t]
            smoothed.append((x, y))
        points = smoothed
    return points


def main(argv):
    fields = {}
    with open(argv[1]) as lines:
        for line in lines:
            words = line.split()
            fields[words[0]] = words[1:]
    f = fields["filter"]
    flt = (int(f[0]), int(f[1]), [float(v) for v in f[2:7]], float(f[7]), float(f[8]))
    levels = int(fields["levels"][0])
    values = [float(v) for v in fields["input"]]
    expected = refine(list(zip(values[0::2], values[1::2])), flt, levels)
    got_values = [float(v) for v in fields["output"]]
    got = list(zip(got_values[0::2], got_values[1::2]))
    if len(got) != len(expected):
        print("%d points, expected %d" % (len(got), len(expected)))
        return 1
    problems = [(i, g, e) for i, (g, e) in enumerate(zip(got, expected))
                if abs(g[0] - e[0]) > 1e-5 or abs(g[1] - e[1]) > 1e-5]
    for i, g, e in problems[:10]:
        print("point %d: %r, recomputed %r" % (i, g, e))
    print("%d points, %d problems" % (len(got), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
