#!/usr/bin/env python3
"""Checks name hashes against FNV-1a 32 with each byte sign-extended.

Usage: name_hash_check.py ROWS.json
ROWS.json is a list of {"literal": text, "hash": unsigned 32-bit value}. Prints one line per
mismatch and the number checked; exits 1 on any mismatch or when there are no rows.
"""
import json
import sys


def name_hash(text):
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        signed = byte - 256 if byte > 127 else byte
        value = ((value ^ (signed & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return value


with open(sys.argv[1], encoding="utf-8") as source:
    rows = json.load(source)
bad = 0
for row in rows:
    expected = name_hash(row["literal"])
    if row["hash"] != expected:
        bad += 1
        print("%s: %08x, expected %08x" % (row["literal"], row["hash"], expected))
print("checked %d" % len(rows))
sys.exit(1 if bad or not rows else 0)
