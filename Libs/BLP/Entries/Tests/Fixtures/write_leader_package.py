#!/usr/bin/env python3
"""Writes an asset package holding one leader head entry with one render node and one leader
light rig, from the stored record layouts alone, with the independent package writer of
Tools/PackageTool. Its header has one vertex buffer, one index buffer and two textures.

"ActorA" (LeaderHeadPackageEntry): one render node (base vertex 7, first index 9, 11
primitives, vertex buffer 0, index buffer 0, 3 used texture slots whose blob indices are
100 + slot and whose slot names are 0xA0000000 + slot for all 31 slots, bone transforms 4
and 2, method hash 0x5151, translucency colour (0.5, 0.25, 0.125), force transparency 1),
an empty behaviour description, the camera (36, 24, 50, rotations 0.1, 0.2, 0.3, the matrix
k / 4 for element k), ao_params (1, 2, 3), no hair buffer (index 5), texture sizes 4096 and
-2, bloom 0.5 and 0.75, exposure range 1.25, film grain 0.125 from blob 3, on.
"RigB" (Leader_LightRig_PackageEntry): cubes 1, 0 and 9; two lights, (1, 2, 3) of
intensity (4, 5, 6) casting shadows and (-1, 0, 0) of intensity (0.5, 0.5, 0.5) not.

Usage: write_leader_package.py PACKAGE_TOOL_DIR ASSET_FIXTURE_DIR OUT_FILE
"""
import os
import struct
import sys

sys.path.insert(0, sys.argv[1])
sys.path.insert(0, sys.argv[2])
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from package_format import VECTOR, PackageBuilder, type_info_package  # noqa: E402
from write_asset_package import BLOCK, VIRTUAL, blp_vector, fnv1a  # noqa: E402
from write_entry_package import ASSET_FIELDS, BEHAVIOR, entry_layouts  # noqa: E402
from write_model_package import layout_adders  # noqa: E402

HEAD = "LeaderHeadPackageEntry"
NODE = HEAD + "::RenderNode"
WIG = HEAD + "::WigPass"
CAM = HEAD + "::CamInfo"
RIG = "Leader_LightRig_PackageEntry"
LIGHT = RIG + "::Light"


def layouts():
    types, enums = entry_layouts()
    add, vector = layout_adders(types)

    add(("uint16[31]", 62, 1, "uint16", []), ("uint32[31]", 124, 1, "uint32", []),
        ("ZhqVector4", 16, 0, None, [(c, "float", 4 * i) for i, c in enumerate("xyzw")]),
        ("ZhqMatrixRow", 64, 0, None, [("mRow%d" % i, "ZhqVector4", 16 * i) for i in range(4)]),
        (NODE, 232, 0, None, [
            ("base_vert", "uint32", 0), ("start_index", "uint32", 4), ("n_prims", "uint32", 8), ("h_vb", "uint16", 12),
            ("h_ib", "uint16", 14), ("n_tx_entries", "uint8", 16), ("tx_entries", "uint16[31]", 18),
            ("tx_slot_names", "uint32[31]", 80), ("bone_transform_index", "uint32", 204),
            ("bone_transform_count", "uint32", 208), ("method_hash", "uint32", 212),
            ("translucency_color", "ZhqVector3", 216), ("force_transparency", "uint8", 228)]),
        (WIG, 104, 0, None, [
            ("bone_transform_index", "uint32", 0), ("bone_transform_count", "uint32", 4), ("n_strands", "uint32", 8),
            ("n_segs", "uint32", 12), ("thickness", "float", 16), ("color", "ZhqVector3", 28),
            ("color2", "ZhqVector3", 40), ("accent_color", "ZhqVector3", 52), ("accent_color2", "ZhqVector3", 64),
            ("accent_mix", "float", 76), ("gloss_power", "float", 80), ("clump_width", "float", 88),
            ("n_hairs_per_clump", "uint32", 92)]),
        (CAM, 96, 0, None, [(n, "float", 4 * i) for i, n in enumerate(
            ["film_gate_width", "film_gate_height", "focal_len", "env_rotation_x", "env_rotation_y",
             "env_rotation_z"])] + [("mat", "ZhqMatrixRow", 32)]),
        (LIGHT, 28, 0, None, [("dir", "ZhqVector3", 0), ("intensity", "ZhqVector3", 12),
                              ("casts_shadows", "bool", 24)]))
    for element in [NODE, WIG, "ZhqVector3", LIGHT]:
        vector(element)
    add((HEAD, 624, VIRTUAL, None, ASSET_FIELDS + [
        ("render_nodes", blp_vector(NODE), 48), ("unwrap_render_nodes", blp_vector(NODE), 72),
        ("transparent_render_nodes", blp_vector(NODE), 96), ("shadow_nodes", blp_vector(NODE), 120),
        ("bounding_verts", blp_vector("ZhqVector3"), 144), ("wig_passes", blp_vector(WIG), 168),
        ("behavior_desc", BEHAVIOR, 192), ("game_cam_info", CAM, 480), ("bigdata_strand_cps", "uint32", 588),
        ("uncompressed_texture_size", "uint32", 592), ("actual_texture_size", "int32", 596),
        ("bloom_strength", "float", 600), ("bloom_threshold", "float", 604), ("extra_exposure_range", "float", 608),
        ("film_grain_strength", "float", 612), ("film_grain_tx_entry", "uint16", 616),
        ("has_film_grain", "bool", 618)]),
        (RIG, 88, VIRTUAL, None, ASSET_FIELDS + [
            ("environment_cube_handle", "uint32", 48), ("irradiance_cube_handle", "uint32", 52),
            ("strand_irradiance_cube_handle", "uint32", 56), ("lights", blp_vector(LIGHT), 64)]))
    return types, enums


