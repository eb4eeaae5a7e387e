"""terrain_golden.py IDS HEIGHTS GOLDEN_IDS GOLDEN_HEIGHTS MAP: the fixture map's terrain against
the checked-in pictures (identifiers exactly, heights within one quantum), and the terrain's
classes where the map puts them: land materials on land hexes, ice on ice, the ocean on water
far from the coast, mountain materials on mountains. Prints the differences and exits 1."""
import sys

CELLS = 16  # cells a hex along both cube axes
LAND_IDS = {3, 4, 11}
MOUNTAIN_IDS = {17, 18, 19}
OCEAN, ICE = 2, 16


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    width, height, top = int(fields[1]), int(fields[2]), int(fields[3])
    wide = top > 255
    step = 2 if wide else 1
    values = [int.from_bytes(data[at + i * step:at + (i + 1) * step], "big") for i in range(width * height)]
    return width, height, values


def read_map(path):
    rows, reading = [], False
    for line in open(path):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        word = line.split()[0]
        if word == "rows":
            reading = True
        elif word in ("size", "wrap", "river", "cliff"):
            reading = word == "rows" and reading
        elif reading:
            rows.append(line)
    return rows


def main():
    ids_path, heights_path, golden_ids, golden_heights, map_path = sys.argv[1:6]
    width, height, ids = read_pgm(ids_path)
    _, _, heights = read_pgm(heights_path)
    gw, gh, gids = read_pgm(golden_ids)
    _, _, gheights = read_pgm(golden_heights)
    problems = []
    if (gw, gh) != (width, height):
        problems.append("size %dx%d, the golden picture is %dx%d" % (width, height, gw, gh))
    else:
        wrong = sum(1 for a, b in zip(ids, gids) if a != b)
        off = sum(1 for a, b in zip(heights, gheights) if abs(a - b) > 1)
        if wrong:
            problems.append("%d identifiers differ from the golden picture" % wrong)
        if off:
            problems.append("%d heights differ by more than one quantum" % off)

    rows = read_map(map_path)

    def kind(column, row):
        if 0 <= row < len(rows) and 0 <= column < len(rows[row]):
            return rows[row][column]
        return None

    checked = 0
    for row, text in enumerate(rows):
        for column, c in enumerate(text):
            q = column - (row >> 1)
            x = CELLS * q
            y = CELLS * row + (x >> 1)
            if not (0 <= x < width and 0 <= y < height):
                continue
            value = ids[y * width + x]
            around = [kind(column + dc, row + dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1)]
            expected = None
            if c in "cgd":
                expected = LAND_IDS | MOUNTAIN_IDS
            elif c == "m":
                expected = MOUNTAIN_IDS
            elif c == "i" and all(a in ("i", None) for a in around):
                expected = {ICE}
            elif c == "." and all(a in (".", None) for a in around):
                expected = {OCEAN}
            if expected is None:
                continue
            checked += 1
            if value not in expected:
                problems.append("hex %d,%d ('%s') has material %d at its centre" % (column, row, c, value))
    if checked < 100:
        problems.append("only %d hexes checked" % checked)
    for line in problems[:20]:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
