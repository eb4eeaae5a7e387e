#!/usr/bin/env python3
"""Writes an effect-definition blob as hex on stdout: a data chunk (type 3), then two emitter
definitions (type 0), the last one marked last. Usage: make_definition_blob.py VERSION.
Emitter i holds parameter 25 = 5 + i and the matrix whose element (r, c) is i * 100 + r * 4 + c."""
import struct
import sys

DATA_OFFSET = 272
DEFINITION_BYTES = 640


def chunk(name, kind, data, last=False):
    header = name.encode().ljust(256, b"\0")
    size = DATA_OFFSET + len(data)
    header += struct.pack("<III", size, DATA_OFFSET, kind | (0x100 if last else 0))
    return header.ljust(DATA_OFFSET, b"\0") + data


def emitter(index, version):
    data = bytearray(DEFINITION_BYTES)
    struct.pack_into("<I", data, 12, version)
    struct.pack_into("<f", data, 196, 5.0 + index)
    struct.pack_into("<16f", data, 484, *[index * 100 + k for k in range(16)])
    return bytes(data)


def main():
    version = int(sys.argv[1])
    body = chunk("Shared", 3, b"\x11" * 32)
    body += chunk("EmitterA", 0, emitter(0, version))
    body += chunk("EmitterB", 0, emitter(1, version), last=True)
    blob = bytes(12) + struct.pack("<I", 16) + body
    sys.stdout.write(blob.hex())


if __name__ == "__main__":
    main()
