#!/usr/bin/env python3
"""Writes a small asset package whose root is the package header, from the stored record
layouts alone, with the independent package writer of Tools/PackageTool; its type-info stripe
describes those layouts (offsets of every field, bases' fields included). The graph is the package tests' sample: content version
42; entry map "Scout" and "Scout2" naming one BLP::PackageAssetEntry (needing TEXTURE 0 and
VB 0) and "Ghost" naming none; one resource entry of each of the seven kinds; strings "alpha"
and "beta".

Usage: write_asset_package.py PACKAGE_TOOL_DIR OUT_FILE
"""
import struct
import sys

sys.path.insert(0, sys.argv[1])
from package_format import (TRAIT_ENUM, TRAIT_POINTER, VECTOR, PackageBuilder, pointer_types,  # noqa: E402
                            standard_types, type_info_package)

PACKAGE_STRING = ("String::BasicT<Serialization::StaticPackageAllocator<"
                  "Platform::StaticHeapAllocator<5, 0>>, String::ASCII>")
# The allocator of package vectors (package heap 52).
VECTOR_ALLOCATOR = ("LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                    "Platform::StaticHeapAllocator<52, 0>>>")
BLOCK = 0  # the package block stripe
VIRTUAL = 16  # the type trait of a class with a virtual-table word
RESOURCES = ["BLP::VertexBufferEntry", "BLP::IndexBufferEntry", "BLP::TextureEntry", "BLP::AnimationEntry",
             "BLP::BlobEntry", "BLP::TBufferEntry", "BLP::StructuredBufferEntry"]
BIG_DATA_TYPES = ["VB", "IB", "TEXTURE", "ANIMATION", "BLOB", "TBUFFER", "STRUCTUREDBUFFER"]


def blp_vector(t):
    return "BLP::BLPVector<%s>" % t


def stored_layouts():
    """The type-info stripe's types and enums for every record the header reaches."""
    void = "Types::Ptr64Support::VoidType"
    ptr = "BLP::BLPPtr<%s>"
    big_data = [("m_Name", PACKAGE_STRING, 8), ("m_pStorage", "BLP::RuntimePtrVoid", 16),
                ("m_pAllocator", "BLP::RuntimePtrVoid", 24), ("m_nOffset", "uint64", 32), ("m_nSize", "uint32", 40),
                ("m_mFlags", "uint32", 44), ("m_nNameHash", "uint32", 48)]
    gpu = big_data + [("m_hGraphicsHandle", "uint32", 56)]
    records = {
        "BLP::BigDataEntry": (56, big_data),
        "BLP::GPUResourceEntry": (64, gpu),
        "BLP::VertexBufferEntry": (72, gpu + [("m_nFormat", "uint32", 64), ("m_nVertexCount", "uint32", 68)]),
        "BLP::IndexBufferEntry": (72, gpu + [("m_nBytesPerIndex", "uint32", 64), ("m_nIndexCount", "uint32", 68)]),
        "BLP::TextureEntry": (104, gpu + [("m_TextureClass", PACKAGE_STRING, 64), ("m_vChannelScales", "ZhqVector4", 72),
                                          ("m_eFormat", "uint16", 88), ("m_nWidth", "uint16", 90),
                                          ("m_nHeight", "uint16", 92), ("m_nDepth", "uint16", 94),
                                          ("m_nArraySize", "uint16", 96), ("m_nMips", "uint8", 98),
                                          ("m_eType", "uint8", 99)]),
        "BLP::AnimationEntry": (64, big_data + [("m_pAnimationFile", "BLP::RuntimePtrVoid", 56)]),
        "BLP::BlobEntry": (64, big_data + [("m_nBlobType", "uint32", 56)]),
        "BLP::TBufferEntry": (72, gpu + [("m_nElementCount", "uint32", 64), ("m_eFormat", "uint32", 68)]),
        "BLP::StructuredBufferEntry": (72, gpu + [("m_nElementSize", "uint32", 64), ("m_nElementCount", "uint32", 68)]),
        "BLP::PackageAssetEntry": (48, [("m_BigData", blp_vector("BLP::BigDataDependency"), 8),
                                        ("m_Name", PACKAGE_STRING, 32), ("m_nNameHash", "uint32", 40)]),
        "BLP::Package": (232, [("m_nContentVersionNumber", "uint64", 8), ("m_Entries", blp_vector("BLP::Package::EntryMap"), 16)] +
                         [(field, blp_vector(t), 40 + 24 * i) for i, (field, t) in enumerate(zip(
                             ["m_VBs", "m_IBs", "m_Textures", "m_Animations", "m_Blobs", "m_TBuffers",
                              "m_StructuredBuffers"], RESOURCES))] +
                         [("m_StringTable", blp_vector(ptr % PACKAGE_STRING), 208)]),
    }
    types = standard_types()
    for name, (size, fields) in records.items():
        types.append((name, size, VIRTUAL, None, fields))
    types += [("BLP::Package::EntryMap", 16, 0, None, [("nNameHash", "uint32", 0),
                                                       ("pEntry", ptr % "BLP::PackageAssetEntry", 8)]),
              ("BLP::BigDataDependency", 8, 0, None, [("eType", "BLP::BigDataType", 0), ("nIndex", "uint32", 4)]),
              ("BLP::BigDataType", 4, TRAIT_ENUM, "int32", []),
              ("ZhqVector4", 16, 0, None, [(c, "float", 4 * i) for i, c in enumerate("xyzw")]),
              (PACKAGE_STRING, 8, 0, None, [("m_sz", "ptr64<char>", 0)]),
              ("BLP::RuntimePtrVoid", 8, 0, None, [("m_p", "ptr64<%s>" % void, 0)]),
              ("void*", 8, TRAIT_POINTER, None, []),
              ("Ptr64Support::Storage<void>", 8, 0, None, [("ptr", "void*", 0)]),
              ("ptr64<%s>" % void, 8, 0, None, [("m_Storage", "Ptr64Support::Storage<void>", 0)])]
    # Pointers the header follows by class name, and every vector's element type.
    for target in ["BLP::PackageAssetEntry", PACKAGE_STRING]:
        storage = [("m_Storage", "Ptr64Support::Storage<%s>" % target, 0)]
        types += pointer_types(target) + [("PackagePtr64<%s>" % target, 8, 0, None, storage),
                                          (ptr % target, 8, 0, None, storage)]
    for element in RESOURCES + ["BLP::Package::EntryMap", "BLP::BigDataDependency", ptr % PACKAGE_STRING]:
        block = "LinearAlloc::LinearBlock<%s>" % element
        fields = [("m_kBlock", block, 0), ("m_nCurrSize", "uint32", 16)]
        stored = pointer_types(element) + [
            (block, 16, 0, None, [("pBlock", "ptr64<%s>" % element, 0), ("nElements", "uint32", 8)]),
            ("Types::Vector<%s, %s>" % (element, VECTOR_ALLOCATOR), 24, 0, None, fields),
            (blp_vector(element), 24, 0, None, fields)]
        types += [t for t in stored if not any(t[0] == u[0] for u in types)]
    enums = [("BLP::BigDataType", [(n, v) for v, n in enumerate(BIG_DATA_TYPES)])]
    return types, enums


def fnv1a(text):
    # Entry names: the published FNV-1a, bytes unsigned.
    h = 0x811C9DC5
    for byte in text.encode():
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


def name_hash(text):
    # Class and state names: FNV-1a with each byte sign-extended.
    h = 0x811C9DC5
    for byte in text.encode():
        signed = byte - 256 if byte > 127 else byte
        h = ((h ^ (signed & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return h


def main():
    b = PackageBuilder(232)

    def string(text):
        """A package string: capacity, length, the characters and a zero."""
        raw = text.encode()
        return b.allocate("char", struct.pack("<II", len(raw) + 1, len(raw)) + raw + b"\0",
                          len(raw) + 9, stripe=BLOCK)

    def vector(type_name, payload, count):
        if count == 0:
            return VECTOR.pack(0, 0, 0, 0, 0)
        return VECTOR.pack(b.allocate(type_name, payload, count, stripe=BLOCK), count, 0, count, 0)

    def big_data(name, size, flags=0):
        """The 56 bytes every resource entry starts with (the virtual-table word stored as 0)."""
        return struct.pack("<QQQQQIIII", 0, string(name), 0, 0, size * 16, size, flags, fnv1a(name), 0)

    def gpu(name, size, handle=0, flags=0):
        return big_data(name, size, flags) + struct.pack("<II", handle, 0)

    # The one asset entry: virtual-table word, big-data dependencies, name, name hash, padding.
    dependencies = struct.pack("<iIiI", 2, 0, 0, 0)
    entry = (struct.pack("<Q", 0) + vector("BLP::BigDataDependency", dependencies, 2) +
             struct.pack("<QII", string("Scout"), fnv1a("Scout"), 0))
    scout = b.allocate("BLP::PackageAssetEntry", entry, 1, stripe=BLOCK, user=b.text("BLP::PackageAssetEntry"))
    entry_map = (struct.pack("<IIQ", fnv1a("Scout"), 0, scout) + struct.pack("<IIQ", fnv1a("Scout2"), 0, scout) +
                 struct.pack("<IIQ", fnv1a("Ghost"), 0, 0))

    texture = (gpu("tex", 88, flags=2) + struct.pack("<Q", string("Terrain")) +
               struct.pack("<4f", 0.5, 1.0, 2.0, 4.0) + struct.pack("<HHHHHBB4x", 28, 4, 4, 1, 1, 3, 0))
    kinds = [
        ("BLP::VertexBufferEntry", gpu("vb", 96, handle=11) + struct.pack("<II", 5, 4)),
        ("BLP::IndexBufferEntry", gpu("ib", 12) + struct.pack("<II", 2, 6)),
        ("BLP::TextureEntry", texture),
        ("BLP::AnimationEntry", big_data("anim", 32) + struct.pack("<Q", 0)),
        ("BLP::BlobEntry", big_data("blob", 8) + struct.pack("<II", 3, 0)),
        ("BLP::TBufferEntry", gpu("tbuf", 40) + struct.pack("<II", 10, 41)),
        ("BLP::StructuredBufferEntry", gpu("sbuf", 48) + struct.pack("<II", 12, 4)),
    ]

    def table_string(text):
        holder = b.allocate(PACKAGE_STRING, struct.pack("<Q", string(text)), 1, stripe=BLOCK)
        return struct.pack("<Q", holder)

    strings = table_string("alpha") + table_string("beta")

    root = struct.pack("<QQ", 0, 42) + vector("BLP::Package::EntryMap", entry_map, 3)
    for type_name, payload in kinds:
        root += vector(type_name, payload, 1)
    root += vector("BLP::BLPPtr<%s>" % PACKAGE_STRING, strings, 2)
    assert len(root) == 232, len(root)
    with open(sys.argv[2], "wb") as f:
        f.write(b.build("BLP::Package", root, type_info_package(*stored_layouts())))


if __name__ == "__main__":
    main()
