#!/usr/bin/env python3
"""Expected mip levels of an 8-bit texture of four (or CHANNELS) channels, written from the
rule alone.

Usage: mip_box_filter.py WIDTH HEIGHT MIPS LINEAR [CHANNELS [BANDS]]
Level 0 holds byte (x * 7 + y * 13 + c * 61 + x * y) & 0xFF for channel c of texel (x, y).
With BANDS 1 most rows are flat instead, in bands of eight by y % 8: rows 0 and 1 hold
(c * 61 + 17) & 0xFF, row 2 (c * 61 + 40) & 0xFF and row 3 (c * 61 + 90) & 0xFF, rows 4 and 5
the ramp above, rows 6 and 7 (c * 61 + 130) & 0xFF but for their last texel, which keeps the ramp.
Each further level averages the 2x2 texels of the level above (coordinates clamped to its
size); with LINEAR 1 the colour channels (not alpha) are averaged as sRGB-decoded values and
encoded again. Values are rounded to the nearest byte. Prints one line per level: mip, byte
count, FNV-1a 32 of the bytes (hex).
"""
import sys


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def decode(v):
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def encode(v):
    return v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055


def main():
    width, height, mips, linear = (int(a) for a in sys.argv[1:5])
    channels = int(sys.argv[5]) if len(sys.argv) > 5 else 4
    bands = len(sys.argv) > 6 and sys.argv[6] == "1"

    def byte(x, y, c):
        ramp = (x * 7 + y * 13 + c * 61 + x * y) & 0xFF
        if not bands:
            return ramp
        band = y % 8
        if band in (0, 1):
            return (c * 61 + 17) & 0xFF
        if band == 2:
            return (c * 61 + 40) & 0xFF
        if band == 3:
            return (c * 61 + 90) & 0xFF
        if band in (6, 7) and x != width - 1:
            return (c * 61 + 130) & 0xFF
        return ramp

    level = [[[byte(x, y, c) for c in range(channels)] for x in range(width)] for y in range(height)]
    w, h = width, height
    for mip in range(mips):
        if mip > 0:
            nw, nh = max(1, w // 2), max(1, h // 2)
            out = []
            for y in range(nh):
                row = []
                for x in range(nw):
                    texel = []
                    for c in range(channels):
                        gamma = linear and c < 3
                        total = 0.0
                        for sy in (min(2 * y, h - 1), min(2 * y + 1, h - 1)):
                            for sx in (min(2 * x, w - 1), min(2 * x + 1, w - 1)):
                                v = level[sy][sx][c] / 255.0
                                total += decode(v) if gamma else v
                        avg = total / 4.0
                        if gamma:
                            avg = encode(avg)
                        texel.append(int(min(max(avg, 0.0), 1.0) * 255.0 + 0.5))
                    row.append(texel)
                out.append(row)
            level, w, h = out, nw, nh
        data = bytes(b for row in level for texel in row for b in texel)
        print(mip, len(data), "%08x" % fnv1a(data))


if __name__ == "__main__":
    main()
