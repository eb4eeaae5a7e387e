#!/usr/bin/env python3
"""Decodes serialised Netlace messages (hex, one message per argument) into one line of
'name=value' fields each. Written from the wire tables alone, so that the C++ encoder is
checked against an independent reading."""
import struct
import sys

HEADER = struct.Struct("<IIIiiii")


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("short read")
        value = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return value[0] if len(value) == 1 else value

    def raw(self, count):
        if self.at + count > len(self.data):
            raise ValueError("length passes the bytes left")
        value = self.data[self.at:self.at + count]
        self.at += count
        return value

    def string(self):
        return self.raw(self.take("<I")).decode("utf-8", "replace")


def i32(name):
    return lambda r: [(name, r.take("<i"))]


def voice(r):
    fields = []
    count = r.take("<H")
    if count > 64:
        raise ValueError("more than 64 sources")
    fields.append(("sources", count))
    for n in range(count):
        source, flag, length = r.take("<H"), r.take("<B"), r.take("<H")
        fields += [("source%d" % n, source), ("flag%d" % n, flag), ("data%d" % n, r.raw(length).hex())]
    fields += [("frame", r.take("<H")), ("volume", r.take("<d"))]
    return fields


def chat(r):
    return [("speaker", r.take("<i")), ("text", r.string()), ("target", r.take("<i")), ("targetID", r.take("<i"))]


def identity(r):
    # Present only when the whole 68-byte record is left.
    if r.at + 68 > len(r.data):
        return [("identity", "unset")]
    ident = r.take("<i")
    name = r.raw(64).split(b"\0", 1)[0].decode("utf-8", "replace")
    return [("identity", "%d:%s" % (ident, name))]


def u64(r):
    return r.take("<Q")


def peer_info(r):
    return [("player", r.take("<i")), ("public", r.string()), ("private", r.string())] + identity(r)


def steam_peer(r):
    return [("player", r.take("<i")), ("steam", u64(r))] + identity(r)


def introduction(r):
    return [("player", r.take("<i")), ("private", r.string())] + identity(r)


def ticket(r):
    steam, length = u64(r), r.take("<I")
    if length > 1023:
        r.raw(length)
        return [("steam", steam), ("ticket", "")]
    return [("steam", steam), ("ticket", r.raw(length).hex())]


def sized(name):
    return lambda r: [(name, r.raw(r.take("<I")).hex())]


def snapshot(r):
    flags = r.take("<I")
    return [("flags", flags), ("data", r.raw(r.take("<I")).hex())]


def bundle(r):
    count, size = r.take("<I"), r.take("<I")
    inner = r.raw(size)
    fields = [("count", count), ("size", size)]
    at = 0
    for n in range(count):
        if at + HEADER.size > len(inner):
            break
        ident = struct.unpack_from("<I", inner, at)[0]
        fields.append(("inner%d" % n, ident))
        decoded = decode(inner[at:])
        at += decoded["_consumed"]
    return fields


def table(r, name, entry):
    """A uint32 entry count, then the entries: name=count, then name<n>=<id>:<entry>."""
    count = r.take("<I")
    fields = [(name, count)]
    for n in range(count):
        ident = u64(r)
        fields.append(("%s%d" % (name, n), "%d:%s" % (ident, entry(r))))
    return fields


def block(r):
    return r.raw(r.take("<I")).hex()


def sync_check(r):
    def entry(r):
        digest = r.take("<I")
        indices = [str(r.take("<I")) for _ in range(r.take("<I"))]
        return "%08x/%s" % (digest, ",".join(indices))
    return table(r, "archives", entry)


def sync_snapshot(r):
    def records(r):
        texts = []
        for _ in range(r.take("<I")):
            first = r.raw(r.take("<I")).decode("utf-8", "replace")
            second = r.raw(r.take("<I")).decode("utf-8", "replace")
            texts.append(first + "|" + second)
        return ";".join(texts)
    fields = table(r, "delta", block) + table(r, "delete", block) + table(r, "create", block)
    fields += table(r, "callstacks", records) + table(r, "priorities", lambda r: str(r.take("<B")))
    return fields + [("unitTest", r.take("<B"))]


