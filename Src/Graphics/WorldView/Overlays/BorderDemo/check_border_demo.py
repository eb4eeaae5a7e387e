#!/usr/bin/env python3
"""Checks the border demo against the grid it was given, computed here from the text alone.

usage: check_border_demo.py <BorderDemo> <grid file> <output folder>

The hex boundary of every region (connected plots of one owner, odd rows shifted east) is
found from the grid: its edges towards other plots and towards the outside, chained into loops
at the hex corners; a loop made only of edges towards the outside is dropped. Each loop of
E edges gives 5 points per edge and 3 per corner (8E), four times as many after two corner
cuttings, a closed band of 32E + 1 vertex pairs cut into chunks of at most 256 vertices (each
chunk after the first repeats the last pair), and an area near the hex polygon's, outer loops
of one sign and holes of the other. Each region's fill covers its hexes. In the picture (one
pixel a world unit, world y up, 16 units of margin round the hexes) every plot's centre shows
its owner's fill colour (half the band colour), 6 units inside every boundary edge's middle
the band colour, unowned plot centres and everything outside the hexes' rectangle nothing.
Only grids of maps that do not wrap are checked.
"""
import os
import subprocess
import sys

from PIL import Image

HEX_WIDTH = 64.0
ROW_STEP = 55.425626
CORNER_RADIUS = 36.950417
MARGIN = 16.0
HEX_AREA = HEX_WIDTH * ROW_STEP
# Axial neighbour steps (dq, dr) and the six corners in thirds of (q, r).
DIRECTIONS = [(0, 1), (-1, 0), (1, -1), (0, -1), (1, 0), (-1, 1)]
CORNERS = [(2, -1), (1, 1), (-1, 2), (-2, 1), (-1, -1), (1, -2)]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def owner_of(c):
    if c == '.':
        return None
    if c.isdigit():
        return ord(c) - ord('0')
    return ord(c) - ord('A') + 10


def read_grid(path):
    with open(path) as f:
        rows = [line.rstrip('\r\n') for line in f if line.strip()]
    return [[owner_of(c) for c in row] for row in rows]


def axial(x, y):
    return x - (y >> 1), y


def offset(q, r):
    return q + (r >> 1), r


def world_of_thirds(q3, r3):
    q, r = q3 / 3.0, r3 / 3.0
    return HEX_WIDTH * q + 0.5 * HEX_WIDTH * r, ROW_STEP * r


def centre(x, y):
    q, r = axial(x, y)
    return world_of_thirds(3 * q, 3 * r)


def corner_keys(q, r):
    return {(3 * q + cq, 3 * r + cr) for cq, cr in CORNERS}


def regions_of(grid):
    height, width = len(grid), len(grid[0])
    seen = set()
    regions = []
    for y in range(height):
        for x in range(width):
            if grid[y][x] is None or (x, y) in seen:
                continue
            owner = grid[y][x]
            plots, stack = [], [(x, y)]
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                plots.append((px, py))
                q, r = axial(px, py)
                for dq, dr in DIRECTIONS:
                    nx, ny = offset(q + dq, r + dr)
                    if 0 <= nx < width and 0 <= ny < height and (nx, ny) not in seen and grid[ny][nx] == owner:
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            regions.append((owner, plots))
    return regions


