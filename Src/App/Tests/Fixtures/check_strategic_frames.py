#!/usr/bin/env python3
"""Checks the presented frames of a game that flips to the strategic view and back.

Usage: check_strategic_frames.py FRAMES EXPECTED     exit 0 when right, 1 otherwise

EXPECTED lines: "frame <role> <number>" names present-<number>.png of the folder for the roles world
(the 3D view before the flip), strategic, hidden (after the game hid one plot again), reference
(with a reference map laid over the map: "reference <r> <g> <b> <percent>", its picture's colour
and alpha, blended over at least half of the kept plots' centres) and again (the 3D view after
the flip back); "plot <x> <y> <px> <py> <r> <g> <b> <kept>" is a plot
the game reports revealed, the pixel of its centre and its terrain's colour; kept is 0 for the
plot the game hid; "coast <side> <r> <g> <b> <r> <g> <b>" the colours of a side of the coasts
(visible, then revealed; the bank's side may show the cliff's colour instead, where the game gives
the shore a cliff); "parchment <r> <g> <b>" the full fog's colour, "decoration <r> <g> <b>" the colour of
one of the fog's decorations or its compass lines, which the strategic frame shows at some pixels and
which may stand over the parchment, and "fog <x> <y> <px> <py>"
a plot the game reports never seen, with the pixel of its centre. The strategic frame shows every
plot's colour at its centre, the hidden frame every kept plot's and the parchment at the hidden
one's; the 3D frames show those colours at fewer than half of the centres. The strategic frame shows each side
of the coasts, in one of its colours, at more pixels than the 3D frame before it. The strategic
frame shows the parchment at every never-seen plot's centre and at no revealed one's; the 3D
frame before it at fewer than half of the never-seen ones. "river <x> <y> <px> <py>": a point of
an edge of plot (x, y) which carries a river (its middle, and most of the way to each of its
corners); the strategic frame shows the coasts' water colour (visible or revealed) there. "city <px> <py> <r> <g> <b>": a city the game reports seen, the
pixel of its plot's centre and its marker's colour, which the strategic frame shows there; at
least one city is named. "unit <role> <px> <py> <r> <g> <b>": a unit the game reports seen, where
the frame of that role shows its marker's colour; "unitleft <role> <px> <py> <r> <g> <b>": a plot's
centre the unit has left, where that frame shows the marker's colour no more. Both the strategic
and the hidden frame name a unit, at different pixels: it moved while the view was shown. "road <x>
<y> <px> <py>": a point on the line from the centre of plot (x, y), whose route crosses its east
edge, to that edge's middle; the strategic frame shows a route's colour there, and at least one
road is named. "cliff <x> <y> <ax> <ay> <bx> <by>": the last fifth of the way from the centre of plot
(x, y) to the middle of an edge the game gives a cliff (from a to b); the strategic frame shows the
cliff's colour somewhere on it, and at least one cliff is named. "grid <r> <g> <b>": the colour of the
overlay's hex grid; "edge <px> <py>": the middle of an edge between two revealed plots, which the
strategic frame shows in the grid's colour at or next to the point at a third of the edges named or
more (the line, thinner than a pixel at the scenario's size, falls between pixel centres where the
edge does), the 3D frame before it at fewer than a third. A river's point or a cliff's way may show the grid's
line where it runs over them, with their colour next to it.
"""
MIN_COAST_PIXELS = 20
MIN_DECORATION_PIXELS = 10
# StrategicView.artdef's "Routes": the road's and the railway's colours.
ROUTE_COLOURS = ((140, 60, 20), (40, 40, 40))
# StrategicView.artdef's "Cliffs": the cliff's colour.
CLIFF_COLOUR = (230, 230, 230)
import sys

from PIL import Image


def close(a, b):
    return all(abs(int(x) - int(y)) <= 2 for x, y in zip(a, b))


# The in-game UI drawn over the map (Data/Assets/UI/InGame/InGame.xml): the top bar, 32 pixels
# high with its texts, and the first city's plate. A map point under one of them shows the UI,
# not the map.
UI_COLOURS = ((24, 28, 36), (150, 30, 120))
TOP_BAR_HEIGHT = 32


def under_ui(got, pixel):
    return pixel[1] < TOP_BAR_HEIGHT or any(close(got, c) for c in UI_COLOURS)


