#!/usr/bin/env python3
"""Reads a dumped 208-byte quad draw record (52 little-endian words) and checks it against
values worked out here in float32: the UV size and offset of a 64 x 64 area at (32, 0) of a
256 x 128 texture, the tint of four 255 channels, the opacity, the rotation and the texture
size words. Prints the first difference and exits 1, or exits 0."""
import struct
import sys

def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]

data = open(sys.argv[1], "rb").read()
if len(data) != 208:
    print("record of %d bytes" % len(data))
    sys.exit(1)
floats = struct.unpack("<52f", data)
words = struct.unpack("<52I", data)
unit = f32(0.003921569)
expected = {
    4: f32(64 / 256), 5: f32(64 / 128), 6: f32(32 / 256), 7: 0.0,
    8: 1.0, 10: 0.0, 11: 1.0,
    24: f32(255 * unit), 25: f32(255 * unit), 26: f32(255 * unit), 27: f32(255 * unit),
    31: f32(f32(0.5) * f32(0.5)),
}
for word, value in expected.items():
    if floats[word] != value:
        print("word %d: %r, expected %r" % (word, floats[word], value))
        sys.exit(1)
if words[9] != 0x80000000:
    print("word 9 is not -0")
    sys.exit(1)
if words[42:44] != (256, 128):
    print("texture size words %r" % (words[42:44],))
    sys.exit(1)
scale_word = int(sys.argv[2]) if len(sys.argv) > 2 else 1
if words[39] != scale_word:
    print("word 39: %d, expected %d" % (words[39], scale_word))
    sys.exit(1)
sys.exit(0)
