#!/usr/bin/env python3
"""Compares the game-core events a test listener recorded with a list written by hand.

records: per event, little-endian u32 frame of the publish that delivered it, u32 event number, u32 payload bytes, then the
64-byte key block and the payload (its first word is the queue's sequence number).
names: "<number> <name>" per line. expected: JSON list of
{"frame" (the frame that sent it), "event", "fields": [[offset, format, value]], "key": {"flags", "objects", "location"}}
with formats i, I, B, q, f (struct codes), ref ([player, type, id]), pair ([x, y]) and text
([letter, count]: the zero-terminated UTF-8 text is the letter repeated). A value {"fnv": name}
is the name hash of the name (32-bit FNV-1a, bytes sign-extended). Key parts not given ("participants", "objects",
"location", "flags") must hold the default block. Exit 0 when everything matches."""
import json
import struct
import sys

UNSET = [-1, 0, -1]


def read_records(path):
    data = open(path, "rb").read()
    records, at = [], 0
    while at < len(data):
        frame, number, size = struct.unpack_from("<III", data, at)
        at += 12
        key = data[at:at + 64]
        at += 64
        payload = data[at:at + size]
        at += size
        if len(key) != 64 or len(payload) != size:
            raise SystemExit("records: cut short")
        records.append((frame, number, key, payload))
    return records


def name_hash(text):
    # FNV-1a with each byte sign-extended, as the program hashes art and type names.
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        signed = byte - 256 if byte > 127 else byte
        value = ((value ^ (signed & 0xFFFFFFFF)) * 0x01000193) & 0xFFFFFFFF
    return value


def expected_value(value):
    if isinstance(value, dict) and "fnv" in value:
        return name_hash(value["fnv"])
    return value


def read_field(payload, offset, kind):
    if kind == "text":
        end = payload.index(b"\0", offset)
        return payload[offset:end].decode("utf-8", errors="replace")
    if kind == "ref":
        return list(struct.unpack_from("<hHi", payload, offset))
    if kind == "pair":
        return list(struct.unpack_from("<ii", payload, offset))
    return struct.unpack_from("<" + kind, payload, offset)[0]


def main():
    records = read_records(sys.argv[1])
    names = {}
    for line in open(sys.argv[2]):
        number, name = line.split()
        names[int(number)] = name
    expected = json.load(open(sys.argv[3]))
    errors = []
    if len(records) != len(expected):
        errors.append("%d events, expected %d: %s" % (len(records), len(expected),
                                                       [names.get(r[1], r[1]) for r in records]))
    last_sequence = None
    for index, (record, want) in enumerate(zip(records, expected)):
        frame, number, key, payload = record
        where = "event %d (%s)" % (index, want["event"])
        if names.get(number) != want["event"]:
            errors.append("%s: got %s" % (where, names.get(number, number)))
            continue
        # Ordering keys may hold a record back a publish, never deliver it early.
        if frame < want["frame"]:
            errors.append("%s: delivered in frame %d, sent in frame %d" % (where, frame, want["frame"]))
        sequence = struct.unpack_from("<I", payload, 0)[0]
        if last_sequence is not None and sequence <= last_sequence:
            errors.append("%s: sequence %d after %d" % (where, sequence, last_sequence))
        last_sequence = sequence
        for offset, kind, value in want["fields"]:
            got = read_field(payload, offset, kind)
            value = value[0] * value[1] if kind == "text" else expected_value(value)
            if got != value:
                errors.append("%s: @%d %s is %r, expected %r" % (where, offset, kind, got, value))
        want_key = want.get("key", {})
        participants = list(struct.unpack_from("<ii", key, 0))
        objects = [list(struct.unpack_from("<hHi", key, 8 + 8 * i)) for i in range(4)]
        location = list(struct.unpack_from("<hHi", key, 40))
        flags = struct.unpack_from("<I", key, 56)[0]
        want_objects = want_key.get("objects", []) + [UNSET] * 4
        if participants != want_key.get("participants", [-1, -1]):
            errors.append("%s: participants %r" % (where, participants))
        if objects != want_objects[:4]:
            errors.append("%s: key objects %r, expected %r" % (where, objects, want_objects[:4]))
        if location != want_key.get("location", UNSET):
            errors.append("%s: key location %r" % (where, location))
        if flags != want_key.get("flags", 0):
            errors.append("%s: key flags %d, expected %d" % (where, flags, want_key.get("flags", 0)))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
