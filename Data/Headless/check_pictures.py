"""Checks the pictures of a headless run (README, "Pictures of the run"):

    check_pictures.py <presented frames folder> [<screenshots folder>]

- some presented frame shows the main menu: inside the menu's box (320 x 240, centred on the
  frame, as Data/Assets/UI/FrontEnd/FrontEnd.xml lays it out) the title and the three entries
  are four bands of rows that are not background, each reaching across a word's width;
- no frame of the game view (one whose top panel, Data/Assets/UI/InGame/InGame.xml, shows the
  turn) holds anything inside that box: the front end's and the load screen's texts are gone;
- with a screenshots folder, every screenshot (TGA) holds the pixels of a presented frame.
Exit code 0 when both hold; the reasons otherwise.
"""
import glob
import os
import sys

from PIL import Image, ImageChops

MENU_WIDTH, MENU_HEIGHT = 320, 240
TOP_PANEL_WIDTH, TOP_PANEL_HEIGHT = 200, 32


def text_bands(image):
    """Bands of rows inside the menu's box that differ from the box's corner colour."""
    width, height = image.size
    left, top = (width - MENU_WIDTH) // 2, (height - MENU_HEIGHT) // 2
    box = image.crop((left, top, left + MENU_WIDTH, top + MENU_HEIGHT))
    background = box.getpixel((0, 0))
    px = box.load()
    bands, start = [], None
    for y in range(MENU_HEIGHT + 1):
        inked = [x for x in range(MENU_WIDTH) if y < MENU_HEIGHT and px[x, y] != background]
        if inked and start is None:
            start, span = y, [min(inked), max(inked)]
        elif inked:
            span = [min(span[0], min(inked)), max(span[1], max(inked))]
        elif start is not None:
            bands.append((start, y, span[1] - span[0] + 1))
            start = None
    return bands


def shows_turn(image):
    """Whether the game view's top panel has its turn text."""
    panel = image.crop((0, 0, TOP_PANEL_WIDTH, TOP_PANEL_HEIGHT))
    return len(set(panel.getdata())) > 1


def main():
    frames = sorted(glob.glob(os.path.join(sys.argv[1], "present-*.png")))
    if not frames:
        print("no presented frames in %s" % sys.argv[1])
        return 1
    failures = []
    menus = []
    game_views, stale = 0, []
    for path in frames:
        image = Image.open(path).convert("RGB")
        bands = text_bands(image)
        if len([b for b in bands if b[2] >= 10]) >= 4:
            menus.append(os.path.basename(path))
        if shows_turn(image):
            game_views += 1
            if bands:
                stale.append(os.path.basename(path))
    if not menus:
        failures.append("no presented frame shows the main menu's title and three entries")
    else:
        print("main menu in %d frames, first %s" % (len(menus), menus[0]))
    if stale:
        failures.append("%d of %d game-view frames hold text in the menu's box, first %s" %
                        (len(stale), game_views, stale[0]))
    elif game_views:
        print("game view in %d frames, none with text in the menu's box" % game_views)
    if len(sys.argv) > 2:
        shots = sorted(glob.glob(os.path.join(sys.argv[2], "*.tga")))
        if not shots:
            failures.append("no screenshots in %s" % sys.argv[2])
        pictures = [Image.open(path).convert("RGB") for path in frames]
        for shot in shots:
            image = Image.open(shot).convert("RGB")
            same = [os.path.basename(frames[i]) for i, picture in enumerate(pictures)
                    if picture.size == image.size and ImageChops.difference(picture, image).getbbox() is None]
            if same:
                print("%s holds the pixels of %s" % (os.path.basename(shot), same[0]))
            else:
                failures.append("%s equals no presented frame" % os.path.basename(shot))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
