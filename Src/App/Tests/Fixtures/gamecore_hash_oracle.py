#!/usr/bin/env python3
# Reads names (UTF-8, one per line) and prints, per name, the narrow and the wide name hash
# in hexadecimal: zlib's CRC-32 without its final inversion, over the UTF-8 bytes and over
# the UTF-16 little-endian bytes.
import sys
import zlib

with open(sys.argv[1], encoding="utf-8", newline="\n") as names:
    for line in names.read().split("\n")[:-1]:
        narrow = zlib.crc32(line.encode("utf-8")) ^ 0xFFFFFFFF
        wide = zlib.crc32(line.encode("utf-16-le")) ^ 0xFFFFFFFF
        print("%08X %08X" % (narrow, wide))
