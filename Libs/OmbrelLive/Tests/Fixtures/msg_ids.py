"""Recomputes online-service message ids: FNV-1a of the name, mod 2^28-1, bit 28, class 2
in bits 29-30, bit 31 for messages to the server. Reads "name direction" lines, writes
"name hexid" lines."""
import sys

def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h

def msg_id(name, direction, msg_class=2):
    value = (fnv1a(name.encode()) % 0x0FFFFFFF) | 0x10000000 | ((msg_class & 3) << 29)
    if direction == 1:
        value |= 0x80000000
    return value

with open(sys.argv[1]) as src, open(sys.argv[2], "w") as dst:
    for line in src:
        name, direction = line.split()
        dst.write("%s %08x\n" % (name, msg_id(name, int(direction))))
