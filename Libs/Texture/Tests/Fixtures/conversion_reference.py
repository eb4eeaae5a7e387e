#!/usr/bin/env python3
"""Expected pixels of the pixel-format conversion, computed independently with numpy float32
arithmetic step by step (decode: multiply by the single-precision constant; encode: multiply,
round to nearest even or toward zero, keep the low bits) and a half conversion written from
its rules (no subnormal results, ties away from zero, saturation at 0x7BFF, NaN 0x7C01).

Inputs, set "normalized": every value of the one-byte sources, every pair of the two-byte
sources, 256 pixels of the four-byte sources, every B5G6R5 word, a stride of 10:10:10:2 words,
and a fixed set of floats (0, +-1, 0.5, 1/3, 65504, 1e30, NaN, +-inf, subnormals) through the
float sources. Set "wide": the integer and 16-bit sources, every value of the one-channel ones
(every pair for R8G8), a stride over the first channel of the wider ones.

Writes per source: source, pixel count (uint32 each) and the source pixels; then per
destination: the destination (uint32) and the expected destination pixels.

Usage: conversion_reference.py normalized|wide OUT_FILE
"""
import struct
import sys

import numpy as np

F = np.float32
DESTINATIONS = [2, 6, 10, 11, 12, 13, 14, 16, 24, 26, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38,
                41, 49, 50, 51, 52, 54, 56, 57, 58, 59, 61, 62, 63, 64, 65, 85, 1001, 1007, 1009, 1010]


def rint32(v):
    """To nearest, ties to even; NaN, infinities and results outside int32 give -2^31."""
    v = v.astype(np.float32)
    ok = np.isfinite(v) & (v >= F(-2147483648.0)) & (v < F(2147483648.0))
    out = np.full(v.shape, -2147483648, dtype=np.int64)
    out[ok] = np.rint(v[ok]).astype(np.int64)
    return out


def trunc(v, bits):
    v = v.astype(np.float32)
    limit = F(2.0 ** (bits - 1))
    ok = np.isfinite(v) & (v >= -limit) & (v < limit)
    out = np.full(v.shape, -(2 ** (bits - 1)), dtype=np.int64)
    out[ok] = np.trunc(v[ok]).astype(np.int64)
    return out


def round_away(x, scale):
    v = x * F(scale)
    t = np.where(x >= F(0.0), v + F(0.5), v - F(0.5)).astype(np.float32)
    return trunc(t, 32)


def half(x):
    b = x.astype(np.float32).view(np.uint32).astype(np.int64)
    sign = (b >> 16) & 0x8000
    e = (b >> 23) & 0xFF
    m = b & 0x7FFFFF
    h = ((e - 112) << 10 | (m >> 13)) + ((m >> 12) & 1)
    h = np.where(h >= 0x7C00, 0x7BFF, h)
    h = np.where(e >= 143, 0x7BFF, h)
    h = np.where(e <= 112, 0, h)
    h = np.where(e == 255, np.where(m != 0, 0x7C01, 0x7C00), h)
    return (sign | h).astype(np.uint16)


def half_to_float(h):
    h = h.astype(np.int64)
    sign = (h & 0x8000) << 16
    e = (h >> 10) & 0x1F
    m = h & 0x3FF
    bits = np.where(e == 31, sign | 0x7F800000 | m, sign | ((e + 112) << 23) | (m << 13))
    out = bits.astype(np.uint32).view(np.float32).copy()
    sub = (e == 0)
    mag = (m[sub].astype(np.float32) * F(2.0 ** -24)).astype(np.float32)
    out[sub] = np.where(sign[sub] != 0, -mag, mag)
    return out


def small_float(x, limit_bits, mantissa_bits):
    x = x.astype(np.float32)
    x = np.where(x >= F(0.0), x, F(0.0)).astype(np.float32)
    limit = np.array([limit_bits], dtype=np.uint32).view(np.float32)[0]
    x = np.where(x > limit, limit, x).astype(np.float32)
    b = x.view(np.uint32).astype(np.int64)
    e = np.clip(((b >> 23) & 0xFF) - 112, 0, 31)
    return e << mantissa_bits | ((b >> (23 - mantissa_bits)) & ((1 << mantissa_bits) - 1))


