#!/usr/bin/env python3
"""Expected bytes of the renderer's built-in textures 0-9, written from their description alone.

Prints one line per handle: handle, byte count, FNV-1a 32 of the bytes (hex). Bytes are in
storage order: array slices, cube faces and 3-D slices one after another, rows top to bottom,
texels as R, G, B, A bytes.
"""


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def fill(side, texel, count=1):
    return bytes(texel) * (side * side * count)


def checkerboard():
    out = bytearray()
    for y in range(8):
        for x in range(8):
            out += bytes((255, 255, 255, 255)) if (x + y) % 2 else bytes((255, 0, 0, 255))
    return bytes(out)


def unorm8(value):
    return int(value * 255 + 0.5)


def color_key():
    out = bytearray()
    for z in range(32):
        for y in range(32):
            for x in range(32):
                out += bytes((unorm8((x + 0.5) / 32), unorm8((y + 0.5) / 32), unorm8((z + 0.5) / 32), 255))
    return bytes(out)


BLACK = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
TEXTURES = [
    checkerboard(),
    fill(4, BLACK),
    fill(4, BLACK, 2),
    fill(4, BLACK, 6),
    fill(4, WHITE),
    fill(4, WHITE, 2),
    fill(4, WHITE, 6),
    color_key(),
    fill(4, (127, 127, 255, 255)),
    fill(4, (127, 127, 0, 0)),
]

for handle, data in enumerate(TEXTURES):
    print(handle, len(data), "%08x" % fnv1a(data))
