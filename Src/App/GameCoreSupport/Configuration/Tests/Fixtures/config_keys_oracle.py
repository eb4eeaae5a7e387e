#!/usr/bin/env python3
# Reads "name<TAB>hex constant" lines (UTF-8) and checks each constant against zlib's CRC-32
# of the name without its final inversion. Prints one line per mismatch; exits 1 on any.
import sys
import zlib

bad = 0
count = 0
with open(sys.argv[1], encoding="utf-8", newline="\n") as rows:
    for line in rows.read().split("\n")[:-1]:
        name, value = line.split("\t")
        expected = zlib.crc32(name.encode("utf-8")) ^ 0xFFFFFFFF
        count += 1
        if int(value, 16) != expected:
            bad += 1
            print("%s: %s, expected %08x" % (name, value, expected))
print("checked %d" % count)
sys.exit(1 if bad or count == 0 else 0)
