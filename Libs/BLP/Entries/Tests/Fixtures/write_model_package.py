#!/usr/bin/env python3
"""Writes a model package (root "ModelPackage": the 232-byte package header, then the 112-byte
fog-of-war data at 232) from the stored record layouts alone, with the independent package
writer of Tools/PackageTool. The header holds no entries and no resources.

The fog-of-war data: two materials, three batches whose 19 words are 1000 * (batch + 1) plus
the word's index (so every word is distinct), one asset of the three batches and two boxes.
Material m: base texture 10 + m, opacity texture 20 + m, no wings for material 1, no fins
for material 0; the run-time words are 0 as in every package. Box b: (b, b + 1, b + 2) to
(b + 3, b + 4, b + 5).

Usage: write_model_package.py PACKAGE_TOOL_DIR ASSET_FIXTURE_DIR OUT_FILE
"""
import struct
import sys

if __name__ == "__main__":
    sys.path.insert(0, sys.argv[1])
    sys.path.insert(0, sys.argv[2])
from package_format import VECTOR, PackageBuilder, pointer_types, type_info_package  # noqa: E402
from write_asset_package import BLOCK, VECTOR_ALLOCATOR, VIRTUAL, blp_vector, stored_layouts  # noqa: E402

FOW = "FOWMeshVisSystem::"
BATCH_WORDS = ["nVBBigData_ID", "nIBBigData_ID", "nFinsIB_ID", "nWingsIB_ID", "nFinsTBuffer_ID", "nWingsTBuffer_ID",
               "nFirstIndex", "nTriangleCount", "nFirstWingIndex", "nWingTriangleCount", "nFirstFinIndex",
               "nFinTriangleCount", "nBaseVertexIndex", None, None, "nMaterialIndex", "nGeoIndex", None, None]
# The descriptor's order, not the offset order; the words at 52, 56, 68 and 72 are not listed.
BATCH_ORDER = ["nFirstIndex", "nTriangleCount", "nFirstWingIndex", "nWingTriangleCount", "nFirstFinIndex",
               "nFinTriangleCount", "nMaterialIndex", "nGeoIndex", "nBaseVertexIndex", "nVBBigData_ID",
               "nIBBigData_ID", "nWingsIB_ID", "nFinsIB_ID", "nWingsTBuffer_ID", "nFinsTBuffer_ID"]


def layout_adders(types):
    """add(*records) appends the records not yet listed; vector(element) the pointer, block and
    vector layouts of an element type."""
    known = {t[0] for t in types}

    def add(*records):
        for r in records:
            if r[0] not in known:
                known.add(r[0])
                types.append(r)

    def vector(element):
        block = "LinearAlloc::LinearBlock<%s>" % element
        fields = [("m_kBlock", block, 0), ("m_nCurrSize", "uint32", 16)]
        add(*pointer_types(element))
        add((block, 16, 0, None, [("pBlock", "ptr64<%s>" % element, 0), ("nElements", "uint32", 8)]),
            ("Types::Vector<%s, %s>" % (element, VECTOR_ALLOCATOR), 24, 0, None, fields),
            (blp_vector(element), 24, 0, None, fields))

    return add, vector


def layouts():
    types, enums = stored_layouts()
    add, vector = layout_adders(types)

    offset = {name: 4 * i for i, name in enumerate(BATCH_WORDS) if name}
    add(("ZhqVector3", 12, 0, None, [(c, "float", 4 * i) for i, c in enumerate("xyz")]),
        (FOW + "PackageAABB", 24, 0, None, [("BBMin", "ZhqVector3", 0), ("BBMax", "ZhqVector3", 12)]),
        (FOW + "PackageAsset", 24, 0, None, [("pRuntimeBatches", "BLP::RuntimePtrVoid", 8), ("nBatchCount", "uint32", 4),
                                             ("nFirstBatch", "uint32", 0), ("nRuntimeBatches", "uint32", 16)]),
        (FOW + "PackageBatch", 76, 0, None, [(n, "uint32", offset[n]) for n in BATCH_ORDER]),
        (FOW + "PackageMaterial", 24, 0, None, [
            ("nOpacityTexture_ID", "uint32", 4), ("nBaseTexture_ID", "uint32", 0), ("bNoFins", "uint8", 21),
            ("bNoWings", "uint8", 20), ("hSPIHandleRigid", "uint32", 8), ("hSPIHandleSkinned", "uint32", 12),
            ("nReferenceCount", "uint32", 16)]))
    for record in ["PackageMaterial", "PackageBatch", "PackageAsset", "PackageAABB"]:
        vector(FOW + record)
    add((FOW + "PackageData", 112, 0, None, [
        ("Materials", blp_vector(FOW + "PackageMaterial"), 0), ("Batches", blp_vector(FOW + "PackageBatch"), 24),
        ("Assets", blp_vector(FOW + "PackageAsset"), 48), ("GeoAABBs", blp_vector(FOW + "PackageAABB"), 72),
        ("pVertexTBufferHandles", "BLP::RuntimePtrVoid", 96), ("nVBCount", "uint32", 104)]))
    header = next(t for t in types if t[0] == "BLP::Package")
    add(("ModelPackage", 344, VIRTUAL, None, header[4] + [("m_FOWPackage", FOW + "PackageData", 232)]))
    return types, enums


def main():
    b = PackageBuilder(344)

    def vector(type_name, payload, count):
        if count == 0:
            return VECTOR.pack(0, 0, 0, 0, 0)
        return VECTOR.pack(b.allocate(type_name, payload, count, stripe=BLOCK), count, 0, count, 0)

    materials = b"".join(struct.pack("<5I2B2x", 10 + m, 20 + m, 0, 0, 0, m, 1 - m) for m in range(2))
    batches = b"".join(struct.pack("<19I", *[1000 * (n + 1) + w for w in range(19)]) for n in range(3))
    assert len(batches) == 3 * 76
    assets = struct.pack("<IIQII", 0, 3, 0, 0, 0)
    boxes = b"".join(struct.pack("<6f", *[float(b_ + i) for i in range(6)]) for b_ in range(2))
    fow = (vector(FOW + "PackageMaterial", materials, 2) + vector(FOW + "PackageBatch", batches, 3) +
           vector(FOW + "PackageAsset", assets, 1) + vector(FOW + "PackageAABB", boxes, 2) + struct.pack("<QII", 0, 0, 0))
    assert len(fow) == 112
    root = struct.pack("<QQ", 0, 7) + vector("x", b"", 0) * 9
    assert len(root) == 232
    with open(sys.argv[3], "wb") as f:
        f.write(b.build("ModelPackage", root + fow, type_info_package(*layouts())))


if __name__ == "__main__":
    main()
