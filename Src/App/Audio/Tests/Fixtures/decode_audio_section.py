#!/usr/bin/env python3
"""Decodes a saved game's audio section (section version 2) with the struct module.

    decode_audio_section.py section.bin

Prints "grid W H", one "plot x y inView barbarian reserved goodyHut" line per plot with any
flag set (row by row), "aurevant 0x%08x played era" per music entry in file order,
"triggers version lens 0x%016x view counter" and "end <bytes left>".
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    at = 0
    width, height = struct.unpack_from("<II", data, at)
    at += 8
    print("grid", width, height)
    for y in range(height):
        for x in range(width):
            flags = struct.unpack_from("<4B", data, at)
            at += 4
            if any(flags):
                print("plot", x, y, *flags)
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    for _ in range(count):
        aurevant, played, era = struct.unpack_from("<IBI", data, at)
        at += 9
        print("aurevant 0x%08x" % aurevant, played, era)
    version, lens, mask, view, counter = struct.unpack_from("<IBQBI", data, at)
    at += 18
    print("triggers", version, lens, "0x%016x" % mask, view, counter)
    print("end", len(data) - at)


if __name__ == "__main__":
    main()
