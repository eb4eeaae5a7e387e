#!/usr/bin/env python3
"""Independent model of the specular power lookup textures.

"table" prints the C++ body of the 256-row roughness table: column 1 is the row's texel
coordinate (row 0 all zero), columns 2 to 4 run linearly between the known rows.
"images" prints the 256 Beckmann bytes, then the 256 x 4 GGX bytes, one texel a line,
computed from the checked-in table (read back as 32-bit floats, as the C++ array holds them).
"""
import math
import struct
import sys

POWERS = [1.0, 15.897711, 31.182868, 80.95698, 146.761584, 251.818219, 480.18597, 812.948521,
          1116.620242, 1371.19708, 1940.728134, 2464.500054, 3087.982853, 4741.604134,
          5694.855429, 8191.323028]

KNOWN = [(0, 0.0, 0.0, 0.0), (1, 0.000532, 0.000532, 0.0), (32, 0.007965, 0.018195, 0.000083),
         (64, 0.029566, 0.07672, 0.001283), (128, 0.121272, 0.280938, 0.020207),
         (192, 0.308685, 0.577168, 0.101768), (224, 0.484375, 0.953125, 0.188259),
         (250, 1.109375, 3.984375, 0.291824), (255, 3.984375, 3.984375, 0.31583)]


def table_rows():
    rows = []
    for row in range(256):
        for (r0, *a), (r1, *b) in zip(KNOWN, KNOWN[1:]):
            if r0 <= row <= r1:
                t = (row - r0) / (r1 - r0)
                values = [round(x + (y - x) * t, 6) for x, y in zip(a, b)]
                break
        coord = 0.0 if row == 0 else (row + 0.5) / 256
        rows.append([coord] + values)
    return rows


def literal(value):
    text = '%.9g' % value
    return text + ('f' if '.' in text or 'e' in text else '.0f')


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def beckmann(width):
    count = len(POWERS)
    out = []
    for i in range(width):
        a = 1.0 / ((i + 0.5) / width)
        a = max(min(a, POWERS[-1]), 1.0)
        b = a * a
        if b <= POWERS[0]:
            c = 0.0
        else:
            j = next((k for k, p in enumerate(POWERS) if b <= p), None)
            if j is None:
                c = count - 1.0
            else:
                c = (j - 1) + (b - POWERS[j - 1]) / (POWERS[j] - POWERS[j - 1])
        out.append(int(c / (count - 1) * 255))
    return out


def ggx(rows):
    table = [float(v) for v in beckmann(512)]

    def channel(value):
        e = min(max(value * value, 0.0), 1.0)
        f = 0.0 if e == 0.0 else 511.0 / math.sqrt(0.5 / e)
        k = min(int(f), 510)
        w = f - math.floor(f)
        return round((1.0 - w) * table[k] + w * table[k + 1])

    out = []
    for row in rows:
        c2, c3, c4 = (f32(v) for v in row[1:])
        out.append((channel(c2), channel(c3), round(min(max(c4, 0.0), 1.0) * 255.0), 255))
    return out


def main():
    rows = table_rows()
    if sys.argv[1:] == ['table']:
        for row in rows:
            print('    {%s},' % ', '.join(literal(v) for v in row))
        return
    for byte in beckmann(256):
        print(byte)
    for texel in ggx([[f32(v) for v in row] for row in rows]):
        print(*texel)


main()