def boundary_loops(grid, plots):
    """Loops as lists of (corner a, corner b, plot) edges; only loops with an edge inside."""
    height, width = len(grid), len(grid[0])
    region = set(plots)
    edges = []
    for x, y in plots:
        q, r = axial(x, y)
        for dq, dr in DIRECTIONS:
            nx, ny = offset(q + dq, r + dr)
            inside = 0 <= nx < width and 0 <= ny < height
            if inside and (nx, ny) in region:
                continue
            shared = sorted(corner_keys(q, r) & corner_keys(q + dq, r + dr))
            edges.append((shared[0], shared[1], (x, y), inside))
    at_corner = {}
    for i, (a, b, _, _) in enumerate(edges):
        at_corner.setdefault(a, []).append(i)
        at_corner.setdefault(b, []).append(i)
    for users in at_corner.values():
        check(len(users) == 2, 'a hex corner meets %d boundary edges' % len(users))
    used, loops = set(), []
    for start in range(len(edges)):
        if start in used:
            continue
        loop, corners, i, at = [], [], start, edges[start][0]
        while i not in used:
            used.add(i)
            loop.append(edges[i])
            corners.append(at)
            a, b = edges[i][0], edges[i][1]
            at = b if at == a else a
            i = next((j for j in at_corner[at] if j != i), i)
        if any(edge[3] for edge in loop):
            points = [world_of_thirds(*c) for c in corners]
            area = 0.5 * sum(points[k][0] * points[(k + 1) % len(points)][1] -
                             points[(k + 1) % len(points)][0] * points[k][1] for k in range(len(points)))
            loops.append((loop, area))
    return loops


def band_chunks(edge_count):
    pairs = 32 * edge_count + 1
    first = min(pairs, 128)
    chunks, left = [2 * first], pairs - first
    while left > 0:
        taken = min(left, 127)
        chunks.append(2 * (taken + 1))
        left -= taken
    return chunks


def read_report(path):
    report = {'loop': [], 'fill': [], 'band': [], 'colour': {}}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            kind = words[0]
            if kind == 'image':
                report['image'] = (int(words[1]), int(words[2]), float(words[4]), float(words[6]))
            elif kind == 'colour':
                report['colour'][int(words[1])] = tuple(int(w) for w in words[2:5])
            elif kind == 'loop':
                report['loop'].append({'owner': int(words[2]), 'outline': int(words[4]), 'smooth': int(words[6]),
                                       'open': int(words[8]), 'area': float(words[10])})
            elif kind == 'fill':
                report['fill'].append({'owner': int(words[2]), 'triangles': int(words[4]), 'area': float(words[6])})
            elif kind == 'band':
                report['band'].append((int(words[2]), int(words[4])))
    return report


def near(pixel, expected, tolerance=2):
    return all(abs(p - e) <= tolerance for p, e in zip(pixel, expected))


