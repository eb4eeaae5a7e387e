#!/usr/bin/env python3
"""Checks the strategic-view grid demo against its map file, computed here from the text alone.

usage: check_strat_grid_demo.py <StratGridDemo> <map file> <output folder>

The picture has one hex 40 pixels wide, 30 pixels of margin, odd rows half a hex east and world
y up. Every plot's centre must show its terrain class's colour; every pixel of the owner-border
colour must lie on a hex edge between plots of different owners (rows outside the map have no
owner; the seam between the last and first column is not drawn), and every such edge must show
the border (or the river drawn over it) at its middle; likewise for the river colour and the
map's river edges. The text dump must be the same byte for byte on a second run, and a broken
map file must be refused with a message.
"""
import math
import os
import subprocess
import sys

from PIL import Image

HEX_WIDTH = 40.0
MARGIN = 30.0
ROW_STEP = HEX_WIDTH * math.sqrt(3.0) / 2.0
RADIUS = HEX_WIDTH / math.sqrt(3.0)
CATEGORY_COLOURS = {'.': (110, 170, 80), 'h': (170, 150, 90), 'm': (120, 110, 110), 'c': (90, 170, 220),
                    'o': (30, 60, 150)}
BORDER = (255, 40, 200)
RIVER = (0, 255, 255)
# Edge directions 0 east, 1 west, 2 south-east, 3 north-west, 4 north-east, 5 south-west: the
# angles of the two hex corners that end each edge.
EDGE_CORNERS = {0: (30, -30), 1: (150, 210), 2: (-30, -90), 3: (90, 150), 4: (30, 90), 5: (210, 270)}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_map(path):
    size = None
    terrain, owners, rivers = [], [], []
    section = None
    with open(path) as f:
        for line in f:
            line = line.rstrip('\r\n')
            if not line or line.startswith('#'):
                continue
            words = line.split()
            if words[0] == 'size':
                size = (int(words[1]), int(words[2]))
            elif words[0] in ('terrain', 'owners'):
                section = words[0]
            elif words[0] == 'river':
                rivers.append(tuple(int(w) for w in words[1:4]))
            elif words[0] in ('cliff', 'road'):
                pass
            elif section == 'terrain':
                terrain.append(line)
            else:
                owners.append(line)
    return size, terrain, owners, rivers


def neighbour(x, y, d):
    odd = y & 1
    return {0: (x + 1, y), 1: (x - 1, y), 2: (x + odd, y - 1), 3: (x - 1 + odd, y + 1),
            4: (x + odd, y + 1), 5: (x - 1 + odd, y - 1)}[d]


def centre(x, y):
    return MARGIN + HEX_WIDTH / 2 + (x + 0.5 * (y & 1)) * HEX_WIDTH, MARGIN + RADIUS + y * ROW_STEP


def edge_segment(x, y, d):
    cx, cy = centre(x, y)
    return [(cx + RADIUS * math.cos(math.radians(a)), cy + RADIUS * math.sin(math.radians(a)))
            for a in EDGE_CORNERS[d]]


def distance(p, segment):
    (ax, ay), (bx, by) = segment
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(p[0] - ax - t * dx, p[1] - ay - t * dy)


def main():
    demo, map_path, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    (width, height), terrain, owner_rows, rivers = read_map(map_path)
    png = os.path.join(out, 'strat-grid.png')
    dumps = [os.path.join(out, 'strat-grid.txt'), os.path.join(out, 'strat-grid-again.txt')]
    for dump in dumps:
        result = subprocess.run([demo, map_path, png, dump], capture_output=True, text=True)
        check(result.returncode == 0, 'the demo failed: ' + result.stderr)
    if failures:
        return
    with open(dumps[0], 'rb') as a, open(dumps[1], 'rb') as b:
        first = a.read()
        check(first == b.read(), 'the dump differs between two runs')
    check(first.count(b'\ncell ') == width * (height + 1), 'the dump has not one line per cell')

    image = Image.open(png).convert('RGB')
    pixels = image.load()
    image_height = image.size[1]

    def pixel_at(p):
        return pixels[int(p[0]), image_height - 1 - int(p[1])]

    def owner(x, y):
        if y < 0 or y >= height:
            return None
        c = owner_rows[y][x]
        return None if c == '.' else c

    # Every edge of the picture, by the plots it parts; x beyond the columns is not drawn.
    border_edges, river_edges = [], []
    river_set = set()
    for (x, y, d) in rivers:
        nx, ny = neighbour(x, y, d)
        river_set.add(frozenset([(x, y), (nx, ny)]))
    seen = set()
    for y in range(-1, height + 1):
        for x in range(width):
            for d in range(6):
                nx, ny = neighbour(x, y, d)
                pair = frozenset([(x, y), (nx, ny)])
                if not 0 <= nx < width or not (0 <= y < height or 0 <= ny < height) or pair in seen:
                    continue
                seen.add(pair)
                if owner(x, y) != owner(nx, ny):
                    border_edges.append(edge_segment(x, y, d))
                if pair in river_set:
                    river_edges.append(edge_segment(x, y, d))

    for y in range(height):
        for x in range(width):
            got = pixel_at(centre(x, y))
            want = CATEGORY_COLOURS[terrain[y][x]]
            check(got == want, 'plot %d, %d shows %s, not its terrain colour %s' % (x, y, got, want))

    for segment in border_edges:
        middle = ((segment[0][0] + segment[1][0]) / 2, (segment[0][1] + segment[1][1]) / 2)
        check(pixel_at(middle) in (BORDER, RIVER), 'no owner border at the edge middle %.1f, %.1f' % middle)
    for segment in river_edges:
        middle = ((segment[0][0] + segment[1][0]) / 2, (segment[0][1] + segment[1][1]) / 2)
        check(pixel_at(middle) == RIVER, 'no river at the edge middle %.1f, %.1f' % middle)
    check(len(river_edges) == len(rivers), 'the river edges are not all on the map')

    stray = {BORDER: 0, RIVER: 0}
    for row in range(image_height):
        for col in range(image.size[0]):
            colour = pixels[col, row]
            if colour not in stray:
                continue
            p = (col + 0.5, image_height - row - 0.5)
            edges = border_edges if colour == BORDER else river_edges
            if not any(distance(p, s) <= 4.0 for s in edges):
                stray[colour] += 1
    check(stray[BORDER] == 0, '%d owner-border pixels off the edges between owners' % stray[BORDER])
    check(stray[RIVER] == 0, '%d river pixels off the map\'s river edges' % stray[RIVER])

    broken = os.path.join(out, 'broken-map.txt')
    with open(broken, 'w') as f:
        f.write('size 2 1\nterrain\n.x\n')
    result = subprocess.run([demo, broken, png, dumps[1]], capture_output=True, text=True)
    check(result.returncode == 1 and "unknown letter 'x'" in result.stderr,
          'a broken map was not refused with its reason: %d %s' % (result.returncode, result.stderr))


main()
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('StratGridDemo picture and dump agree with the map')