def low(values, bits):
    return (values & ((1 << bits) - 1)).astype(np.uint64)


def encode(dest, p):
    """p: (n, 4) float32 decoded pixels; returns the destination bytes."""
    r, g, b, a = p[:, 0], p[:, 1], p[:, 2], p[:, 3]

    def pack(channels, dtype):
        return np.stack(channels, axis=1).astype(dtype).tobytes()

    u8 = lambda x: low(rint32(x * F(255.0)), 8)
    u16 = lambda x: low(rint32(x * F(65535.0)), 16)
    s8 = lambda x: low(round_away(x, 127.0), 8)
    s16 = lambda x: low(round_away(x, 32767.0), 16)
    ui8 = lambda x: low(trunc(x, 64), 8)
    ui16 = lambda x: low(trunc(x, 64), 16)
    si8 = lambda x: low(trunc(x, 32), 8)
    si16 = lambda x: low(trunc(x, 32), 16)
    table = {
        2: lambda: p.tobytes(), 6: lambda: p[:, :3].copy().tobytes(), 16: lambda: p[:, :2].copy().tobytes(),
        41: lambda: r.copy().tobytes(),
        10: lambda: pack([half(c) for c in (r, g, b, a)], np.uint16),
        34: lambda: pack([half(r), half(g)], np.uint16), 54: lambda: half(r).tobytes(),
        11: lambda: pack([u16(c) for c in (r, g, b, a)], np.uint16), 35: lambda: pack([u16(r), u16(g)], np.uint16),
        56: lambda: u16(r).astype(np.uint16).tobytes(), 1010: lambda: u16(r).astype(np.uint16).tobytes(),
        12: lambda: pack([ui16(c) for c in (r, g, b, a)], np.uint16), 36: lambda: pack([ui16(r), ui16(g)], np.uint16),
        57: lambda: ui16(r).astype(np.uint16).tobytes(),
        13: lambda: pack([s16(c) for c in (r, g, b, a)], np.uint16), 37: lambda: pack([s16(r), s16(g)], np.uint16),
        58: lambda: s16(r).astype(np.uint16).tobytes(),
        14: lambda: pack([si16(c) for c in (r, g, b, a)], np.uint16), 38: lambda: pack([si16(r), si16(g)], np.uint16),
        59: lambda: si16(r).astype(np.uint16).tobytes(),
        28: lambda: pack([u8(c) for c in (r, g, b, a)], np.uint8), 29: lambda: pack([u8(c) for c in (r, g, b, a)], np.uint8),
        1001: lambda: pack([u8(c) for c in (b, g, r, a)], np.uint8), 49: lambda: pack([u8(r), u8(g)], np.uint8),
        1007: lambda: pack([u8(r), u8(a)], np.uint8), 61: lambda: u8(r).astype(np.uint8).tobytes(),
        1009: lambda: u8(r).astype(np.uint8).tobytes(), 65: lambda: u8(a).astype(np.uint8).tobytes(),
        30: lambda: pack([ui8(c) for c in (r, g, b, a)], np.uint8), 50: lambda: pack([ui8(r), ui8(g)], np.uint8),
        62: lambda: ui8(r).astype(np.uint8).tobytes(),
        31: lambda: pack([s8(c) for c in (r, g, b, a)], np.uint8), 51: lambda: pack([s8(r), s8(g)], np.uint8),
        63: lambda: s8(r).astype(np.uint8).tobytes(),
        32: lambda: pack([si8(c) for c in (r, g, b, a)], np.uint8), 52: lambda: pack([si8(r), si8(g)], np.uint8),
        64: lambda: si8(r).astype(np.uint8).tobytes(),
        24: lambda: (low(rint32(r * F(1023.0)), 10) | low(rint32(g * F(1023.0)), 10) << np.uint64(10) |
                     low(rint32(b * F(1023.0)), 10) << np.uint64(20) |
                     low(rint32(a * F(3.0)), 2) << np.uint64(30)).astype(np.uint32).tobytes(),
        85: lambda: (low(rint32(b * F(31.0)), 5) | low(rint32(g * F(63.0)), 6) << np.uint64(5) |
                     low(rint32(r * F(31.0)), 5) << np.uint64(11)).astype(np.uint16).tobytes(),
        26: lambda: (small_float(r, 0x47FE0000, 6) | small_float(g, 0x47FE0000, 6) << 11 |
                     small_float(b, 0x47FC0000, 5) << 22).astype(np.uint32).tobytes(),
    }
    return table[dest]()


