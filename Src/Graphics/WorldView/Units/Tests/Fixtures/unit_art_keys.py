#!/usr/bin/env python3
"""Recomputes the keys of the unit art tables.

Usage: unit_art_keys.py KEYS.txt
Each line is "name TEXT HASH" (the art's name hash: FNV-1a 32 with each byte sign-extended) or
"activity TEXT HASH" (the gameplay hash: CRC-32 without the final inversion). Prints one line
per mismatch and the number checked; exits 1 on any mismatch or when there are no rows.
"""
import sys
import zlib


def name_hash(text):
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        value = ((value ^ ((byte - 256 if byte > 127 else byte) & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return value


def activity_hash(text):
    return zlib.crc32(text.encode("utf-8")) ^ 0xFFFFFFFF


checked = bad = 0
with open(sys.argv[1], encoding="utf-8") as rows:
    for line in rows:
        kind, text, value = line.split()
        expected = name_hash(text) if kind == "name" else activity_hash(text)
        checked += 1
        if int(value) != expected:
            bad += 1
            print("%s %s: %08x, expected %08x" % (kind, text, int(value), expected))
print("checked %d" % checked)
sys.exit(1 if bad or not checked else 0)
