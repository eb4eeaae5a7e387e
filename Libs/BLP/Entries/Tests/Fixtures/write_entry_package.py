#!/usr/bin/env python3
"""Writes an asset package holding one landmark entry and one light entry, from the stored
record layouts alone, with the independent package writer of Tools/PackageTool. Its header
has one vertex buffer, one index buffer and one texture entry.

"Tower" (LandmarkPackageEntry): no model or behaviour descriptions, one bounding box, the
state-name hash of "Built", one decal (model 1, priority 0.5, extent (-1, -2)-(3, 4), vertex
buffer 0, index buffer 0, base colour texture 0, the other textures none, specular in big
data), an obstruction outline and triangulation of the three corners of a unit triangle, one
attachment point "Flag" with "Height" 2.0.
"Lamp" (LightPackageEntry): class hash of "Generic_PointLight", "Color" (255, 128, 0),
"Intensity" 2.0, "Radius" 40.0.

Usage: write_entry_package.py PACKAGE_TOOL_DIR ASSET_FIXTURE_DIR OUT_FILE
"""
import struct
import sys

sys.path.insert(0, sys.argv[1])
sys.path.insert(0, sys.argv[2])
from package_format import (TRAIT_ENUM, TRAIT_FIXED_ARRAY, TRAIT_PLAIN, VECTOR, PackageBuilder,  # noqa: E402
                            pointer_types, type_info_package)
from write_asset_package import (BLOCK, PACKAGE_STRING, VECTOR_ALLOCATOR, VIRTUAL, blp_vector, fnv1a,  # noqa: E402
                                 name_hash, stored_layouts)

PTR = "BLP::BLPPtr<%s>"
ASSET_FIELDS = [("m_BigData", blp_vector("BLP::BigDataDependency"), 8), ("m_Name", PACKAGE_STRING, 32),
                ("m_nNameHash", "uint32", 40)]
MODEL_FIELDS = ASSET_FIELDS + [
    ("m_ModelDesc", blp_vector("ZhqModel::ContainerDesc"), 48),
    ("m_BehaviorDesc", blp_vector("ZhqModelFramework::BehaviorDesc"), 72),
    ("m_ModelAABBs", blp_vector("ZhqBoundBox"), 96),
    ("m_pFOWAsset", PTR % "FOWMeshVisSystem::PackageAsset", 120),
    ("m_AssetStateNames", blp_vector("uint32"), 128)]
LANDMARK_FIELDS = MODEL_FIELDS + [
    ("m_DecalDescs", blp_vector("DecalDesc"), 152), ("m_Obstruction", "ObstructionProfileGeometry", 176),
    ("m_AttachmentPointCookData", blp_vector("AttachmentPointCookData"), 272)]
BEHAVIOR = "ZhqModelFramework::BehaviorDesc"
CONTAINER = "ZhqModel::ContainerDesc"
VALUE_FIELDS = [("m_eType", "BLP::ValueType", 8), ("m_pParamName", PTR % PACKAGE_STRING, 16)]
VALUE_KINDS = ["FLOAT", "INT", "BOOL", "RGB", "STRING", "OBJECT", "COORD2D", "COORD3D", "BLP_ENTRY", "ARTDEF_REF",
               "COLLECTION"]


