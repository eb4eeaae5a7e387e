#!/usr/bin/env python3
"""Writes effect-definition blobs from the format's tables, independently of the C++ headers.

make_definition_blob.py VERSION
    The classic blob: a type 3 chunk, then two emitter definitions (EmitterA, EmitterB), the last
    one marked last; emitter i holds parameter 25 = 5 + i and the matrix whose element (r, c) is
    i * 100 + r * 4 + c. Hex on stdout.
make_definition_blob.py 'JSON'
    A blob described by JSON (below). Line 1: hex; then one "label offset" line per structure:
    "chunk NAME", "data NAME" (the emitter definition), "list NAME" (its child list or effect
    data), "child NAME/i" (child definition i), "textures NAME", "shaders NAME", "spawns NAME".

JSON: {"version": 118, "last": true, "chunks": [CHUNK...]}
CHUNK: {"type": 0, "name": "...", "emitter": EMITTER}
       {"type": 1, "name": "...", "list": {"a": n, "b": n, "pointer": bool}} (or "empty": true)
       {"type": 3, "records": [{"name": "...", "values": [u32...]}]}
       {"type": 4, "name": "...", "tags": [[0, u32], [1, [4 floats]], [2, [u32...]], [9]]}
EMITTER: named fields (FIELDS below), "floats"/"words" {offset: value} for the kit's own fields,
       "textures"/"shaders"/"spawns" [{"kind": 1, "file": "..."}], "properties"
       [{"kind": 10, "text": "..."}], "arrays" {"276"|"328"|"412": n}, "record408": n,
       "record568": n, "children": [EMITTER...], "childFlags": u32, "raw64": {offset: value}.
"""
import json
import struct
import sys

HEADER_BYTES = 16
CHUNK_HEADER = 272  # name 256, size, data offset, type word; padded to 272
DEFINITION_BYTES = 640
CHILD_DEFINITION_BYTES = 720  # room for the entry field at 712
REFERENCE_BYTES = 296

# Emitter-definition fields: name -> (offset, struct format).
FIELDS = {
    "version": (12, "<I"),
    "parameter0": (16, "<4f"), "parameter1": (32, "<4f"), "parameter2": (48, "<4f"), "parameter3": (64, "<4f"),
    "colourFraction1": (80, "<f"), "colourFraction2": (84, "<f"),
    "parameter27": (88, "<f"), "parameter28": (92, "<f"), "parameter4": (96, "<f"), "parameter5": (100, "<f"),
    "flags1": (104, "<I"), "sizeMiddle": (120, "<f"), "parameter6": (132, "<f"), "extents": (136, "<4f"),
    "baseAngles": (152, "<3f"), "colour": (168, "<4f"), "parameter25": (196, "<f"), "parameter26": (200, "<f"),
    "rate": (204, "<f"), "parameter8": (208, "<f"), "parameter9": (212, "<f"), "parameter10": (216, "<f"),
    "parameter11": (220, "<f"), "maxLive": (228, "<f"), "parameter12": (232, "<B"), "renderType": (233, "<B"),
    "burst": (260, "<I"), "animationRate": (264, "<f"), "state": (268, "<B"), "pipeline": (269, "<B"),
    "pass": (270, "<B"), "group": (271, "<B"), "timeScale": (272, "<f"), "matrix": (484, "<16f"),
    "burstInterval": (548, "<2f"), "parameter31": (556, "<f"), "parameter32": (560, "<f"), "flags2": (564, "<I"),
    "flags3": (576, "<I"), "sort": (616, "<f"), "light": (620, "<2f"),
}
IDENTITY = [1.0 if r == c else 0.0 for r in range(4) for c in range(4)]


class Data:
    """A chunk's data: structures allocated one after another, 8-aligned."""

    def __init__(self):
        self.bytes = bytearray()

    def alloc(self, size):
        while len(self.bytes) % 8:
            self.bytes.append(0)
        at = len(self.bytes)
        self.bytes.extend(bytes(size))
        return at

    def u32(self, at, value):
        struct.pack_into("<I", self.bytes, at, value)

    def u64(self, at, value):
        struct.pack_into("<Q", self.bytes, at, value)


