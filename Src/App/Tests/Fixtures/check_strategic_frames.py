#!/usr/bin/env python3
"""Checks the presented frames of a game that flips to the strategic view and back.

Usage: check_strategic_frames.py FRAMES EXPECTED     exit 0 when right, 1 otherwise

EXPECTED lines: "frame <role> <number>" names present-<number>.png of the folder for the roles world
(the 3D view before the flip), strategic, hidden (after the game hid one plot again) and
again (the 3D view after the flip back); "plot <x> <y> <px> <py> <r> <g> <b> <kept>" is a plot
the game reports revealed, the pixel of its centre and its terrain's colour; kept is 0 for the
plot the game hid; "coast <side> <r> <g> <b> <r> <g> <b>" the colours of a side of the coasts
(visible, then revealed). The strategic frame shows every plot's colour at its centre, the hidden
frame every kept plot's and not the hidden one's; the 3D frames show those colours at fewer
than half of the centres. The strategic frame shows each side of the coasts, in one of its
colours, at more pixels than the 3D frame before it.
"""
MIN_COAST_PIXELS = 20
import sys

from PIL import Image


def close(a, b):
    return all(abs(int(x) - int(y)) <= 2 for x, y in zip(a, b))


def main():
    folder, expected = sys.argv[1], sys.argv[2]
    frames, plots, coasts = {}, [], {}
    with open(expected) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "frame":
                frames[words[1]] = int(words[2])
            elif words and words[0] == "coast":
                values = list(map(int, words[2:8]))
                coasts[words[1]] = (tuple(values[0:3]), tuple(values[3:6]))
            elif words and words[0] == "plot":
                x, y, px, py, r, g, b, kept = map(int, words[1:9])
                plots.append(((x, y), (px, py), (r, g, b), kept == 1))
    if len(plots) < 20 or sorted(frames) != ["again", "hidden", "strategic", "world"]:
        print("the expectations hold %d plots and frames %s" % (len(plots), sorted(frames)))
        return 1
    pictures = {}
    for role, number in frames.items():
        pictures[role] = Image.open("%s/present-%06d.png" % (folder, number)).convert("RGB")
    problems = []
    for role in ("strategic", "hidden"):
        for plot, pixel, colour, kept in plots:
            got = pictures[role].getpixel(pixel)
            shown = close(got, colour)
            if role == "hidden" and not kept:
                if shown:
                    problems.append("%s frame: the hidden plot %s still shows %s" % (role, plot, got))
            elif not shown:
                problems.append("%s frame: plot %s at %s is %s, not %s" % (role, plot, pixel, got, colour))
    for role in ("world", "again"):
        shown = sum(close(pictures[role].getpixel(pixel), colour) for _, pixel, colour, _ in plots)
        if shown * 2 >= len(plots):
            problems.append("%s frame: %d of %d plot centres show the flat map's colours" % (role, shown, len(plots)))
    for side, colours in sorted(coasts.items()):
        counts = {}
        for role in ("world", "strategic"):
            histogram = pictures[role].getcolors(maxcolors=1 << 24)
            counts[role] = sum(n for n, pixel in histogram if any(close(pixel, c) for c in colours))
        if counts["strategic"] < MIN_COAST_PIXELS or counts["strategic"] <= counts["world"]:
            problems.append("strategic frame: the coasts' %s at %d pixels (the 3D frame: %d)"
                            % (side, counts["strategic"], counts["world"]))
    for problem in problems[:10]:
        print(problem)
    if problems:
        return 1
    print("the flat map in the strategic view's frames: %d plots, coasts %s" % (len(plots), sorted(coasts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
