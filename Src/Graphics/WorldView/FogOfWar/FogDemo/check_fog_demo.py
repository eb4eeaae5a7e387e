#!/usr/bin/env python3
"""Runs FogDemo twice and checks its files: the fades recomputed from the events with the fog's
rules (start and end weights per change, delay, duration, the view, steady values), within 1e-5,
and the same sprite placement on both runs."""
import csv
import math
import os
import subprocess
import sys

WIDTH, HEIGHT = 8, 6

# (previous, now) -> (fog start, fog end, full-fog start, full-fog end)
def ends(previous, now):
    if now == 0:
        return 1, 1, 1, 1
    if now == 1:
        return {0: (1, 1, 1, 0), 2: (0, 1, 0, 0)}.get(previous, (1, 1, 0, 0))
    return {0: (1, 0, 1, 0), 1: (1, 0, 0, 0)}.get(previous, (0, 0, 0, 0))


def blend(start, end, p):
    if end > start:
        return min(p, 1.0)
    if end < start:
        return max(1.0 - p, 0.0)
    return end


def usable(t):
    return math.isfinite(t) and t >= 0


def recompute(events, seconds, view, frames):
    x0, x1, y0, y1 = view
    state = {(x, y): 0 for x in range(WIDTH) for y in range(HEIGHT)}
    fade = {k: dict(active=0, previous=0, delay=0.0, duration=0.0, elapsed=0.0, fog=0.0, full=0.0) for k in state}
    rows = []
    for frame in range(frames):
        for e in events:
            if e["frame"] == frame:
                k = (e["x"], e["y"])
                f = fade[k]
                f.update(active=1, previous=state[k], delay=e["delay"], duration=e["duration"], elapsed=0.0)
                state[k] = e["visibility"]
        for y in range(HEIGHT):
            for x in range(WIDTH):
                k, f, v = (x, y), fade[(x, y)], state[(x, y)]
                if not f["active"]:
                    if v == 0:
                        f["fog"] = f["full"] = 1.0
                    elif v == 1:
                        f["fog"], f["full"] = 1.0, 0.0
                else:
                    fs, fe, gs, ge = ends(f["previous"], v)
                    inside = x0 <= x <= x1 and y0 <= y <= y1
                    times = usable(f["delay"]) and usable(f["duration"])
                    if times and inside and f["duration"] > 0 and f["elapsed"] <= f["delay"] + f["duration"]:
                        f["elapsed"] += seconds
                        if f["elapsed"] < f["delay"]:
                            f["fog"], f["full"] = fs, gs
                        else:
                            p = (f["elapsed"] - f["delay"]) / f["duration"]
                            f["fog"], f["full"] = blend(fs, fe, p), blend(gs, ge, p)
                    else:
                        f.update(elapsed=0.0, active=0, fog=fe, full=ge)
                rows.append((frame, x, y, v, f["fog"], f["full"], f["active"]))
    return rows


def run(demo, folder):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([demo, folder], check=True)
    with open(os.path.join(folder, "events.csv")) as handle:
        lines = [l for l in handle if not l.startswith("#")]
    events = [dict(frame=int(r["frame"]), x=int(r["x"]), y=int(r["y"]), visibility=int(r["visibility"]),
                   delay=float(r["delay"]), duration=float(r["duration"])) for r in csv.DictReader(lines)]
    with open(os.path.join(folder, "fades.csv")) as handle:
        fades = [(int(r["frame"]), int(r["x"]), int(r["y"]), int(r["visibility"]), float(r["fog"]),
                  float(r["fullfog"]), int(r["active"])) for r in csv.DictReader(handle)]
    with open(os.path.join(folder, "sprites.txt")) as handle:
        sprites = handle.read()
    return events, fades, sprites


def main():
    demo, folder = sys.argv[1], sys.argv[2]
    events, fades, sprites = run(demo, os.path.join(folder, "first"))
    _, _, again = run(demo, os.path.join(folder, "second"))
    frames = fades[-1][0] + 1
    expected = recompute(events, 0.25, (0, 5, 0, HEIGHT - 1), frames)
    failures = 0
    if len(expected) != len(fades):
        print(f"{len(fades)} rows, {len(expected)} expected")
        return 1
    for got, want in zip(fades, expected):
        if got[:4] != want[:4] or got[6] != want[6] or abs(got[4] - want[4]) > 1e-5 or abs(got[5] - want[5]) > 1e-5:
            failures += 1
            if failures <= 10:
                print(f"frame {got[0]} plot ({got[1]}, {got[2]}): got {got[3:]}, expected {want[3:]}")
    # The reveal of (3, 2) crosses (0.5, 0.5) on its way: a fade really ran.
    if not any(r[1:3] == (3, 2) and abs(r[4] - 0.5) < 1e-5 for r in fades):
        print("no half-way weights of (3, 2)")
        failures += 1
    if sprites != again or not sprites.strip():
        print("the sprite placement differs between two runs, or is empty")
        failures += 1
    if "border" not in sprites or "decoration" not in sprites:
        print("the placement lacks the border frame or the decorations")
        failures += 1
    print(f"{len(fades)} fade rows and {len(sprites.splitlines())} sprites checked, {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
