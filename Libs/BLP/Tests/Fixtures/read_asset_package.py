#!/usr/bin/env python3
"""Reads an asset package whose root is the package header at the stored offsets alone and
prints one line per record: the header's version, each entry-map element with its entry,
each resource entry of the seven vectors, each string. Uses the independent package reader of
Tools/PackageTool for the allocation table.

Usage: read_asset_package.py PACKAGE_TOOL_DIR FILE
"""
import struct
import sys

sys.path.insert(0, sys.argv[1])
from package_format import Package  # noqa: E402

# The seven resource vectors: header offset, element size, own fields after the 56 or 64 base
# bytes as (offset, struct code, name).
GPU = [(56, "I", "handle")]
KINDS = [
    ("vb", 40, 72, GPU + [(64, "I", "format"), (68, "I", "vertices")]),
    ("ib", 64, 72, GPU + [(64, "I", "bytesPerIndex"), (68, "I", "indices")]),
    ("texture", 88, 104, GPU + [(72, "4f", "scales"), (88, "H", "format"), (90, "H", "width"),
                                (92, "H", "height"), (94, "H", "depth"), (96, "H", "arraySize"),
                                (98, "B", "mips"), (99, "B", "type")]),
    ("animation", 112, 64, [(56, "Q", "file")]),
    ("blob", 136, 64, [(56, "I", "blobType")]),
    ("tbuffer", 160, 72, GPU + [(64, "I", "elements"), (68, "I", "format")]),
    ("sbuffer", 184, 72, GPU + [(64, "I", "elementSize"), (68, "I", "elements")]),
]


class AssetPackage:
    """The allocations, package strings and vectors of a package, at their stored offsets."""

    def __init__(self, data):
        self.package = Package(data)
        self.records = self.package.records()
        self.root = self.package.stripe("temp_data")

    def record(self, reference):
        number = reference & 0xFFFFFFFF
        return self.records[number - 1] if 0 < number <= len(self.records) else None

    def allocation(self, reference):
        """The bytes of an allocation and its record; no bytes for an element of a stored array."""
        r = self.record(reference)
        if r is None or r["parent"]:
            return None, r
        source = self.package.stripe("package_block" if r["stripe"] == 0 else "temp_data")
        return source[r["offset"]:r["offset"] + r["size"]], r

    def string(self, reference):
        raw, _ = self.allocation(reference)
        if raw is None:
            return ""
        _capacity, length = struct.unpack_from("<II", raw, 0)
        return raw[8:8 + length].decode()

    def vector(self, raw, at):
        block, _capacity, _pad, count, _pad2 = struct.unpack_from("<QIIII", raw, at)
        payload, _ = self.allocation(block)
        return payload, count


def main():
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    package = AssetPackage(data)
    allocation, string, vector = package.allocation, package.string, package.vector

    root = package.root
    version, = struct.unpack_from("<Q", root, 8)
    print("version", version)
    entries, count = vector(root, 16)
    for i in range(count):
        name_hash, _pad, pointer = struct.unpack_from("<IIQ", entries, i * 16)
        if pointer == 0:
            print("entry %08x none" % name_hash)
            continue
        entry, record = allocation(pointer)
        deps, ndeps = vector(entry, 8)
        pairs = ",".join("%d:%d" % struct.unpack_from("<iI", deps, d * 8) for d in range(ndeps))
        print("entry %08x %s ref=%d name=%s hash=%08x deps=%s" % (
            name_hash, record["user_type"], pointer & 0xFFFFFFFF, string(struct.unpack_from("<Q", entry, 32)[0]),
            struct.unpack_from("<I", entry, 40)[0], pairs))
    for kind, at, size, fields in KINDS:
        elements, count = vector(root, at)
        for i in range(count):
            e = elements[i * size:(i + 1) * size]
            name_ref, storage, allocator, offset, nsize, flags, name_hash = struct.unpack_from("<QQQQIII", e, 8)
            words = ["%s name=%s storage=%d allocator=%d offset=%d size=%d flags=%d hash=%08x" % (
                kind, string(name_ref), storage, allocator, offset, nsize, flags, name_hash)]
            if kind == "texture":
                words.append("class=" + string(struct.unpack_from("<Q", e, 64)[0]))
            for field_at, code, name in fields:
                value = struct.unpack_from("<" + code, e, field_at)
                words.append("%s=%s" % (name, ",".join("%g" % v for v in value)))
            print(" ".join(words))
    strings, count = vector(root, 208)
    for i in range(count):
        reference, = struct.unpack_from("<Q", strings, i * 8)
        # A pointer to a package string object, which points to its characters.
        holder, _ = allocation(reference)
        print("string", string(struct.unpack_from("<Q", holder, 0)[0]) if holder else "")


if __name__ == "__main__":
    main()