def quad(r, g, b, a):
    return np.stack([np.asarray(c, dtype=np.float32) * np.ones(len(r), dtype=np.float32) for c in (r, g, b, a)],
                    axis=1).astype(np.float32)


C255, C127, C1023, C31, C63 = F(0.003921569), F(0.007874016), F(0.0009775171), F(0.032258064), F(0.015873017)


def unorm8(v):
    return (v.astype(np.float32) * C255).astype(np.float32)


def snorm8(v):
    x = (v.astype(np.int8).astype(np.float32) * C127).astype(np.float32)
    return np.maximum(x, F(-1.0))


def wide_sources():
    """The integer and 16-bit sources: (format, source bytes, decoded pixels)."""
    one = np.arange(256, dtype=np.uint8)
    z, o = np.zeros(256, dtype=np.float32), np.ones(256, dtype=np.float32)
    yield 62, one.tobytes(), quad(one.astype(np.float32), z, z, z)
    yield 64, one.tobytes(), quad(one.astype(np.int8).astype(np.float32), z, z, z)
    b = [one, one ^ 0x5A, (255 - one).astype(np.uint8), (one * 3).astype(np.uint8)]
    raw4 = np.stack(b, axis=1).tobytes()
    yield 30, raw4, quad(*[c.astype(np.float32) for c in b])
    yield 32, raw4, quad(*[c.astype(np.int8).astype(np.float32) for c in b])
    pairs = np.arange(65536, dtype=np.uint32)
    lo, hi = (pairs & 0xFF).astype(np.uint8), (pairs >> 8).astype(np.uint8)
    z, o = np.zeros(65536, dtype=np.float32), np.ones(65536, dtype=np.float32)
    raw = np.stack([lo, hi], axis=1).tobytes()
    yield 50, raw, quad(lo.astype(np.float32), hi.astype(np.float32), z, z)
    yield 52, raw, quad(lo.astype(np.int8).astype(np.float32), hi.astype(np.int8).astype(np.float32), z, z)
    v = pairs.astype(np.uint16)
    k65535, k32767 = (np.array([0x37800080, 0x38000100], dtype=np.uint32).view(np.float32))
    un = (v.astype(np.float32) * k65535).astype(np.float32)
    sn = np.maximum((v.astype(np.int16).astype(np.float32) * k32767).astype(np.float32), F(-1.0))
    yield 57, v.tobytes(), quad(v.astype(np.float32), z, z, z)
    yield 59, v.tobytes(), quad(v.astype(np.int16).astype(np.float32), z, z, z)
    yield 58, v.tobytes(), quad(sn, z, z, z)
    yield 1010, v.tobytes(), quad(un, un, un, o)
    w = (np.arange(4096, dtype=np.uint32) * 16 + 5).astype(np.uint16)
    c = [w, w ^ 0x5A5A, (65535 - w).astype(np.uint16), (w * 3).astype(np.uint16)]
    z, o = np.zeros(4096, dtype=np.float32), np.ones(4096, dtype=np.float32)
    u = [(x.astype(np.float32) * k65535).astype(np.float32) for x in c]
    s = [np.maximum((x.astype(np.int16).astype(np.float32) * k32767).astype(np.float32), F(-1.0)) for x in c]
    raw2, raw4 = np.stack(c[:2], axis=1).tobytes(), np.stack(c, axis=1).tobytes()
    yield 35, raw2, quad(u[0], u[1], z, o)
    yield 37, raw2, quad(s[0], s[1], z, z)
    yield 36, raw2, quad(c[0].astype(np.float32), c[1].astype(np.float32), z, z)
    yield 38, raw2, quad(c[0].astype(np.int16).astype(np.float32), c[1].astype(np.int16).astype(np.float32), z, z)
    yield 11, raw4, quad(*u)
    yield 13, raw4, quad(*s)
    yield 12, raw4, quad(*[x.astype(np.float32) for x in c])
    yield 14, raw4, quad(*[x.astype(np.int16).astype(np.float32) for x in c])