def main():
    b = PackageBuilder(232)

    def string(text):
        raw = text.encode()
        return b.allocate("char", struct.pack("<II", len(raw) + 1, len(raw)) + raw + b"\0", len(raw) + 9, stripe=BLOCK)

    def vector(type_name, payload, count):
        if count == 0:
            return VECTOR.pack(0, 0, 0, 0, 0)
        return VECTOR.pack(b.allocate(type_name, payload, count, stripe=BLOCK), count, 0, count, 0)

    def asset(name):
        return struct.pack("<Q", 0) + vector("x", b"", 0) + struct.pack("<QII", string(name), fnv1a(name), 0)

    def resource(name):
        return struct.pack("<QQQQQIIII", 0, string(name), 0, 0, 0, 0, 0, fnv1a(name), 0) + struct.pack("<II", 0, 0)

    empty = vector("x", b"", 0)
    node = struct.pack("<IIIHHBx", 7, 9, 11, 0, 0, 3) + struct.pack("<31H", *[100 + s for s in range(31)])
    node += struct.pack("<31I", *[0xA0000000 + s for s in range(31)])
    node += struct.pack("<III3fB3x", 4, 2, 0x5151, 0.5, 0.25, 0.125, 1)
    assert len(node) == 232, len(node)
    behavior = b"\0" * 288  # null DSG, the empty name, empty vectors, zero words
    camera = struct.pack("<6f8x", 36.0, 24.0, 50.0, 0.1, 0.2, 0.3) + struct.pack("<16f", *[k / 4 for k in range(16)])
    head = (asset("ActorA") + vector(NODE, node, 1) + empty * 5 + behavior + camera + struct.pack("<3f", 1, 2, 3) +
            struct.pack("<IIi4fH?5x", 5, 4096, -2, 0.5, 0.75, 1.25, 0.125, 3, True))
    assert len(head) == 624, len(head)
    actor = b.allocate(HEAD, head, 1, stripe=BLOCK, user=b.text(HEAD))

    lights = struct.pack("<6f?3x", 1, 2, 3, 4, 5, 6, True) + struct.pack("<6f?3x", -1, 0, 0, 0.5, 0.5, 0.5, False)
    rig_bytes = asset("RigB") + struct.pack("<4I", 1, 0, 9, 0) + vector(LIGHT, lights, 2)
    assert len(rig_bytes) == 88
    rig = b.allocate(RIG, rig_bytes, 1, stripe=BLOCK, user=b.text(RIG))

    entry_map = struct.pack("<IIQ", fnv1a("ActorA"), 0, actor) + struct.pack("<IIQ", fnv1a("RigB"), 0, rig)
    root = struct.pack("<QQ", 0, 1) + vector("BLP::Package::EntryMap", entry_map, 2)
    root += vector("BLP::VertexBufferEntry", resource("vb") + struct.pack("<II", 0, 4), 1)
    root += vector("BLP::IndexBufferEntry", resource("ib") + struct.pack("<II", 2, 6), 1)
    texture = lambda name: resource(name) + struct.pack("<Q", 0) + struct.pack("<4f", 1, 1, 1, 1) + struct.pack(
        "<HHHHHBB4x", 28, 4, 4, 1, 1, 1, 2)
    root += vector("BLP::TextureEntry", texture("env") + texture("irr"), 2)
    root += empty * 5
    assert len(root) == 232, len(root)
    with open(sys.argv[3], "wb") as f:
        f.write(b.build("BLP::Package", root, type_info_package(*layouts())))


if __name__ == "__main__":
    main()
