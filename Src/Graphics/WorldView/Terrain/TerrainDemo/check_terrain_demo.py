#!/usr/bin/env python3
"""Runs the terrain demo on the fixture map with one job thread and with eight and reads its
files back: the same files either way, the height picture's size with land above the sea and
the mountain above the land, the build's report in order, the bakes of the five frames and the
renderer's four passes, the meshes' indices, the river bed below its banks, the feature lines,
and the height and identifier pictures and the profiles against the checked-in ones (golden/).

    check_terrain_demo.py TERRAIN_DEMO OUT_FOLDER SHADER_FOLDER [--update-golden]

--update-golden copies the run's pictures and profile table over the checked-in ones (after a change that is meant
to move the terrain; look at them first)."""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

PASSES = ["OceanMask", "LandMask", "IceMask", "ShallowsHeight", "LandHeight", "IceHeight", "Desert Hills",
          "Standard Hills", "MountainElements", "MountainsHeight", "FlatLandHeight", "CoastlineBlend",
          "NaturalWonders", "IceShelfBlend", "RiverSources", "RiverHeights", "FinalIDPass",
          # The demo's own pass, which keeps the final grids for its pictures.
          "TerrainDemoCapture", "TerrainContextExport"]
RENDER_PASSES = ["Terrain AO Depth Pass", "Terrain Shadow Pass", "Terrain Overlay Render", "Terrain Cell Render"]
REPORT = ["Total geometry memory: ", "Terrain rendering data memory: ", "Terrain fixed cache texture memory: ",
          "Terrain view cache texture memory: ", "Terrain cache TOTAL memory: "]
DASHES = "-" * 45
MAX_BAKES = 4
# The demo's fixture map, row 0 first: . ocean, c coast, g grassland, h hills, m mountain, i ice,
# l lake, d desert.
MAP = ["iiiiiiiiiiiiiiiiiiiiiiii", "........................", "....cccccccccccc........",
       "...cggggghhhggggc.......", "...cgggghhmhhgggc.......", "...cggggghhhgggddc......",
       "...cgglgggggggddddc.....", "...cggggggggggdddc......", "....cggggggggggcc.......",
       ".....cccccccccc.........", "........................", "............ccc.........",
       "...........cgggc........", "............ccc.........", "........................",
       "iiiiiiiiiiiiiiiiiiiiiiii"]
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
GOLDEN_FILES = ("heights.pgm", "ids.pgm", "profiles.txt")
# One height quantum (the material set's range over 16 bits), and the tables' three decimals.
QUANTUM = 135.0 / 65535
TABLE_HEIGHT_TOLERANCE = QUANTUM + 0.0005
# Plot sizes of the fixture in world units, and the world rectangle.
PLOT, ROW = 64.0, 48.0
WORLD = (0.0, 0.0, 24 * PLOT, 16 * ROW)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match:
        raise ValueError(path + ": not a PGM picture")
    width, height, top = (int(g) for g in match.groups())
    body = data[match.end():]
    step = 2 if top > 255 else 1
    if len(body) != width * height * step:
        raise ValueError(path + ": %d bytes for %d x %d" % (len(body), width, height))
    values = [int.from_bytes(body[i:i + step], "big") for i in range(0, len(body), step)]
    return width, height, values