def main():
    folder, expected = sys.argv[1], sys.argv[2]
    frames, plots, coasts, fogged, parchment, rivers, cities = {}, [], {}, [], None, [], []
    units, left, roads, cliffs, decorations, edges = [], [], [], [], [], []
    reference = grid = None
    with open(expected) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "frame":
                frames[words[1]] = int(words[2])
            elif words and words[0] == "coast":
                values = list(map(int, words[2:8]))
                coasts[words[1]] = (tuple(values[0:3]), tuple(values[3:6]))
            elif words and words[0] == "city":
                px, py, r, g, b = map(int, words[1:6])
                cities.append(((px, py), (r, g, b)))
            elif words and words[0] in ("unit", "unitleft"):
                px, py, r, g, b = map(int, words[2:7])
                (units if words[0] == "unit" else left).append((words[1], (px, py), (r, g, b)))
            elif words and words[0] == "road":
                x, y, px, py = map(int, words[1:5])
                roads.append(((x, y), (px, py)))
            elif words and words[0] == "cliff":
                x, y, ax, ay, bx, by = map(int, words[1:7])
                cliffs.append(((x, y), (ax, ay), (bx, by)))
            elif words and words[0] == "river":
                x, y, px, py = map(int, words[1:5])
                rivers.append(((x, y), (px, py)))
            elif words and words[0] == "grid":
                grid = tuple(map(int, words[1:4]))
            elif words and words[0] == "edge":
                edges.append(tuple(map(int, words[1:3])))
            elif words and words[0] == "decoration":
                decorations.append(tuple(map(int, words[1:4])))
            elif words and words[0] == "reference":
                reference = tuple(map(int, words[1:5]))
            elif words and words[0] == "parchment":
                parchment = tuple(map(int, words[1:4]))
            elif words and words[0] == "fog":
                x, y, px, py = map(int, words[1:5])
                fogged.append(((x, y), (px, py)))
            elif words and words[0] == "plot":
                x, y, px, py, r, g, b, kept = map(int, words[1:9])
                plots.append(((x, y), (px, py), (r, g, b), kept == 1))
    if len(plots) < 20 or len(fogged) < 20 or not parchment or \
            sorted(frames) != ["again", "hidden", "reference", "strategic", "world"] or not reference:
        print("the expectations hold %d plots, %d never seen, parchment %s and frames %s"
              % (len(plots), len(fogged), parchment, sorted(frames)))
        return 1
    pictures = {}
    for role, number in frames.items():
        pictures[role] = Image.open("%s/present-%06d.png" % (folder, number)).convert("RGB")
    problems = []

    def fogged_colour(got):
        return close(got, parchment) or any(close(got, c) for c in decorations)

    marked = {pixel for pixel, _ in cities}
    for role in ("strategic", "hidden"):
        for plot, pixel, colour, kept in plots:
            if pixel in marked or (role, pixel) in {(r, p) for r, p, _ in units}:
                continue  # a city's or unit's marker covers the plot's centre
            got = pictures[role].getpixel(pixel)
            if under_ui(got, pixel):
                continue
            shown = close(got, colour)
            if role == "hidden" and not kept:
                if shown or not fogged_colour(got):
                    problems.append("%s frame: the hidden plot %s shows %s, not the parchment" % (role, plot, got))
            elif not shown:
                problems.append("%s frame: plot %s at %s is %s, not %s" % (role, plot, pixel, got, colour))
    for role in ("world", "again"):
        shown = sum(close(pictures[role].getpixel(pixel), colour) for _, pixel, colour, _ in plots)
        if shown * 2 >= len(plots):
            problems.append("%s frame: %d of %d plot centres show the flat map's colours" % (role, shown, len(plots)))
    for side, colours in sorted(coasts.items()):
        # A shore the game gives a cliff shows the cliff over its bank (the sample gives every
        # shore of its sea one).
        if side == "bank" and cliffs:
            colours = colours + (CLIFF_COLOUR,)
        counts = {}
        for role in ("world", "strategic"):
            histogram = pictures[role].getcolors(maxcolors=1 << 24)
            counts[role] = sum(n for n, pixel in histogram if any(close(pixel, c) for c in colours))
        if counts["strategic"] < MIN_COAST_PIXELS or counts["strategic"] <= counts["world"]:
            problems.append("strategic frame: the coasts' %s at %d pixels (the 3D frame: %d)"
                            % (side, counts["strategic"], counts["world"]))
    for plot, pixel in fogged:
        got = pictures["strategic"].getpixel(pixel)
        if not fogged_colour(got) and not under_ui(got, pixel):
            problems.append("strategic frame: the never-seen plot %s at %s is %s, not the parchment" % (plot, pixel, got))
    for plot, pixel, _, _ in plots:
        if close(pictures["strategic"].getpixel(pixel), parchment):
            problems.append("strategic frame: the revealed plot %s at %s shows the parchment" % (plot, pixel))
    # The reference map blended over the kept plots' centres; the frame before it shows no such blend.
    kept = [(pixel, colour) for _, pixel, colour, k in plots if k and pixel not in marked]
    alpha = reference[3] / 100.0
    blended = lambda c: tuple(round(c[i] * (1 - alpha) + reference[i] * alpha) for i in range(3))
    for role in ("reference", "hidden"):
        shown = sum(close(pictures[role].getpixel(pixel), blended(colour)) for pixel, colour in kept)
        if (role == "reference") != (shown * 2 >= len(kept)):
            problems.append("%s frame: %d of %d kept plot centres show the reference map's %s blended over them"
                            % (role, shown, len(kept), reference))
    histogram = pictures["strategic"].getcolors(maxcolors=1 << 24)
    for colour in decorations:
        count = sum(n for n, pixel in histogram if close(pixel, colour))
        if count < MIN_DECORATION_PIXELS:
            problems.append("strategic frame: the fog's decoration colour %s at %d pixels" % (colour, count))
    if not decorations:
        problems.append("the expectations name no decoration of the fog")
    shown = sum(close(pictures["world"].getpixel(pixel), parchment) for _, pixel in fogged)
    if shown * 2 >= len(fogged):
        problems.append("world frame: %d of %d never-seen plot centres show the parchment" % (shown, len(fogged)))
    def near(picture, pixel, colours):
        width, height = picture.size
        return any(any(close(picture.getpixel((x, y)), c) for c in colours)
                   for x in range(max(pixel[0] - 1, 0), min(pixel[0] + 2, width))
                   for y in range(max(pixel[1] - 1, 0), min(pixel[1] + 2, height)))

    water = coasts.get("water", ())
    for plot, pixel in rivers:
        got = pictures["strategic"].getpixel(pixel)
        gridded = grid and close(got, grid) and near(pictures["strategic"], pixel, water)
        if not any(close(got, c) for c in water) and not gridded:
            problems.append("strategic frame: the river by plot %s at %s is %s, not the water's colour"
                            % (plot, pixel, got))
    if not rivers:
        problems.append("the expectations name no river between revealed plots")
    if not grid or len(edges) < 20:
        problems.append("the expectations name the grid's colour %s and %d edges" % (grid, len(edges)))
    else:
        for role in ("strategic", "world"):
            shown = sum(near(pictures[role], pixel, (grid,)) for pixel in edges)
            if (shown * 3 > len(edges)) if role == "world" else (shown * 3 < len(edges)):
                problems.append("%s frame: %d of %d edge middles show the hex grid" % (role, shown, len(edges)))
    for plot, pixel in roads:
        got = pictures["strategic"].getpixel(pixel)
        if not any(close(got, c) for c in ROUTE_COLOURS):
            problems.append("strategic frame: the road of plot %s at %s is %s, not a route's colour" % (plot, pixel, got))
    if not roads:
        problems.append("the expectations name no road between revealed route plots")
    for plot, a, b in cliffs:
        steps = max(abs(b[0] - a[0]), abs(b[1] - a[1]), 1)
        way = [(a[0] + (b[0] - a[0]) * i // steps, a[1] + (b[1] - a[1]) * i // steps) for i in range(steps + 1)]
        got = [pictures["strategic"].getpixel(pixel) for pixel in way]
        if all(under_ui(colour, pixel) for colour, pixel in zip(got, way)):
            continue
        gridded = grid and any(close(colour, grid) and near(pictures["strategic"], pixel, (CLIFF_COLOUR,))
                               for colour, pixel in zip(got, way))
        if not any(close(colour, CLIFF_COLOUR) for colour in got) and not gridded:
            problems.append("strategic frame: the cliff of plot %s from %s to %s shows %s, not the cliff's colour"
                            % (plot, a, b, got))
    if not cliffs:
        problems.append("the expectations name no cliff between revealed plots")
    for pixel, colour in cities:
        got = pictures["strategic"].getpixel(pixel)
        if not close(got, colour):
            problems.append("strategic frame: the city at %s is %s, not its marker's %s" % (pixel, got, colour))
    if not cities:
        problems.append("the expectations name no city seen")
    for role, pixel, colour in units:
        got = pictures[role].getpixel(pixel)
        if not close(got, colour):
            problems.append("%s frame: the unit at %s is %s, not its marker's %s" % (role, pixel, got, colour))
    for role, pixel, colour in left:
        got = pictures[role].getpixel(pixel)
        if close(got, colour):
            problems.append("%s frame: the plot the unit left at %s still shows its marker" % (role, pixel))
    at = {role: {pixel for r, pixel, _ in units if r == role} for role in ("strategic", "hidden")}
    if not at["strategic"] or not at["hidden"] or at["strategic"] == at["hidden"]:
        problems.append("the expectations name no unit that moved while the view was shown: %s" % sorted(at.items()))
    for problem in problems[:10]:
        print(problem)
    if problems:
        return 1
    print("the flat map in the strategic view's frames: %d plots, %d under the fog, coasts %s, %d rivers, %d cities, "
          "%d unit markers, %d road points, %d cliffs, %d grid edges" % (len(plots), len(fogged), sorted(coasts),
                                                                         len(rivers), len(cities), len(units),
                                                                         len(roads), len(cliffs), len(edges)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
