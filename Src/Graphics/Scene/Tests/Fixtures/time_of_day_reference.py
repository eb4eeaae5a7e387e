#!/usr/bin/env python3
"""Independent model of the time-of-day sun: row vectors turned first about Y (zenith), then
X (tilt), then Z (azimuth, the short way between its points), and the blend's spherical
interpolation with the angle asin(|u x v|). Prints "name x y z" lines."""
import math


def sample(points, x):
    if not points:
        return 0.0
    i = sum(1 for p in points if p[0] < x)
    if i == 0:
        return points[0][1]
    if i == len(points):
        return points[-1][1]
    (px, py), (qx, qy) = points[i - 1], points[i]
    t = (x - px) / (qx - px)
    return (1 - t) * py + t * qy


def azimuth(points, x):
    if not points:
        return 0.0
    i = sum(1 for p in points if p[0] < x)
    if i in (0, len(points)):
        a = points[0 if i == 0 else -1][1]
    else:
        (px, py), (qx, qy) = points[i - 1], points[i]
        if abs(qy - py) > math.pi:
            if py < qy:
                py += 2 * math.pi
            else:
                qy += 2 * math.pi
        a = py + (x - px) / (qx - px) * (qy - py)
    if a > math.pi:
        a -= 2 * math.pi
    elif a < -math.pi:
        a += 2 * math.pi
    return a


def radians(points):
    return [(x, math.radians(y)) for x, y in points]


def sun(zenith, az, tilt, hour):
    z, t, a = sample(radians(zenith), hour), sample(radians(tilt), hour), azimuth(radians(az), hour)
    x, y, w = math.sin(z), 0.0, math.cos(z)                           # about Y
    x, y, w = x, y * math.cos(t) - w * math.sin(t), y * math.sin(t) + w * math.cos(t)  # about X
    return x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a), w      # about Z


def slerp(u, v, t):
    c = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    s = math.sqrt(sum(k * k for k in c))
    theta = math.asin(min(s, 1.0))
    return tuple(a * math.sin((1 - t) * theta) / s + b * math.sin(t * theta) / s for a, b in zip(u, v))


def show(name, v):
    print(name, *('%.9f' % k for k in v))


ZENITH = [(0, 10), (12, 60), (24, 10)]
AZIMUTH = [(0, -90), (24, 90)]
TILT = [(0, 5), (24, -5)]
for hour in (0.0, 3.5, 12.0, 18.25, 30.0):
    show('sun%g' % hour, sun(ZENITH, AZIMUTH, TILT, hour))
for hour in (2.5, 5.0, 7.5):
    show('wrap%g' % hour, sun([(0, 90)], [(0, 170), (10, -170)], [], hour))
u, v = sun([(0, 0)], [], [], 0), sun([(0, 120)], [], [], 0)
for t in (0.25, 0.5):
    show('slerp%g' % t, slerp(u, v, t))
show('tint', tuple((c / 255) ** 2.2 for c in (255, 128, 0)))
