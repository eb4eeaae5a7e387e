#!/usr/bin/env python3
"""Compares a unit member table (JSON) with its golden file: the same units in order, each
with the same members (group, seed, variation, formation offset, attachments and tints)."""
import json
import sys


def main():
    if len(sys.argv) != 3:
        print("usage: unit_member_table.py written.json golden.json")
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        written = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        golden = json.load(f)
    if len(written) != len(golden):
        print(f"{len(written)} units, the golden file has {len(golden)}")
        return 1
    for i, (w, g) in enumerate(zip(written, golden)):
        for key in ("type", "culture", "era"):
            if w[key] != g[key]:
                print(f"unit {i}: {key} {w[key]!r}, golden {g[key]!r}")
                return 1
        if len(w["members"]) != len(g["members"]):
            print(f"unit {i} ({w['type']}): {len(w['members'])} members, golden {len(g['members'])}")
            return 1
        for m, (wm, gm) in enumerate(zip(w["members"], g["members"])):
            if wm != gm:
                print(f"unit {i} ({w['type']}) member {m}: {wm}, golden {gm}")
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
