#!/usr/bin/env python3
"""The README's picture of a game-view frame, from the frames of a run (docs/pictures.md):

    python3 Data/Headless/readme_picture.py <frames folder> <picture.png>

Takes the first game's game-view frames (those showing the turn, as check_pictures.py tells
them), picks the one a quarter of the way through (the game camera's view, before the console's
free camera and strategic view) and writes it at a third of its size in a palette of a few
colours, small enough to keep in the repository (about 10 KB).
"""
import glob
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_pictures import shows_turn  # noqa: E402

SCALE = 3
COLOURS = 64


def first_game_frames(folder):
    """The first run of consecutive game-view frames."""
    frames, started = [], False
    for path in sorted(glob.glob(os.path.join(folder, "present-*.png"))):
        with Image.open(path) as image:
            game_view = shows_turn(image.convert("RGB"))
        if game_view:
            frames.append(path)
            started = True
        elif started:
            break
    return frames


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 3
    frames = first_game_frames(argv[1])
    if not frames:
        print("no game-view frame in %s" % argv[1], file=sys.stderr)
        return 2
    chosen = frames[len(frames) // 4]
    with Image.open(chosen) as image:
        small = image.convert("RGB").resize((image.width // SCALE, image.height // SCALE), Image.LANCZOS)
    small.quantize(COLOURS).save(argv[2], optimize=True)
    print("%s from %s (%d x %d, %d bytes)" % (argv[2], os.path.basename(chosen), small.width, small.height,
                                              os.path.getsize(argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
