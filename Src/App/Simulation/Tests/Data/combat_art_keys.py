#!/usr/bin/env python3
"""Recomputes the combat art's keys from the fixture's element names and compares them with the
tables the consumer built (a JSON dump of decimal keys). Usage: combat_art_keys.py art dump"""
import json
import sys
import xml.etree.ElementTree as ET
import zlib


def name_hash(text):
    # FNV-1a over bytes entered sign-extended, as the art's name hash does.
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        signed = byte if byte < 0x80 else (byte | 0xFFFFFF00)
        value = ((value ^ signed) * 0x01000193) & 0xFFFFFFFF
    return value


def game_hash(text):
    # CRC-32 without the final inversion.
    return zlib.crc32(text.encode("utf-8")) ^ 0xFFFFFFFF


def roots(path):
    with open(path, encoding="utf-8") as handle:
        tree = ET.fromstring(handle.read().replace("::", "__"))
    found = {}
    for collection in tree.find("m_RootCollections"):
        name = collection.find("m_CollectionName").get("text")
        found[name] = [e for e in collection if e.tag == "Element"]
    return found


def element_name(element):
    return element.find("m_Name").get("text")


def reference(element, param):
    for value in element.find("m_Fields").find("m_Values"):
        if value.get("class", "").endswith("ArtDefReferenceValue") and value.find("m_ParamName").get("text") == param:
            return value.find("m_ElementName").get("text")
    return None


def main():
    collections = roots(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as handle:
        dump = json.load(handle)
    failures = []

    def compare(table, expected):
        got = {int(key): value for key, value in dump[table].items()}
        if got != expected:
            failures.append("%s: expected %s, got %s" % (table, sorted(expected.items()), sorted(got.items())))

    for table in ("CombatFormation", "CombatAttack", "MemberCombat", "UnitCombat"):
        compare(table, {name_hash(element_name(e)): 0 for e in collections.get(table, [])})
    for table, param in (("UnitMemberTypes", "Combat"), ("Units", "UnitCombat")):
        expected = {}
        for element in collections.get(table, []):
            target = reference(element, param)
            if target:
                expected[name_hash(element_name(element))] = name_hash(target)
        compare(table, expected)

    texts = []
    for globals_element in collections.get("UnitGlobals", [])[:1]:
        for child in globals_element.find("m_ChildCollections"):
            if child.find("m_CollectionName").get("text") != "Combat":
                continue
            for combat in (e for e in child if e.tag == "Element"):
                for sub in combat.find("m_ChildCollections"):
                    if sub.find("m_CollectionName").get("text") != "Proxies":
                        continue
                    first = next(e for e in sub if e.tag == "Element")
                    for value in first.find("m_Fields").find("m_Values"):
                        if value.find("m_ParamName").get("text") == "WMDTargetPlots":
                            texts += [v.find("m_Value").get("text") for v in value.find("m_Values")][:20]
    names = ["UNIT_WMD_TARGET_PLOT"] + ["UNIT_WMD_TARGET_PLOT_%d" % n for n in range(1, 20)]
    expected_plots = [[name_hash(names[i]), game_hash(text)] for i, text in enumerate(texts)]
    if dump["WMDTargetPlots"] != expected_plots:
        failures.append("WMDTargetPlots: expected %s, got %s" % (expected_plots, dump["WMDTargetPlots"]))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
