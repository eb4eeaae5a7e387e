"""Recomputes the landmark placement rules from the cases the test writes (plot features,
positions and results) and reports how many placements differ from the test's by more than 1e-4."""
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../../../../../Libs/Texture/Tests/Fixtures"))
from tinymt32 import TinyMT32  # noqa: E402

SIXTY = 1.04719755


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def f32_bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def bit(flags, shift, edge):
    return (flags >> (shift + edge)) & 1


def placement(c, s, x, y):
    return [c, s, x, y]


def riverside(case):
    flags, pos = case["flags"], case["position"]
    plain = placement(1.0, 0.0, pos[0], pos[1]), None
    if (flags & 0x3F) == 0:
        return plain
    seed = (f32_bits(f32(pos[0] * pos[1])) ^ (case["y"] | (case["x"] << 16))) & 0xFFFFFFFF
    rng = TinyMT32(seed, pre_loops=16)
    weights = [2, 1, 1, 2, 3, 3]
    best, best_w = 0, -3.4e38
    for e in range(6):
        r = f32(rng.next_uint() * 2.0 ** -32)
        w = f32(f32(r * f32(0.1)) + bit(flags, 0, e) * weights[e])
        if w > best_w:
            best, best_w = e, w
    run = case["edges"][best]
    if len(run) < 2:
        return plain
    kept = None
    farthest = -1.0
    for p0, p1 in zip(run, run[1:]):
        d = (p1[0] - p0[0], p1[1] - p0[1])
        length = math.hypot(*d)
        to_mid = ((p0[0] + p1[0]) / 2 - pos[0], (p0[1] + p1[1]) / 2 - pos[1])
        to_len = math.hypot(*to_mid)
        if length <= 0 or to_len <= 0:
            continue
        n = (d[1] / length, -d[0] / length)
        if not (to_mid[0] * n[0] + to_mid[1] * n[1]) / to_len > 0.25:
            continue
        t = ((pos[0] - p0[0]) * d[0] + (pos[1] - p0[1]) * d[1]) / (length * length)
        t = min(max(t, 0.0), 1.0)
        q = (p0[0] + t * d[0], p0[1] + t * d[1])
        dist = (q[0] - pos[0]) ** 2 + (q[1] - pos[1]) ** 2
        if dist > farthest:
            farthest, kept = dist, (q, d)
    if kept is None:
        return plain
    (q, d) = kept
    length = math.hypot(*d)
    return placement(d[1] / length, -d[0] / length, q[0], q[1]), bit(flags, 6, best)


def mountainside(case):
    flags = case["flags"]
    best, best_y = -1, -3.4e38
    for e in range(6):
        if bit(flags, 18, e) and case["midpoints"][e][1] > best_y:
            best, best_y = e, case["midpoints"][e][1]
    if best < 0:
        return placement(1.0, 0.0, 0.0, 0.0), None
    n, c = case["neighbours"][best], case["centre"]
    a = best * SIXTY
    return placement(math.cos(a), math.sin(a), 0.75 * n[0] + 0.25 * c[0], 0.75 * n[1] + 0.25 * c[1]), None


def coast(case):
    flags, extra, pos, city = case["flags"], case["extra"], case["position"], case["city"]
    boundary = (flags >> 12) & 0x3F

    def nearest(second):
        best, best_d = -1, None
        for e in range(6):
            if not (boundary >> e) & 1 or bool((extra >> e) & 1) != second:
                continue
            m = case["midpoints"][e]
            d = (m[0] - city[0]) ** 2 + (m[1] - city[1]) ** 2
            if best < 0 or d < best_d:
                best, best_d = e, d
        return best

    edge = nearest(False) if boundary else -1
    if boundary and edge < 0:
        edge = nearest(True)
    if edge < 0:
        return placement(1.0, 0.0, pos[0], pos[1]), None
    a = edge * SIXTY - SIXTY
    return placement(math.cos(a), math.sin(a), pos[0], pos[1]), None


RULES = {"riverside": riverside, "mountainside": mountainside, "coast": coast}


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)["cases"]
    differ = 0
    for case in cases:
        expected, flow = RULES[case["rule"]](case)
        bad = any(abs(a - b) > 1e-4 for a, b in zip(expected, case["result"]))
        if case["rule"] == "riverside":
            bad = bad or case["flow"] != (7 if flow is None else flow)
        if bad:
            differ += 1
            print("differs:", case["name"], expected, flow, case["result"], case["flow"])
    print("%d placements checked, %d differ" % (len(cases), differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
