#!/usr/bin/env python3
"""Writes BC1 (four- and three-colour blocks), BC2, BC3 and BC5 DDS files of 64 x 64 with 3 mip
levels from seeded random blocks, and beside each the texels every level must decode to in
R8G8B8A8_UNORM, computed here in numpy float32 from the block rules: endpoints x 1/31, 1/63,
1/255 and 1/15 as floats, interpolation weights as float quotients, each product and sum
rounded on its own, then round(x x 255) to nearest even.

For NAME in bc1, bc1three, bc2, bc3, bc5: NAME.dds, NAME.blocks (the blocks of every level) and
NAME.rgba (the expected texels of every level).

Usage: make_bc_dds.py OUT_DIR
"""
import os
import struct
import sys

import numpy as np

F = np.float32
SIDE, MIPS = 64, 3
KINDS = [("bc1", 71, b"DXT1", 8), ("bc1three", 71, b"DXT1", 8), ("bc2", 74, b"DXT3", 16),
         ("bc3", 77, b"DXT5", 16), ("bc5", 83, None, 16)]


def expand565(c):
    return [F(c >> 11) * (F(1) / F(31)), F((c >> 5) & 0x3F) * (F(1) / F(63)), F(c & 0x1F) * (F(1) / F(31))]


def colour_palette(block, three_colour):
    c0, c1 = struct.unpack_from("<HH", block, 0)
    p0, p1 = expand565(c0), expand565(c1)
    mix = lambda wa, wb: [F(F(a * wa) + F(b * wb)) for a, b in zip(p0, p1)] + [F(1)]
    if c0 > c1 or not three_colour:
        return [p0 + [F(1)], p1 + [F(1)], mix(F(2) / F(3), F(1) / F(3)), mix(F(1) / F(3), F(2) / F(3))]
    return [p0 + [F(1)], p1 + [F(1)], mix(F(0.5), F(0.5)), [F(0)] * 4]


def channel_palette(e0, e1):
    p0, p1 = F(e0) * (F(1) / F(255)), F(e1) * (F(1) / F(255))
    if e0 > e1:
        return [p0, p1] + [F(F(p0 * (F(7 - i) / F(7))) + F(p1 * (F(i) / F(7)))) for i in range(1, 7)]
    return [p0, p1] + [F(F(p0 * (F(5 - i) / F(5))) + F(p1 * (F(i) / F(5)))) for i in range(1, 5)] + [F(0), F(1)]


def channel(block):
    palette = channel_palette(block[0], block[1])
    bits = int.from_bytes(block[2:8], "little")
    return [palette[(bits >> (3 * t)) & 7] for t in range(16)]


def decode(kind, block):
    """16 texels of (R, G, B, A) floats, row by row."""
    if kind in ("bc1", "bc1three"):
        pal = colour_palette(block, True)
        return [list(pal[(block[4 + t // 4] >> (2 * (t % 4))) & 3]) for t in range(16)]
    if kind in ("bc2", "bc3"):
        pal = colour_palette(block[8:], False)
        texels = [list(pal[(block[12 + t // 4] >> (2 * (t % 4))) & 3]) for t in range(16)]
        if kind == "bc2":
            for t in range(16):
                nibble = (block[2 * (t // 4) + (t % 4) // 2] >> (4 * (t % 2))) & 0xF
                texels[t][3] = F(nibble) * (F(1) / F(15))
        else:
            for t, a in enumerate(channel(block[:8])):
                texels[t][3] = a
        return texels
    red, green = channel(block[:8]), channel(block[8:])
    return [[red[t], green[t], F(0), F(1)] for t in range(16)]


def random_block(kind, rng):
    block = bytearray(rng.integers(0, 256, size=16 if kind in ("bc2", "bc3", "bc5") else 8, dtype=np.uint8))
    if kind in ("bc1", "bc1three"):
        c0, c1 = struct.unpack_from("<HH", block, 0)
        if (kind == "bc1") != (c0 > c1):
            block[0:4] = struct.pack("<HH", c1, c0)
        if c0 == c1 and kind == "bc1":
            block[0:2] = struct.pack("<H", (c0 + 1) & 0xFFFF)
            block[2:4] = struct.pack("<H", min(c0, (c0 + 1) & 0xFFFF))
    return bytes(block)


def dds(fourcc, dxgi, mips, data):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIIIII", header, 4, 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000, SIDE, SIDE,
                     SIDE * SIDE // 2, 0, mips)
    struct.pack_into("<II", header, 76, 32, 0x4)
    header[84:88] = fourcc if fourcc else b"DX10"
    struct.pack_into("<I", header, 108, 0x1000 | 0x400000 | 0x8)
    extra = b"" if fourcc else struct.pack("<IIIII", dxgi, 3, 0, 1, 0)
    return bytes(header) + extra + data


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(20261219)
    for kind, fmt, fourcc, size in KINDS:
        blocks, texels = bytearray(), bytearray()
        for level in range(MIPS):
            side = SIDE >> level
            image = np.zeros((side, side, 4), dtype=np.float32)
            for by in range(side // 4):
                for bx in range(side // 4):
                    block = random_block(kind, rng)
                    blocks += block
                    for t, texel in enumerate(decode(kind, block)):
                        image[by * 4 + t // 4, bx * 4 + t % 4] = texel
            rgba = np.rint((image * F(255)).astype(np.float32)).astype(np.int64) & 0xFF
            texels += rgba.astype(np.uint8).tobytes()
        with open(os.path.join(out, kind + ".dds"), "wb") as f:
            f.write(dds(fourcc, fmt, MIPS, bytes(blocks)))
        with open(os.path.join(out, kind + ".blocks"), "wb") as f:
            f.write(blocks)
        with open(os.path.join(out, kind + ".rgba"), "wb") as f:
            f.write(texels)


if __name__ == "__main__":
    main()
