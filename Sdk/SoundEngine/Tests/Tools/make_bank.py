#!/usr/bin/env python3
"""Writes sound-engine kit banks from a small JSON description.

    make_bank.py banks.json out_folder

banks.json: {"Name.bnk": {"id": 17, "events": [{"name": "Play_X", "duration_ms": 100,
             "music": false, "loop": false, "tone_hz": 440}, {"name": "Stop_X", "stops": "Play_X"},
             ...]}, ...}

A bank is little-endian "VSB1", version 1, bank id, event count, then per event
{event id, duration in ms, flags (1 music, 2 loop, 4 stop), tone in Hz}; the event id is the
32-bit FNV-1 hash of the lower-cased name. A stop event's tone field holds the id of the event
it stops.
"""
import json
import os
import struct
import sys


def fnv1_lower(name):
    h = 2166136261
    for byte in name.lower().encode("utf-8"):
        h = (h * 16777619) & 0xFFFFFFFF
        h ^= byte
    return h


def bank_bytes(bank):
    events = bank.get("events", [])
    out = b"VSB1" + struct.pack("<III", 1, bank["id"], len(events))
    for e in events:
        flags = (1 if e.get("music") else 0) | (2 if e.get("loop") else 0) | (4 if "stops" in e else 0)
        tone = fnv1_lower(e["stops"]) if "stops" in e else e.get("tone_hz", 0)
        out += struct.pack("<IIII", fnv1_lower(e["name"]), e.get("duration_ms", 0), flags, tone)
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_bank.py banks.json out_folder")
    with open(sys.argv[1], encoding="utf-8") as f:
        banks = json.load(f)
    os.makedirs(sys.argv[2], exist_ok=True)
    for file_name, bank in banks.items():
        with open(os.path.join(sys.argv[2], file_name), "wb") as out:
            out.write(bank_bytes(bank))


if __name__ == "__main__":
    main()