def pack(value, fmt):
    return struct.pack(fmt, *value) if isinstance(value, list) else struct.pack(fmt, value)


def references(data, items):
    at = data.alloc(REFERENCE_BYTES * len(items))
    for i, item in enumerate(items):
        base = at + i * REFERENCE_BYTES
        data.u32(base, item.get("kind", 1))
        name = item["file"].encode()
        data.bytes[base + 4:base + 4 + len(name)] = name
        struct.pack_into("<4f", data.bytes, base + 264, *item.get("rect", [0, 0, 1, 1]))
    return at


def emitter(data, desc, version, definition, base, labels, name):
    """Writes an emitter definition at `definition`; its pointers are stored against `base`
    (the definition itself, or a child entry's start)."""
    child = definition != base
    struct.pack_into("<I", data.bytes, definition + 12, version)
    struct.pack_into("<16f", data.bytes, definition + 484, *IDENTITY)
    for key, (offset, fmt) in FIELDS.items():
        if key in desc:
            data.bytes[definition + offset:definition + offset + struct.calcsize(fmt)] = pack(desc[key], fmt)
    for offset, value in desc.get("floats", {}).items():
        struct.pack_into("<f", data.bytes, definition + int(offset), value)
    for offset, value in desc.get("words", {}).items():
        struct.pack_into("<I", data.bytes, definition + int(offset), value)
    relocate = lambda field, target: data.u64(definition + field, target - base)
    for count_field, array_field in ((276, 280), (328, 336), (412, 416)):
        n = desc.get("arrays", {}).get(str(count_field), 0)
        if n and not (child and count_field == 412):
            data.u32(definition + count_field, n)
            relocate(array_field, data.alloc(4 * n))
    properties = desc.get("properties", [])
    if properties:
        blocks = bytearray()
        for block in properties:
            payload = bytes(4) + block.get("text", "").encode() + b"\0"
            while len(payload) % 4:
                payload += b"\0"
            blocks += bytes(32) + struct.pack("<II", block["kind"], len(payload)) + bytes(4) + payload
        at = data.alloc(len(blocks))
        data.bytes[at:at + len(blocks)] = blocks
        data.u32(definition + 288, len(blocks))
        relocate(296, at)
    lists = (("textures", 304, 320), ("shaders", 432, 440), ("spawns", 460, 464))
    for key, count_field, array_field in lists:
        items = desc.get(key, [])
        if items and not (child and key != "textures"):
            at = references(data, items)
            labels.append((key + " " + name, at))
            data.u32(definition + count_field, len(items))
            relocate(array_field, at)
            if key == "textures":
                relocate(312, at)
    if desc.get("record408") and not child:
        data.u32(definition + 408, desc["record408"])
        record = data.alloc(24)
        relocate(424, record)
        data.u64(record + 8, data.alloc(8) - definition)
        data.u64(record + 16, data.alloc(8) - definition)
    if desc.get("record568") is not None and not child:
        n = desc["record568"]
        record = data.alloc(32 + 8 * n)
        data.u32(record, n)
        relocate(568, record)
    for offset, value in desc.get("raw64", {}).items():
        data.u64(definition + int(offset), value)
    children = desc.get("children", [])
    if children:
        flags = desc.get("childFlags", 0)
        records = data.alloc(88)
        labels.append(("list " + name, records))
        data.u32(definition + 344, 1)
        relocate(352, records)
        data.u32(records + 32, flags)
        data.u32(records + 40, len(children))
        array = data.alloc(8 * len(children))
        data.u64(records + 48, array - records)
        for i, child_spec in enumerate(children):
            entry = data.alloc(8 + CHILD_DEFINITION_BYTES)
            data.u64(array + 8 * i, entry - records)
            labels.append(("child %s/%d" % (name, i), entry + 8))
            emitter(data, child_spec, version, entry + 8, entry, labels, "%s/%d" % (name, i))
            if flags & 0x1000000:
                data.u64(entry + 712, data.alloc(8) - entry)