def typed_map(r):
    """The entry count of a typed variant map; only empty maps are decoded further."""
    count = r.take("<I")
    if count:
        raise ValueError("typed map entries are not decoded")
    return [("map", count)]


def game_config(r):
    fields = typed_map(r)
    count = r.take("<I")
    fields.append(("sections", count))
    for n in range(count):
        key, flag = r.take("<I"), r.take("<B")
        fields.append(("section%d" % n, "%08x:%d" % (key, flag)))
    return fields


def mod_status(r):
    return [("state", r.take("<i")), ("downloaded", r.take("<Q")), ("total", r.take("<Q")),
            ("modsTotal", r.take("<i")), ("modsRemaining", r.take("<i"))]


PAYLOADS = {
    0: game_config,
    1: lambda r: [("player", r.take("<i"))] + typed_map(r),
    2: mod_status,
    3: sized("payload"),
    1001: lambda r: [("syncCheck", r.take("<i"))],
    1002: i32("forcedTurn"),
    1003: lambda r: [("player", r.take("<i")), ("forcedTurn", r.take("<i"))],
    1004: lambda r: [("reason", r.take("<i")), ("kicked", r.take("<i"))],
    1005: i32("player"),
    1006: lambda r: [("data", r.raw(r.take("<H")).hex())],
    1007: i32("request"),
    1008: voice,
    1009: chat,
    1010: lambda r: [("muted", r.take("<B"))],
    1011: bundle,
    1200: lambda r: [("key", r.take("<I")), ("players", r.take("<I")), ("host", r.take("<i")),
                     ("player", r.take("<i"))],
    1201: peer_info,
    1202: steam_peer,
    1203: i32("player"),
    1204: lambda r: [("ok", r.take("<B"))],
    1205: lambda r: [("newPeer", r.take("<i")), ("existingPeer", r.take("<i"))],
    1206: introduction,
    1207: steam_peer,
    1208: lambda r: [("version", r.string())],
    1209: lambda r: [("player", r.take("<i")), ("infoOnly", r.take("<B"))],
    1210: i32("reason"),
    1211: ticket,
    1212: i32("response"),
    1250: sized("data"),
    1251: sized("data"),
    1252: i32("invalidPeer"),
    1253: lambda r: [],
    1254: lambda r: [],
    1255: lambda r: [],
    1256: snapshot,
    1257: lambda r: [("player", r.take("<i")), ("infoOnly", r.take("<B"))],
    1258: sync_check,
    1259: i32("player"),
    1260: sync_snapshot,
    1261: lambda r: [("desired", r.take("<i")), ("current", r.take("<i"))],
    1262: lambda r: [("newID", r.take("<i")), ("oldID", r.take("<i"))],
}


def decode(data):
    if len(data) < HEADER.size:
        raise ValueError("short header")
    ident, version, chunks, to, source, turn, sequence = HEADER.unpack_from(data, 0)
    reader = Reader(data)
    reader.at = HEADER.size
    fields = [("id", ident), ("version", version), ("chunks", chunks), ("to", to), ("from", source),
              ("turn", turn), ("sequence", sequence)]
    if ident not in PAYLOADS:
        raise ValueError("unknown id %d" % ident)
    fields += PAYLOADS[ident](reader)
    result = dict(fields)
    result["_fields"] = fields
    result["_consumed"] = reader.at
    return result


def main(arguments):
    status = 0
    for text in arguments:
        try:
            decoded = decode(bytes.fromhex(text))
            print(" ".join("%s=%s" % (k, v) for k, v in decoded["_fields"]))
        except ValueError as error:
            print("error: %s" % error)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