def entry_layouts():
    """The asset header's layouts and those the landmark and the light reach."""
    types, enums = stored_layouts()
    known = {t[0] for t in types}

    def add(*records):
        for r in records:
            if r[0] not in known:
                known.add(r[0])
                types.append(r)

    def pointer(target, virtual=False):
        storage = [("m_Storage", "Ptr64Support::Storage<%s>" % target, 0)]
        add(*pointer_types(target))
        add(("PackagePtr64<%s>" % target, 8, 0, None, storage), (PTR % target, 8, 0, None, storage))

    def vector(element):
        block = "LinearAlloc::LinearBlock<%s>" % element
        fields = [("m_kBlock", block, 0), ("m_nCurrSize", "uint32", 16)]
        add(*pointer_types(element))
        add((block, 16, 0, None, [("pBlock", "ptr64<%s>" % element, 0), ("nElements", "uint32", 8)]),
            ("Types::Vector<%s, %s>" % (element, VECTOR_ALLOCATOR), 24, 0, None, fields),
            (blp_vector(element), 24, 0, None, fields))

    def words(name, count):
        array = "uint32[%d]" % count
        add((array, 4 * count, TRAIT_FIXED_ARRAY, "uint32", []), (name, 4 * count, 0, None, [("m_Words", array, 0)]))

    add(("bool", 1, TRAIT_PLAIN, None, []), ("int16", 2, TRAIT_PLAIN, None, []))
    add(("ZhqVector2", 8, 0, None, [("x", "float", 0), ("y", "float", 4)]),
        ("ZhqVector3", 12, 0, None, [(c, "float", 4 * i) for i, c in enumerate("xyz")]),
        ("ZhqUInt2", 8, 0, None, [("i", "uint32", 0), ("j", "uint32", 4)]),
        ("ZhqRect", 16, 0, None, [("m_v2Min", "ZhqVector2", 0), ("m_v2Max", "ZhqVector2", 8)]),
        ("ZhqBoundBox", 24, 0, None, [("m_v3Min", "ZhqVector3", 0), ("m_v3Max", "ZhqVector3", 12)]))

    # The entries, each with its bases' fields.
    add(("ModelPackageEntry", 152, VIRTUAL, None, MODEL_FIELDS),
        ("LandmarkPackageEntry", 296, VIRTUAL, None, LANDMARK_FIELDS),
        ("LightPackageEntry", 80, VIRTUAL, None,
         ASSET_FIELDS + [("m_nClassNameHash", "uint32", 48), ("m_ValueSet", "BLP::ValueSet", 56)]))

    # Model descriptions, user data and behaviours (empty here, but their layouts are named).
    collection = "ZhqModel::UserDataCollection"
    add((collection, 24, 0, None, [("m_Data", blp_vector(PTR % "ZhqModel::IUserData"), 0)]),
        ("ZhqModel::IUserData", 8, VIRTUAL, None, []))
    pointer("ZhqModel::IUserData")
    vector(PTR % "ZhqModel::IUserData")
    parts = {"Material": (24, [("m_UserData", collection, 0)]),
             "Mesh": (40, [("m_UserData", collection, 0), ("m_nGroupStart", "uint32", 24),
                           ("m_nGroupCount", "uint32", 28), ("m_nBoundBones", "uint32", 32)]),
             "Model": (32, [("m_UserData", collection, 0), ("m_nMeshStart", "uint32", 24),
                            ("m_nMeshCount", "uint32", 28)]),
             "PrimGroup": (32, [("m_nStateMask", "uint32", 0), ("m_nMaterialID", "uint32", 4),
                                ("m_UserData", collection, 8)])}
    for part, (size, fields) in parts.items():
        add(("%s::%s" % (CONTAINER, part), size, 0, None, fields))
        vector("%s::%s" % (CONTAINER, part))
    add((CONTAINER, 152, 0, None, [("m_AssetClassName", PACKAGE_STRING, 0), ("m_AssetStates", blp_vector("uint32"), 8),
                                    ("m_Models", blp_vector(CONTAINER + "::Model"), 32),
                                    ("m_Meshes", blp_vector(CONTAINER + "::Mesh"), 56),
                                    ("m_PrimGroups", blp_vector(CONTAINER + "::PrimGroup"), 80),
                                    ("m_Materials", blp_vector(CONTAINER + "::Material"), 104),
                                    ("m_UserData", collection, 128)]))
    def package_vector(element):
        """The behaviour records' vectors: the engine vector over the package policy."""
        name = "Types::Vector<%s, Types::LinearAlloc::DefaultPackage>" % element
        block = "LinearAlloc::LinearBlock<%s>" % element
        add(*pointer_types(element))
        add((block, 16, 0, None, [("pBlock", "ptr64<%s>" % element, 0), ("nElements", "uint32", 8)]),
            (name, 24, 0, None, [("m_kBlock", block, 0), ("m_nCurrSize", "uint32", 16)]))
        return name

    def plain(name, size, fields):
        add((name, size, 0, None, fields))
        return package_vector(name)

    u8, u16, u32 = "uint8", "uint16", "uint32"
    add((u8, 1, TRAIT_PLAIN, None, []), (u16, 2, TRAIT_PLAIN, None, []))
    add(("uint32[2]", 8, TRAIT_FIXED_ARRAY, u32, []))
    triggers = plain("TimelineSet::Trigger", 28, [("StartTime", "float", 4), ("Duration", "float", 8),
                                                  ("SpecialBoneIndex", u32, 12),
                                                  ("AttachmentPointNameHash", u32, 16), ("Data", "uint32[2]", 20)])
    timelines = plain("TimelineSet::Timeline", 24, [("TimelineID", PACKAGE_STRING, 0), ("TriggerStart", u32, 8),
                                                    ("TriggerCount", u32, 12), ("Duration", "float", 16)])
    animations = plain(BEHAVIOR + "::AnimationDesc", 8, [("nSourceType", u32, 0), ("nSourceIndex", u32, 4)])
    labels = plain("Types::pair<uint32,uint32>", 8, [("first", u32, 0), ("second", u32, 4)])
    bindings = plain(BEHAVIOR + "::MeshBinding", 20, [
        ("nFromSkeleton", u8, 0), ("nToSkeleton", u8, 1), ("nToStart", u32, 4), ("nFromStart", u32, 8),
        ("nFromCount", u16, 12), ("nToCount", u16, 14), ("nTransformElementsPerBone", u8, 2),
        ("nStateMask", u32, 16), ("_PAD", u8, 3)])
    infos = plain(BEHAVIOR + "::ModelInfo", 16, [
        ("nBoneLabelCount", u16, 2), ("nBoneLabelStart", u16, 0), ("nSpecialBoneStart", u16, 4),
        ("nSpecialBoneCount", u16, 6), ("nMeshBindingStart", u16, 8), ("nMeshBindingCount", u16, 10),
        ("nStateMask", u32, 12)])
    slots = plain(BEHAVIOR + "::SlotBinding", 4, [("nSlotIndex", u16, 0), ("nItemIndex", u16, 2)])
    rows = [("mRow%d" % i, "ZhqVector4", 16 * i) for i in range(4)]
    add(("ZhqVector4", 16, 0, None, [(c, "float", 4 * i) for i, c in enumerate("xyzw")]))
    matrices = plain("ZhqMatrixRow", 64, rows)
    bones = package_vector("int32")
    # The kit models stay unnamed here: the behaviour holds none.
    models = package_vector("PackagePtr64<Granny::PackageModel>")
    add(("TimelineSet", 56, 0, None, [("Triggers", triggers, 8), ("Timelines", timelines, 32),
                                       ("Name", PACKAGE_STRING, 0)]),
        (BEHAVIOR, 288, 0, None, [
            ("m_pDSG", "BLP::RuntimePtrVoid", 0), ("m_Timelines", "TimelineSet", 8),
            ("m_Animations", animations, 64), ("m_SpecialBoneIDs", bones, 88),
            ("m_SpecialBoneOffsets", matrices, 112), ("m_MeshBindingBoneIDs", bones, 136),
            ("m_BoneLabels", labels, 160), ("m_MeshBindings", bindings, 184),
            ("m_SlotBindings", slots, 208), ("m_ModelInfo", infos, 232),
            ("m_GrannyModels", models, 256)]))
    for element in [CONTAINER, BEHAVIOR, "ZhqBoundBox", "uint32", "int32", "DecalDesc", "ZhqVector2", "ZhqUInt2",
                    "uint16", "AttachmentPointCookData"]:
        vector(element)
    add(("FOWMeshVisSystem::PackageAsset", 24, 0, None, [
        ("pRuntimeBatches", "BLP::RuntimePtrVoid", 8), ("nBatchCount", "uint32", 4), ("nFirstBatch", "uint32", 0),
        ("nRuntimeBatches", "uint32", 16)]))
    pointer("FOWMeshVisSystem::PackageAsset")

    # Decals, the obstruction profile and attachment points.
    decal = [(n, "uint32", 4 * i) for i, n in enumerate(["nModelIndex", "nIndexInModel", "ePrimType",
                                                           "nStateVisibilityMask"])]
    decal += [("fDecalPriority", "float", 16), ("kAABB", "ZhqRect", 20), ("v2Centroid", "ZhqVector2", 36)]
    decal += [(n, "uint32", 44 + 4 * i) for i, n in enumerate(
        ["nVBIndex", "nIBIndex", "nVertexStart", "nIndexStart", "nIndices", "nBaseColorTexIndex",
         "nHeightmapTexIndex", "nSpecTexIndex", "nFOWColorTexIndex"])]
    decal += [(n, "bool", 80 + i) for i, n in enumerate(
        ["bBaseColorIsBigData", "bHeightmapIsBigData", "bSpecIsBigData", "bFOWColorIsBigData"])]
    add(("DecalDesc", 84, 0, None, decal),
        ("ObstructionProfileGeometry", 96, 0, None, [
            ("m_TriangleIndices", blp_vector("uint16"), 72), ("m_TriangleVertices", blp_vector("ZhqVector2"), 48),
            ("m_PolygonIndices", blp_vector("ZhqUInt2"), 24), ("m_PolygonVertices", blp_vector("ZhqVector2"), 0)]),
        ("AttachmentPointCookData", 32, 0, None, [("m_pName", PTR % PACKAGE_STRING, 0),
                                                  ("m_ValueSet", "BLP::ValueSet", 8)]))

    # Values.
    add(("BLP::ValueSet", 24, 0, None, [("m_Values", blp_vector(PTR % "BLP::Value"), 0)]),
        ("BLP::ValueType", 4, TRAIT_ENUM, "int32", []),
        ("BLP::Value", 24, VIRTUAL, None, VALUE_FIELDS),
        ("BLP::FloatValue", 32, VIRTUAL, None, VALUE_FIELDS + [("m_fValue", "float", 24)]),
        ("BLP::RGBValue", 40, VIRTUAL, None, VALUE_FIELDS + [("m_Value", "ZhqVector3", 24)]))
    pointer("BLP::Value")
    vector(PTR % "BLP::Value")
    enums.append(("BLP::ValueType", [(n, v) for v, n in enumerate(VALUE_KINDS)]))
    return types, enums


