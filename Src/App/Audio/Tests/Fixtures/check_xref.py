#!/usr/bin/env python3
"""Recomputes the audio cross-reference tables from the art fixtures and compares them with the
program's JSON dump of its tables.

    check_xref.py ART_FOLDER dump.json

Keys are the gameplay name hash (CRC-32 started at 0xFFFFFFFF without the final inversion, that
is zlib.crc32 ^ 0xFFFFFFFF) of each element's name, the units' the 32-bit FNV-1a hash; ids are
the sound engine's FNV-1 of the lower-cased value. Prints the table sizes; exits 1 on a mismatch.
"""
import json
import os
import sys
import xml.etree.ElementTree as ET
import zlib

from check_ids import fnv1_lower, fnv1a

NONE = 0xFFFFFFFF


def make_hash(name):
    return zlib.crc32(name.encode("utf-8")) ^ 0xFFFFFFFF


def audio_id(value):
    return fnv1_lower(value) if value else NONE


def load(folder, art_def):
    # The file form names its records "AssetObjects::...", which is no XML namespace.
    with open(os.path.join(folder, art_def + ".artdef"), encoding="utf-8") as f:
        return ET.fromstring(f.read().replace("AssetObjects::", "AssetObjects_"))


def elements(collection):
    return [e for e in collection if e.tag == "Element" and e.find("m_Name") is not None]


def name_of(element):
    return element.find("m_Name").get("text")


def values(element):
    found = {}
    for value in element.find("m_Fields").find("m_Values"):
        if value.get("class") == "AssetObjects_StringValue":
            found.setdefault(value.find("m_ParamName").get("text"), value.find("m_Value").get("text"))
    return found


def child(element, name):
    for collection in element.find("m_ChildCollections"):
        if collection.find("m_CollectionName").get("text") == name:
            return elements(collection)
    return []


def root(folder, art_def):
    return elements(load(folder, art_def).find("m_RootCollections").find("Element"))


def plain(folder, art_def, child_name, key=make_hash):
    table = {}
    for element in root(folder, art_def):
        for entry in child(element, child_name):
            value = values(entry).get("XrefName")
            if value and audio_id(value) != NONE:
                table[key(name_of(element))] = {"name": value[:63], "id": audio_id(value)}
    return table


def expected(folder):
    tables = {
        "terrains": plain(folder, "Terrains", "Audio"),
        "features": plain(folder, "Features", "Audio"),
        "aurevants": plain(folder, "Aurevants", "Audio"),
        "units": plain(folder, "Units", "Audio", fnv1a),
        "improvements": plain(folder, "Improvements", "Audio"),
        "districts": plain(folder, "Districts", "Audio"),
        "districtAmbPlay": plain(folder, "Districts", "AmbPlay"),
        "districtAmbStop": plain(folder, "Districts", "AmbStop"),
        "leaders": {},
        "resources": {},
        "eras": {},
        "goodyHuts": {},
    }
    for element in root(folder, "Leaders"):
        value = values(element).get("Audio")
        if value:
            tables["leaders"][make_hash(name_of(element))] = {"name": value[:63], "id": audio_id(value)}
    for element in root(folder, "Resources"):
        for entry in child(element, "Audio"):
            v = values(entry)
            ids = [audio_id(v.get(n)) for n in ("Xref3DName", "Xref3DStop", "XrefName", "Xref3DStop")]
            if ids[0] != NONE or ids[2] != NONE:
                tables["resources"][make_hash(name_of(element))] = {"ids": ids}
    for element in root(folder, "Eras"):
        for entry in child(element, "Audio"):
            v = values(entry)
            xref, dawn = audio_id(v.get("XrefName")), audio_id(v.get("DawnName"))
            if xref != NONE or dawn != NONE:
                tables["eras"][make_hash(name_of(element))] = {"xref": xref, "dawn": dawn}
    for element in root(folder, "GoodyHuts"):
        for sub_type in child(element, "SubType"):
            for entry in child(sub_type, "Audio"):
                value = values(entry).get("XrefName")
                if value:
                    items = tables["goodyHuts"].setdefault(make_hash(name_of(element)), {"items": []})["items"]
                    item = {"name": value[:63], "id": audio_id(value), "subType": make_hash(name_of(sub_type))}
                    same = [n for n, i in enumerate(items) if i["subType"] == item["subType"]]
                    if same:
                        items[same[0]] = item
                    else:
                        items.append(item)
    return {name: {str(k): v for k, v in table.items()} for name, table in tables.items()}


def main():
    want = expected(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        got = json.load(f)
    failed = False
    for name in want:
        if got.get(name) != want[name]:
            print(f"{name}: dump {got.get(name)} != fixtures {want[name]}", file=sys.stderr)
            failed = True
        print(name, len(want[name]))
    if set(got) != set(want):
        print(f"tables {sorted(got)} != {sorted(want)}", file=sys.stderr)
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
