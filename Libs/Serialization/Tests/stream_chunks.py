#!/usr/bin/env python3
"""Independent reader and writer of the chunked zlib stream of saved games.

check STREAM EXPECTED [STREAM EXPECTED ...]
    split the chunks, check that every chunk but the last holds 65536 bytes and the last
    fewer, that the first payload starts with 78 9C, that the joined payloads end with the
    sync-flush marker 00 00 FF FF and are not a finished zlib stream, and that they inflate
    to EXPECTED; prints OK.
make INPUT SYNC_OUTPUT FINISH_OUTPUT
    compress INPUT with compressobj() defaults, once ending with flush(Z_SYNC_FLUSH) (the
    form saves use: the last chunk always short, empty when the output fills its chunks)
    and once with flush() (finished, the older form), and write each chunked.
(Python starts slowly, so one run handles several files.)
"""
import struct
import sys
import zlib

LIMIT = 65536


def split(data):
    chunks, pos = [], 0
    while pos < len(data):
        if pos + 4 > len(data):
            raise ValueError("truncated length field")
        (length,) = struct.unpack_from("<I", data, pos)
        pos += 4
        if length > LIMIT:
            raise ValueError("bad chunk length %d" % length)
        if pos + length > len(data):
            raise ValueError("truncated chunk")
        chunks.append(data[pos:pos + length])
        pos += length
    return chunks


def main(argv):
    if argv[1] == "check":
        for stream_path, expected_path in zip(argv[2::2], argv[3::2]):
            chunks = split(open(stream_path, "rb").read())
            if not chunks or chunks[0][:2] != b"\x78\x9c":
                print("bad zlib header in", stream_path)
                return 1
            if any(len(c) != LIMIT for c in chunks[:-1]) or len(chunks[-1]) >= LIMIT:
                print("chunk lengths", [len(c) for c in chunks], "in", stream_path)
                return 1
            joined = b"".join(chunks)
            if not joined.endswith(b"\x00\x00\xff\xff"):
                print("no sync-flush marker at the end of", stream_path)
                return 1
            inflater = zlib.decompressobj()
            if inflater.decompress(joined) != open(expected_path, "rb").read():
                print("content differs in", stream_path)
                return 1
            if inflater.eof:
                print("a finished zlib stream in", stream_path)
                return 1
        print("OK")
        return 0
    if argv[1] == "make":
        data = open(argv[2], "rb").read()
        for path, ending in ((argv[3], zlib.Z_SYNC_FLUSH), (argv[4], zlib.Z_FINISH)):
            comp = zlib.compressobj()
            out = comp.compress(data) + comp.flush(ending)
            pieces = [out[pos:pos + LIMIT] for pos in range(0, len(out), LIMIT)]
            if ending == zlib.Z_SYNC_FLUSH and len(pieces[-1]) == LIMIT:
                pieces.append(b"")
            with open(path, "wb") as f:
                for piece in pieces:
                    f.write(struct.pack("<I", len(piece)) + piece)
        print("OK")
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
