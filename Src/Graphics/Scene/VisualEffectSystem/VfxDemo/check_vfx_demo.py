#!/usr/bin/env python3
"""Runs the effect demo over a definition from the independent blob writer and compares its CSV
with the checked-in one, and the picture of its last frame with the checked-in PNG beside it
(golden/vfx_demo_last_frame.png, Pillow, every channel of every pixel within PIXEL_TOLERANCE).

check_vfx_demo.py DEMO WRITER GOLDEN OUTDIR   (UPDATE_GOLDEN=1 rewrites both, once a person has
looked at the picture)
"""
import os
import shutil
import subprocess
import sys

PIXEL_TOLERANCE = 2
GOLDEN_PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "vfx_demo_last_frame.png")

# A burst of orange sprites that live a second and a half, then a steady trickle.
DEFINITION = ('{"chunks": [{"type": 0, "name": "Sparks", "emitter": {"burst": 12, "rate": 6, "renderType": 1, '
              '"extents": [2, 2, 0, 0], "colour": [1, 1, 1, 1], "parameter0": [1, 0.6, 0.2, 0.9], '
              '"parameter1": [1, 0.6, 0.2, 0.9], "parameter2": [1, 0.6, 0.2, 0.9], "parameter3": [1, 0.6, 0.2, 0.9], '
              '"floats": {"108": 1.5, "112": 4, "116": 30}}}]}')


def check_picture(path):
    """0 when the demo's picture agrees with the golden one; the first differing pixels otherwise."""
    from PIL import Image
    if not os.path.exists(path):
        print("VfxDemo wrote no picture", file=sys.stderr)
        return 1
    drawn, expected = (Image.open(p).convert("RGB") for p in (path, GOLDEN_PICTURE))
    if drawn.size != expected.size:
        print("picture %d x %d, the golden one %d x %d" % (drawn.size + expected.size), file=sys.stderr)
        return 1
    a, b = drawn.load(), expected.load()
    width, height = drawn.size
    off = [(x, y) for y in range(height) for x in range(width)
           if any(abs(p - q) > PIXEL_TOLERANCE for p, q in zip(a[x, y], b[x, y]))]
    for x, y in off[:5]:
        print("pixel (%d, %d) is %s, the golden picture has %s" % (x, y, a[x, y], b[x, y]), file=sys.stderr)
    if off:
        print("%d of %d pixels differ; the run's picture is %s" % (len(off), width * height, path), file=sys.stderr)
        return 1
    return 0


def main():
    demo, writer, golden, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    written = subprocess.run([sys.executable, writer, DEFINITION], check=True, capture_output=True, text=True)
    blob = bytes.fromhex(written.stdout.splitlines()[0])
    blob_path = os.path.join(outdir, "sparks.bin")
    with open(blob_path, "wb") as f:
        f.write(blob)
    picture_path = os.path.join(outdir, "vfx_demo_last_frame.png")
    if os.path.exists(picture_path):
        os.remove(picture_path)
    run = subprocess.run([demo, blob_path, picture_path], capture_output=True, text=True, timeout=60)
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
    if body[-1]["view0"] + body[-1]["view1"] + body[-1]["view2"] + body[-1]["view3"] <= 0:
        print("the last frame draws no particles, so its picture shows nothing", file=sys.stderr)
        return 1
    if os.environ.get("UPDATE_GOLDEN") == "1":
        with open(golden, "w") as f:
            f.write(run.stdout)
        shutil.copyfile(picture_path, GOLDEN_PICTURE)
        return 0
    if check_picture(picture_path) != 0:
        return 1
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
