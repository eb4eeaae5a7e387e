"""The 5 x 5 direction texture from stratified samples of a TinyMT32 stream (seed 0), in numpy
float32. Writes the 25 texels of R10G10B10A2 (100 bytes)."""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tinymt32 import TinyMT32  # noqa: E402

F = np.float32


def main():
    rng = TinyMT32(0)
    n = m = F(5)
    pi, two_pi = F(3.1415927), F(6.2831855)

    def draw():
        return F(rng.next_uint()) * F(2.0 ** -32)

    samples = []
    for i in range(5):
        for j in range(5):
            u = draw()
            angle = F(i) / n * two_pi + pi / n + (F(2) * u - F(1)) * (pi / n) * F(0.5)
            u = draw()
            height = F(j) / m + F(0.5) / m + (F(2) * u - F(1)) * (F(0.5) / m) * F(0.5)
            samples.append((angle, height))
    for k in range(24, 0, -1):
        r = rng.next_uint() % (k + 1)
        samples[k], samples[r] = samples[r], samples[k]

    def field(value):
        return int(np.trunc((value + F(1)) * F(511.5))) & 0x3FF

    out = bytearray()
    for angle, height in samples:
        s = np.sqrt(F(1) - height * height)
        texel = field(np.cos(angle) * s) | field(np.sin(angle) * s) << 10 | field(height) << 20 | 3 << 30
        out += struct.pack('<I', texel)
    with open(sys.argv[-1], 'wb') as f:
        f.write(bytes(out))


if __name__ == '__main__':
    main()