def main():
    demo, grid_path, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    # Bad input is refused with a message, never a crash.
    bad = os.path.join(folder, 'bad-grid.txt')
    with open(bad, 'w') as f:
        f.write('..0\n.?.\n')
    refused = subprocess.run([demo, bad, folder], capture_output=True, text=True)
    check(refused.returncode == 2 and 'unknown owner' in refused.stderr, 'a bad grid: %r' % (refused.stderr,))
    subprocess.run([demo, grid_path, folder], check=True, capture_output=True)

    grid = read_grid(grid_path)
    height, width = len(grid), len(grid[0])
    report = read_report(os.path.join(folder, 'report.txt'))
    regions = regions_of(grid)

    # Loops: count, points, area and sense per owner.
    expected_loops, expected_bands, kept_edges = {}, {}, []
    for owner, plots in regions:
        loops = boundary_loops(grid, plots)
        outer = max((abs(area) for _, area in loops), default=0.0)
        for loop, area in loops:
            expected_loops.setdefault(owner, []).append((len(loop), area, abs(area) == outer))
            expected_bands.setdefault(owner, []).extend(band_chunks(len(loop)))
            kept_edges.extend((owner, edge) for edge in loop)
    outer_sign = None
    for owner in sorted(set(expected_loops) | {l['owner'] for l in report['loop']}):
        ours = sorted(expected_loops.get(owner, []))
        theirs = sorted((l for l in report['loop'] if l['owner'] == owner), key=lambda l: (l['outline'], abs(l['area'])))
        check(len(ours) == len(theirs), 'owner %d: %d loops, expected %d' % (owner, len(theirs), len(ours)))
        for (edges, area, is_outer), loop in zip(ours, theirs):
            check(loop['outline'] == 8 * edges, 'owner %d: %d outline points, expected %d' % (owner, loop['outline'], 8 * edges))
            check(loop['smooth'] == 32 * edges, 'owner %d: %d smoothed points, expected %d' % (owner, loop['smooth'], 32 * edges))
            check(loop['open'] == 0, 'owner %d: an open loop' % owner)
            ratio = abs(loop['area']) / abs(area)
            check(0.8 < ratio < 1.05, 'owner %d: loop area %.1f against the hexes %.1f' % (owner, loop['area'], area))
            sign = (loop['area'] > 0) == is_outer
            if outer_sign is None:
                outer_sign = sign
            check(sign == outer_sign, 'owner %d: a loop of the wrong sense (area %.1f)' % (owner, loop['area']))
        bands = sorted(v for o, v in report['band'] if o == owner)
        check(bands == sorted(expected_bands.get(owner, [])),
              'owner %d: band chunks %s, expected %s' % (owner, bands, sorted(expected_bands.get(owner, []))))

    # Fills: each region's hexes, once.
    fills = sorted((f['owner'], abs(f['area'])) for f in report['fill'])
    wanted = sorted((owner, len(plots) * HEX_AREA) for owner, plots in regions)
    check(len(fills) == len(wanted), '%d fills, expected %d' % (len(fills), len(wanted)))
    for (owner, area), (want_owner, want_area) in zip(fills, wanted):
        check(owner == want_owner and 0.98 < area / want_area <= 1.0,
              'fill of owner %d: area %.1f, expected about %.1f' % (owner, area, want_area))

    # The picture.
    image = Image.open(os.path.join(folder, 'borders.png')).convert('RGBA')
    image_width, image_height, left, bottom = report['image']
    check(image.size == (image_width, image_height), 'picture size %s' % (image.size,))
    check(abs(left - (-0.5 * HEX_WIDTH - MARGIN)) < 1e-3 and abs(bottom - (-CORNER_RADIUS - MARGIN)) < 1e-3,
          'picture frame %.3f %.3f' % (left, bottom))
    pixels = image.load()

    def at(x, y):
        return pixels[int(x - left), int(image_height - (y - bottom))]

    def band(owner):
        return report['colour'][owner % len(report['colour'])] + (255,)

    def fill(owner):
        return tuple(round(c * 0.5) for c in band(owner)[:3]) + (255,)

    for y in range(height):
        for x in range(width):
            cx, cy = centre(x, y)
            owner = grid[y][x]
            expected = (0, 0, 0, 0) if owner is None else fill(owner)
            check(near(at(cx, cy), expected), 'plot %d,%d: %s at its centre, expected %s' % (x, y, at(cx, cy), expected))
    for owner, (a, b, (x, y), _) in kept_edges:
        (ax, ay), (bx, by) = world_of_thirds(*a), world_of_thirds(*b)
        cx, cy = centre(x, y)
        mx, my = 0.5 * (ax + bx), 0.5 * (ay + by)
        length = ((cx - mx) ** 2 + (cy - my) ** 2) ** 0.5
        sx, sy = mx + 6.0 * (cx - mx) / length, my + 6.0 * (cy - my) / length
        check(near(at(sx, sy), band(owner)), 'plot %d,%d: %s inside its edge, expected the band %s' %
              (x, y, at(sx, sy), band(owner)))
    # Nothing beyond the hexes' rectangle (two pixels of slack for the band's outer half unit).
    x_min, x_max = -0.5 * HEX_WIDTH - 2, HEX_WIDTH * width + 2
    y_min, y_max = -CORNER_RADIUS - 2, ROW_STEP * (height - 1) + CORNER_RADIUS + 2
    outside = 0
    for py in range(image_height):
        wy = bottom + image_height - py - 0.5
        for px in range(image_width):
            wx = left + px + 0.5
            if (wx < x_min or wx > x_max or wy < y_min or wy > y_max) and pixels[px, py] != (0, 0, 0, 0):
                outside += 1
    check(outside == 0, '%d pixels painted outside the map' % outside)

    for failure in failures:
        print('FAIL:', failure)
    print('%d regions, %d loops, %d edges sampled: %s' % (len(regions), sum(len(v) for v in expected_loops.values()),
                                                         len(kept_edges), 'ok' if not failures else 'failed'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
