#!/usr/bin/env python3
# Reads the Colors rows of a database file and prints, per row with a type, the type's name
# hash and its packed colour in hexadecimal: each channel as SQLite reads it as a real,
# clamped to [0, 1], times 255 truncated; alpha, blue, green, red from the high byte down.
import sqlite3
import sys
import zlib


def channel(value):
    if value is None or value != value or value <= 0:
        return 0
    return int(min(value, 1.0) * 255)


connection = sqlite3.connect(sys.argv[1])
rows = connection.execute(
    "SELECT Type, CAST(Red AS REAL), CAST(Green AS REAL), CAST(Blue AS REAL), CAST(Alpha AS REAL) FROM Colors")
for kind, red, green, blue, alpha in rows:
    if not kind:
        continue
    packed = channel(alpha) << 24 | channel(blue) << 16 | channel(green) << 8 | channel(red)
    print("%08X %08X" % (zlib.crc32(kind.encode("utf-8")) ^ 0xFFFFFFFF, packed))
