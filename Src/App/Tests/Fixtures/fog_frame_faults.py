"""fog_frame_faults.py <fixture folder> <out folder> <fault>...

Copies the fogged game-view fixture (FogPictures: a main menu frame, a game-view frame of the
headless run's first view under the fog of war, and the logs that frame's run wrote) and adds,
for each fault in turn, a copy of its game-view frame with that fault, for
Data/Headless/check_pictures.py --world to find (a game's first frames may show the fog before
its plots are made visible, so the faults come in frames after one that showed them):
  none              the frame as the run drew it
  text-over-fog     the main menu's texts drawn over the fog in the menu's box
  fog-over-visible  the full fog's parchment over the hex of a plot the game's messages make visible
  unit-in-fog       the walker's colour inside the hex of a plot nobody has seen
"""
import os
import shutil
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "Data", "Headless"))
import check_pictures  # noqa: E402
import picture_units  # noqa: E402

MENU, GAME = "present-000001.png", "present-000002.png"
# A visible plot whose centre the check reads (beside the unseen plots west of the first city,
# where the fog's edge may blend a little into it, never its whole parchment), and a plot under
# the full fog, both in the fixture's first view.
VISIBLE_PLOT, UNSEEN_PLOT = (38, 25), (46, 30)


def hex_at(fixture, plot):
    view = check_pictures.first_view(os.path.join(fixture, "Renderer.log"))
    for x, y, radius, at, _, _ in check_pictures.hex_plots(*view):
        if at == plot:
            return x, y, radius / check_pictures.HEX_READ_SHARE
    raise SystemExit("plot %d,%d is not in the fixture's view" % plot)


def add_frame(out, number, fault):
    frame = Image.open(os.path.join(out, GAME)).convert("RGB")
    draw = ImageDraw.Draw(frame)
    if fault == "text-over-fog":
        menu = Image.open(os.path.join(out, MENU)).convert("RGB")
        width, height = menu.size
        left, top = (width - check_pictures.MENU_WIDTH) // 2, (height - check_pictures.MENU_HEIGHT) // 2
        background = menu.getpixel((left, top))
        for y in range(top, top + check_pictures.MENU_HEIGHT):
            for x in range(left, left + check_pictures.MENU_WIDTH):
                if menu.getpixel((x, y)) != background:
                    frame.putpixel((x, y), menu.getpixel((x, y)))
    elif fault == "fog-over-visible":
        x, y, r = hex_at(out, VISIBLE_PLOT)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(0xD8, 0xC8, 0xA0))
    elif fault == "unit-in-fog":
        x, y, r = hex_at(out, UNSEEN_PLOT)
        walker = picture_units.model_colours(check_pictures.RUN_TREE_ART, ["Walker"])["Walker"]
        draw.ellipse((x - r / 3, y - r / 3, x + r / 3, y + r / 3), fill=walker)
    elif fault != "none":
        raise SystemExit("no fault %r" % fault)
    frame.save(os.path.join(out, "present-%06d.png" % number))


def main(fixture, out, *faults):
    shutil.copytree(fixture, out)
    for number, fault in enumerate(faults, 3):
        add_frame(out, number, fault)
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__)
        sys.exit(3)
    sys.exit(main(*sys.argv[1:]))
