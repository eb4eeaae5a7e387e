#!/usr/bin/env python3
"""Checks the bound-event catalogue against the event systems' own tables, parsing both
files directly (not through the C++ macros).

usage: check_catalogue.py SOURCE_DIR [ROWS_DUMP]

ROWS_DUMP, when given, holds the rows as the program sees them, one per line:
"system name id signature"; every row must carry the id of its system's table.
Prints what is wrong and exits 1, else exits 0."""
import os
import re
import sys

EXPECTED_COUNTS = {"GameCore": 181, "LocalMachine": 71, "Serial": 42, "Sequence": 6, "UI": 2}
SYSTEM_TABLES = {
    "GameCore": ("Libs/Events/Systems/GameCoreEvents.def", "GAMECORE_EVENT", 205),
    "LocalMachine": ("Libs/Events/Systems/LocalMachineEvents.def", "LOCALMACHINE_EVENT", 256),
    "Serial": ("Libs/Events/Systems/SerialEvents.def", "SERIAL_EVENT", 128),
    "Sequence": ("Libs/Events/Systems/SequenceEvents.def", "SEQUENCE_EVENT", 32),
    "UI": ("Libs/KilnUI/Events/UIEvents.def", "UI_EVENT", 512),
}
# Tables whose rows say nothing of scripts: every event there may be bound.
NO_EXPOSURE = {"GameCore", "UI"}
ROW = re.compile(r"^LUA_EVENT\(\s*(\w+)\s*,\s*(\w+)\s*,\s*(\d+)\s*\)\s*$")


def read_catalogue(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            m = ROW.match(line)
            if not m:
                raise SystemExit("unreadable row: " + line)
            rows.append((m.group(1), m.group(2), int(m.group(3))))
    return rows


def read_system(path, macro):
    pattern = re.compile(r"^" + macro + r"\(\s*(\d+)\s*,\s*(\w+)\s*,\s*\d+\s*,\s*(\w+)")
    events = {}
    with open(path) as f:
        for line in f:
            m = pattern.match(line.strip())
            if m:
                events[m.group(2)] = (int(m.group(1)), m.group(3))
    return events


def main():
    source = sys.argv[1]
    rows = read_catalogue(os.path.join(source, "Src/App/Scripting/LuaEvents/LuaEventCatalogue.def"))
    errors = []
    if len(rows) != 302:
        errors.append("%d rows, expected 302" % len(rows))
    names = [name for _, name, _ in rows]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        errors.append("names bound twice: %s" % duplicates)
    for system, count in EXPECTED_COUNTS.items():
        got = sum(1 for s, _, _ in rows if s == system)
        if got != count:
            errors.append("%s: %d rows, expected %d" % (system, got, count))
    unknown = {s for s, _, _ in rows} - set(EXPECTED_COUNTS)
    if unknown:
        errors.append("unknown systems: %s" % sorted(unknown))
    signatures = [sig for _, _, sig in rows]
    if any(sig < 0 or sig > 79 for sig in signatures) or set(signatures) != set(range(80)):
        errors.append("signatures used: %s, expected each of 0..79" % sorted(set(signatures)))

    tables = {}
    for system, (path, macro, size) in SYSTEM_TABLES.items():
        events = read_system(os.path.join(source, path), macro)
        tables[system] = events
        ids = [number for number, _ in events.values()]
        if len(set(ids)) != len(ids) or any(i <= 0 or i >= size for i in ids):
            errors.append("%s: ids not unique or outside 1..%d" % (system, size - 1))
        bound = {name for s, name, _ in rows if s == system}
        for name in sorted(bound - set(events)):
            errors.append("%s: %s is not in its table" % (system, name))
        if system in NO_EXPOSURE:
            continue
        for name, (_, exposure) in sorted(events.items()):
            if exposure == "Exposed" and name not in bound:
                errors.append("%s: Exposed %s is not bound" % (system, name))
            if exposure != "Exposed" and name in bound:
                errors.append("%s: %s %s is bound" % (system, exposure, name))

    if len(sys.argv) > 2:
        seen = 0
        with open(sys.argv[2]) as f:
            for line in f:
                parts = line.split()
                if len(parts) != 4:
                    continue
                system, name, number, signature = parts
                seen += 1
                if (system, name, int(signature)) not in rows:
                    errors.append("program row %s %s %s is not in the table" % (system, name, signature))
                if system in tables:
                    expected = tables[system].get(name, (None,))[0]
                    if expected != int(number):
                        errors.append("program row %s %s has id %s, its table %s" % (system, name, number, expected))
        if seen != len(rows):
            errors.append("program has %d rows, the table %d" % (seen, len(rows)))

    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
