#!/usr/bin/env python3
"""Reads telemetry records written by the telemetry tests and checks them by layout alone.

record.bin: one queued record (16-byte header, then the record) holding what the test added.
"""
import struct
import sys

SLOT = 328
SLOTS = 44
RECORD = 14576


def cstr(raw):
    return raw.split(b"\0", 1)[0].decode("utf-8")


def slot(record, index):
    base = index * SLOT
    value = record[base:base + 256]
    kind = record[base + 256]
    name = cstr(record[base + 264:base + 328])
    return value, kind, name


def main(folder):
    data = open(folder + "/record.bin", "rb").read()
    assert len(data) == 0x3900, len(data)
    size, identifier, zero1, zero2 = struct.unpack_from("<IIII", data, 0)
    assert (size, identifier, zero1, zero2) == (0x3900, 1, 0, 0), (size, identifier, zero1, zero2)
    record = data[16:]
    assert len(record) == RECORD
    assert cstr(record[14432:14496]) == "Layout", cstr(record[14432:14496])
    assert cstr(record[14496:14560]) == "Checks"
    assert struct.unpack_from("<i", record, 14560)[0] == 4
    # Key slots stay free; values fill 4..43 in order.
    for index in range(4):
        assert slot(record, index)[1] == 0, index
    value, kind, name = slot(record, 4)
    assert kind == 1 and name == "N" * 63 and cstr(value) == "t" * 254, (kind, len(name), len(cstr(value)))
    value, kind, name = slot(record, 5)
    assert kind == 4 and name == "Float" and struct.unpack_from("<f", value)[0] == 0.25
    value, kind, name = slot(record, 6)
    assert kind == 3 and name == "UInt" and struct.unpack_from("<Q", value)[0] == 0xFEDCBA9876543210
    value, kind, name = slot(record, 7)
    assert kind == 2 and name == "Int" and struct.unpack_from("<q", value)[0] == -5
    for index in range(8, SLOTS):
        value, kind, name = slot(record, index)
        assert kind == 3 and name == "V%d" % index and struct.unpack_from("<Q", value)[0] == index, index
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
