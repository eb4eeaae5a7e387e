#!/usr/bin/env python3
"""Checks a combat_replay output against the golden file.

Usage: combat_replay_check.py <replay.json> <golden.json>

Each fight's records must open with one CombatVisBegin and close with one CombatVisEnd, every
timeline step must come after the one before, every side must end with the damage it had to
take ("toTake": whole members, unless the fight is shown at range), the air fight's attackers
must be aircraft and the naval fight's members ships, and the whole must equal the golden file
value for value. The first difference is named on failure."""
import json
import sys


def first_difference(a, b, path="$"):
    if type(a) is not type(b):
        return f"{path}: {a!r} != {b!r}"
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                return f"{path}.{key}: present on one side only"
            found = first_difference(a[key], b[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(a, list):
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{path}[{i}]")
            if found:
                return found
        if len(a) != len(b):
            return f"{path}: {len(a)} entries != {len(b)}"
        return None
    return None if a == b else f"{path}: {a!r} != {b!r}"


def check_shape(replay):
    fights = replay["fights"]
    problems = []
    for i in range(0, len(fights), 2):
        fight, records = fights[i], fights[i + 1]["records"]
        kinds = [r["event"] for r in records if r["event"].startswith("CombatVis") and r["event"] != "CombatVisibiltyChanged"]
        if kinds != ["CombatVisBegin", "CombatVisEnd"]:
            problems.append(f"{fight['fight']}: announcements {kinds}")
        steps = [entry["step"] for entry in fight["timeline"]]
        if steps != sorted(steps) or len(set(steps)) != len(steps):
            problems.append(f"{fight['fight']}: steps out of order {steps}")
        to_take = fight.get("toTake", [])
        dealt = fight["timeline"][-1]["damage"] if fight["timeline"] else []
        if not to_take or dealt != to_take:
            problems.append(f"{fight['fight']}: the sides took {dealt}, they had to take {to_take}")
        kinds = fight.get("kinds", [])
        if fight["fight"] == "air":
            if not kinds or not kinds[0] or any(k != "air" for k in kinds[0]):
                problems.append(f"air: the attackers are {kinds[0] if kinds else None}, not aircraft")
            # Not at range: the defenders take whole members, and at least one falls.
            if len(to_take) < 2 or to_take[1] == 0 or to_take[1] % 100 != 0:
                problems.append(f"air: the defenders had to take {to_take[1:]}, not whole members")
        if fight["fight"] == "naval":
            if len(kinds) < 2 or any(k != "naval" for side in kinds for k in side) or not all(kinds):
                problems.append(f"naval: the members are {kinds}, not ships")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    with open(sys.argv[1]) as f:
        replay = json.load(f)
    with open(sys.argv[2]) as f:
        golden = json.load(f)
    problems = check_shape(replay)
    difference = first_difference(replay, golden)
    if difference:
        problems.append("differs from the golden file at " + difference)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
