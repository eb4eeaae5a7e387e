#!/usr/bin/env python3
"""Independent reader and writer of the variant forms, used by the C++ tests.

    variant_oracle.py DIR

Checks what the C++ side wrote into DIR and writes files for it to read back (one run,
because starting Python is slow). Prints FAIL lines for every problem, then OK or FAILED.

Binary forms (little-endian, no padding):
  typed variant  u16 code, u16 flag word, u32 count-and-flags, u32 element size, content
  variant        the same without code and flag word
  content        by flag: 0x02 VariantMap form, 0x08 nothing, 0x04 map form, 0x10 vector
                 form, 0x40 vector-map form, 0x01 owned array (size x count bytes), else an
                 inline payload of 8 bytes (0x80 Wide) or 4
  map            u32 count, then per entry u32 key and a typed variant (keys ascending)
  vector         u32 count, then typed variants
  vector map     u32 count, then per entry u32 key and a typed variant
  VariantMap     u32 count of (u32 key, i32), u32 count of (u32 key, variant)
  parameters     u32 version 1, u32 set count, per set u32 name length, name, map
"""
import json
import os
import re
import struct
import sys
import zlib

FAILURES = []


def fail(message):
    FAILURES.append(message)


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return values

    def raw(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("short")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out


def read_body(r):
    word, size = r.take("<II")
    if word & 0x02000000:
        ints = [r.take("<Ii") for _ in range(r.take("<I")[0])]
        values = [(r.take("<I")[0], read_body(r)) for _ in range(r.take("<I")[0])]
        content = ("vmap", ints, values)
    elif word & 0x08000000:
        content = ("vvec",)
    elif word & 0x04000000:
        content = ("map", read_map(r))
    elif word & 0x10000000:
        content = ("vec", [read_typed(r) for _ in range(r.take("<I")[0])])
    elif word & 0x40000000:
        content = ("vecmap", [(r.take("<I")[0], read_typed(r)) for _ in range(r.take("<I")[0])])
    elif word & 0x01000000:
        content = ("array", r.raw(size * (word & 0xFFFFFF)))
    else:
        content = ("inline", r.raw(8 if word & 0x80000000 else 4))
    return (word, size, content)


def read_typed(r):
    code, flags = r.take("<HH")
    return (code, flags, read_body(r))


def read_map(r):
    return [(r.take("<I")[0], read_typed(r)) for _ in range(r.take("<I")[0])]


def write_body(value):
    word, size, content = value
    out = struct.pack("<II", word, size)
    kind = content[0]
    if kind == "vmap":
        out += struct.pack("<I", len(content[1])) + b"".join(struct.pack("<Ii", k, v) for k, v in content[1])
        out += struct.pack("<I", len(content[2])) + b"".join(struct.pack("<I", k) + write_body(v) for k, v in content[2])
    elif kind == "map":
        out += write_map(content[1])
    elif kind == "vec":
        out += struct.pack("<I", len(content[1])) + b"".join(write_typed(v) for v in content[1])
    elif kind == "vecmap":
        out += struct.pack("<I", len(content[1])) + b"".join(struct.pack("<I", k) + write_typed(v) for k, v in content[1])
    elif kind in ("array", "inline"):
        out += content[1]
    return out


def write_typed(value):
    code, flags, body = value
    return struct.pack("<HH", code, flags) + write_body(body)


def write_map(entries):
    return struct.pack("<I", len(entries)) + b"".join(struct.pack("<I", k) + write_typed(v) for k, v in sorted(entries))


def key(name):
    return zlib.crc32(name) ^ 0xFFFFFFFF


def scalar(code, fmt, value, wide=False):
    payload = struct.pack(fmt, value)
    payload += b"\0" * ((8 if wide else 4) - len(payload))
    return (code, 0, (0x80000000 if wide else 0, 0, ("inline", payload)))


def string(text):
    data = text.encode() + b"\0"
    return (5, 0, (0x21000000 | len(data), 1, ("array", data)))


def check_binary(directory):
    for name in ("cpp_map.bin", "cpp_vector.bin", "cpp_vectormap.bin", "cpp_parameters.bin"):
        data = open(os.path.join(directory, name), "rb").read()
        r = Reader(data)
        try:
            if name == "cpp_map.bin":
                again = write_map(read_map(r))
            elif name == "cpp_vector.bin":
                again = write_typed(read_typed(r))
            elif name == "cpp_vectormap.bin":
                again = write_typed(read_typed(r))
            else:
                version, count = r.take("<II")
                if version != 1:
                    fail("parameters version %d" % version)
                again = struct.pack("<II", version, count)
                for _ in range(count):
                    (length,) = r.take("<I")
                    set_name = r.raw(length)
                    again += struct.pack("<I", length) + set_name + write_map(read_map(r))
        except (ValueError, struct.error) as error:
            fail("%s does not parse: %s" % (name, error))
            continue
        if r.pos != len(data):
            fail("%s has %d bytes left over" % (name, len(data) - r.pos))
        if again != data:
            fail("%s written again differs" % name)


def write_binary(directory):
    nested = [(key(b"DEPTH"), scalar(21, "<Q", 1 << 40, wide=True))]
    vector = [scalar(2, "<i", 1), string("v")]
    vecmap = [(9, scalar(1, "<B", 1)), (9, scalar(2, "<i", 3))]
    entries = [
        (key(b"ANSWER"), scalar(2, "<i", 42)),
        (key(b"NAME"), string("python")),
        (key(b"SPEED"), scalar(4, "<f", 1.5)),
        (key(b"NESTED"), (10, 0, (0x05000000, 0, ("map", nested)))),
        (key(b"LIST"), (11, 0, (0x11000000, 0, ("vec", vector)))),
        (key(b"ORDERED"), (22, 1, (0x41000000, 0, ("vecmap", vecmap)))),
    ]
    with open(os.path.join(directory, "py_map.bin"), "wb") as f:
        f.write(write_map(entries))
    with open(os.path.join(directory, "py_parameters.bin"), "wb") as f:
        f.write(struct.pack("<II", 1, 2))
        for set_name, body in ((b"Startup", [(key(b"A"), scalar(2, "<i", 1))]), (b"Tests", [])):
            f.write(struct.pack("<I", len(set_name)) + set_name + write_map(body))


def check_json(directory):
    text = open(os.path.join(directory, "cpp.json"), "rb").read().decode()
    document = json.loads(text, object_pairs_hook=lambda pairs: ("object", pairs))
    name_pattern = re.compile(r"^[0-9A-F]{1,8}$")

    def typed(value, where):
        if value[0] != "object" or [k for k, _ in value[1]] != ["type", "value"]:
            fail("%s is not {type, value}" % where)
            return
        kind, inner = value[1][0][1], value[1][1][1]
        if kind == "dvt_TypedVariantMap":
            members(inner, where)
        elif kind == "dvt_TypedVariantVector":
            for i, element in enumerate(inner):
                typed(element, "%s[%d]" % (where, i))

    def members(value, where):
        if value[0] != "object":
            fail("%s is not a map object" % where)
            return
        for name, member in value[1]:
            if not name_pattern.match(name):
                fail("member name %r" % name)
            typed(member, where + "/" + name)

    members(document, "")
    top = dict(document[1])
    expected_float = struct.unpack("<f", struct.pack("<f", 0.1))[0]
    if "F" not in top or top["F"][1][1][1] != expected_float:
        fail("float member F is not the float nearest 0.1")
    if "D08444C1" not in top or top["D08444C1"][1][1][1] != 2:
        fail("member D08444C1 is not Int32 2")


def write_json(directory):
    def t(kind, value):
        return {"type": kind, "value": value}

    document = {
        "1A2B": t("dvt_Int32", 5),
        "GAME": t("dvt_Int32", 6),
        "12XY": t("dvt_Int32", 7),
        "3": t("dvt_Int32", "a string"),
        "4": t("dvt_char8", 7),
        "5": t("dvt_Bool", 1),
        "6": t("dvt_TypedVariantVector", [t("dvt_Int32", 1), t("dvt_GUID", 0), t("dvt_char8", "z")]),
        "7": t("dvt_Int64", -1),
        "8": t("dvt_UInt64", 18446744073709551615),
        "9": t("dvt_Float", 0.25),
        "A": t("dvt_TypedVariantMap", {"B": t("dvt_UInt32", 4294967295)}),
        "C": {"value": 1},
        "E": t("dvt_TypedVariantMap", 3),
    }
    with open(os.path.join(directory, "py.json"), "w") as f:
        json.dump(document, f)


def hashes(directory):
    names = open(os.path.join(directory, "names.txt"), "rb").read().split(b"\n")
    with open(os.path.join(directory, "py_hashes.txt"), "w") as f:
        for name in names:
            if name:
                f.write("%08X\n" % key(name))


def main(directory):
    check_binary(directory)
    check_json(directory)
    write_binary(directory)
    write_json(directory)
    hashes(directory)
    for message in FAILURES:
        print("FAIL", message)
    print("FAILED" if FAILURES else "OK")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