def list_record(data, desc):
    records = data.alloc(88)
    a, b = desc.get("a", 0), desc.get("b", 0)
    data.u32(records + 40, a)
    data.u32(records + 72, b)
    for count, field in ((a, 48), (b, 80)):
        if count:
            array = data.alloc(8 * count)
            data.u64(records + field, array - records)
            for i in range(count):
                data.u64(array + 8 * i, data.alloc(8) - records)
    if desc.get("pointer"):
        data.u64(records + 64, data.alloc(8) - records)


def chunk_data(desc, version, labels, at):
    data = Data()
    kind = desc["type"]
    name = desc.get("name", "")
    local = []
    if kind == 0:
        emitter(data, desc.get("emitter", {}), version, data.alloc(DEFINITION_BYTES), 0, local, name)
    elif kind == 1 and not desc.get("empty"):
        list_record(data, desc.get("list", {}))
        local.append(("list " + name, 0))
    elif kind == 3:
        for record in desc.get("records", []):
            values = record.get("values", [])
            data.bytes += record["name"].encode().ljust(264, b"\0") + struct.pack("<I", len(values))
            data.bytes += struct.pack("<%dI" % len(values), *values)
    elif kind == 4:
        for tag in desc.get("tags", []):
            data.bytes += struct.pack("<I", tag[0])
            if tag[0] == 0:
                data.bytes += struct.pack("<I", tag[1])
            elif tag[0] == 1:
                data.bytes += struct.pack("<4f", *tag[1])
            elif tag[0] == 2:
                data.bytes += struct.pack("<I", len(tag[1])) + struct.pack("<%dI" % len(tag[1]), *tag[1])
        data.bytes += struct.pack("<I", 0xFFFFFFFF)
    else:
        data.bytes += bytes(desc.get("bytes", 16))
    while kind != 3 and len(data.bytes) % 8:  # type 3 records fill their data exactly
        data.bytes.append(0)
    labels.extend((label, at + CHUNK_HEADER + offset) for label, offset in local)
    return bytes(data.bytes)


def chunk(name, kind, data, last):
    header = name.encode().ljust(256, b"\0")
    header += struct.pack("<III", CHUNK_HEADER + len(data), CHUNK_HEADER, kind | (0x100 if last else 0))
    return header.ljust(CHUNK_HEADER, b"\0") + data


def blob(desc):
    version = desc.get("version", 118)
    labels = []
    body = b""
    chunks = desc["chunks"]
    for i, c in enumerate(chunks):
        at = HEADER_BYTES + len(body)
        name = c.get("name", "")
        labels.append(("chunk " + name, at))
        if c["type"] == 0:
            labels.append(("data " + name, at + CHUNK_HEADER))
        last = desc.get("last", True) and i == len(chunks) - 1
        body += chunk(name, c["type"], chunk_data(c, version, labels, at), last)
    return bytes(12) + struct.pack("<I", HEADER_BYTES) + body, labels


def classic(version):
    emitters = [{"parameter25": 5.0 + i, "matrix": [i * 100 + k for k in range(16)]} for i in range(2)]
    return {"version": version, "chunks": [
        {"type": 3, "records": [{"name": "EmitterA", "values": [0x11111111] * 5}]},
        {"type": 0, "name": "EmitterA", "emitter": emitters[0]},
        {"type": 0, "name": "EmitterB", "emitter": emitters[1]},
    ]}


def main():
    argument = sys.argv[1]
    desc = classic(int(argument)) if argument.lstrip("-").isdigit() else json.loads(argument)
    data, labels = blob(desc)
    sys.stdout.write(data.hex() + "\n")
    for label, offset in labels:
        sys.stdout.write("%s %d\n" % (label, offset))


if __name__ == "__main__":
    main()
