#!/usr/bin/env python3
"""Independent reader and writer of the chunked zlib stream of saved games.

check STREAM EXPECTED [STREAM EXPECTED ...]
    split the chunks, check every length (1..65536), that the first payload starts with
    78 9C, and that zlib.decompress of the joined payloads (which checks the Adler-32)
    equals EXPECTED; prints OK.
make INPUT SYNC_OUTPUT FINISH_OUTPUT
    compress INPUT with compressobj() defaults, once ending with flush(Z_SYNC_FLUSH) (the
    old form) and once with flush() (finished), and write each chunked.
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
        if length == 0 or length > LIMIT:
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
            if zlib.decompress(b"".join(chunks)) != open(expected_path, "rb").read():
                print("content differs in", stream_path)
                return 1
        print("OK")
        return 0
    if argv[1] == "make":
        data = open(argv[2], "rb").read()
        for path, ending in ((argv[3], zlib.Z_SYNC_FLUSH), (argv[4], zlib.Z_FINISH)):
            comp = zlib.compressobj()
            out = comp.compress(data) + comp.flush(ending)
            with open(path, "wb") as f:
                for pos in range(0, len(out), LIMIT):
                    piece = out[pos:pos + LIMIT]
                    f.write(struct.pack("<I", len(piece)) + piece)
        print("OK")
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
