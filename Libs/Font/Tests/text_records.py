#!/usr/bin/env python3
"""Reads a dump of text draw constants and glyph vertices with struct, independent of our
headers, and prints one named value a line. The dump is: u32 record count, the 112-byte
records, u32 vertex count, the 52-byte vertices."""
import struct
import sys

RECORD = '<2f8x12x5f2f8x4fQI4x16x'  # x y, zeros, unwritten, alpha rotation[4], extras, pad, clip, one, zero, pad, zeros
VERTEX = '<3f2I2f6f'


def main():
    data = open(sys.argv[1], 'rb').read()
    assert struct.calcsize(RECORD) == 112, struct.calcsize(RECORD)
    assert struct.calcsize(VERTEX) == 52
    at = 0
    (records,) = struct.unpack_from('<I', data, at)
    at += 4
    for i in range(records):
        raw = data[at:at + 112]
        v = struct.unpack(RECORD, raw)
        print(f'record {i} pos {v[0]:g} {v[1]:g} alpha {v[2]:g} rot {v[3]:g} {v[4]:g} {v[5]:g} {v[6]:g} '
              f'extra2 {v[7]:g} extra1 {v[8]:g} clip {v[9]:g} {v[10]:g} {v[11]:g} {v[12]:g} one {v[13]} '
              f'zero {v[14]} zeros {int(raw[8:16] == bytes(8) and raw[96:112] == bytes(16))}')
        at += 112
    (vertices,) = struct.unpack_from('<I', data, at)
    at += 4
    for i in range(vertices):
        v = struct.unpack_from(VERTEX, data, at)
        print(f'vertex {i} xyz {v[0]:g} {v[1]:g} {v[2]:g} colors {v[3]:08x} {v[4]:08x} uv {v[5]:g} {v[6]:g} '
              f'cell {v[7]:g} {v[8]:g} {v[9]:g} {v[10]:g} fill {v[11]:g} {v[12]:g}')
        at += 52


if __name__ == '__main__':
    main()
