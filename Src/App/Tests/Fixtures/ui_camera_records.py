#!/usr/bin/env python3
"""Independent check of the UI table's camera records and of its zoom inverse.

records FILE: lines "<case> <type> <hex of the first 32 payload bytes>"; each case is
checked against the table below (set-position: flags byte at 0, x and y at 4 and 8 as
int32 or, with flag 0x08, float, offsets 12 and 16, zoom 20, lift zoom 24, time scale 28;
set-zoom: 0 at 0, zoom at 4, two values at 8 and 12).
zoom FILE: lines "<camera zoom> <GetMapZoom result>"; the result must match a de Casteljau
evaluation of the default curve (0,0) (0,1) (1,1) inverted by 20 halvings, within 2^-20.
"""
import struct
import sys

SET_POSITION = 22
SET_ZOOM = 23

# case: (type, expected fields); fields absent from a row must be zero.
EXPECTED = {
    "lookat_plot_wins": (SET_POSITION, {"flags": 0x01, "hx": 3, "hy": 4}),
    "lookat_world": (SET_POSITION, {"flags": 0x09, "fx": 1.5, "fy": 2.0}),
    "lookat_offset": (SET_POSITION, {"flags": 0, "ox": 1.0}),
    "lookat_offset_centre": (SET_POSITION, {"flags": 0, "ox": 0.0, "oy": -1.0}),
    "lookat_timescale": (SET_POSITION, {"flags": 0x10, "time": 20.0}),
    "lookat_timescale_low": (SET_POSITION, {"flags": 0x10, "time": 0.1}),
    "lookat_empty": (SET_POSITION, {"flags": 0}),
    "lookat_instant_number": (SET_POSITION, {"flags": 0}),
    "lookat_instant_true": (SET_POSITION, {"flags": 0x20}),
    "lookat_not_table": (SET_POSITION, {"flags": 0}),
    "lookat_zooms": (SET_POSITION, {"flags": 0x06, "zoom": 0.25, "lift": 1.0}),
    "lookatplot_xy": (SET_POSITION, {"flags": 0x01, "hx": 3, "hy": 4}),
    "lookatplot_object_zoom": (SET_POSITION, {"flags": 0x23, "hx": 6, "hy": 7, "zoom": 0.25}),
    "lookatplot_zero_zoom": (SET_POSITION, {"flags": 0x01, "hx": 3, "hy": 4}),
    "lookatplotscreen": (SET_POSITION, {"flags": 0x01, "hx": 3, "hy": 4, "ox": -0.5, "oy": 3.0}),
    "lookatposition_instant": (SET_POSITION, {"flags": 0x29, "fx": 1.5, "fy": 2.5}),
    "setmapzoom_over": (SET_ZOOM, {"zoom": 1.0}),
    "setmapzoom_half": (SET_ZOOM, {"zoom": 0.25, "a": 3.0, "b": -4.0}),
    "setmapzoom_after_modifier": (SET_ZOOM, {"zoom": 0.25}),
    "restoremapzoom": (SET_ZOOM, {"zoom": 0.3 * 0.3}),
}


def decode(kind, data):
    if kind == SET_POSITION:
        flags = data[0]
        hx, hy = struct.unpack_from("<ii", data, 4)
        fx, fy, ox, oy, zoom, lift, time = struct.unpack_from("<fffffff", data, 4)
        fields = {"flags": flags, "pad": data[1:4] != b"\0\0\0", "ox": ox, "oy": oy, "zoom": zoom,
                  "lift": lift, "time": time}
        if flags & 0x08:
            fields.update(fx=fx, fy=fy)
        else:
            fields.update(hx=hx, hy=hy)
        return fields
    head, zoom, a, b = struct.unpack_from("<Ifff", data, 0)
    return {"head": head, "zoom": zoom, "a": a, "b": b}


def check_records(path):
    failures = []
    seen = set()
    for line in open(path):
        case, kind, hexdata = line.split()
        kind = int(kind)
        seen.add(case)
        want_kind, want = EXPECTED[case]
        if kind != want_kind:
            failures.append(f"{case}: type {kind}, expected {want_kind}")
            continue
        got = decode(kind, bytes.fromhex(hexdata))
        for name, value in got.items():
            expected = want.get(name, False if name == "pad" else 0)
            if abs(float(value) - float(expected)) > 1e-6:
                failures.append(f"{case}: {name} = {value}, expected {expected}")
    for case in sorted(set(EXPECTED) - seen):
        failures.append(f"{case}: no record")
    return failures


def curve(t, points=((0.0, 0.0), (0.0, 1.0), (1.0, 1.0))):
    work = [list(p) for p in points]
    for level in range(len(work) - 1, 0, -1):
        for i in range(level):
            work[i] = [work[i][k] + (work[i + 1][k] - work[i][k]) * t for k in range(2)]
    return work[0][0]


def inverse(z):
    low, high = 0.0, 1.0
    for _ in range(20):
        middle = (low + high) / 2
        if z >= curve(middle):
            low = middle
        else:
            high = middle
    return (low + high) / 2


def check_zoom(path):
    failures = []
    count = 0
    for line in open(path):
        z, result = map(float, line.split())
        count += 1
        # Both sides halve 20 times; float rounding of the curve may move either by a hair.
        if abs(inverse(z) - result) > 2.0 ** -20 + 1e-7:
            failures.append(f"zoom {z}: GetMapZoom {result}, oracle {inverse(z)}")
    if count == 0:
        failures.append("no zoom values")
    return failures


def main():
    mode, path = sys.argv[1], sys.argv[2]
    failures = check_records(path) if mode == "records" else check_zoom(path)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