def run(demo, runs, shaders):
    """Runs the demo once per (folder, threads) at the same time; True when every run exited 0."""
    started = []
    for folder, threads in runs:
        shutil.rmtree(folder, ignore_errors=True)
        started.append((threads, subprocess.Popen(
            [demo, "--map", "fixture", "--out", folder, "--threads", str(threads), "--shaders", shaders],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
    ok = True
    for threads, process in started:
        try:
            _, err = process.communicate(timeout=float(os.environ.get("TERRAIN_DEMO_TIMEOUT", "120")))
        except subprocess.TimeoutExpired:
            process.kill()
            _, err = process.communicate()
        check(process.returncode == 0, "demo with %d threads exited %d: %s" % (threads, process.returncode, err))
        ok = ok and process.returncode == 0
    return ok


def check_log(folder):
    with open(os.path.join(folder, "SynthesisLog.log")) as f:
        lines = [line.rstrip("\n") for line in f]
    setup = [m.group(2) for m in (re.match(r"Map Pass (\d+): (.+) \([0-9.]+ MB", l) for l in lines) if m]
    check(setup == PASSES, "passes set up: %s" % setup)
    # The report closes the file: five lines and four dash lines, after the synthesis.
    expected = [REPORT[0], DASHES, DASHES] + REPORT[1:] + [DASHES, DASHES]
    tail = lines[-len(expected):]
    check(len(tail) == len(expected) and all(l.startswith(p) for l, p in zip(tail, expected)), "report: %s" % tail)
    check(lines.count(DASHES) == 4, "%d dash lines" % lines.count(DASHES))
    synthesis = [i for i, l in enumerate(lines) if l.startswith("SynthesizeTerrain(cpu)")]
    check(len(synthesis) == 1 and synthesis[0] < len(lines) - len(expected), "the report follows the synthesis")


def check_heights(folder):
    width, height, values = read_pgm(os.path.join(folder, "heights.pgm"))
    # 24 x 16 plots at 16 units a hex; the sampler keeps every second unit.
    check((width, height) == (192, 112), "height picture %d x %d" % (width, height))
    # The centre of plot (x, y) is sample (8x, 6y), odd rows half a plot to the right: the
    # island's grassland, and the small island's, above the open sea around them.
    at = lambda x, y: values[6 * y * width + 8 * x + 4 * (y & 1)]
    # Every open-sea plot (no land or ice within two plots) at one height, every grassland plot
    # above it.
    near_land = lambda x, y: any(MAP[j][i] != "." for j in range(max(y - 2, 0), min(y + 3, 16))
                                 for i in range(max(x - 2, 0), min(x + 3, 24)))
    seas = {at(x, y) for y in range(16) for x in range(24) if MAP[y][x] == "." and not near_land(x, y)}
    grass = [at(x, y) for y in range(16) for x in range(24) if MAP[y][x] == "g"]
    check(len(seas) == 1, "the open sea at %d heights" % len(seas))
    check(seas and min(grass) > max(seas), "grassland from %d above the sea at %s" % (min(grass), sorted(seas)[:4]))
    # The mountain plot rises well above every grassland plot (5 height units).
    mountains = [at(x, y) for y in range(16) for x in range(24) if MAP[y][x] == "m"]
    check(mountains and min(mountains) > max(grass) + 5 / QUANTUM,
          "the mountain at %s, grassland up to %d" % (mountains, max(grass)))


def check_renderer_log(folder):
    # The cells' buffers are made and the frames' bakes fit the context's stream.
    with open(os.path.join(folder, "Renderer.log"), errors="replace") as f:
        text = f.read()
    check("buffer refused" not in text, "Renderer.log: a buffer was refused")
    check("Unable to locate" not in text, "Renderer.log: a pipeline is missing")
    check("records are in use" not in text, "Renderer.log: a stream ran out of records")


def check_frames(folder):
    with open(os.path.join(folder, "bakes.txt")) as f:
        bakes = f.read().splitlines()
    check(len(bakes) == 5, "%d bake frames" % len(bakes))
    seen = set()
    for n, line in enumerate(bakes):
        entries = line.split(":", 1)[1].split()
        check(0 < len(entries) <= MAX_BAKES, "frame %d bakes %d cells" % (n, len(entries)))
        for entry in entries:
            x, y, level, copies = (int(v) for v in entry.split(","))
            check(0 <= x < 12 and 0 <= y < 7, "frame %d bakes cell %d,%d off the grid" % (n, x, y))
            check(level == 0 or 5 <= level <= 11, "frame %d level %d" % (n, level))
            check(copies <= 12, "frame %d: %d copies" % (n, copies))
            seen.add((x, y))
    check(len(seen) >= 12, "the panning camera baked %d cells" % len(seen))
    with open(os.path.join(folder, "passes.txt")) as f:
        frames = f.read().splitlines()
    check(len(frames) == 5, "%d render frames" % len(frames))
    for n, line in enumerate(frames):
        units = int(re.search(r"units (\d+)", line).group(1))
        check(0 < units < 2048, "frame %d draws %d units" % (n, units))
        names = re.findall(r'"([^"]+)" (\d+)', line)
        check([name for name, _ in names] == RENDER_PASSES, "frame %d passes %s" % (n, names))
        check(all(int(count) == 1 for _, count in names), "frame %d: one set a pass for one cascade" % n)
    with open(os.path.join(folder, "cells.txt")) as f:
        cells = [tuple(int(v) for v in line.split()) for line in f]
    check(len(cells) == 12 * 7, "%d cells" % len(cells))
    check(all(t > 0 and 0 < v <= 65536 for _, _, t, v in cells), "every cell has a mesh")


def check_pictures(folder):
    heights = read_pgm(os.path.join(folder, "heights.pgm"))
    ids = read_pgm(os.path.join(folder, "ids.pgm"))
    check(ids[:2] == heights[:2], "identifier picture %d x %d" % ids[:2])
    check(all(v < 64 for v in ids[2]), "identifiers past the 64 materials")
    for name in GOLDEN_FILES[:2]:
        width, height, values = read_pgm(os.path.join(folder, name))
        golden = read_pgm(os.path.join(GOLDEN, name))
        if (width, height) != golden[:2]:
            check(False, "%s is %d x %d, the golden one %d x %d" % ((name, width, height) + golden[:2]))
            continue
        # Heights within one quantum; identifiers exactly.
        allowed = 1 if name == "heights.pgm" else 0
        off = [i for i, (a, b) in enumerate(zip(values, golden[2])) if abs(a - b) > allowed]
        check(not off, "%s: %d samples differ from the golden picture, the first at %s" %
              (name, len(off), off and (off[0] % width, off[0] // width)))


def check_meshes(folder):
    with open(os.path.join(folder, "cells.txt")) as f:
        cells = [tuple(int(v) for v in line.split()) for line in f]
    groups, vertices, faces, bad = 0, 0, 0, 0
    with open(os.path.join(folder, "cells.obj")) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "o":
                groups += 1
            elif words[0] == "v":
                vertices += 1
                x, y = float(words[1]), float(words[2])
                bad += not (-4 * PLOT <= x <= WORLD[2] + 4 * PLOT and -4 * ROW <= y <= WORLD[3] + 8 * ROW)
            elif words[0] == "f":
                faces += 1
                bad += any(not 1 <= int(i) <= vertices for i in words[1:4])
    check(groups == len([c for c in cells if c[2] > 0]), "%d mesh groups for %d cells" % (groups, len(cells)))
    check(faces == sum(c[2] for c in cells), "%d faces, cells.txt says %d" % (faces, sum(c[2] for c in cells)))
    check(vertices == sum(c[3] for c in cells), "%d vertices, cells.txt says %d" % (vertices, sum(c[3] for c in cells)))
    check(bad == 0, "%d mesh indices or vertices out of range" % bad)


def read_profiles(path):
    sections, current = {}, None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "section":
                current = sections.setdefault(words[1], [])
            elif words[1] != "-":
                current.append((float(words[0]), float(words[1]), int(words[2])))
    return sections


def check_profiles(folder):
    sections = read_profiles(os.path.join(folder, "profiles.txt"))
    golden = read_profiles(os.path.join(GOLDEN, "profiles.txt"))
    for name in sorted(set(sections) | set(golden)):
        a, b = sections.get(name, []), golden.get(name, [])
        same = len(a) == len(b) and all(p[0] == q[0] and abs(p[1] - q[1]) <= TABLE_HEIGHT_TOLERANCE and p[2] == q[2]
                                        for p, q in zip(a, b))
        check(same, "profile %s differs from the golden table" % name)
    check(sorted(sections) == ["coast", "islet", "river"], "sections %s" % sorted(sections))
    coast, river = sections.get("coast", []), sections.get("river", [])
    check(coast and coast[0][1] < 0 < coast[-1][1], "the coast section from %s to %s" %
          (coast and coast[0][1], coast and coast[-1][1]))
    if river:
        bed = min(h for _, h, _ in river)
        check(bed < min(river[0][1], river[-1][1]) - 1.0, "river bed %.3f, banks %.3f and %.3f" %
              (bed, river[0][1], river[-1][1]))


def check_feature_lines(folder):
    root = ElementTree.parse(os.path.join(folder, "featurelines.svg")).getroot()
    kinds = {}
    for line in root.iter("{http://www.w3.org/2000/svg}polyline"):
        points = [tuple(float(v) for v in p.split(",")) for p in line.get("points").split()]
        kinds.setdefault(line.get("class"), []).append(points)
    check("kind1" in kinds and "kind2" in kinds, "feature line kinds %s" % sorted(kinds))
    # The river runs along the top of row 6 from plot 12 to the coast of row 7.
    river = [p for line in kinds.get("kind2", []) for p in line]
    check(river and all(11 * PLOT <= x <= 18.5 * PLOT and 5 * ROW <= y <= 8 * ROW for x, y in river),
          "river points outside plots 11-18 of rows 5-8")


def update_golden(folder):
    os.makedirs(GOLDEN, exist_ok=True)
    for name in GOLDEN_FILES:
        shutil.copyfile(os.path.join(folder, name), os.path.join(GOLDEN, name))
    print("golden pictures updated from", folder)


def main():
    update = "--update-golden" in sys.argv[4:]
    if len(sys.argv) != 4 + update:
        print(__doc__)
        return 2
    demo, out, shaders = sys.argv[1], sys.argv[2], sys.argv[3]
    one, eight = os.path.join(out, "threads1"), os.path.join(out, "threads8")
    if run(demo, [(one, 1), (eight, 8)], shaders):
        if update:
            update_golden(eight)
        for name in ("heights.pgm", "ids.pgm", "cells.txt", "cells.obj", "bakes.txt", "profiles.txt",
                     "featurelines.svg"):
            with open(os.path.join(one, name), "rb") as a, open(os.path.join(eight, name), "rb") as b:
                check(a.read() == b.read(), name + " differs between one thread and eight")
        check_log(eight)
        check_renderer_log(eight)
        check_heights(eight)
        check_frames(eight)
        check_pictures(eight)
        check_meshes(eight)
        check_profiles(eight)
        check_feature_lines(eight)
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
