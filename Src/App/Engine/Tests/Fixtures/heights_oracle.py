"""Expected heights for the height sampler test: plain bilinear sampling, written here from
the rule alone. Input: width height minX minY maxX maxY, width*height heights (row-major),
then the count of positions and their x y pairs. Output: one height per position."""
import math
import sys


def main(path):
    words = open(path).read().split()
    width, height = int(words[0]), int(words[1])
    min_x, min_y, max_x, max_y = (float(w) for w in words[2:6])
    at = 6
    heights = [float(w) for w in words[at:at + width * height]]
    at += width * height
    count = int(words[at])
    at += 1
    scale_x = (width - 1) / (max_x - min_x)
    scale_y = (height - 1) / (max_y - min_y)

    def sample(x, y):
        x = min(max(x, 0), width - 1)
        y = min(max(y, 0), height - 1)
        return heights[y * width + x]

    out = []
    for i in range(count):
        x, y = float(words[at + 2 * i]), float(words[at + 2 * i + 1])
        x = max(x, min_x)
        if x >= max_x - 0.1:
            x = max_x - 0.1
        y = max(y, min_y)
        if y >= max_y - 0.1:
            y = max_y - 0.1
        u = (x - min_x) * scale_x
        v = (y - min_y) * scale_y
        x0, y0 = math.floor(u), math.floor(v)
        fx, fy = u - x0, v - y0
        h = ((1 - fx) * sample(x0, y0) + fx * sample(x0 + 1, y0)) * (1 - fy) + \
            ((1 - fx) * sample(x0, y0 + 1) + fx * sample(x0 + 1, y0 + 1)) * fy
        out.append(repr(h))
    print("\n".join(out))


main(sys.argv[1])
