#!/usr/bin/env python3
"""Independent reader and writer of binary serialization packages.

Written from the format description alone (little-endian, 64-bit layouts):
preamble (16 bytes), header (72 bytes: five {start, size} stripes, then the
linker data offset, resource list offset, largest and second largest resource,
package block alignment and three record sizes), the temp data stripe with the
root at offset 0 and the 40-byte allocation records at the linker data offset,
the resource linker data stripe (type names, then 16-byte descriptors), blobs,
and a nested type-info package whose root is a TypeInfoStripe.

The writer (PackageBuilder) builds packages from stored layouts given by
hand, so tests can hand the loader packages of an older build.

qwUserData of an allocation that holds a polymorphic object is the number of a
text allocation naming the object's class; the reader shows that name as
"user_type".

Usage:
  package_format.py dump FILE         print the package as JSON
  package_format.py summary FILE      one line per record and resource
  package_format.py allocations FILE  one tab-separated line per record: number,
                                      stripe, offset, type name, qwUserData class
                                      name (or -)
  package_format.py write SAMPLE FILE write one of the sample packages below
"""
import json
import struct
import sys

PREAMBLE = struct.Struct("<IHHII")
HEADER = struct.Struct("<10I8I")
RECORD = struct.Struct("<BB4sHIIIIQQ")
DESC = struct.Struct("<IIII")
STRIPES = ["resource_linker_data", "package_block", "temp_data", "type_info", "root_type_name"]


class Package:
    def __init__(self, data, base=0):
        self.data = data
        self.base = base
        (self.version, self.pointer_size, self.alignment, self.header_size,
         self.endian) = PREAMBLE.unpack_from(data, base)
        h = HEADER.unpack_from(data, base + 16)
        self.stripes = {name: (h[2 * i], h[2 * i + 1]) for i, name in enumerate(STRIPES)}
        (self.linker_offset, self.resource_list_offset, self.largest, self.second_largest,
         self.block_alignment, self.size_stripe, self.size_alloc, self.size_desc) = h[10:]

    def stripe(self, name):
        start, size = self.stripes[name]
        return self.data[self.base + start:self.base + start + size]

    def records(self):
        temp = self.stripe("temp_data")
        out = []
        for pos in range(self.linker_offset, len(temp) - 39, 40):
            (stripe, kind, _pad, parent, offset, size, count, _pad2, user,
             name) = RECORD.unpack_from(temp, pos)
            out.append({"stripe": stripe, "kind": kind, "parent": parent, "offset": offset,
                        "size": size, "count": count, "user": user, "name_ref": name})
        for r in out:
            r["type"] = self.text(out, r["name_ref"])
            r["user_type"] = self.text(out, r["user"]) if r["user"] >> 32 == 0 else None
        return out

    def text(self, records, number):
        if number == 0 or number > len(records):
            return None
        r = records[number - 1]
        source = self.stripe("package_block" if r["stripe"] == 0 else "temp_data")
        raw = source[r["offset"]:r["offset"] + r["size"]]
        return raw.split(b"\0", 1)[0].decode("utf-8", "replace")

    def resources(self):
        linker = self.stripe("resource_linker_data")
        names = [n.decode() for n in linker[:self.resource_list_offset].split(b"\0")[:-1]] if linker else []
        descs = []
        for pos in range(self.resource_list_offset, len(linker) - 15, 16):
            offset, size, index, share = DESC.unpack_from(linker, pos)
            descs.append({"offset": offset, "size": size, "type": names[index], "share_id": share})
        return names, descs

    def root_name(self):
        raw = self.stripe("root_type_name")
        return raw.split(b"\0", 1)[0].decode() if raw else None

    def type_info(self):
        start, size = self.stripes["type_info"]
        if size == 0:
            return None
        nested = Package(self.data, self.base + start)
        return nested.read_stripe()

    def read_stripe(self):
        """The TypeInfoStripe root: vectors of TypeVersion and EnumVersion."""
        records = self.records()
        temp = self.stripe("temp_data")

        def data_of(number):
            r = records[number - 1]
            if r["parent"] and r["kind"] == 0:
                return None
            source = self.stripe("package_block" if r["stripe"] == 0 else "temp_data")
            return source[r["offset"]:r["offset"] + r["size"]], r["count"]

        def vector(raw, pos):
            block, _cap, _p, count = struct.unpack_from("<QIII", raw, pos)
            if block == 0 or count == 0:
                return b"", 0
            payload, _ = data_of(block & 0xFFFFFFFF)
            return payload, count

        def name(ref):
            return self.text(records, ref & 0xFFFFFFFF) if ref else ""

        types = []
        raw, count = vector(temp, 0)
        for i in range(count):
            t = raw[i * 56:(i + 1) * 56]
            tname, under = struct.unpack_from("<QQ", t, 0)
            fields_raw, nfields = vector(t, 16)
            _v, tsize, traits = struct.unpack_from("<III", t, 40)
            fields = []
            for f in range(nfields):
                fname, ftype, _fv, addr = struct.unpack_from("<QQII", fields_raw, f * 24)
                fields.append({"name": name(fname), "type": name(ftype), "address": addr})
            types.append({"name": name(tname), "underlying": name(under), "size": tsize,
                          "traits": traits, "fields": fields})
        enums = []
        raw, count = vector(temp, 24)
        for i in range(count):
            ename, = struct.unpack_from("<Q", raw, i * 32)
            craw, ccount = vector(raw[i * 32:(i + 1) * 32], 8)
            constants = []
            for c in range(ccount):
                cname, value = struct.unpack_from("<Qi", craw, c * 16)
                constants.append({"name": name(cname), "value": value})
            enums.append({"name": name(ename), "constants": constants})
        return {"types": types, "enums": enums}

