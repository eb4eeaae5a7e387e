#!/usr/bin/env python3
"""Recomputes the ids of the fixture events and checks them against the sound engine's journal.

    check_ids.py SoundbanksInfo.xml journal.jsonl

For each event of the XML: its "Id" must be the 32-bit FNV-1 hash of the lower-cased name, and
the journal must hold a post of that id that played (a playing id other than 0). Prints one
line per event: name, FNV-1a of the name as written, FNV-1 id. Exits 1 on any mismatch.
"""
import json
import sys
import xml.etree.ElementTree as ET


def fnv1_lower(name):
    h = 2166136261
    for byte in name.lower().encode("utf-8"):
        h = (h * 16777619) & 0xFFFFFFFF
        h ^= byte
    return h


def fnv1a(name):
    h = 2166136261
    for byte in name.encode("utf-8"):
        h ^= byte
        h = (h * 16777619) & 0xFFFFFFFF
    return h


def main():
    events = [(e.get("Name"), int(e.get("Id"))) for e in ET.parse(sys.argv[1]).iter("Event")]
    played = set()
    with open(sys.argv[2], encoding="utf-8") as journal:
        for line in journal:
            entry = json.loads(line)
            if entry["call"] == "SoundEngine::PostEvent" and entry["ids"][2] != 0:
                played.add(entry["ids"][0])
    failed = False
    for name, xml_id in events:
        if fnv1_lower(name) != xml_id:
            print(f"{name}: Id {xml_id} is not FNV-1 {fnv1_lower(name)}", file=sys.stderr)
            failed = True
        if xml_id not in played:
            print(f"{name}: no post of {xml_id} played", file=sys.stderr)
            failed = True
        print(name, fnv1a(name), xml_id)
    sys.exit(1 if failed or len(events) != 5 else 0)


if __name__ == "__main__":
    main()
