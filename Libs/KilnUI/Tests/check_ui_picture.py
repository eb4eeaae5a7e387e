"""Checks a UI frame read back from the software device (a TGA file) against the layout the
UI manager computed, independently of the renderer: every element is looked for where the
layout puts it.

    check_ui_picture.py <frame.tga> <layout.json>

The layout (UI pixels, one to one with the frame's pixels) names the background colour and:
"box" {x, y, w, h, color}, "image" {x, y, w, h, texel, tint}, "label" {x, y, w, h},
"clip" {x, y, w, h, child: {x, y, w, h}, color}, "line" {x0, y0, x1, y1, width, color}.
Colours are RGBA bytes; blending is straight alpha over the background.
"""
import json
import math
import sys

from PIL import Image


def near(a, b, tolerance=1):
    return all(abs(int(p) - int(q)) <= tolerance for p, q in zip(a, b))


def over(src, dst):
    a = src[3] / 255.0
    return tuple(round(src[i] * a + dst[i] * (1.0 - a)) for i in range(3))


def main():
    image = Image.open(sys.argv[1]).convert("RGB")
    with open(sys.argv[2]) as f:
        layout = json.load(f)
    width, height = image.size
    px = image.load()
    background = tuple(layout["background"][:3])
    failures = []

    def inside(r, x, y):
        return r["x"] <= x < r["x"] + r["w"] and r["y"] <= y < r["y"] + r["h"]

    def expect(name, x, y, colour):
        if 0 <= x < width and 0 <= y < height and not near(px[x, y], colour):
            failures.append("%s: pixel (%d, %d) is %s, expected %s" % (name, x, y, px[x, y], colour))

    # Nothing but the elements: everything outside every element's area is background.
    covered = []
    box = layout["box"]
    covered.append(box)
    for y in range(box["y"], box["y"] + box["h"]):
        for x in range(box["x"], box["x"] + box["w"]):
            expect("box", x, y, tuple(box["color"][:3]))

    img = layout["image"]
    covered.append(img)
    texel = [img["texel"][i] * img["tint"][i] / 255.0 for i in range(4)]
    shade = over(texel, background)
    for y in range(img["y"], img["y"] + img["h"]):
        for x in range(img["x"], img["x"] + img["w"]):
            expect("image", x, y, shade)

    label = layout["label"]
    covered.append(label)
    ink = sum(1 for y in range(label["y"], label["y"] + label["h"])
              for x in range(label["x"], label["x"] + label["w"]) if not near(px[x, y], background, 8))
    if ink < 10:
        failures.append("label: only %d pixels of text inside its bounds" % ink)

    clip = layout["clip"]
    covered.append(clip)
    child = clip["child"]
    for y in range(child["y"], child["y"] + child["h"]):
        for x in range(child["x"], child["x"] + child["w"]):
            if inside(clip, x, y):
                expect("clipped child inside its parent", x, y, tuple(clip["color"][:3]))

    line = layout["line"]
    x0, y0, x1, y1, w = line["x0"], line["y0"], line["x1"], line["y1"], line["width"]
    length = math.hypot(x1 - x0, y1 - y0)
    covered.append({"x": int(min(x0, x1) - w), "y": int(min(y0, y1) - w),
                    "w": int(abs(x1 - x0) + 2 * w + 1), "h": int(abs(y1 - y0) + 2 * w + 1)})
    for step in range(1, int(length) - 1):
        t = step / length
        expect("line", int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), tuple(line["color"][:3]))

    # The label's glyphs may reach a few pixels past its box.
    margin = 4
    for y in range(height):
        for x in range(width):
            near_an_element = any(r["x"] - margin <= x < r["x"] + r["w"] + margin and
                                  r["y"] - margin <= y < r["y"] + r["h"] + margin for r in covered)
            if not near_an_element:
                expect("background", x, y, background)
    # Right at the box's edges: background outside, box inside.
    for x, y in ((box["x"] - 1, box["y"] + 1), (box["x"] + box["w"], box["y"] + 1),
                 (box["x"] + 1, box["y"] - 1), (box["x"] + 1, box["y"] + box["h"])):
        expect("outside the box", x, y, background)
    # The clipped child's part outside its parent.
    for y in range(child["y"], child["y"] + child["h"]):
        for x in range(child["x"], child["x"] + child["w"]):
            if not inside(clip, x, y) and not any(inside(r, x, y) for r in covered if r is not clip):
                expect("clipped child outside its parent", x, y, background)

    for failure in failures[:20]:
        print(failure)
    if failures:
        print("%d pixel(s) wrong" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
