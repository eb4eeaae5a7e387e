"""An independent writer and reader of the named-variable container's serialised form:
"ovar", entry count, data size (little-endian uint32), then 16-byte entries (name hash,
offset, size, signed storage code) in ascending hash order, then the payloads in entry order.

  ovar.py write FORM      writes the sample container below
  ovar.py read FORM OUT   checks a form and writes "hash offset size code hexpayload" lines
"""
import struct
import sys


def name_hash(name):
    h = 0x811C9DC5
    for b in name.encode("latin-1"):
        b = (b - 256) & 0xFFFFFFFF if b >= 0x80 else b
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def form(variables):
    """variables: (name, code, payload bytes)."""
    entries = sorted((name_hash(name), code, payload) for name, code, payload in variables)
    table, data = b"", b""
    for h, code, payload in entries:
        table += struct.pack("<IIIi", h, len(data), len(payload), code)
        data += payload
    return b"ovar" + struct.pack("<II", len(entries), len(data)) + table + data


def sample():
    inner = form([("Depth", -3, struct.pack("<I", 2)), ("Label", -1, b"inner\0")])
    records = b"".join(struct.pack("<III", i, i * 10, 0xA0 + i) for i in range(3))
    return form([
        ("Name", -1, b"Caravan\0"),
        ("Count", -3, struct.pack("<I", 0xDEADBEEF)),
        ("Total", -3, struct.pack("<Q", 0x0123456789ABCDEF)),
        ("Flag", -3, b"\x01"),
        ("Items", 12, records),
        ("Blob", 1, bytes(range(7))),
        ("Child", -2, inner),
        ("Empty", -1, b"\0"),
    ])


def read(path, out_path):
    blob = open(path, "rb").read()
    magic, count, size = struct.unpack_from("<4sII", blob, 0)
    assert magic == b"ovar", magic
    table_end = 12 + 16 * count
    assert table_end + size == len(blob), (table_end, size, len(blob))
    expected_offset, previous = 0, -1
    with open(out_path, "w") as out:
        for i in range(count):
            h, offset, length, code = struct.unpack_from("<IIIi", blob, 12 + 16 * i)
            assert h > previous, "hashes ascend"
            assert offset == expected_offset, "payloads follow each other"
            previous, expected_offset = h, offset + length
            payload = blob[table_end + offset:table_end + offset + length]
            out.write("%08x %d %d %d %s\n" % (h, offset, length, code, payload.hex() or "-"))
    assert expected_offset == size, "data size is the sum of the sizes"


if sys.argv[1] == "write":
    open(sys.argv[2], "wb").write(sample())
else:
    read(sys.argv[2], sys.argv[3])
