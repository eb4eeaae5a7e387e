#!/usr/bin/env python3
"""Reads an asset package whose root is the package header and prints, at the stored offsets
alone, the fields of its strategic-view, water, river-water and coastline-wave entries: one
line per entry, "NAME CLASS field=value ...", in entry-map order. Entries of other classes are
left out. Uses the independent package reader of Tools/PackageTool for the allocation table,
through the asset package reader beside the package core's tests.

Values: a texture pointer prints the texture's name ("-" for null, "?" for anything that is
not an element of the header's texture vector); floats print with %g; vectors print their
elements joined by ",".

Usage: read_entries.py PACKAGE_TOOL_DIR FILE
"""
import os
import struct
import sys

sys.path.insert(0, sys.argv[1])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Tests", "Fixtures"))
from read_asset_package import AssetPackage  # noqa: E402

# The header's texture vector, the size of a texture entry and where its name lies.
TEXTURES_AT, TEXTURE_SIZE, TEXTURE_NAME_AT = 88, 104, 8


def lean(at, prefix):
    return [(at, "tex", prefix + ".m_pLean0"), (at + 8, "tex", prefix + ".m_pLean1"),
            (at + 16, "v3", prefix + ".m_vLeanInfo")]


def material(prefix):
    return lean(48, prefix + ".m_LeanMap") + [(80, "tex", prefix + ".m_pDarkMap"),
                                               (88, "tex", prefix + ".m_pScatterMap")]


PAIR = [(48, "tex", "m_pVisibleTextureArrayEntry"), (56, "tex", "m_pRevealedTextureArrayEntry")]
ONE = [(48, "tex", "m_pTexture")]
CLASSES = {
    "StrategicView_DirectedAssetPackageEntry": PAIR,
    "StrategicView_RoutePackageEntry": PAIR,
    "StrategicView_SpritePackageEntry": ONE,
    "StrategicView_TerrainTypePackageEntry": ONE,
    "StrategicView_TerrainBlendCornersPackageEntry": [(48, "tex4", "m_pTextures")],
    "StrategicView_TerrainBlendPackageEntry": [(48, "texvec", "m_Textures"), (72, "i32", "m_BlendType")],
    "WaterPackageEntry": material("m_kMaterialData") + [
        (96, "f32", "m_kMaterialConst.m_fDepthRange"), (100, "f32", "m_kMaterialConst.m_fBumpScale"),
        (104, "f32", "m_kMaterialConst.m_fTileRate"), (108, "v2", "m_kMaterialConst.m_vScroll0"),
        (116, "v2", "m_kMaterialConst.m_vScroll1"), (124, "bool", "m_kMaterialConst.m_bWhiteCaps")]
    + lean(128, "m_SecondaryLeanMap") + [(160, "tex", "m_pSecondaryHeightMap")],
    "RiverWaterPackageEntry": material("m_kMaterialData") + [
        (96, "f32", "m_kMaterialConst.m_fDepthRange"), (100, "f32", "m_kMaterialConst.m_fBumpScale"),
        (104, "f32", "m_kMaterialConst.m_fScrollSpeed"), (112, "tex", "m_pWaterColor")],
    "CoastlineWaves::PackageEntry": [
        (48, "u32", "nCrestPagesU"), (52, "u32", "nCrestPagesV"), (56, "u32", "nCrestPagesInUse"),
        (60, "u32", "nDelaysPerPage"), (64, "tex", "pAtlasTexture"), (72, "tex", "pAuxTexture"),
        (80, "fvec", "aWaveCrestDelays")],
}


def main():
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    package = AssetPackage(data)
    string, vector = package.string, package.vector

    root = package.root
    textures_block = struct.unpack_from("<Q", root, TEXTURES_AT)[0] & 0xFFFFFFFF
    textures, ntextures = vector(root, TEXTURES_AT)
    texture_names = [string(struct.unpack_from("<Q", textures, i * TEXTURE_SIZE + TEXTURE_NAME_AT)[0])
                     for i in range(ntextures)]

    def texture(reference):
        if reference == 0:
            return "-"
        r = package.record(reference)
        # A pointer to an element of a stored array is its own record: the array and the index.
        if r is None or r["parent"] != textures_block or r["offset"] >= ntextures:
            return "?"
        return texture_names[r["offset"]]

    def value(raw, at, kind):
        if kind == "tex":
            return texture(struct.unpack_from("<Q", raw, at)[0])
        if kind == "tex4":
            return ",".join(texture(r) for r in struct.unpack_from("<4Q", raw, at))
        if kind == "texvec":
            payload, count = vector(raw, at)
            return ",".join(texture(r) for r in struct.unpack_from("<%dQ" % count, payload, 0)) if payload else ""
        if kind == "fvec":
            payload, count = vector(raw, at)
            return ",".join("%g" % v for v in struct.unpack_from("<%df" % count, payload, 0)) if payload else ""
        if kind == "bool":
            return "%d" % raw[at]
        code = {"u32": "I", "i32": "i", "f32": "f", "v2": "2f", "v3": "3f"}[kind]
        words = struct.unpack_from("<" + code, raw, at)
        return ",".join(("%g" % w) if isinstance(w, float) else str(w) for w in words)

    entries, count = vector(root, 16)
    for i in range(count):
        _hash, _pad, pointer = struct.unpack_from("<IIQ", entries, i * 16)
        if pointer == 0:
            continue
        entry, r = package.allocation(pointer)
        fields = CLASSES.get(r["user_type"]) if entry is not None else None
        if fields is None:
            continue
        name = string(struct.unpack_from("<Q", entry, 32)[0])
        print(" ".join([name, r["user_type"]] + ["%s=%s" % (f, value(entry, at, kind)) for at, kind, f in fields]))


if __name__ == "__main__":
    main()
