#!/usr/bin/env python3
"""Decodes the top level of a DDS file with Pillow (not our reader) and writes its texels as
RGBA bytes; exit 3 when Pillow cannot read the file's format, 2 when Pillow is missing. With
--time, prints the seconds of 20 decodes instead.

Usage: check_with_pil.py FILE.dds OUT.rgba | check_with_pil.py --time FILE.dds
"""
import sys
import time

try:
    from PIL import Image
except ImportError:
    sys.exit(2)


def decode(path):
    with Image.open(path) as image:
        image.load()
        return image.convert("RGBA").tobytes()


if sys.argv[1] == "--time":
    start = time.perf_counter()
    for _ in range(20):
        decode(sys.argv[2])
    print("%.6f s per decode" % ((time.perf_counter() - start) / 20))
    sys.exit(0)
try:
    texels = decode(sys.argv[1])
except Exception:
    sys.exit(3)
with open(sys.argv[2], "wb") as f:
    f.write(texels)
