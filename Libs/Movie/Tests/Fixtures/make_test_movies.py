#!/usr/bin/env python3
"""Writes the small YUV4MPEG2 movies the tests play, with known colours, into a folder.

count60.y4m  16 x 8, 60 frames at 30 fps, 4:2:0; frame k (1-based) is grey with Y = 16 + k.
colors.y4m   4 x 2, 1 frame, 4:4:4; pixels red, green, blue, white, then black x 4.
odd.y4m      3 x 3, 1 frame, 4:2:0 (chroma planes 2 x 2); all neutral grey Y = 128.
wide.y4m     1920 x 1080, 1 frame, 4:2:0, grey.
mask.y4m     8 x 8, 2 frames at 30 fps, 4:2:0, white.
bars8.y4m    64 x 36, 8 frames at 30 fps, 4:2:0 studio range; every frame the same four
             vertical bars (red, green, blue, white), 16 pixels each.
full8.y4m    the same bars in full range ("XCOLORRANGE=FULL").
alpha8.y4m   the same bars, 4:4:4 with alpha ("C444alpha"); alpha 255 in the left half, 0 right.
play60.y4m   64 x 36, 60 frames at 30 fps, 4:2:0; frame k (1-based) is grey with Y = 16 + k.
bars.txt     per bar of bars8.y4m and full8.y4m: range, Y, Cr, Cb and the BT.601 R, G, B (0-255).

make_test_movies.py --startup FILE writes the run tree's start-up clip instead: 64 x 36, 8 frames
at 30 fps, 4:2:0 studio range, the bars of bars8.y4m (red, green, blue, white, left to right);
Data/Headless/check_pictures.py --movie finds their BT.601 colours in the presented frames.
"""
import os
import sys


def write(path, width, height, rate, chroma, frames, extra=""):
    header = "YUV4MPEG2 W%d H%d F%s Ip A1:1 C%s%s\n" % (width, height, rate, chroma, extra)
    with open(path, "wb") as out:
        out.write(header.encode("ascii"))
        for planes in frames:
            out.write(b"FRAME\n")
            for plane in planes:
                out.write(plane)


# BT.601 (Y, Cb, Cr) of red, green, blue and white, studio and full range.
BAR_COLOURS = {
    "limited": [(81, 90, 240), (145, 54, 34), (41, 240, 110), (235, 128, 128)],
    "full": [(76, 85, 255), (150, 44, 21), (29, 255, 107), (255, 128, 128)],
}


def bars(width, height, chroma, colours, alpha=False):
    cw = width if chroma != "420" else (width + 1) // 2
    ch = height if chroma != "420" else (height + 1) // 2
    def plane(w, h, index):
        return bytes(colours[min(x * 4 // w, 3)][index] for _ in range(h) for x in range(w))
    planes = [plane(width, height, 0), plane(cw, ch, 1), plane(cw, ch, 2)]
    if alpha:
        planes.append(bytes(255 if x < width // 2 else 0 for _ in range(height) for x in range(width)))
    return tuple(planes)


def solid(width, height, chroma, y, u, v):
    if chroma == "444":
        cw, ch = width, height
    else:
        cw, ch = (width + 1) // 2, (height + 1) // 2
    return bytes([y]) * (width * height), bytes([u]) * (cw * ch), bytes([v]) * (cw * ch)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "count60.y4m"), 16, 8, "30:1", "420",
          [solid(16, 8, "420", 16 + k, 128, 128) for k in range(1, 61)])
    # Limited-range BT.601 values of red, green, blue, white; black below.
    colors = [(81, 90, 240), (145, 54, 34), (41, 240, 110), (235, 128, 128)] + [(16, 128, 128)] * 4
    write(os.path.join(folder, "colors.y4m"), 4, 2, "30:1", "444",
          [(bytes(c[0] for c in colors), bytes(c[1] for c in colors), bytes(c[2] for c in colors))])
    write(os.path.join(folder, "odd.y4m"), 3, 3, "25:1", "420", [solid(3, 3, "420", 128, 128, 128)])
    write(os.path.join(folder, "wide.y4m"), 1920, 1080, "30:1", "420", [solid(1920, 1080, "420", 128, 128, 128)])
    write(os.path.join(folder, "mask.y4m"), 8, 8, "30:1", "420", [solid(8, 8, "420", 235, 128, 128)] * 2)
    write(os.path.join(folder, "bars8.y4m"), 64, 36, "30:1", "420", [bars(64, 36, "420", BAR_COLOURS["limited"])] * 8)
    write(os.path.join(folder, "full8.y4m"), 64, 36, "30:1", "420", [bars(64, 36, "420", BAR_COLOURS["full"])] * 8,
          " XCOLORRANGE=FULL")
    write(os.path.join(folder, "alpha8.y4m"), 64, 36, "30:1", "444alpha",
          [bars(64, 36, "444", BAR_COLOURS["limited"], alpha=True)] * 8)
    write_expected(os.path.join(folder, "bars.txt"))
    write(os.path.join(folder, "play60.y4m"), 64, 36, "30:1", "420",
          [solid(64, 36, "420", 16 + k, 128, 128) for k in range(1, 61)])


def bt601(y, cb, cr, full):
    """BT.601 YCbCr to RGB in 0-255, unclamped: studio range scales Y from 16-235 and the
    chroma from 16-240."""
    if full:
        yy, pb, pr = y, cb - 128.0, cr - 128.0
    else:
        yy, pb, pr = (y - 16.0) * 255.0 / 219.0, (cb - 128.0) * 255.0 / 224.0, (cr - 128.0) * 255.0 / 224.0
    kr, kb = 0.299, 0.114
    kg = 1.0 - kr - kb
    r = yy + 2.0 * (1.0 - kr) * pr
    b = yy + 2.0 * (1.0 - kb) * pb
    g = (yy - kr * r - kb * b) / kg
    return r, g, b


def write_expected(path):
    with open(path, "w") as out:
        for name, full in (("limited", False), ("full", True)):
            for y, cb, cr in BAR_COLOURS[name]:
                r, g, b = bt601(y, cb, cr, full)
                out.write("%s %d %d %d %.4f %.4f %.4f\n" % (name, y, cr, cb, r, g, b))


def write_startup(path):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    write(path, 64, 36, "30:1", "420", [bars(64, 36, "420", BAR_COLOURS["limited"])] * 8)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--startup"] and len(sys.argv) == 3:
        write_startup(sys.argv[2])
    else:
        main(sys.argv[1])
