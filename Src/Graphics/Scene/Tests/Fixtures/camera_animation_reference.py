#!/usr/bin/env python3
"""Independent model of the circling camera of the camera-animation tests.

The camera bone circles the origin at radius 10, 5 above its parent, turning to keep its
first axis along the circle's radius; the model is placed by a turn of 0.5 rad about z and a
shift of (100, 50, 2). Matrices use row vectors (p' = p M). Prints one line per key time:
time, the three frame axes, the position and the field of view (the "FOV" curve from 0.6 at
0 s to 1.0 at 2 s).
"""
import math

RADIUS, HEIGHT, TURN, SHIFT = 10.0, 5.0, 0.5, (100.0, 50.0, 2.0)


def rotate(v):
    c, s = math.cos(TURN), math.sin(TURN)
    return (v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2])


for k in range(9):
    time = 0.25 * k
    theta = 2.0 * math.pi * k / 8.0
    axes = [(math.cos(theta), math.sin(theta), 0.0), (-math.sin(theta), math.cos(theta), 0.0), (0.0, 0.0, 1.0)]
    position = rotate((RADIUS * math.cos(theta), RADIUS * math.sin(theta), HEIGHT))
    position = tuple(p + s for p, s in zip(position, SHIFT))
    fov = 0.6 + (1.0 - 0.6) * time / 2.0
    values = [time] + [x for axis in axes for x in rotate(axis)] + list(position) + [fov]
    print(" ".join("%.7f" % v for v in values))
