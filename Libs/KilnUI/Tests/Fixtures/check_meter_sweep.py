#!/usr/bin/env python3
"""Checks a meter's sweep table dumped by the meter tests against an independent float32
reading of the sweep rules. Each input line is: percent, counter-clockwise (0/1), follow (0/1),
then as float bit patterns in hex: the angle, the left quad's transform (4), the left mask (4),
the right quad's transform (4), the right mask (4); then the number of draws and the x of each
draw. Every meter starts from transforms (1, -0, 0, 1) and masks (1, 0, 1, 0), 64 wide.
Sines and cosines may differ by one unit in the last place; everything else must match.
Prints each difference and exits 1, or exits 0."""
import math
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def from_bits(text):
    return struct.unpack("<f", struct.pack("<I", int(text, 16)))[0]


PI = f32(math.pi)
TWO_PI = f32(2 * math.pi)


def rot(angle):
    c, s = f32(math.cos(angle)), f32(math.sin(angle))
    return [c, f32(-s), s, c]


def sweep(percent, ccw, follow):
    half = f32(percent * PI)
    theta = f32(half + half)
    large = percent * PI * 2.0 >= PI  # in double
    left_q, left_m = [1.0, -0.0, 0.0, 1.0], [1.0, 0.0, 1.0, 0.0]
    right_q, right_m = [1.0, -0.0, 0.0, 1.0], [1.0, 0.0, 1.0, 0.0]
    if not ccw:
        turn = rot(f32(-theta)) if follow else rot(TWO_PI)
        right_q = turn
        if not large:
            right_m = rot(f32(-theta))
        else:
            left_q, left_m = turn, rot(f32(-theta))
            right_m = rot(PI)
    else:
        turn = rot(theta) if follow else rot(TWO_PI)
        left_q = turn
        if not large:
            left_m = rot(f32(theta - PI))
        else:
            left_m = rot(TWO_PI)
            right_q, right_m = turn, rot(f32(theta + PI))
    both = theta >= PI
    first, second = (32.0, 0.0) if not ccw else (0.0, 32.0)
    draws = [first, second] if both else [first]
    return theta, left_q + left_m + right_q + right_m, draws


def ulps(a, b):
    def key(x):
        i = bits(x)
        return -(i & 0x7FFFFFFF) if i & 0x80000000 else i
    return abs(key(a) - key(b))


def main():
    failures = 0
    lines = [line.split() for line in open(sys.argv[1]) if line.strip()]
    for fields in lines:
        percent = f32(float(fields[0]))
        ccw, follow = fields[1] == "1", fields[2] == "1"
        got_angle = from_bits(fields[3])
        got = [from_bits(x) for x in fields[4:20]]
        count = int(fields[20])
        got_draws = [float(x) for x in fields[21:21 + count]]
        angle, expected, draws = sweep(percent, ccw, follow)
        name = "percent %r ccw %d follow %d" % (percent, ccw, follow)
        if bits(got_angle) != bits(angle):
            print("%s: angle %r, expected %r" % (name, got_angle, angle))
            failures += 1
        for i, (g, e) in enumerate(zip(got, expected)):
            if ulps(g, e) > 1:
                print("%s: value %d is %r, expected %r" % (name, i, g, e))
                failures += 1
        if got_draws != draws:
            print("%s: draws at %r, expected %r" % (name, got_draws, draws))
            failures += 1
    if len(lines) == 0:
        print("no cases")
        failures += 1
    sys.exit(1 if failures else 0)


main()
