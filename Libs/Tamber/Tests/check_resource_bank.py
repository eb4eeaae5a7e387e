#!/usr/bin/env python3
"""Inflates every stream of the generated resource bank with Python's zlib and checks it
against its stated sizes, its 0x78 0x9C header, the configured PEM and the precache file."""
import re
import sys
import zlib


def main(source_path, pem_path, precache_path):
    source = open(source_path, encoding="ascii").read()
    arrays = {int(m.group(1)): bytes(int(v) for v in re.findall(r"\d+", m.group(2)))
              for m in re.finditer(r"kData(\d+)\[\] = \{(.*?)\};", source, re.S)}
    rows = re.findall(r'\{"([^"]+)", "([^"]+)", (\d+)u, (\d+)u, kData(\d+)\}', source)
    if len(rows) != 5:
        sys.exit(f"expected five resources, found {len(rows)}")
    expected = {"ca-bundle.crt": open(pem_path, "rb").read(), "precache.mzq": open(precache_path, "rb").read()}
    for name, file_name, size, stored_size, index in rows:
        stored = arrays[int(index)]
        if len(stored) != int(stored_size) or stored[:2] != b"\x78\x9c":
            sys.exit(f"{name}: stored bytes do not match their stated size or header")
        plain = zlib.decompress(stored)
        if len(plain) != int(size):
            sys.exit(f"{name}: inflates to {len(plain)} bytes, stated {size}")
        if plain != expected[file_name]:
            sys.exit(f"{name}: content differs from its source file")
    if rows[0][0] != "ca-bundle" or not all(re.fullmatch(r"[0-9a-f]{32}\.precache", r[0]) for r in rows[1:]):
        sys.exit("resource names are not the bank's")
    print("resource bank: five streams inflate to their stated sizes")


if __name__ == "__main__":
    main(*sys.argv[1:4])
