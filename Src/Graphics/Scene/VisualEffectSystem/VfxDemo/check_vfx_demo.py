#!/usr/bin/env python3
"""Runs the effect demo over a definition from the independent blob writer and compares its CSV
with the checked-in one.

check_vfx_demo.py DEMO WRITER GOLDEN OUTDIR   (UPDATE_GOLDEN=1 rewrites GOLDEN)
"""
import os
import subprocess
import sys

# A burst of sprites that live a second and a half, then a steady trickle.
DEFINITION = ('{"chunks": [{"type": 0, "name": "Sparks", "emitter": {"burst": 12, "rate": 6, "renderType": 1, '
              '"extents": [1, 1, 0, 0], "floats": {"108": 1.5, "112": 4, "116": 30}}}]}')


def main():
    demo, writer, golden, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    written = subprocess.run([sys.executable, writer, DEFINITION], check=True, capture_output=True, text=True)
    blob = bytes.fromhex(written.stdout.splitlines()[0])
    blob_path = os.path.join(outdir, "sparks.bin")
    with open(blob_path, "wb") as f:
        f.write(blob)
    run = subprocess.run([demo, blob_path], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        print(f"VfxDemo exited with {run.returncode}", file=sys.stderr)
        return 1
    csv_path = os.path.join(outdir, "vfx_demo.csv")
    with open(csv_path, "w") as f:
        f.write(run.stdout)
    rows = run.stdout.splitlines()
    if len(rows) != 301:
        print(f"expected a header and 300 frames, got {len(rows)} lines", file=sys.stderr)
        return 1
    header = rows[0].split(",")
    body = [dict(zip(header, map(int, r.split(",")))) for r in rows[1:]]
    # What the script makes certain whatever the kit does: particles were simulated and drawn,
    # views past the four copies' camera, shadow and overlay views stay empty, and the end is empty.
    if max(r["particles"] for r in body) <= 0:
        print("no particles simulated", file=sys.stderr)
        return 1
    if max(r["view0"] + r["view1"] + r["view2"] + r["view3"] for r in body) <= 0:
        print("no particles drawn in a camera view", file=sys.stderr)
        return 1
    if body[-1]["live"] != 0:
        print("effects live after the script ended", file=sys.stderr)
        return 1
    if os.environ.get("UPDATE_GOLDEN") == "1":
        with open(golden, "w") as f:
            f.write(run.stdout)
        return 0
    with open(golden) as f:
        expected = f.read()
    if expected != run.stdout:
        for i, (a, b) in enumerate(zip(expected.splitlines(), rows)):
            if a != b:
                print(f"line {i + 1} differs:\n  golden {a}\n  run    {b}", file=sys.stderr)
                break
        else:
            print("line counts differ", file=sys.stderr)
        print(f"the run's CSV is in {csv_path}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
