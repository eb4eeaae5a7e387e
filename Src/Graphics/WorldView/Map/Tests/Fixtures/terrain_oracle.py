#!/usr/bin/env python3
"""Independent check of the type-to-art hashes and the terrain description grid.

Reads the JSON the C++ test writes (names with their two hashes; a map's plots, catalogue
sizes and feature names; the grid built from it) and recomputes everything from the rules.
Prints "ok" or the first differences; the exit status is 0 only when all agree.
"""
import json
import sys
import zlib


def make_hash(text):
    # CRC-32 started at 0xFFFFFFFF without the final inversion.
    return (~zlib.crc32(text.encode()) & 0xFFFFFFFF)


def fnv1a(text):
    h = 0x811C9DC5
    for b in text.encode():
        b = b - 256 if b > 127 else b  # sign-extended byte
        h = ((h ^ (b & 0xFFFFFFFF)) * 0x01000193) & 0xFFFFFFFF
    return h


DIRS = [(0, 1, -1), (-1, 0, 1), (1, -1, 0), (0, -1, 1), (1, 0, -1), (-1, 1, 0)]
OPPOSITE = [3, 4, 5, 0, 1, 2]


def neighbour(w, h, wrap, x, y, d):
    dq, dr, _ = DIRS[d]
    ny = y + dr
    nx = x + dq + ((y + dr) >> 1) - (y >> 1)
    if ny < 0 or ny >= h:
        return None
    if wrap:
        nx %= w
    if nx < 0 or nx >= w:
        return None
    return nx, ny


def terrain_class(t):
    if t in (1, 4, 7, 10, 13):
        return 1
    if t in (2, 5, 8, 11, 14):
        return 2
    return {15: 3, 16: 4}.get(t, 0)


def sub_class(t):
    if t < 3 or t > 14:
        return 5
    return 6 if t <= 5 else 7 if t <= 8 else 8 if t <= 11 else 10


def build_grid(m):
    mw, mh, wrap = m["width"], m["height"], m["wrap"]
    mx = 0 if wrap else 2
    gw, gh = mw + (0 if wrap else 4), mh + 3
    cells = [[dict(c=4, s=10, f=0, r=0, k=0, l=0) for _ in range(gw)] for _ in range(gh)]
    features = m["features"]
    ice, marsh, flood = fnv1a("FEATURE_ICE"), fnv1a("FEATURE_MARSH"), fnv1a("FEATURE_FLOODPLAINS")
    for y in range(mh):
        for x in range(mw):
            p = m["plots"][y * mw + x]
            cx, cy = x + mx, y + 2
            cell = cells[cy][cx]
            f = p["feature"] if 0 <= p["feature"] < len(features) else -1
            is_ice = False
            if f != -1:
                fh = fnv1a(features[f])
                if fh == ice:
                    is_ice = True
                else:
                    cell["f"] = fh
            t = p["terrain"] if 0 <= p["terrain"] < m["terrainCount"] else -1
            cell["c"] = terrain_class(t)
            if is_ice:
                cell["s"] = 11
            elif cell["c"] <= 2:
                cell["s"] = sub_class(t)
                if cell["f"] == flood:
                    cell["s"] = 13
                elif cell["f"] == marsh:
                    cell["s"] = 12
            if p["lake"]:
                cell["l"] = 1

            def mark(key, own, d):
                if own is not None:
                    cell[key] |= 1 << own
                if d is not None:
                    n = neighbour(gw, gh, wrap, cx, cy, d)
                    if n:
                        cells[n[1]][n[0]][key] |= 1 << OPPOSITE[d]

            for edge, bit in enumerate((4, 2, 3)):
                if p["cliff"][edge]:
                    mark("k", bit, bit)
            for edge, (crossing, own_flow, bit, other_flow) in enumerate(((1, 3, 4, 0), (2, 4, 2, 1), (3, 5, 3, 2))):
                if not p["crossing"][crossing]:
                    continue
                if p["flow"][edge] == own_flow:
                    mark("r", bit, None)
                elif p["flow"][edge] == other_flow:
                    mark("r", None, bit)

    def on_map(cx, cy):
        return 0 <= cx - mx < mw and 0 <= cy - 2 < mh

    for cy in range(gh):
        for cx in range(gw):
            if on_map(cx, cy):
                continue
            classes, subs, river, lake = [], [], False, False
            for d in range(6):
                n = neighbour(gw, gh, wrap, cx, cy, d)
                if not n or not on_map(*n):
                    continue
                o = cells[n[1]][n[0]]
                river |= o["r"] != 0
                lake |= o["l"] != 0
                if o["l"]:
                    continue
                if 0 <= o["c"] < 5 and 0 <= o["s"] < 14:
                    classes.append(o["c"])
                    subs.append(o["s"])
            cell = cells[cy][cx]
            cell["c"], cell["s"] = 3, 10
            if river:
                continue
            if lake:
                cell["c"], cell["s"] = 0, 7
            if classes:
                cell["c"], cell["s"] = min(classes), min(subs)
    for cy in range(gh):
        for cx in range(gw):
            cell = cells[cy][cx]
            if cell["s"] != 8:
                continue
            for d in range(6):
                n = neighbour(gw, gh, wrap, cx, cy, d)
                if n:
                    o = cells[n[1]][n[0]]
                    if o["c"] in (0, 1) and not 8 <= o["s"] <= 10:
                        cell["s"] = 9
                        break
    return gw, gh, cells


def main():
    data = json.load(open(sys.argv[1]))
    problems = []
    for entry in data["names"]:
        if make_hash(entry["name"]) != entry["type"] or fnv1a(entry["name"]) != entry["art"]:
            problems.append("hash of %s" % entry["name"])
    for m in data["maps"]:
        gw, gh, cells = build_grid(m)
        if [gw, gh] != [m["gridWidth"], m["gridHeight"]]:
            problems.append("grid size %s" % [gw, gh])
            continue
        for cy in range(gh):
            for cx in range(gw):
                c = cells[cy][cx]
                want = [c["c"], c["s"], c["f"], c["r"], c["k"], c["l"]]
                got = m["cells"][cy * gw + cx]
                if want != got:
                    problems.append("wrap %s cell %d,%d: want %s got %s" % (m["wrap"], cx, cy, want, got))
    print("ok" if not problems else "\n".join(problems[:20]))
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
