#!/usr/bin/env python3
"""Reference of the timeline trigger selection, standard library only: usage trigger_oracle.py
FILE. Each line of FILE is a JSON object: "triggers" ([start time, duration] each), "duration"
of the timeline, "interval" ([previous, current] local time of a state started at clock 0 with
rate 1) and "got" (the [trigger, repetition] pairs the program reported, in order). Arithmetic
is rounded to 32-bit floats where the program's is. Exits 1, naming the lines, on a mismatch."""
import json
import math
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def report(triggers, limit, loop, c, d, duration, ignore_upper):
    """The triggers below `limit` active in repetition `loop`: [[index, loop], ...]."""
    lo, hi = f32(min(c, d)), f32(max(c, d))
    base = f32(loop * duration)
    out = []
    for i, (start, length) in enumerate(triggers[:limit]):
        t = f32(base + start) if start > 0 else base
        if t < hi or ignore_upper:
            active = length < 0 or f32(t + length) >= lo
        else:
            active = loop > 0 and length < 0
        if active:
            out.append([i, loop])
    return out


def select(case):
    triggers = [[f32(s), f32(l)] for s, l in case["triggers"]]
    duration = f32(case["duration"])
    c, d = (f32(v) for v in case["interval"])
    first, last = math.trunc(c / duration), math.trunc(d / duration)
    limit = len(triggers)
    out = []
    if first < last:
        ending = report(triggers, limit, first, c, d, duration, True)
        out += ending
        if ending:
            limit = ending[0][0]
    return out + report(triggers, limit, last, c, d, duration, False)


def main(path):
    errors = []
    with open(path) as cases:
        for number, line in enumerate(cases, 1):
            case = json.loads(line)
            expected = select(case)
            if expected != case["got"]:
                errors.append(f"line {number}: {case} expected {expected}")
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
