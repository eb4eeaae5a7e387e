#!/usr/bin/env python3
"""An independent model of the fog mask: every texel of the mask target the point of the view's
visible ground it covers, rounded to its hex, the hex's and its six neighbours' entries weighed
by the hex spline kernel at the point (computed here, not read from the table).

Arguments: the target's raw RGBA8 bytes, its side, the map's width and height, the map's plot
bytes (hex, row by row: bits 0-1 visibility, bit 2 shallow water), the visible rectangle
(min x, min y, max x, max y) and the hex-to-world rows A, B, C, O (x, y each). Prints the share
of texels within the tolerance and the worst texel; exits 1 when too few agree."""
import sys

DIRECTIONS = [(0, 1), (-1, 0), (1, -1), (0, -1), (1, 0), (-1, 1)]


def kernel(x, y):
    p, q, r = sorted((abs(x), abs(y), abs(-x - y)), reverse=True)
    if p + r < 1.0:
        return 1.0 - 2.0 / 3.0 * (p + q) + (q - r) * (q + 2.0 * r) / 3.0
    if p + q < 2.0:
        return (2.0 - p - q) * (2.0 - p - r) / 3.0
    return 0.0


def round_cube(q, r):
    s = -q - r
    rq, rr, rs = round(q), round(r), round(s)
    dq, dr, ds = abs(rq - q), abs(rr - r), abs(rs - s)
    if dq > dr and dq > ds:
        rq = -rr - rs
    elif dr > ds:
        rr = -rq - rs
    return rq, rr


def main(argv):
    raw, side, width, height, plots = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), bytes.fromhex(argv[5])
    x0, y0, x1, y1 = map(float, argv[6:10])
    rows = list(map(float, argv[10:18]))
    a, b, c, o = rows[0:2], rows[2:4], rows[4:6], rows[6:8]
    # World = q (A - C) + r (B - C) + O: invert the 2 x 2.
    m00, m01 = a[0] - c[0], b[0] - c[0]
    m10, m11 = a[1] - c[1], b[1] - c[1]
    det = m00 * m11 - m01 * m10
    pixels = open(raw, 'rb').read()

    def entry(q, r):
        y = r
        x = q + (r >> 1)
        if y < 0 or y >= height or x < 0 or x >= width:
            return (1.0, 1.0, 0.0, 0.0)
        state = plots[x + y * width]
        seen = state & 3
        full = 1.0 if seen == 0 else 0.0
        fog = 1.0 if seen != 2 else 0.0
        return (full, fog, 1.0 if state & 4 else 0.0, 1.0 if seen else 0.0)

    good, worst, worst_at, bad = 0, 0, None, []
    for j in range(side):
        for i in range(side):
            wx = x0 + (i + 0.5) / side * (x1 - x0) - o[0]
            wy = y1 - (j + 0.5) / side * (y1 - y0) - o[1]
            q = (m11 * wx - m01 * wy) / det
            r = (-m10 * wx + m00 * wy) / det
            hq, hr = round_cube(q, r)
            lq, lr = q - hq, r - hr
            out = [0.0] * 4
            for dq, dr in [(0, 0)] + DIRECTIONS:
                w = kernel(lq - dq, lr - dr)
                e = entry(hq + dq, hr + dr)
                for k in range(4):
                    out[k] += w * e[k]
            at = 4 * (i + j * side)
            error = max(abs(round(min(max(out[k], 0.0), 1.0) * 255) - pixels[at + k]) for k in range(4))
            if error <= 8:
                good += 1
            elif len(bad) < 12:
                bad.append((i, j, round(lq, 3), round(lr, 3), [round(v, 3) for v in out], list(pixels[at:at + 4])))
            if error > worst:
                worst, worst_at = error, (i, j, out, list(pixels[at:at + 4]))
    share = good / (side * side)
    print('agree %.4f worst %d at %s' % (share, worst, worst_at))
    for b in bad:
        print('differs', b)
    return 0 if share >= 0.98 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
