#!/usr/bin/env python3
# Prints fields of one event record dumped to a file. Arguments: the file, then fields as
# "offset:format" with a struct format (little-endian); "offset:text:length" prints the
# zero-terminated text in that many bytes. One line, fields separated by spaces.
import struct
import sys

data = open(sys.argv[1], "rb").read()
out = [str(len(data))]
for field in sys.argv[2:]:
    parts = field.split(":")
    offset = int(parts[0])
    if parts[1] == "text":
        raw = data[offset:offset + int(parts[2])]
        out.append(str(raw.index(b"\0")) + "/" + raw[:raw.index(b"\0")].decode("utf-8"))
    else:
        out.append(",".join(str(v) for v in struct.unpack_from("<" + parts[1], data, offset)))
print(" ".join(out))
