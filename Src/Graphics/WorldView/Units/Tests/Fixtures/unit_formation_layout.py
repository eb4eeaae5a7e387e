#!/usr/bin/env python3
"""Recomputes formation layouts and compares them with their golden tables.

Usage: unit_formation_layout.py CASES.txt
Each line of CASES.txt is "GOLDEN.csv COUNT SEED KIND FIELD=VALUE ..." where KIND is Block,
RowArc or FillArc and the fields are those of the formation type (arc size in radians). The
layout is worked out from the formulas alone (TinyMT32 with 16 pre-loops for the jitter) and
every x, y and facing of the golden table must agree within 1e-4. Prints one line per mismatch
and the number of members checked; exits 1 on any mismatch or when nothing was checked.
"""
import math
import struct
import sys

MAT1, MAT2, TMAT = 0x8F7011EE, 0xFC78FF1F, 0x3793FDFF
M32 = 0xFFFFFFFF


class TinyMT:
    def __init__(self, seed=0):
        self.seed(seed)

    def seed(self, seed):
        s = [seed & M32, MAT1, MAT2, TMAT]
        for i in range(1, 8):
            prev = s[(i - 1) & 3]
            s[i & 3] ^= (i + 1812433253 * (prev ^ (prev >> 30))) & M32
        if (s[0] & 0x7FFFFFFF) == 0 and s[1] == s[2] == s[3] == 0:
            s = [ord("T"), ord("I"), ord("N"), ord("Y")]
        self.s = s
        for _ in range(16):
            self.step()

    def step(self):
        s = self.s
        y = s[3]
        x = (s[0] & 0x7FFFFFFF) ^ s[1] ^ s[2]
        x = (x ^ (x << 1)) & M32
        y ^= (y >> 1) ^ x
        s[0], s[1], s[2], s[3] = s[1], s[2], (x ^ (y << 10)) & M32, y
        if y & 1:
            s[1] ^= MAT1
            s[2] ^= MAT2

    def next_float(self):
        self.step()
        s = self.s
        t1 = (s[0] + (s[2] >> 8)) & M32
        t0 = s[3] ^ t1
        if t1 & 1:
            t0 ^= TMAT
        # The generator converts to a 32-bit float before scaling.
        return struct.unpack("f", struct.pack("f", float(t0)))[0] * 2.0 ** -32


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def tmod(a, b):
    return a - tdiv(a, b) * b


def row_length(f, w0, r):
    length = w0 + 2 * f["PerRowIncrement"] * r + (f["StaggerIncrement"] if r % 2 else 0)
    return max(length, 1)


def block(n, f, w0, sx, sy, rng):
    gx = f["XBlockSpacingCount"] * sx
    h0 = gx / 2 if f["CenterBlockWidth"] == 0 else 0.0
    jitter = f["MemberRandomness"] * 0.4
    bx = 0x1FFFFFFF if f["XBlockSize"] == 0 else 2 * f["XBlockSize"]
    by = 0x1FFFFFFF if f["YBlockSize"] == 0 else f["YBlockSize"]
    gy = f["YBlockSpacingCount"] * sy
    cbw = f["CenterBlockWidth"]
    out = []
    r = i = 0
    sign = 1.0
    k = row_length(f, w0, 0)
    for _ in range(n):
        blocks = tdiv(max(i - cbw, 0), bx) + (1 if cbw != 0 and i >= cbw else 0)
        odd = tmod(k, 2)
        base = tmod(k + 1, 2) * sx / 2 - h0 - blocks * gx
        x = sign * (tdiv(i - odd + 2, 2) * sx - base)
        if f["YOffsetIsCurved"]:
            e = tdiv(k - odd + 1, 2) * sx - base
            t = x / e if abs(e) > 0.005 else 0.0
            offset = abs(tdiv(k + odd, 2) * (1 - math.cos(t * 1.570795)) * f["YOffsetIncrement"])
        else:
            offset = tdiv(i + odd, 2) * f["YOffsetIncrement"]
        u, v = rng.next_float(), rng.next_float()
        x += (u - 0.5) * 2 * sx * jitter
        y = (v - 0.5) * 2 * sy * jitter + r * sy + offset + tdiv(r, by) * gy
        out.append((x, y, 0.0))
        sign = -sign
        i += 1
        if i >= k:
            r, i = r + 1, 0
            k = row_length(f, w0, r)
    return out


def arc(n, f, w0, sx, sy):
    rows, left = [], n
    while left > 0 and len(rows) < 16:
        rows.append(min(row_length(f, w0, len(rows)), left))
        left -= rows[-1]
    if not rows:
        return []
    rows[-1] += left
    angle = min(max(f["ArcSize"], 0.17453292), 6.2831855)
    hx = sx / 2
    depth = 0.0
    if angle <= math.pi:
        a = angle / rows[-1] / 2
        depth = hx * math.cos(a) / math.sin(a)
    out = [None] * n
    radius, at, sign = 0.0, n, 1.0
    for k in reversed(rows):
        at -= k
        radius = max(hx / math.sin(angle / k / 2), radius + sy, f["MinimumRadius"])
        step = 2 * math.asin(hx / radius) if radius > 0 else 0.0
        odd = k % 2
        for j in range(k):
            turn = sign * (tdiv(j + 2 - odd, 2) * step - (1 - odd) * step / 2)
            out[at + j] = (radius * math.sin(turn), depth - radius * math.cos(turn), turn * f["FacingBlend"])
            sign = -sign
    return out


def layout(n, seed, kind, f):
    n = min(max(n, 0), 64)
    w0 = f["FirstRowWidth"] if 1 <= f["FirstRowWidth"] <= 11 else math.ceil(math.sqrt(n)) + 1
    sx = f["SpacingMultiplier"] * f["SpacingX"]
    sy = f["SpacingMultiplier"] * f["SpacingY"]
    rng = TinyMT(seed if seed != -1 else 0)
    members = arc(n, f, w0, sx, sy) if kind == "RowArc" else block(n, f, w0, sx, sy, rng)
    xs = [0.0] + [m[0] for m in members]
    ys = [0.0] + [m[1] for m in members]
    mx, my = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    return [(x - mx, y - my, facing) for x, y, facing in members]


def check(line):
    golden, count, seed, kind, *fields = line.split()
    f = {"YOffsetIsCurved": 0}
    for field in fields:
        name, value = field.split("=")
        f[name] = float(value) if "." in value or "e" in value else int(value)
    expected = layout(int(count), int(seed), kind, f)
    with open(golden, encoding="utf-8") as table:
        rows = [row.strip().split(",") for row in table.readlines()[1:] if row.strip()]
    bad = 0
    if len(rows) != len(expected):
        print("%s: %d members, expected %d" % (golden, len(rows), len(expected)))
        return 0, 1
    for row, want in zip(rows, expected):
        got = [float(value) for value in row[1:4]]
        if any(abs(g - w) > 1e-4 for g, w in zip(got, want)):
            bad += 1
            print("%s member %s: %s, expected %.5f %.5f %.5f" % (golden, row[0], row[1:4], *want))
    return len(rows), bad


checked = bad = 0
with open(sys.argv[1], encoding="utf-8") as cases:
    for case in cases:
        if case.strip():
            rows, wrong = check(case)
            checked += rows
            bad += wrong
print("checked %d" % checked)
sys.exit(1 if bad or not checked else 0)
