"""Independent double-precision evaluation of the resampling kernels at 200 points.

Writes: uint32 point count, then per point the float x and one float per kernel in catalogue
order. x is a float; every kernel is evaluated from it in double and rounded to float once.
"""
import math
import struct
import sys


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


CUT = f32(1.25e-5)


def finish(v):
    return 0.0 if abs(v) < CUT else v


def sinc(x):
    y = math.pi * x
    if abs(y) < 0.01:
        return 1.0 + y * y * (y * y / 120.0 - 1.0 / 6.0)
    return math.sin(y) / y


def bessel_i0(x):
    total, term, k = 1.0, 1.0, 1
    while True:
        term = term * (x / 2.0) / k
        total += term * term
        if not term * term > total * 1e-16:
            return total
        k += 1


def blackman_window(u):
    return f32(0.42659071) + f32(0.49656063) * math.cos(math.pi * u) + f32(0.07684867) * math.cos(2 * math.pi * u)


def box(x):
    return 1.0 if -0.5 <= x < 0.5 else 0.0


def tent(x):
    t = abs(x)
    return 1.0 - t if t < 1 else 0.0


def bell(x):
    t = abs(x)
    if t < 0.5:
        return 0.75 - t * t
    if t < 1.5:
        return 0.5 * (t - 1.5) ** 2
    return 0.0


def bspline(x):
    t = abs(x)
    if t < 1:
        return 0.5 * t ** 3 - t * t + 2.0 / 3.0
    if t < 2:
        return (2 - t) ** 3 / 6.0
    return 0.0


def mitchell_netravali(b, c):
    def kernel(x):
        t = abs(x)
        if t < 1:
            return ((12 - 9 * b - 6 * c) * t ** 3 + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6.0
        if t < 2:
            return ((-b - 6 * c) * t ** 3 + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6.0
        return 0.0
    return kernel


def quadratic(r):
    def kernel(x):
        t = abs(x)
        if t <= 0.5:
            return (r + 1) / 2.0 - 2 * r * t * t
        if t < 1.5:
            return r * t * t - (2 * r + 0.5) * t + 0.75 * r + 0.75
        return 0.0
    return kernel


def lanczos(n):
    inverse = f32(1.0 / n)

    def kernel(x):
        t = abs(x)
        return finish(sinc(t * inverse) * sinc(t)) if t < n else 0.0
    return kernel


def blackman(x):
    t = abs(x)
    return finish(sinc(t) * blackman_window(t * f32(0.33333334))) if t < 3 else 0.0


def gaussian(x):
    t = abs(x)
    if t >= 1.25:
        return 0.0
    return finish(blackman_window(0.8 * t) * f32(math.exp(f32(-2.0 * f32(t * t)))) * 0.7978845608028654)


def kaiser(x):
    t = abs(x)
    if t >= 3:
        return 0.0
    alpha = f32(11.1225968 ** 0.4 + 1.5014944)
    return finish(bessel_i0(alpha * math.sqrt(1 - (t / 3.0) ** 2)) / bessel_i0(alpha) * sinc(t))


KERNELS = [box, tent, bell, bspline, mitchell_netravali(1 / 3.0, 1 / 3.0), lanczos(3), blackman, lanczos(4),
           lanczos(6), lanczos(12), kaiser, gaussian, mitchell_netravali(0.0, 0.5), quadratic(1.0), quadratic(0.5),
           quadratic(0.8)]


def main():
    points = [f32((k - 99.5) * 0.1307) for k in range(200)]
    with open(sys.argv[-1], 'wb') as out:
        out.write(struct.pack('<I', len(points)))
        for x in points:
            out.write(struct.pack('<f', x))
            for kernel in KERNELS:
                out.write(struct.pack('<f', kernel(x)))


if __name__ == '__main__':
    main()
