#!/usr/bin/env python3
"""Independent glow of a glyph cell: reads side, radius and side*side bytes from argv[1],
writes the blurred side*side bytes to argv[2]. Single precision is emulated with struct."""
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def kernel(radius):
    e = f32(2.7182817)
    r = f32(radius)
    norm = f32(math.sqrt(f32(f32(6.283) * r)))
    taps = []
    for d in range(radius + 1):
        fd = f32(d)
        exponent = f32(f32(-f32(fd * fd)) / f32(f32(2.0 * r) * r))
        value = f32(f32(255.0 * f32(e ** exponent)) / norm)
        taps.append(max(0, min(255, int(value))))
    return taps


def blur(pixels, side, radius):
    taps = kernel(radius)

    def finish(total):
        return min(255, ((total + 1) * 257) >> 16)

    temp = [0] * (side * side)
    for y in range(side):
        for x in range(side):
            total = taps[0] * pixels[y * side + x]
            for d in range(1, radius + 1):
                pair = 0
                if y + d < side:
                    pair += pixels[(y + d) * side + x]
                if y - d >= 0:
                    pair += pixels[(y - d) * side + x]
                total += taps[d] * pair
            temp[y * side + x] = finish(total)
    out = [0] * (side * side)
    for y in range(side):
        for x in range(side):
            total = taps[0] * temp[y * side + x]
            for d in range(1, radius + 1):
                pair = 0
                if x + d < side:
                    pair += temp[y * side + x + d]
                if x - d >= 0:
                    pair += temp[y * side + x - d]
                total += taps[d] * pair
            out[y * side + x] = finish(total)
    return out


def main():
    data = open(sys.argv[1], 'rb').read()
    side, radius = struct.unpack('<ii', data[:8])
    pixels = list(data[8:8 + side * side])
    open(sys.argv[2], 'wb').write(bytes(blur(pixels, side, radius)))


if __name__ == '__main__':
    main()
