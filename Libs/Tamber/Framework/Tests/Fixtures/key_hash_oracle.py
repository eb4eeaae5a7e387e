#!/usr/bin/env python3
"""FNV-1a 32 of every key text of the table, computed apart from the SDK.

Reads the table named first (rows TAMBER_KEY(constant, "text", group)) and writes one line
"constant hash" per row, the hash in decimal, to the file named second (0 for empty text).
"""
import re
import sys


def fnv1a32(data):
    if not data:
        return 0
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return value


rows = re.findall(r'^TAMBER_KEY\((\w+), "((?:[^"\\]|\\.)*)", \d+\)', open(sys.argv[1]).read(), re.M)
with open(sys.argv[2], "w") as out:
    for constant, text in rows:
        out.write(f"{constant} {fnv1a32(text.encode())}\n")