def sources():
    """(format, source bytes, decoded pixels) of every input set."""
    one = np.arange(256, dtype=np.uint8)
    zero = np.zeros(256, dtype=np.float32)
    full = np.ones(256, dtype=np.float32)
    yield 61, one.tobytes(), quad(unorm8(one), zero, zero, full)
    yield 63, one.tobytes(), quad(snorm8(one), zero, zero, full)
    yield 65, one.tobytes(), quad(zero, zero, zero, unorm8(one))
    yield 1009, one.tobytes(), quad(unorm8(one), unorm8(one), unorm8(one), full)
    pairs = np.arange(65536, dtype=np.uint32)
    lo, hi = (pairs & 0xFF).astype(np.uint8), (pairs >> 8).astype(np.uint8)
    raw = np.stack([lo, hi], axis=1).tobytes()
    z, o = np.zeros(65536, dtype=np.float32), np.ones(65536, dtype=np.float32)
    yield 49, raw, quad(unorm8(lo), unorm8(hi), z, o)
    yield 51, raw, quad(snorm8(lo), snorm8(hi), z, o)
    yield 1007, raw, quad(unorm8(lo), unorm8(lo), unorm8(lo), unorm8(hi))
    b0, b1, b2, b3 = one, one ^ 0x5A, (255 - one).astype(np.uint8), (one * 3).astype(np.uint8)
    raw4 = np.stack([b0, b1, b2, b3], axis=1).tobytes()
    yield 28, raw4, quad(unorm8(b0), unorm8(b1), unorm8(b2), unorm8(b3))
    yield 29, raw4, quad(unorm8(b0), unorm8(b1), unorm8(b2), unorm8(b3))
    yield 1001, raw4, quad(unorm8(b2), unorm8(b1), unorm8(b0), unorm8(b3))
    yield 31, raw4, quad(snorm8(b0), snorm8(b1), snorm8(b2), snorm8(b3))
    w = np.arange(65536, dtype=np.uint32)
    yield 85, w.astype(np.uint16).tobytes(), quad(((w >> 11).astype(np.float32) * C31).astype(np.float32),
                                                 (((w >> 5) & 0x3F).astype(np.float32) * C63).astype(np.float32),
                                                 ((w & 0x1F).astype(np.float32) * C31).astype(np.float32),
                                                 np.ones(65536, dtype=np.float32))
    w = (np.arange(4096, dtype=np.uint64) * 1048573) & 0xFFFFFFFF
    w = w.astype(np.uint32)
    yield 24, w.tobytes(), quad(((w & 0x3FF).astype(np.float32) * C1023).astype(np.float32),
                                (((w >> 10) & 0x3FF).astype(np.float32) * C1023).astype(np.float32),
                                (((w >> 20) & 0x3FF).astype(np.float32) * C1023).astype(np.float32),
                                ((w >> 30).astype(np.float32) / F(3.0)).astype(np.float32))
    values = np.array([0.0, -0.0, 1.0, -1.0, 0.5, 1.0 / 3.0, 65504.0, 65520.0, 1e30, np.nan, np.inf, -np.inf,
                       1e-40, -1e-40, 2.0 ** -24, 2.0 ** -15, 300.5, -129.0, 3.0e9, 32767.0], dtype=np.float32)
    n = len(values)
    rolled = [np.roll(values, k) for k in range(4)]
    p = quad(*rolled)
    yield 2, p.tobytes(), p
    yield 41, values.tobytes(), quad(values, np.zeros(n), np.zeros(n), np.ones(n))
    halves = np.stack([half(c) for c in rolled], axis=1)
    yield 10, halves.tobytes(), np.stack([half_to_float(halves[:, k]) for k in range(4)], axis=1)


def main():
    inputs = sources() if sys.argv[1] == "normalized" else wide_sources()
    with open(sys.argv[2], "wb") as out:
        for source, raw, pixels in inputs:
            out.write(struct.pack("<II", source, len(pixels)))
            out.write(raw)
            for dest in DESTINATIONS:
                out.write(struct.pack("<I", dest))
                out.write(encode(dest, pixels.astype(np.float32)))


if __name__ == "__main__":
    with np.errstate(all="ignore"):
        main()
