#!/usr/bin/env python3
"""Independent checker of a saved game's game-state stream ("VLQ6").

    vlq6check.py FILE [--header-only] [--save-time N] [--state FILE]
    vlq6check.py FILE --rewrite-gameplay OUT
    vlq6check.py --keys FILE

--keys checks the program's header-key table, one "name key" line per row ("-" for a key
without a name): every named key is its name's hash except the fixed ones listed here.

Walks the stream section by section from its own description of the layout and prints
FAIL lines for every problem, then OK or FAILED (exit status 0 or 1). Typed-variant maps are
read with the map reader of the variant oracle, never a copy of it.

Layout (little-endian, no gaps):
  "VLQ6", u32 header version 1, header map
  u32 configuration version 2, u32 inner version 1, configuration root map
  user configuration: u32 version 1, map, u32 count N, N x (u32 id, map)
  gameplay state: chunks {u32 L <= 65536, L bytes}, every one but the last full, the last
    shorter; together one zlib stream at the default level ended with a sync flush: no
    final block, no Adler-32, its last bytes 00 00 FF FF
  u32 audio version 2, block A {u32 C, u32 R, R*C*4 bytes}, block B {u32 E, E*9 bytes},
    block C {u32 4, 1 byte, u64, 1 byte, u32}
  u32 application-data version 1, u32 version 1, u32 count M,
    M x (u32 name length, name, map)
With --header-only the file is a cloud metadata block: magic, header version, header map and
nothing after it. --rewrite-gameplay writes OUT: FILE with its gameplay state (either a
sync-flushed or an older, finished zlib stream) compressed again as described above.
"""
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "Libs", "DataVariant", "Tests"))
import variant_oracle  # noqa: E402  (the shared map reader)

FAILURES = []
SECTIONS = {}

BOOL, INT32, UINT32, TEXT, WIDE, LIST, INT64 = 1, 2, 3, 5, 6, 11, 20

# name, key, kind; names that are not their key's hash carry the key as a literal.
HEADER_KEYS = [
    ("TunerActive", None, BOOL),
    ("MapScriptName", None, TEXT),
    ("SavedByVersion", None, TEXT),
    ("DisplayName", None, WIDE),
    ("SaveTime", None, INT64),
    ("required mods", 0x8427AE5C, LIST),
    ("HostAurevant", 0xAF9AE4BB, TEXT),
    ("HostLeader", None, TEXT),
    ("HostEra", None, TEXT),
    ("MapScript", None, TEXT),
    ("MapSize", None, TEXT),
    ("HostDifficulty", None, TEXT),
    ("GameSpeed", None, TEXT),
    ("HostAurevantName", 0x760A632A, TEXT),
    ("HostLeaderName", None, TEXT),
    ("HostEraName", None, TEXT),
    ("MapSizeName", None, TEXT),
    ("HostDifficultyName", None, TEXT),
    ("GameSpeedName", None, TEXT),
    ("StartingTurn", None, INT32),
    ("CurrentTurn", None, INT32),
    ("GameType", None, UINT32),
    ("HostForegroundColorValue", None, UINT32),
    ("HostBackgroundColorValue", None, UINT32),
]
ALWAYS = {"SavedByVersion", "DisplayName", "SaveTime", "required mods", "StartingTurn", "CurrentTurn", "GameType"}


def fail(message):
    FAILURES.append(message)


def key_of(name, literal):
    return literal if literal is not None else zlib.crc32(name.encode()) ^ 0xFFFFFFFF


def payload(value):
    return value[2][2][1]


def text(value, wide):
    data = payload(value)
    if wide:
        return data.decode("utf-16-le").rstrip("\0")
    return data.decode("utf-8").rstrip("\0")


def check_header(entries, save_time):
    by_key = dict(entries)
    known = {key_of(name, literal): (name, kind) for name, literal, kind in HEADER_KEYS}
    for k, value in entries:
        if k not in known:
            fail("header key %08X is not a header key" % k)
            continue
        name, kind = known[k]
        if value[0] != kind:
            fail("header %s has kind %d, not %d" % (name, value[0], kind))
    for name, literal, kind in HEADER_KEYS:
        if name in ALWAYS and key_of(name, literal) not in by_key:
            fail("header lacks %s" % name)
    version = by_key.get(key_of("SavedByVersion", None))
    if version and version[0] == TEXT and not re.fullmatch(r"\d+\.\d+\.\d+\.\d+ \(\d+\)", text(version, False)):
        fail("SavedByVersion reads %r" % text(version, False))
    stamp = by_key.get(key_of("SaveTime", None))
    if save_time is not None and stamp and stamp[0] == INT64:
        (value,) = struct.unpack("<q", payload(stamp))
        if value != save_time:
            fail("SaveTime %d, expected %d" % (value, save_time))


def u32(r):
    return r.take("<I")[0]


