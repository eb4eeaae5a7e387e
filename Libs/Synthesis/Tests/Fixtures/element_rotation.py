"""Checks that a turned element image lands where turning the image about its centre puts it.

Input blocks, one per rotation: a line "rot x0 y0 x1 y1 width height", `height` lines of image
texels, then one line per stamped cell "x y texel" (cells over the element's rectangle,
both ends included). A cell's cube offset from the rectangle's centre is turned back by the
rotation a sixth at a time, (q, r, s) -> (-r, -s, -q) being one sixth, and read from the image.
"""
import sys


def expected(block, x, y):
    rot, x0, y0, x1, y1, w_img, h_img = block["head"]
    w, h = x1 - x0, y1 - y0
    cx, cy = x0 + w // 2, y0 + h // 2 - 1
    q, r = x - cx, (y - x // 2) - (cy - cx // 2)
    s = -q - r
    for _ in range((6 - rot) % 6):
        q, r, s = -r, -s, -q
    tx = q + w // 2
    ty = r + h // 2 - 1 - w // 4
    col = min(max(tx, 0), w)
    row = min(max(ty + tx // 2, 0), h)
    col = min(max(col, 0), w_img - 1)
    row = min(max(row, 0), h_img - 1)
    return block["image"][row][col]


def main():
    lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
    i, bad, cells, rotations = 0, 0, 0, set()
    while i < len(lines):
        head = [int(v) for v in lines[i]]
        image = [[int(v) for v in lines[i + 1 + j]] for j in range(head[6])]
        block = {"head": head, "image": image}
        i += 1 + head[6]
        while i < len(lines) and len(lines[i]) == 3:
            x, y, got = (int(v) for v in lines[i])
            want = expected(block, x, y)
            cells += 1
            if got != want:
                bad += 1
                if bad <= 10:
                    print("rotation %d cell (%d, %d): stamped %d, turned image %d" % (head[0], x, y, got, want))
            i += 1
        rotations.add(head[0])
    print("%d of %d cells disagree over rotations %s" % (bad, cells, sorted(rotations)))
    return 1 if bad or cells == 0 or len(rotations) != 6 else 0


if __name__ == "__main__":
    sys.exit(main())