def main():
    b = PackageBuilder(232)

    def string(text):
        raw = text.encode()
        return b.allocate("char", struct.pack("<II", len(raw) + 1, len(raw)) + raw + b"\0", len(raw) + 9, stripe=BLOCK)

    def string_ptr(text):
        return b.allocate(PACKAGE_STRING, struct.pack("<Q", string(text)), 1, stripe=BLOCK)

    def vector(type_name, payload, count):
        if count == 0:
            return VECTOR.pack(0, 0, 0, 0, 0)
        return VECTOR.pack(b.allocate(type_name, payload, count, stripe=BLOCK), count, 0, count, 0)

    def asset(name):
        """Virtual-table word 0, no dependencies, the name, its hash and padding."""
        return struct.pack("<Q", 0) + vector("BLP::BigDataDependency", b"", 0) + struct.pack(
            "<QII", string(name), fnv1a(name), 0)

    def value(class_name, kind, name, datum):
        record = struct.pack("<QiIQ", 0, kind, 0, string_ptr(name)) + datum
        return b.allocate(class_name, record, 1, stripe=BLOCK, user=b.text(class_name))

    def value_set(values):
        return vector(PTR % "BLP::Value", b"".join(struct.pack("<Q", v) for v in values), len(values))

    def resource(name):
        return struct.pack("<QQQQQIIII", 0, string(name), 0, 0, 0, 0, 0, fnv1a(name), 0) + struct.pack("<II", 0, 0)

    empty = vector("x", b"", 0)
    none = 0xFFFFFFFF
    decal = (struct.pack("<IIIIf", 1, 0, 0, 0, 0.5) + struct.pack("<4f", -1.0, -2.0, 3.0, 4.0) +
             struct.pack("<2f", 1.0, 1.0) + struct.pack("<9I", 0, 0, 0, 0, 6, 0, none, none, none) +
             struct.pack("<4?", False, False, True, False))
    assert len(decal) == 84
    corners = struct.pack("<6f", 0, 0, 1, 0, 0, 1)
    obstruction = (vector("ZhqVector2", corners, 3) + vector("ZhqUInt2", struct.pack("<6I", 0, 1, 1, 2, 2, 0), 3) +
                   vector("ZhqVector2", corners, 3) + vector("uint16", struct.pack("<3H", 0, 1, 2), 3))
    height = value("BLP::FloatValue", 0, "Height", struct.pack("<fI", 2.0, 0))
    point = struct.pack("<Q", string_ptr("Flag")) + value_set([height])
    landmark = (asset("Tower") + empty + empty + vector("ZhqBoundBox", struct.pack("<6f", 0, 0, 0, 1, 2, 3), 1) +
                struct.pack("<Q", 0) + vector("uint32", struct.pack("<I", name_hash("Built")), 1) +
                vector("DecalDesc", decal, 1) + obstruction + vector("AttachmentPointCookData", point, 1))
    assert len(landmark) == 296, len(landmark)
    tower = b.allocate("LandmarkPackageEntry", landmark, 1, stripe=BLOCK, user=b.text("LandmarkPackageEntry"))

    values = [value("BLP::RGBValue", 3, "Color", struct.pack("<3fI", 255.0, 128.0, 0.0, 0)),
              value("BLP::FloatValue", 0, "Intensity", struct.pack("<fI", 2.0, 0)),
              value("BLP::FloatValue", 0, "Radius", struct.pack("<fI", 40.0, 0))]
    light = asset("Lamp") + struct.pack("<II", name_hash("Generic_PointLight"), 0) + value_set(values)
    assert len(light) == 80
    lamp = b.allocate("LightPackageEntry", light, 1, stripe=BLOCK, user=b.text("LightPackageEntry"))

    entry_map = struct.pack("<IIQ", fnv1a("Tower"), 0, tower) + struct.pack("<IIQ", fnv1a("Lamp"), 0, lamp)
    root = struct.pack("<QQ", 0, 1) + vector("BLP::Package::EntryMap", entry_map, 2)
    root += vector("BLP::VertexBufferEntry", resource("vb") + struct.pack("<II", 0, 4), 1)
    root += vector("BLP::IndexBufferEntry", resource("ib") + struct.pack("<II", 2, 6), 1)
    texture = resource("tex") + struct.pack("<Q", string("Decal")) + struct.pack("<4f", 1, 1, 1, 1) + struct.pack(
        "<HHHHHBB4x", 28, 4, 4, 1, 1, 1, 0)
    root += vector("BLP::TextureEntry", texture, 1)
    root += empty * 4 + empty
    assert len(root) == 232, len(root)
    with open(sys.argv[3], "wb") as f:
        f.write(b.build("BLP::Package", root, type_info_package(*entry_layouts())))


if __name__ == "__main__":
    main()
