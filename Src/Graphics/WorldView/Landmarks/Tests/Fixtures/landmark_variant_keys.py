#!/usr/bin/env python3
"""Recomputes the landmark variant tables of a Landmarks.artdef from its text and compares them
with a JSON dump of the loaded tables: {landmark: {key: [asset name hash, ...]}}.

Rules: a "Landmarks" element's "Eras" entry with era, culture and appeal tags and an asset is
filed under DEFAULT ^ era ^ appeal; with the asset missing (an entry named MISSING_*) and the
era and appeal present, the error asset (hash of "DEFAULT") is filed instead; a list holds an
asset once; the first landmark of a name wins."""
import json
import sys
import xml.etree.ElementTree as ET


def fnv1a(text):
    h = 0x811C9DC5
    for b in text.encode("utf-8"):
        h ^= b if b < 0x80 else (b | 0xFFFFFF00)
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


def fields(element):
    out = {}
    values = element.find("m_Fields/m_Values")
    for value in values if values is not None else []:
        name = value.find("m_ParamName").get("text")
        kind = value.get("class").split("::")[-1]
        if kind == "ArtDefReferenceValue":
            out[name] = ("ref", value.find("m_ElementName").get("text"))
        elif kind == "BLPEntryValue":
            out[name] = ("entry", value.find("m_EntryName").get("text"))
    return out


def main(artdef, dump):
    with open(artdef, encoding="utf-8") as f:
        # Element names such as "AssetObjects::ArtDefSet" are not XML names; the parser gets
        # them renamed.
        root = ET.fromstring(f.read().replace("AssetObjects::ArtDefSet", "ArtDefSet"))
    expected = {}
    default = fnv1a("DEFAULT")
    for collection in root.find("m_RootCollections"):
        if collection.find("m_CollectionName").get("text") != "Landmarks":
            continue
        for landmark in collection.findall("Element"):
            name = landmark.find("m_Name").get("text")
            if name in expected:
                continue
            table = {}
            for child in landmark.findall("m_ChildCollections/Element"):
                if child.find("m_CollectionName").get("text") != "Eras":
                    continue
                for era in child.findall("Element"):
                    f = fields(era)
                    tags = [f.get(t, (None, None))[1] for t in ("Tag_Era", "Tag_Culture", "Tag_Appeal")]
                    asset = f.get("Asset", (None, None))[1]
                    present = asset is not None and not asset.startswith("MISSING_")
                    if tags[0] is None or tags[2] is None or (present and tags[1] is None):
                        continue
                    key = default ^ fnv1a(tags[0]) ^ fnv1a(tags[2])
                    filed = fnv1a(asset) if present else default
                    bucket = table.setdefault(str(key), [])
                    if filed not in bucket:
                        bucket.append(filed)
            expected[name] = table
    with open(dump) as f:
        actual = json.load(f)
    if actual != expected:
        print("expected", json.dumps(expected, sort_keys=True))
        print("actual  ", json.dumps(actual, sort_keys=True))
        return 1
    print("variant keys match:", sum(len(t) for t in expected.values()), "keys")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
