#!/usr/bin/env python3
"""Checks walls.json of the fixture map against the golden counts.

Usage: walls_check.py WALLS_JSON GOLDEN_JSON
Every district gets one gate per road (one at its lowest entry without roads) and one run per
gate; each gate stands on a road entry the roads reached. Prints one line per problem; exits 1
when there is any.
"""
import json
import sys


def main():
    with open(sys.argv[1]) as f:
        got = json.load(f)
    with open(sys.argv[2]) as f:
        golden = json.load(f)
    problems = []
    if len(got["districts"]) != len(golden["districts"]):
        problems.append("district count %d, not %d" % (len(got["districts"]), len(golden["districts"])))
    for d, g in zip(got["districts"], golden["districts"]):
        name = "district %r" % d["plot"]
        for key in ("plot", "runs", "towers"):
            if d[key] != g[key]:
                problems.append("%s: %s %r, not %r" % (name, key, d[key], g[key]))
        gates = d["gates"]
        wanted = max(1, d["roads"])
        if len(gates) != wanted or d["runs"] != wanted:
            problems.append("%s: %d gates and %d runs for %d roads" % (name, len(gates), d["runs"], d["roads"]))
        for gate in gates if d["roads"] else []:
            if not any(abs(gate[0] - e[0]) < 1e-3 and abs(gate[1] - e[1]) < 1e-3 for e in d["road_entries"]):
                problems.append("%s: gate %r on no road entry" % (name, gate))
    for key in ("fences", "great_wall"):
        for field in ("runs", "towers"):
            if got[key][field] != golden[key][field]:
                problems.append("%s: %s %r, not %r" % (key, field, got[key][field], golden[key][field]))
    for p in problems:
        print(p)
    if not problems:
        print("walls agree (%d districts)" % len(got["districts"]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
