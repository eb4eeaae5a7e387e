"""Checks the pictures of a headless run (README, "Pictures of the run"):

    check_pictures.py [--world] <presented frames folder> [<screenshots folder>]

- some presented frame shows the main menu: inside the menu's box (320 x 240, centred on the
  frame, as Data/Assets/UI/FrontEnd/FrontEnd.xml lays it out) the title and the three entries
  are four bands of rows that are not background, each reaching across a word's width;
- no frame of the game view (one whose top panel, Data/Assets/UI/InGame/InGame.xml, shows the
  turn) holds anything but the world inside that box: the front end's and the load screen's
  texts are gone;
- with --world (a run that draws the world view), every game-view frame shows the sample map's
  terrain: at the centres of 20 plots, projected through a reference of the game camera's view,
  the land plots have the terrain's land colour and the water plots its water colour, not the
  clear colour;
- with a screenshots folder, every screenshot (TGA) holds the pixels of a presented frame.
Exit code 0 when all hold; the reasons otherwise.
"""
import glob
import math
import os
import sys

from PIL import Image, ImageChops

MENU_WIDTH, MENU_HEIGHT = 320, 240
TOP_PANEL_WIDTH, TOP_PANEL_HEIGHT = 200, 32

# The terrain's ground colours (Src/Graphics/WorldView/Terrain/TerrainRenderer.h) and the world
# view's clear colour where no terrain is drawn.
LAND, WATER, NO_WORLD = (77, 140, 51), (26, 64, 153), (0, 0, 0)
COLOUR_TOLERANCE = 2
# The sample gameplay library's map (80 x 50 plots, 64 units a hex) and the plots the check
# reads: the water plots and some land plots near the map's centre, as the world view's water
# plot map has them for the sample map (a water plot every 17th along x + 3y).
MAP_COLUMNS, MAP_ROWS, HEX_SIZE = 80, 50, 64
WATER_PLOTS = [(26, 14), (43, 14), (37, 16), (54, 16), (31, 18), (48, 18), (42, 20), (36, 22), (53, 22), (30, 24)]
LAND_PLOTS = [(28, 15), (33, 15), (38, 15), (43, 15), (48, 15), (53, 15), (28, 17), (33, 17), (38, 17), (43, 17)]
# The game camera as the headless run has it: 2000 units above the map's centre looking
# straight down (y up the screen), a 45-degree vertical field of view, near 10, far 10000.
EYE, TARGET, UP = [0.0, 0.0, 2000.0], [0.0, 0.0, 0.0], [0.0, 1.0, 0.0]
FIELD_OF_VIEW, NEAR, FAR = math.pi / 4, 10.0, 10000.0


def world_view_reference():
    """The view reference written from the render view's formulas (plain lists, row vectors)."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "..", "Src", "Graphics", "Scene", "Tests", "Fixtures"))
    import world_view_reference
    return world_view_reference


def plot_pixels(size):
    """(pixel x, pixel y, expected colour, plot) of each checked plot's centre in a frame."""
    ref = world_view_reference()
    width, height = size
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    view_projection = ref.mul(ref.look_at(EYE, TARGET, UP),
                              ref.perspective_fov(FIELD_OF_VIEW, width / height, NEAR, FAR))
    out = []
    for plots, colour in ((WATER_PLOTS, WATER), (LAND_PLOTS, LAND)):
        for column, row in plots:
            centre = grid.plot_centre(column, row)
            x, y, _ = ref.project([centre[0], centre[1], 0.0], view_projection)
            out.append((int((x + 1) / 2 * width), int((1 - y) / 2 * height), colour, (column, row)))
    return out


def close(a, b):
    return all(abs(p - q) <= COLOUR_TOLERANCE for p, q in zip(a, b))


def world_misses(image, pixels):
    """The checked plots whose centre does not show their ground colour."""
    return ["plot %d,%d at (%d, %d) is %s" % (plot + (x, y, image.getpixel((x, y))))
            for x, y, colour, plot in pixels if not close(image.getpixel((x, y)), colour)]


def text_bands(image, world=()):
    """Bands of rows inside the menu's box that differ from the box's corner colour and from
    the world's colours."""
    width, height = image.size
    left, top = (width - MENU_WIDTH) // 2, (height - MENU_HEIGHT) // 2
    box = image.crop((left, top, left + MENU_WIDTH, top + MENU_HEIGHT))
    background = {box.getpixel((0, 0))} | set(world)
    px = box.load()
    bands, start = [], None
    for y in range(MENU_HEIGHT + 1):
        inked = [x for x in range(MENU_WIDTH) if y < MENU_HEIGHT and px[x, y] not in background]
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
    args = sys.argv[1:]
    world = "--world" in args
    args = [a for a in args if a != "--world"]
    frames = sorted(glob.glob(os.path.join(args[0], "present-*.png")))
    if not frames:
        print("no presented frames in %s" % args[0])
        return 1
    failures = []
    menus = []
    game_views, stale, unseen = 0, [], []
    pixels = None
    for path in frames:
        image = Image.open(path).convert("RGB")
        bands = text_bands(image)
        if len([b for b in bands if b[2] >= 10]) >= 4:
            menus.append(os.path.basename(path))
        if shows_turn(image):
            game_views += 1
            if text_bands(image, (LAND, WATER, NO_WORLD)):
                stale.append(os.path.basename(path))
            if world:
                pixels = pixels or plot_pixels(image.size)
                misses = world_misses(image, pixels)
                if misses:
                    unseen.append("%s (%s)" % (os.path.basename(path), misses[0]))
    if not menus:
        failures.append("no presented frame shows the main menu's title and three entries")
    else:
        print("main menu in %d frames, first %s" % (len(menus), menus[0]))
    if stale:
        failures.append("%d of %d game-view frames hold text in the menu's box, first %s" %
                        (len(stale), game_views, stale[0]))
    elif game_views:
        print("game view in %d frames, none with text in the menu's box" % game_views)
    if world and not game_views:
        failures.append("no game-view frame to find the world in")
    elif unseen:
        failures.append("%d of %d game-view frames miss the terrain's colours at plot centres, first %s" %
                        (len(unseen), game_views, unseen[0]))
    elif world:
        print("the world in %d game-view frames: %d land and %d water plots in their colours" %
              (game_views, len(LAND_PLOTS), len(WATER_PLOTS)))
    if len(args) > 1:
        shots = sorted(glob.glob(os.path.join(args[1], "*.tga")))
        if not shots:
            failures.append("no screenshots in %s" % args[1])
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
