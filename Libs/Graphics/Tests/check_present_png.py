#!/usr/bin/env python3
"""Reads a presented frame written as PNG with Pillow and checks every pixel against the frame
worked out here: a clear colour, the 8 x 8 red and white checkerboard stretched over a viewport
(point sampled at pixel centres), then quads of one colour each blended over what is there
(source alpha, one minus source alpha), in order.

Usage: check_present_png.py FILE WIDTH HEIGHT CLEAR_R CLEAR_G CLEAR_B VX VY VW VH
                            (LEFT TOP RIGHT BOTTOM R G B A)...
Exits 0 when every channel is within 1 of the expected value, 1 otherwise (the problems on
stdout).
"""
import math
import sys

from PIL import Image

RED = (255, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def board_texel(u, v):
    column, row = math.floor(u * 8), math.floor(v * 8)
    return WHITE if (row + column) % 2 else RED


def blend(source, dest):
    a = source[3] / 255.0
    rgb = [round(source[c] * a + dest[c] * (1.0 - a)) for c in range(3)]
    return tuple(rgb) + (round(source[3] + dest[3] * (1.0 - a)),)


def expected_frame(width, height, clear, viewport, quads):
    vx, vy, vw, vh = viewport
    frame = []
    for y in range(height):
        row = []
        for x in range(width):
            cx, cy = x + 0.5, y + 0.5
            if vx <= cx < vx + vw and vy <= cy < vy + vh:
                pixel = board_texel((cx - vx) / vw, (cy - vy) / vh)
            else:
                pixel = clear + (255,)
            for left, top, right, bottom, colour in quads:
                if left <= cx < right and top <= cy < bottom:
                    pixel = blend(colour, pixel)
            row.append(pixel)
        frame.append(row)
    return frame


def main(argv):
    path = argv[1]
    numbers = [int(a) for a in argv[2:]]
    width, height = numbers[0:2]
    clear = tuple(numbers[2:5])
    viewport = numbers[5:9]
    rest = numbers[9:]
    quads = [(q[0], q[1], q[2], q[3], tuple(q[4:8])) for q in (rest[i:i + 8] for i in range(0, len(rest), 8))]
    image = Image.open(path)
    problems = []
    if image.size != (width, height):
        problems.append("size %s, expected %dx%d" % (image.size, width, height))
    else:
        pixels = image.convert("RGB").load()
        frame = expected_frame(width, height, clear, viewport, quads)
        for y in range(height):
            for x in range(width):
                got, want = pixels[x, y], frame[y][x][:3]
                if any(abs(got[c] - want[c]) > 1 for c in range(3)):
                    problems.append("pixel %d,%d is %s, expected %s" % (x, y, got, want))
    # The frame must show every part: the clear colour, both cell colours, both quads alone and
    # over each other (a frame of one colour would otherwise pass a broken expectation).
    kinds = {frame_pixel for row in expected_frame(width, height, clear, viewport, quads) for frame_pixel in row}
    if len(kinds) < 8:
        problems.append("the expected frame has only %d colours" % len(kinds))
    for problem in problems[:20]:
        print(problem)
    if len(problems) > 20:
        print("... %d problems in all" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
