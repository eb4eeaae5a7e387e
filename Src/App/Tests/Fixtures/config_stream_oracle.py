#!/usr/bin/env python3
# Reads a game configuration stream (u32 version, root map) with the variant oracle's map
# reader and prints the version, the root entry count, then per root entry its key, the
# kind of its value and, for a nested map, its CONFIGURATION_TYPE and PLAYER_ID ("-" when
# absent), all in hexadecimal or decimal as below.
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "Libs", "DataVariant", "Tests"))
import variant_oracle  # noqa: E402

TYPE = zlib.crc32(b"CONFIGURATION_TYPE") ^ 0xFFFFFFFF
PLAYER_ID = zlib.crc32(b"PLAYER_ID") ^ 0xFFFFFFFF

with open(sys.argv[1], "rb") as stream:
    data = stream.read()
reader = variant_oracle.Reader(data)
(version,) = reader.take("<I")
root = variant_oracle.read_map(reader)
print("version %d" % version)
print("entries %d" % len(root))
if reader.pos != len(data):
    print("trailing %d" % (len(data) - reader.pos))
for key, (code, _flags, (_word, _size, content)) in root:
    fields = {"type": "-", "player": "-"}
    if content[0] == "map":
        for inner_key, (_c, _f, (_w, _s, inner)) in content[1]:
            if inner[0] != "inline":
                continue
            value = struct.unpack_from("<i", inner[1])[0]
            if inner_key == TYPE:
                fields["type"] = "%08x" % (value & 0xFFFFFFFF)
            elif inner_key == PLAYER_ID:
                fields["player"] = "%d" % value
    print("%08x %d %s %s" % (key, code, fields["type"], fields["player"]))
