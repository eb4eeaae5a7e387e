"""Writes reference images with Pillow and, beside each, Pillow's own RGBA decode of the file.

usage: write_reference_pngs.py FOLDER
FOLDER/rgba.png, FOLDER/palette.png and their FOLDER/<name>.rgba raw bytes.
"""
import sys
from PIL import Image


def pattern(width, height):
    pixels = []
    for y in range(height):
        for x in range(width):
            pixels.append(((x * 7) % 256, (y * 11) % 256, (x * y) % 256, 255 if (x + y) % 5 else (x * 13) % 256))
    return pixels


def main():
    folder = sys.argv[1]
    rgba = Image.new("RGBA", (37, 23))
    rgba.putdata(pattern(37, 23))
    palette = rgba.convert("RGB").quantize(colors=16)
    for name, image in (("rgba", rgba), ("palette", palette)):
        path = f"{folder}/{name}.png"
        image.save(path)
        with Image.open(path) as decoded, open(f"{folder}/{name}.rgba", "wb") as out:
            out.write(decoded.convert("RGBA").tobytes())


if __name__ == "__main__":
    main()
