#!/usr/bin/env python3
"""Prints the UI's lookup hashes of the names given after --hashes (FNV-1a over the UTF-16
units of the base name without its extension): the expected values of the texture package
tests. The packages themselves are written by the tests with the package writer."""
import sys


def lookup_hash(path):
    name = path.replace('\\', '/').rsplit('/', 1)[-1]
    if '.' in name:
        name = name[:name.rfind('.')]
    h = 0x811C9DC5
    for byte in name.encode('utf-16-le'):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--hashes":
        for name in sys.argv[2:]:
            print("0x%08X %s" % (lookup_hash(name), name))
    else:
        sys.exit("usage: make_texture_package.py --hashes NAME...")
