#!/usr/bin/env python3
"""Checks achievement-unlock event records against zlib's CRC-32.

Arguments: the event number, then pairs of "name hex-record". Each record is read with
struct: a 16-byte header (size, type, sequence, zero) and the 32-bit name hash after it. The
hash must be the complemented CRC-32 of the name. Prints "ok NAME" per good record, a reason
per bad one, and exits 1 if any record is bad.
"""
import struct
import sys
import zlib


def check(number, name, record):
    if len(record) < 20:
        return "short record (%d bytes)" % len(record)
    size, kind, _sequence, zero = struct.unpack_from("<IIII", record, 0)
    if size != len(record) or size % 16:
        return "size %d for %d bytes" % (size, len(record))
    if kind != number:
        return "type %d, expected %d" % (kind, number)
    if zero != 0:
        return "reserved word %d" % zero
    (value,) = struct.unpack_from("<I", record, 16)
    expected = zlib.crc32(name.encode("utf-8")) ^ 0xFFFFFFFF
    if value != expected:
        return "hash 0x%08X, expected 0x%08X" % (value, expected)
    return None


def main():
    number = int(sys.argv[1])
    pairs = sys.argv[2:]
    bad = False
    for name, text in zip(pairs[0::2], pairs[1::2]):
        fault = check(number, name, bytes.fromhex(text))
        print("ok " + name if fault is None else "bad %s: %s" % (name, fault))
        bad = bad or fault is not None
    return 1 if bad or len(pairs) % 2 else 0


if __name__ == "__main__":
    sys.exit(main())
