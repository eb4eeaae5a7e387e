"""Expected Bezier positions and headings from the Bernstein form. Input: the number of
curves, then per curve its point count n, n x y z triples, and the count of parameters with
their values. Output per parameter: x y z of the position, then the heading."""
import math
import sys


def main(path):
    words = open(path).read().split()
    at = 0
    curves = int(words[at])
    at += 1
    out = []
    for _ in range(curves):
        n = int(words[at])
        at += 1
        points = [tuple(float(w) for w in words[at + 3 * i:at + 3 * i + 3]) for i in range(n)]
        at += 3 * n
        count = int(words[at])
        at += 1
        for t in (float(w) for w in words[at:at + count]):
            m = n - 1
            position = [sum(math.comb(m, i) * (1 - t) ** (m - i) * t ** i * p[k] for i, p in enumerate(points))
                        for k in range(3)]
            if m == 0:
                derivative = list(points[0])  # nothing to difference: the point itself
            else:
                derivative = [sum(math.comb(m - 1, i) * (1 - t) ** (m - 1 - i) * t ** i *
                                  (points[i + 1][k] - points[i][k]) for i in range(m)) for k in range(3)]
            length = math.sqrt(sum(d * d for d in derivative))
            heading = math.atan2(derivative[1] / length, derivative[0] / length) if length > 0 else 0.0
            out.append(" ".join(repr(v) for v in position + [heading]))
        at += count
    print("\n".join(out))


main(sys.argv[1])
