"""Reference orderings of the unit cycle over plots on a line (distance |a - b|).

Reads one layout a line: the start's x, then each candidate's x in collection order.
Writes for each layout two lines: the plain chain and the look-ahead chain, as candidate
positions (0-based) in the order they are listed.
"""
import sys

FAR = 0x7FFFFFFF


def plain(start, xs):
    cur, left, out = start, list(range(len(xs))), []
    while left:
        best = min(left, key=lambda i: (abs(xs[i] - cur), left.index(i)))
        out.append(best)
        left.remove(best)
        cur = xs[best]
    return out


def look_ahead(start, xs):
    cur, left, out = start, list(range(len(xs))), []
    pending, pending_dist = None, FAR
    while left:
        n = s = None
        dn = ds = FAR
        for i in left:
            d = abs(xs[i] - cur)
            if d < dn:
                s, ds = n, dn
                n, dn = i, d
            elif d < ds:
                s, ds = i, d
        if dn < pending_dist or pending is None:
            out.append(n)
            left.remove(n)
            cur = xs[n]
            pending, pending_dist = s, (ds if s is not None else FAR)
        else:
            taken = pending
            out.append(taken)
            left.remove(taken)
            cur = xs[taken]
            if taken == n:
                pending, pending_dist = None, FAR
            else:
                pending, pending_dist = n, dn
    return out


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], "w") as sink:
        for line in source:
            values = [int(v) for v in line.split()]
            if not values:
                continue
            start, xs = values[0], values[1:]
            sink.write(" ".join(map(str, plain(start, xs))) + "\n")
            sink.write(" ".join(map(str, look_ahead(start, xs))) + "\n")


if __name__ == "__main__":
    main()