# --- writer -----------------------------------------------------------------

VECTOR_ALLOCATOR = ("LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                    "Platform::StaticTempHeapFallbackAllocator<45, 0>>>")
TRAIT_FIXED_ARRAY, TRAIT_POINTER, TRAIT_PLAIN, TRAIT_ENUM = 1, 2, 4, 8
VECTOR = struct.Struct("<QIIII")  # pBlock, nElements, padding, m_nCurrSize, padding


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class PackageBuilder:
    """Collects allocations and resources; build() lays out the whole package.

    The root object sits at offset 0 of the temp data stripe; its bytes are
    handed to build() last, so they can hold the numbers of allocations made
    before."""

    def __init__(self, root_size):
        self.stripes = [bytearray(), bytearray(align(root_size, 16))]
        self.records = []
        self.texts = {}
        self.block_alignment = 16
        self.resource_types = []
        self.resources = []  # (type index, blob or None for a reference, share id)

    def allocate(self, type_name, data, count, stripe=1, alignment=16, user=0):
        """Stores `count` elements of `type_name`; returns the allocation number. `user` is the
        qwUserData word (for a polymorphic object, the number of a text naming its class)."""
        buf = self.stripes[stripe]
        offset = align(len(buf), alignment)
        buf.extend(b"\0" * (offset - len(buf)))
        buf.extend(data)
        if stripe == 0:
            self.block_alignment = max(self.block_alignment, alignment)
        number = self._record(stripe, 0, 0, offset, len(data), count, type_name)
        self.records[number - 1]["user"] = user
        return number

    def element(self, parent, index):
        """A reference to element `index` of a stored array."""
        p = self.records[parent - 1]
        return self._record(p["stripe"], 0, parent, index, p["size"], p["count"], p["type"])

    def text(self, value):
        """A String::Global field: 0 for the empty text, else a char allocation."""
        if value == "":
            return 0
        if value not in self.texts:
            raw = value.encode() + b"\0"
            self.texts[value] = self.allocate("char", raw, len(raw))
        return self.texts[value]

    def resource(self, type_name, blob, share_id=0):
        """A resource descriptor (blob None: a reference to a shared one); returns its number."""
        if type_name not in self.resource_types:
            self.resource_types.append(type_name)
        self.resources.append((self.resource_types.index(type_name), blob, share_id))
        return len(self.resources)

    def _record(self, stripe, kind, parent, offset, size, count, type_name):
        self.records.append({"stripe": stripe, "kind": kind, "parent": parent, "offset": offset,
                             "size": size, "count": count, "type": type_name})
        return len(self.records)

    def build(self, root_type, root_bytes, type_info=b"", version=5, root_name=True):
        temp = self.stripes[1]
        temp[0:len(root_bytes)] = root_bytes
        i = 0
        while i < len(self.records):  # naming a type may add its text
            self.records[i]["name_ref"] = self.text(self.records[i]["type"])
            i += 1
        table_offset = align(len(temp), 16)
        temp.extend(b"\0" * (table_offset - len(temp)))
        for r in self.records:
            temp.extend(RECORD.pack(r["stripe"], r["kind"], b"\0" * 4, r["parent"], r["offset"],
                                    r["size"], r["count"], 0, r.get("user", 0), r["name_ref"]))

        names = b"".join(n.encode() + b"\0" for n in self.resource_types)
        descs, blobs, sizes = bytearray(), bytearray(), [0, 0]
        for index, blob, share in self.resources:
            if blob is None:
                descs += DESC.pack(0, 0, index, share)
            else:
                descs += DESC.pack(len(blobs), len(blob), index, share)
                blobs += blob
                sizes.append(len(blob))
        sizes.sort(reverse=True)

        out = bytearray(16 + 72)
        stripes = {}

        def place(name, data, alignment=16):
            if not data:
                stripes[name] = (0, 0)
                return
            start = align(len(out), alignment)
            out.extend(b"\0" * (start - len(out)))
            out.extend(data)
            stripes[name] = (start, len(data))

        place("root_type_name", root_type.encode() + b"\0" if root_name else b"")
        place("resource_linker_data", names + descs)
        out.extend(blobs)  # the blobs start where the linker data stripe ends
        place("package_block", self.stripes[0], self.block_alignment)
        place("temp_data", temp)
        place("type_info", type_info)
        out[0:16] = PREAMBLE.pack(version, 8, 8, 72, 1)
        out[16:88] = HEADER.pack(*[v for n in STRIPES for v in stripes[n]], table_offset, len(names),
                                 sizes[0], sizes[1], self.block_alignment, 48, 40, 16)
        return bytes(out)


def type_info_package(types, enums):
    """A nested package whose root is a TypeInfoStripe describing stored layouts.

    types: (name, size, traits, underlying name or None, [(field, type name, address)])
    enums: (name, [(constant name, value)])"""
    b = PackageBuilder(48)

    def vector(element_type, payload, count):
        if count == 0:
            return VECTOR.pack(0, 0, 0, 0, 0)
        return VECTOR.pack(b.allocate(element_type, payload, count, stripe=0), count, 0, count, 0)

    type_bytes = bytearray()
    for name, size, traits, underlying, fields in types:
        field_bytes = b"".join(struct.pack("<QQII", b.text(f), b.text(t), 1, a) for f, t, a in fields)
        type_bytes += struct.pack("<QQ", b.text(name), b.text(underlying or ""))
        type_bytes += vector("TypeInfoStripe::FieldVersion", field_bytes, len(fields))
        type_bytes += struct.pack("<IIII", 1, size, traits, 0)
    enum_bytes = bytearray()
    for name, constants in enums:
        constant_bytes = b"".join(struct.pack("<Qi4x", b.text(c), v) for c, v in constants)
        enum_bytes += struct.pack("<Q", b.text(name))
        enum_bytes += vector("TypeInfoStripe::EnumVersion::EnumConstant", constant_bytes, len(constants))
    root = (vector("TypeInfoStripe::TypeVersion", type_bytes, len(types)) +
            vector("TypeInfoStripe::EnumVersion", enum_bytes, len(enums)))
    return b.build("TypeInfoStripe", root)


def pointer_types(t):
    """The stored records of "T*", Ptr64Support::Storage<T> and ptr64<T>."""
    return [(t + "*", 8, TRAIT_POINTER, None, []),
            ("Ptr64Support::Storage<%s>" % t, 8, 0, None, [("ptr", t + "*", 0)]),
            ("ptr64<%s>" % t, 8, 0, None, [("m_Storage", "Ptr64Support::Storage<%s>" % t, 0)])]


def vector_name(t):
    return "Types::Vector<%s, %s>" % (t, VECTOR_ALLOCATOR)


def vector_types(t):
    return pointer_types(t) + [
        ("LinearAlloc::LinearBlock<%s>" % t, 16, 0, None, [("pBlock", "ptr64<%s>" % t, 0), ("nElements", "uint32", 8)]),
        (vector_name(t), 24, 0, None, [("m_kBlock", "LinearAlloc::LinearBlock<%s>" % t, 0), ("m_nCurrSize", "uint32", 16)])]


def standard_types():
    """Primitives, strings and the allocation record, as every package needs them."""
    types = [(n, s, TRAIT_PLAIN, None, []) for n, s in
             [("char", 1), ("uint8", 1), ("uint16", 2), ("int32", 4), ("uint32", 4), ("uint64", 8), ("float", 4)]]
    types += pointer_types("char")
    types += [("String::Global", 8, 0, None, [("m_sz", "ptr64<char>", 0)]),
              ("uint8[4]", 4, TRAIT_FIXED_ARRAY, "uint8", []),
              ("Serialization::PackageAllocation", 40, 0, None, [
                  ("byStripe", "uint8", 0), ("byAllocType", "uint8", 1), ("byPadding", "uint8[4]", 2),
                  ("wParentAlloc", "uint16", 6), ("dwOffset", "uint32", 8), ("dwAllocSize", "uint32", 12),
                  ("dwElementCount", "uint32", 16), ("qwUserData", "uint64", 24), ("sTypeName", "String::Global", 32)])]
    return types


def sample_older_layout(added_field=False):
    """A PkgOld::Record as an older build wrote it: fields in other places, a field
    ("obsolete") that is gone now, the enum PkgOld::Mood numbered 10/20/30, two
    PkgTest::Handle resources (blobs 11 and 22). With added_field the stored
    record lacks "title", which the current build has."""
    item = "PkgOld::Item"
    record_fields = [("count", "int32", 0), ("obsolete", "int32", 4), ("item", "ptr64<%s>" % item, 8),
                     ("title", "String::Global", 16), ("mood", "PkgOld::Mood", 24), ("first", "PkgTest::Handle", 28),
                     ("items", vector_name(item), 32), ("second", "PkgTest::Handle", 56)]
    if added_field:
        record_fields = [f for f in record_fields if f[0] != "title"]
    types = standard_types() + vector_types(item) + [
        (item, 16, 0, None, [("label", "String::Global", 0), ("weight", "int32", 8)]),
        ("PkgOld::Mood", 4, TRAIT_ENUM, "int32", []),
        ("PkgTest::Handle", 4, 0, None, [("id", "uint32", 0)]),
        ("PkgOld::Record", 64, 0, None, record_fields)]
    enums = [("PkgOld::Mood", [("PkgOld::Calm", 10), ("PkgOld::Angry", 20), ("PkgOld::Sleepy", 30)])]

    b = PackageBuilder(64)

    def item_bytes(label, weight):
        return struct.pack("<Qi4x", b.text(label), weight)

    items = b.allocate(item, item_bytes("alpha", 1) + item_bytes("beta", 2) + item_bytes("", 3), 3, stripe=0)
    single = b.allocate(item, item_bytes("alpha", 99), 1)
    first = b.resource("PkgTest::Handle", struct.pack("<I", 11))
    second = b.resource("PkgTest::Handle", struct.pack("<I", 22))
    root = struct.pack("<iiQQiI", 17, 12345, single, b.text("older record"), 30, first)
    root += VECTOR.pack(items, 3, 0, 3, 0) + struct.pack("<I4x", second)
    return b.build("PkgOld::Record", root, type_info_package(types, enums))


SAMPLES = {
    "older-layout": lambda: sample_older_layout(False),
    "added-field": lambda: sample_older_layout(True),
}


def dump(path):
    data = open(path, "rb").read()
    p = Package(data)
    names, descs = p.resources()
    out = {
        "preamble": {"version": p.version, "pointer_size": p.pointer_size, "alignment": p.alignment,
                     "header_size": p.header_size, "endian": p.endian},
        "stripes": p.stripes, "linker_offset": p.linker_offset, "block_alignment": p.block_alignment,
        "largest_resource": p.largest, "root": p.root_name(), "records": p.records(),
        "resource_types": names, "resources": descs, "type_info": p.type_info(),
    }
    json.dump(out, sys.stdout, indent=1)


def summary(path):
    p = Package(open(path, "rb").read())
    print("root %s version %d records %d" % (p.root_name(), p.version, len(p.records())))
    for i, r in enumerate(p.records(), 1):
        print("record %d stripe %d kind %d parent %d offset %d size %d count %d type %s" % (
            i, r["stripe"], r["kind"], r["parent"], r["offset"], r["size"], r["count"], r["type"]))
    names, descs = p.resources()
    for d in descs:
        print("resource type %s size %d share %d" % (d["type"], d["size"], d["share_id"]))
    info = p.type_info()
    if info:
        print("typeinfo types %d enums %d" % (len(info["types"]), len(info["enums"])))


def allocations(path):
    p = Package(open(path, "rb").read())
    for i, r in enumerate(p.records(), 1):
        print("%d\t%d\t%d\t%s\t%s" % (i, r["stripe"], r["offset"], r["type"], r["user_type"] or "-"))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "summary":
        summary(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "allocations":
        allocations(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "write" and sys.argv[2] in SAMPLES:
        with open(sys.argv[3], "wb") as f:
            f.write(SAMPLES[sys.argv[2]]())
    else:
        print(__doc__)
        sys.exit(2)
