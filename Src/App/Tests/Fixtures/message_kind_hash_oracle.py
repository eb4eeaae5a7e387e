#!/usr/bin/env python3
# Reads "NAME HASH" lines (hash in hexadecimal) and checks each named hash against zlib's
# CRC-32 without its final inversion. Prints each mismatch; exit status 1 when any.
import sys
import zlib

bad = 0
count = 0
with open(sys.argv[1], encoding="utf-8") as rows:
    for line in rows:
        name, text = line.split()
        count += 1
        expected = zlib.crc32(name.encode("utf-8")) ^ 0xFFFFFFFF
        if expected != int(text, 16):
            print("%s: table 0x%s, crc 0x%08X" % (name, text, expected))
            bad += 1
sys.exit(1 if bad or count == 0 else 0)
