#!/usr/bin/env python3
"""Opens DDS files with Pillow's reader (not ours) and prints, one line per file:
NAME WIDTHxHEIGHT MODE R,G,B,A (the first pixel). Exit 2 when Pillow is missing."""
import os
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(2)

for path in sys.argv[1:]:
    with Image.open(path) as image:
        pixel = image.convert("RGBA").getpixel((0, 0))
        print("%s %dx%d %s %s" % (os.path.basename(path), image.size[0], image.size[1], image.mode,
                                  ",".join(str(c) for c in pixel)))
