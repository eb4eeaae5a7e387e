#!/usr/bin/env python3
"""Expected icon placements from a copy of the icon database, read through the sqlite3 shell.

Usage: icon_expect.py DATABASE NAME:SIZE:MODE ...  (MODE exact or nearest)
Prints one line per request: "x y size file", or "none".
"""
import subprocess
import sys


def rows(database, sql):
    out = subprocess.run(["sqlite3", "-separator", "\t", database, sql], check=True,
                         capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines() if line]


def main():
    database = sys.argv[1]
    aliases = {name: other for name, other in rows(database, "SELECT Name, OtherName FROM IconAliases")}
    cells = {}
    for name, size, index, per_row, off_h, off_v, file in rows(
            database, "SELECT AtlasIcons.Name, IconSize, \"Index\", IconsPerRow, OffsetH, OffsetV, Filename "
                      "FROM AtlasIcons JOIN IconAtlasTextures ON IconAtlasTextures.Name = AtlasIcons.Atlas"):
        cells.setdefault(name, []).append((int(size), int(index), int(per_row), int(off_h), int(off_v), file))
    for request in sys.argv[2:]:
        name, want, mode = request.split(":")
        want = int(want)
        seen = 0
        while name in aliases and seen <= 16:
            name = aliases[name]
            seen += 1
        choices = cells.get(name, []) if seen <= 16 else []
        sizes = sorted({c[0] for c in choices})
        if mode == "exact":
            pick = want if want in sizes else None
        elif not sizes:
            pick = None
        elif want in sizes:
            pick = want
        else:
            larger = [s for s in sizes if s > want]
            pick = min(larger) if larger else max(sizes)
        if pick is None:
            print("none")
            continue
        size, index, per_row, off_h, off_v, file = [c for c in choices if c[0] == pick][0]
        print(off_h + size * (index % per_row), off_v + size * (index // per_row), size, file)


if __name__ == "__main__":
    main()
