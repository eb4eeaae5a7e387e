#!/usr/bin/env python3
"""Writes sound-engine kit banks from a small JSON description.

    make_bank.py banks.json out_folder

banks.json: {"Name.bnk": {"id": 17, "events": [{"name": "Play_X", "duration_ms": 100,
             "music": false, "loop": false, "tone_hz": 440}, {"name": "Stop_X", "stops": "Play_X"},
             {"name": "Play_Y", "samples": "y.raw"}, ...]}, ...}

A bank is little-endian "VSB1", version 1, bank id, event count, then per event
{event id, duration in ms, flags (1 music, 2 loop, 4 stop), tone in Hz}; the event id is the
32-bit FNV-1 hash of the lower-cased name. A stop event's tone field holds the id of the event
it stops. A bank with recorded frames ("samples": a raw file of signed 16-bit little-endian mono
frames at 48 kHz, relative to banks.json) is version 2: a fifth word per event, its frame count,
and the frames after the table in event order; such an event lasts its frames unless
"duration_ms" says otherwise.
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


def bank_bytes(bank, base_folder="."):
    events = bank.get("events", [])
    recorded = []
    for e in events:
        if "samples" in e:
            with open(os.path.join(base_folder, e["samples"]), "rb") as f:
                recorded.append(f.read())
        else:
            recorded.append(b"")
    version = 2 if any(recorded) else 1
    out = b"VSB1" + struct.pack("<III", version, bank["id"], len(events))
    for e, pcm in zip(events, recorded):
        flags = (1 if e.get("music") else 0) | (2 if e.get("loop") else 0) | (4 if "stops" in e else 0)
        tone = fnv1_lower(e["stops"]) if "stops" in e else e.get("tone_hz", 0)
        frames = len(pcm) // 2
        duration = e.get("duration_ms", -(-frames * 1000 // 48000))
        out += struct.pack("<IIII", fnv1_lower(e["name"]), duration, flags, tone)
        if version == 2:
            out += struct.pack("<I", frames)
    return out + b"".join(pcm[: len(pcm) // 2 * 2] for pcm in recorded)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_bank.py banks.json out_folder")
    with open(sys.argv[1], encoding="utf-8") as f:
        banks = json.load(f)
    os.makedirs(sys.argv[2], exist_ok=True)
    for file_name, bank in banks.items():
        with open(os.path.join(sys.argv[2], file_name), "wb") as out:
            out.write(bank_bytes(bank, os.path.dirname(os.path.abspath(sys.argv[1]))))


if __name__ == "__main__":
    main()
