"""Checks queued event records written by the event tests, with struct and nothing else.
Usage: check_records.py <folder>, or check_records.py <folder> queues for the whole write areas
of the five queues listed in <folder>/expected.txt. Exits non-zero with a message on the first
mismatch."""
import os
import struct
import sys

folder = sys.argv[1]


def load(name):
    with open(os.path.join(folder, name + ".bin"), "rb") as f:
        return f.read()


def fail(message):
    print("check_records: " + message)
    sys.exit(1)


def check_gamecore(name, event_type, size, flags, sequence_expected):
    record = load(name)
    if len(record) != size:
        fail("%s: %d bytes" % (name, len(record)))
    rsize, rtype, sequence, zero = struct.unpack_from("<4I", record, 0)
    if (rsize, rtype, sequence, zero) != (size, event_type, sequence_expected, 0):
        fail("%s: header %r" % (name, (rsize, rtype, sequence, zero)))
    part_a, part_b = struct.unpack_from("<2i", record, 16)
    if (part_a, part_b) != (-1, -1):
        fail("%s: participants %r" % (name, (part_a, part_b)))
    for i in range(5):  # four objects and the location
        ref = struct.unpack_from("<hHi", record, 24 + 8 * i)
        if ref != (-1, 0, -1):
            fail("%s: reference %d = %r" % (name, i, ref))
    prerequisite, hold, order, spare = struct.unpack_from("<IiII", record, 64)
    if (prerequisite, hold, order, spare) != (0, 0, flags, 0):
        fail("%s: key tail %r" % (name, (prerequisite, hold, order, spare)))
    (word,) = struct.unpack_from("<I", record, 80)
    if word != sequence:
        fail("%s: payload word %d, sequence %d" % (name, word, sequence))
    return record


def check_queues():
    """expected.txt: one line per record in append order, "area type size [kOFF=VALUE ...]"
    (k: i int32, h int16), sizes as listed for each event. Each area file
    holds the used bytes of one queue's write side."""
    areas = {}
    offsets = {}
    sequence = None
    with open(os.path.join(folder, "expected.txt")) as f:
        lines = [line.split() for line in f if line.strip()]
    for words in lines:
        area, event_type, size = words[0], int(words[1]), int(words[2])
        if area not in areas:
            areas[area] = load(area)
            offsets[area] = 0
        data = areas[area]
        at = offsets[area]
        if at + 16 > len(data):
            fail("%s: record of type %d missing at %d" % (area, event_type, at))
        rsize, rtype, rsequence, zero = struct.unpack_from("<4I", data, at)
        if (rsize, rtype, zero) != (size, event_type, 0):
            fail("%s at %d: header %r" % (area, at, (rsize, rtype, rsequence, zero)))
        payload = at + 16
        if area == "gamecore":
            if sequence is not None and rsequence != sequence + 1:
                fail("gamecore at %d: sequence %d after %d" % (at, rsequence, sequence))
            sequence = rsequence
            key = struct.unpack_from("<2i", data, at + 16)
            refs = [struct.unpack_from("<hHi", data, at + 24 + 8 * i) for i in range(5)]
            tail = struct.unpack_from("<IiII", data, at + 64)
            if key != (-1, -1) or any(r != (-1, 0, -1) for r in refs) or tail != (0, 0, 0, 0):
                fail("gamecore at %d: key block %r %r %r" % (at, key, refs, tail))
            (word,) = struct.unpack_from("<I", data, at + 80)
            if word != rsequence:
                fail("gamecore at %d: payload word %d" % (at, word))
            payload = at + 80
        elif rsequence != 0:
            fail("%s at %d: sequence %d" % (area, at, rsequence))
        if area in ("localmachine", "serial") and (at % 128 or rsize % 128):
            fail("%s at %d: %d bytes, not on 128-byte boundaries" % (area, at, rsize))
        for word in words[3:]:
            kind, rest = word[0], word[1:]
            offset, value = rest.split("=")
            fmt = {"i": "<i", "h": "<h"}[kind]
            (got,) = struct.unpack_from(fmt, data, payload + int(offset))
            if got != int(value, 0):
                fail("%s at %d: %s read %d" % (area, at, word, got))
        offsets[area] = at + rsize
    for area, data in areas.items():
        if offsets[area] != len(data):
            fail("%s: %d bytes after the expected records" % (area, len(data) - offsets[area]))
    print("check_records: ok")
    sys.exit(0)


if len(sys.argv) > 2 and sys.argv[2] == "queues":
    check_queues()

# The test starts a fresh sequence count: the posts are numbered 1, 2, 3, 4.
turn = check_gamecore("turn_bridge", 3, 96, 8, 1)
(turn_value,) = struct.unpack_from("<i", turn, 84)
if turn_value != 42:
    fail("turn_bridge: turn %d" % turn_value)
check_gamecore("turn_script", 3, 96, 0, 2)
check_gamecore("turn_held_key", 3, 96, 8, 3)
status = check_gamecore("status", 185, 1120, 0, 4)
(kind,) = struct.unpack_from("<I", status, 80 + 1028)
if kind != 0x062F90CE:
    fail("status: kind 0x%08X" % kind)

update = load("app_update")
if len(update) != 128:
    fail("app_update: %d bytes" % len(update))
header = struct.unpack_from("<4I", update, 0)
if header != (128, 1, 0, 0):
    fail("app_update: header %r" % (header,))
tick, frame, seconds = struct.unpack_from("<QQf", update, 16)
if (tick, frame) != (77, 5) or abs(seconds - 0.25) > 1e-6:
    fail("app_update: payload %r" % ((tick, frame, seconds),))
print("check_records: ok")
