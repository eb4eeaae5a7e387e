#!/usr/bin/env python3
"""Writes TexturePackage.bin: one UI texture package image (one 1024 x 512 page, two texture
entries, three images). Pointers are byte offsets from the start of the image. With --hashes
it prints the lookup hashes of the names given after it instead."""
import struct
import sys


def lookup_hash(path):
    name = path.replace('\\', '/').rsplit('/', 1)[-1]
    if '.' in name:
        name = name[:name.rfind('.')]
    h = 0x811C9DC5
    for byte in name.encode('utf-16-le'):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def align(n, a=16):
    return (n + a - 1) // a * a


def build():
    images = [("ui/icons/Star.dds", 64, 32, 128, 0), ("a.b.dds", 16, 16, 0, 0), ("Moon.dds", 32, 32, 512, 256)]
    textures = ["page0", "page0 index"]
    pages = [(0, 1, 4, 1024, 512, 3, 0)]  # not compressed: the index texture is not used

    page_at = 256
    texture_at = align(page_at + 28 * len(pages))
    table_at = align(texture_at + 104 * len(textures))
    entry_at = align(table_at + 8 * len(images))
    string_at = entry_at + 64 * len(images)

    strings = b""
    string_offsets = {}
    for text in textures + [i[0] for i in images]:
        string_offsets[text] = string_at + len(strings)
        strings += text.encode() + b"\0"

    out = bytearray(string_at + len(strings))
    struct.pack_into("<I", out, 8, 1)  # content version
    struct.pack_into("<QI4xI", out, 16, table_at, len(images), len(images))
    struct.pack_into("<QI4xI", out, 88, texture_at, len(textures), len(textures))
    struct.pack_into("<QI4xI", out, 232, page_at, len(pages), len(pages))
    for i, page in enumerate(pages):
        struct.pack_into("<IIIIIIB", out, page_at + 28 * i, *page)
    for i, name in enumerate(textures):
        at = texture_at + 104 * i
        struct.pack_into("<Q", out, at + 16, string_offsets[name])
        struct.pack_into("<H", out, at + 56, 0)
    for i, (name, w, h, x, y) in enumerate(images):
        at = entry_at + 64 * i
        struct.pack_into("<Q", out, table_at + 8 * i, at)
        struct.pack_into("<QQQI", out, at, 0, 0, string_offsets[name], lookup_hash(name))
        struct.pack_into("<IHHHHI", out, at + 48, 0, w, h, x, y, lookup_hash(name))
    out[string_at:] = strings
    return bytes(out)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--hashes":
        for name in sys.argv[2:]:
            print("0x%08X %s" % (lookup_hash(name), name))
    else:
        with open(sys.argv[1] if len(sys.argv) > 1 else "TexturePackage.bin", "wb") as f:
            f.write(build())