def check_stream(data, header_only, save_time, state, older_allowed=False):
    r = variant_oracle.Reader(data)
    if r.raw(4) != b"VLQ6":
        fail("magic is not VLQ6")
        return
    if u32(r) != 1:
        fail("header version is not 1")
    check_header(variant_oracle.read_map(r), save_time)
    if header_only:
        if r.pos != len(data):
            fail("%d bytes follow the header" % (len(data) - r.pos))
        return

    if u32(r) != 2:
        fail("configuration version is not 2")
    if u32(r) != 1:
        fail("game configuration inner version is not 1")
    variant_oracle.read_map(r)
    if u32(r) != 1:
        fail("user configuration version is not 1")
    variant_oracle.read_map(r)
    for _ in range(u32(r)):
        u32(r)
        variant_oracle.read_map(r)

    gameplay_start = r.pos
    inflater = zlib.decompressobj()
    chunks = []
    state_bytes = b""
    while not inflater.eof:
        length = u32(r)
        if length > 65536:
            fail("chunk length %d at offset %d" % (length, r.pos - 4))
            return
        chunks.append(r.raw(length))
        state_bytes += inflater.decompress(chunks[-1])
        if length < 65536:
            break
    gameplay_end = r.pos
    compressed = b"".join(chunks)
    if not chunks[0]:
        fail("the first gameplay chunk is empty")
    if inflater.unused_data:
        fail("%d bytes follow the zlib end" % len(inflater.unused_data))
    if compressed[:2] != b"\x78\x9c":
        fail("the gameplay state does not start 78 9C")
    if inflater.eof and not older_allowed:
        fail("the gameplay state is a finished zlib stream (final block, Adler-32)")
    if not inflater.eof and not compressed.endswith(b"\x00\x00\xff\xff"):
        fail("the gameplay state does not end with the sync-flush marker")
    if state is not None and state_bytes != state:
        fail("the gameplay state differs from the library's (%d bytes, expected %d)" % (len(state_bytes), len(state)))
    SECTIONS["gameplay"] = (gameplay_start, gameplay_end, state_bytes)

    if u32(r) != 2:
        fail("audio version is not 2")
    columns, rows = r.take("<II")
    r.raw(columns * rows * 4)
    r.raw(u32(r) * 9)
    if u32(r) != 4:
        fail("audio block C version is not 4")
    r.raw(14)

    if u32(r) != 1:
        fail("application-data version is not 1")
    if u32(r) != 1:
        fail("named maps version is not 1")
    for _ in range(u32(r)):
        r.raw(u32(r))
        variant_oracle.read_map(r)
    if r.pos != len(data):
        fail("%d bytes after the last section" % (len(data) - r.pos))


LITERALS = {"HostAurevant": 0xAF9AE4BB, "HostAurevantName": 0x760A632A}
UNNAMED = {0x8427AE5C, 0x7E450AAC, 0x6A88E134}


def check_keys(path):
    seen = 0
    with open(path) as f:
        for line in f:
            name, value = line.split()
            value = int(value, 16)
            seen += 1
            if name == "-":
                if value not in UNNAMED:
                    fail("unnamed key %08X is not one of the fixed ones" % value)
            elif name in LITERALS:
                if value != LITERALS[name]:
                    fail("%s is %08X, not %08X" % (name, value, LITERALS[name]))
            elif value != zlib.crc32(name.encode()) ^ 0xFFFFFFFF:
                fail("%s is %08X, not its name's hash" % (name, value))
    if seen != len(HEADER_KEYS) + 3:
        fail("%d keys, expected %d" % (seen, len(HEADER_KEYS) + 3))


def frame_gameplay(state_bytes):
    """The gameplay section as a writer of the layout above makes it."""
    compressor = zlib.compressobj()
    packed = compressor.compress(state_bytes) + compressor.flush(zlib.Z_SYNC_FLUSH)
    pieces = [packed[pos:pos + 65536] for pos in range(0, len(packed), 65536)]
    if len(pieces[-1]) == 65536:
        pieces.append(b"")
    return b"".join(struct.pack("<I", len(piece)) + piece for piece in pieces)


def main(argv):
    if argv[1] == "--keys":
        check_keys(argv[2])
        for message in FAILURES:
            print("FAIL " + message)
        print("FAILED" if FAILURES else "OK")
        return 1 if FAILURES else 0
    path = argv[1]
    header_only = "--header-only" in argv
    save_time = int(argv[argv.index("--save-time") + 1]) if "--save-time" in argv else None
    state = None
    if "--state" in argv:
        with open(argv[argv.index("--state") + 1], "rb") as f:
            state = f.read()
    with open(path, "rb") as f:
        data = f.read()
    rewrite = argv[argv.index("--rewrite-gameplay") + 1] if "--rewrite-gameplay" in argv else None
    try:
        check_stream(data, header_only, save_time, state, older_allowed=rewrite is not None)
        if rewrite and not FAILURES:
            start, end, state_bytes = SECTIONS["gameplay"]
            with open(rewrite, "wb") as f:
                f.write(data[:start] + frame_gameplay(state_bytes) + data[end:])
    except (ValueError, struct.error, UnicodeDecodeError, zlib.error) as error:
        fail("the stream does not parse: %s" % error)
    for message in FAILURES:
        print("FAIL " + message)
    print("FAILED" if FAILURES else "OK")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
