"""Independent numpy model of box-filtered mip chains.

For each case writes: uint32 format, type, width, height, depth, level count, byte count, then
the whole image (every face, each with its levels from the largest) with random level-0 texels
and the levels below computed here. Channels average as float32 in the order upper-left,
upper-right, lower-left, lower-right (front slice before back), 8-bit and 16-bit channels
scaled by the float32 constants 1/255 and 1/65535 and rounded with rint.
"""
import struct
import sys

import numpy as np

F = np.float32
# format: (kind, channels)
FORMATS = {
    2: ('f32', 4), 6: ('f32', 3), 10: ('f16', 4), 11: ('u16', 4), 16: ('f32', 2), 28: ('u8', 4), 35: ('u16', 2),
    41: ('f32', 1), 56: ('u16', 1), 1010: ('u16', 1), 61: ('u8', 1), 65: ('u8', 1), 1009: ('u8', 1),
    1001: ('u8', 4), 1007: ('u8', 2),
}
STORAGE = {'f32': np.float32, 'f16': np.float16, 'u16': np.uint16, 'u8': np.uint8}


def decode(raw, kind):
    if kind == 'u8':
        return raw.astype(F) * F(0.003921569)
    if kind == 'u16':
        return raw.astype(F) * F(0.000015259022)
    return raw.astype(F)


def float_to_half(values):
    """The platform's half conversion: nearest with ties away from zero, results below the
    normal range to a signed zero, overflow to the largest finite half."""
    bits = values.astype(np.float32).view(np.uint32)
    sign = ((bits >> 16) & 0x8000).astype(np.uint32)
    exponent = (bits >> 23) & 0xFF
    mantissa = bits & 0x7FFFFF
    h = ((exponent.astype(np.int64) - 112) << 10) | (mantissa >> 13)
    h = h + ((mantissa >> 12) & 1)
    h = np.where(h >= 0x7C00, 0x7BFF, h)
    h = np.where(exponent >= 143, 0x7BFF, h)
    h = np.where(exponent < 113, 0, h)
    h = np.where(exponent == 0xFF, np.where(mantissa != 0, 0x7C01, 0x7C00), h)
    return (sign | h.astype(np.uint32)).astype(np.uint16).view(np.float16)


def encode(values, kind):
    if kind == 'u8':
        return np.rint(values * F(255)).astype(np.uint8)
    if kind == 'u16':
        return np.rint(values * F(65535)).astype(np.uint16)
    if kind == 'f16':
        return float_to_half(values)
    return values.astype(STORAGE[kind])


def step(level):
    """level: float32 array (depth, height, width, channels) -> the next level."""
    d, h, w, _ = level.shape
    rows_u = np.arange(0, max(h // 2, 1)) * 2
    rows_l = np.minimum(rows_u + 1, h - 1)
    cols = np.arange(0, max(w // 2, 1)) * 2
    if d > 1:
        front, back = level[0::2], level[1::2]
        if w == 1:
            return (((front[:, rows_u] + front[:, rows_l]) + back[:, rows_u]) + back[:, rows_l]) * F(0.25)
        samples = []
        for s in (front, back):
            for r in (rows_u, rows_l):
                samples += [s[:, r][:, :, cols], s[:, r][:, :, cols + 1]]
        total = samples[0]
        for sample in samples[1:]:
            total = total + sample
        return total * F(0.125)
    upper, lower = level[:, rows_u], level[:, rows_l]
    if w == 1:
        return (upper + lower) * F(0.5)
    return (((upper[:, :, cols] + upper[:, :, cols + 1]) + lower[:, :, cols]) + lower[:, :, cols + 1]) * F(0.25)


def random_level(rng, kind, shape):
    if kind == 'u8':
        return rng.integers(0, 256, size=shape, dtype=np.uint8)
    if kind == 'u16':
        return rng.integers(0, 65536, size=shape, dtype=np.uint16)
    if kind == 'f16':
        return rng.uniform(0.5, 100.0, size=shape).astype(np.float16)  # no subnormal averages
    return rng.uniform(-1000.0, 1000.0, size=shape).astype(np.float32)


def write_case(out, rng, fmt, image_type, width, height, depth):
    kind, channels = FORMATS[fmt]
    levels = 1 + max(width, height, depth).bit_length() - 1
    faces = 6 if image_type == 2 else 1
    image = bytearray()
    for _ in range(faces):
        raw = random_level(rng, kind, (depth, height, width, channels))
        image += raw.tobytes()
        values = decode(raw, kind)
        for _ in range(1, levels):
            raw = encode(step(values), kind)
            image += raw.tobytes()
            values = decode(raw, kind)
    out.write(struct.pack('<7I', fmt, image_type, width, height, depth, levels, len(image)))
    out.write(bytes(image))


def main():
    rng = np.random.default_rng(123)
    with open(sys.argv[-1], 'wb') as out:
        for fmt in FORMATS:
            write_case(out, rng, fmt, 0, 64, 32, 1)
            write_case(out, rng, fmt, 2, 16, 8, 1)
            write_case(out, rng, fmt, 1, 8, 4, 16)


if __name__ == '__main__':
    main()
