#!/usr/bin/env python3
"""Reads a routes art file on its own and compares the description table it implies with the
JSON dump the client wrote. Usage: route_art_check.py ROUTES_ARTDEF DUMP_JSON.
Material texture sizes come from the entry names ("Name_WxH")."""
import json
import math
import re
import sys
import xml.etree.ElementTree as ET

KIND = {"ACTIVE": 1, "NORMAL": 2, "PILLAGED": 4}
SEGMENT = {"TILED_PATH": 5, "FADEOUT": 6, "TRANSITION": 7}
INTERNAL = {"INTERSECTION": 8, "FADEOUT": 9}
TRANSITION = {"NORMAL": 10, "BRIDGE": 11, "RIVERCROSSING": 12}


def load(path):
    text = open(path, encoding="utf-8").read().replace("AssetObjects::", "AO_")
    root = ET.fromstring(text)
    collections = {}
    for c in root.find("m_RootCollections"):
        collections[c.find("m_CollectionName").get("text")] = c.findall("Element")
    return collections


def fields(element):
    out = {}
    for v in element.find("m_Fields").find("m_Values"):
        kind = v.get("class")
        name = v.find("m_ParamName").get("text")
        if kind == "AO_ArtDefReferenceValue":
            out[name] = ("ref", v.find("m_RootCollectionName").get("text"), v.find("m_ElementName").get("text"))
        elif kind == "AO_StringValue":
            out[name] = v.find("m_Value").get("text")
        elif kind == "AO_FloatValue":
            out[name] = float(v.find("m_fValue").text)
        elif kind == "AO_IntValue":
            out[name] = int(v.find("m_nValue").text)
        elif kind == "AO_BoolValue":
            out[name] = v.find("m_bValue").text == "true"
        elif kind == "AO_Coord2DValue":
            out[name] = (float(v.find("m_x").text), float(v.find("m_y").text))
        elif kind == "AO_BLPEntryValue":
            out[name] = ("entry", v.find("m_EntryName").get("text"))
    return out


def children(element, name):
    for c in element.find("m_ChildCollections"):
        if c.find("m_CollectionName").get("text") == name:
            return c.findall("Element")
    return []


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def size_of(entry):
    m = re.search(r"_(\d+)x(\d+)$", entry)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


BUILTIN_PIECE = {"material": None, "u1": 0.0, "v1": 0.0, "u2": 1.0, "v2": 1.0, "du": 1.0, "dv": 1.0, "aspect": 0.0}


def read_piece(piece):
    f = fields(piece)
    if "DefaultMaterial" not in f:
        return dict(BUILTIN_PIECE)
    material = f["DefaultMaterial"][1]
    (x1, y1), (x2, y2) = f.get("DefaultUV_X1Y1", (0.0, 0.0)), f.get("DefaultUV_X2Y2", (0.0, 0.0))
    w, h = size_of(material)
    if not (min(x1, x2) >= 0 and max(x1, x2) <= w - 1 and min(y1, y2) >= 0 and max(y1, y2) <= h - 1):
        x1, y1, x2, y2 = 0.0, 0.0, w - 1.0, h - 1.0
    aspect = (x2 - x1) / (y2 - y1) if y2 != y1 else (math.inf if x2 != x1 else math.nan)
    if aspect == 0 or not math.isfinite(aspect):
        aspect = 1.0
    if w < 2 or h < 2:
        u1, v1, u2, v2 = 0.0, 0.0, 1.0, 1.0
    else:
        u1, u2, v1, v2 = x1 / (w - 1), x2 / (w - 1), y1 / (h - 1), y2 / (h - 1)
    return {"material": material, "u1": u1, "v1": v1, "u2": u2, "v2": v2, "du": u2 - u1, "dv": v2 - v1, "aspect": aspect}


def read_description(art, element):
    f = fields(element)
    if "Type" not in f:
        return None
    d = {"type": f["Type"][2], "width": f.get("Width", 8.0), "priority": f.get("Priority", 0),
         "segments": [], "internal": [], "transitions": []}
    by_point = not f.get("TileUVs", False)
    pieces = {p.find("m_Name").get("text"): p for p in art["RoutePieces"]}
    for s in children(element, "Route Segments"):
        sf = fields(s)
        stype = SEGMENT.get(sf.get("Segment Type"), 0)
        layers = []
        for l in children(s, "Layers")[:4]:
            lf = fields(l)
            if "RoutePiece" not in lf:
                continue
            p = read_piece(pieces[lf["RoutePiece"][2]])
            layers.append({"material": p["material"], "u1": p["u1"], "v1": p["v1"], "u2": p["u2"], "v2": p["v2"],
                           "du": p["du"], "dv": p["dv"], "aspect": p["aspect"], "width": d["width"],
                           "tileLength": abs(p["aspect"] * d["width"]),
                           "height": f32(f32(lf.get("Height", 0.0)) * f32(0.1)),
                           "tiled": 1 if stype == 5 else 0, "uvsByPoint": 1 if by_point else 0})
        layers.sort(key=lambda x: x["height"])
        kept = []
        for layer in layers:
            if not kept or kept[-1]["height"] != layer["height"]:
                kept.append(layer)
        seg = {"type": stype, "state": KIND.get(sf.get("State"), 0), "layers": kept,
               "maxWidth": max([0.0] + [x["width"] for x in kept]) if kept else 0.0,
               "maxTileLength": max([0.0] + [x["tileLength"] for x in kept]) if kept else 0.0}
        d["segments"].append(seg)
    return d


def expected(art):
    table = []
    for e in art.get("Route Descriptions", []):
        d = read_description(art, e)
        if d is None or d["type"] == "DISABLED":
            continue
        for i, old in enumerate(table):
            if old["type"] == d["type"]:
                table[i] = d
                break
        else:
            table.append(d)
    own = {d["type"]: d for d in table}
    for e in art.get("Route Transition Doodads", []):
        f = fields(e)
        kind = TRANSITION.get(f.get("Type"), 0)
        o, t = own.get(f.get("Origin", (0, 0, None))[2]), own.get(f.get("Destination", (0, 0, None))[2])
        if not kind or "Asset" not in f or not o or not t:
            continue
        base = {"asset": f["Asset"][1], "type": kind, "length": f.get("TransitionLength", 80.0),
                "contours": 1 if f.get("ContoursToRoad", False) else 0, "scale": 1 if f.get("ScaleToGap", False) else 0}
        o["transitions"].append(dict(base, other=t["type"], atDestination=0))
        t["transitions"].append(dict(base, other=o["type"], atDestination=1))
    for e in art.get("Route Internal Doodads", []):
        f = fields(e)
        kind = INTERNAL.get(f.get("Type"), 0)
        d = own.get(f.get("Route", (0, 0, None))[2])
        if kind and "Asset" in f and d:
            d["internal"].append({"asset": f["Asset"][1], "type": kind})
    default = "DISABLED"
    for e in art.get("RouteGlobals", []):
        if e.find("m_Name").get("text") != "ROUTE_GLOBALS":
            continue
        f = fields(e)
        named = next((x for x in art["Route Descriptions"]
                      if "Ref_DefaultRouteDesc" in f and x.find("m_Name").get("text") == f["Ref_DefaultRouteDesc"][2]), None)
        d = read_description(art, named) if named is not None else None
        default = d if d else "DISABLED"
    return {"table": table, "default": default}


def same(a, b, path):
    if isinstance(a, float) or isinstance(b, float):
        if isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= 1e-5 * max(1.0, abs(a)):
            return
        raise SystemExit(f"{path}: expected {a}, dumped {b}")
    if isinstance(a, dict) and isinstance(b, dict):
        if set(a) != set(b):
            raise SystemExit(f"{path}: keys {sorted(a)} against {sorted(b)}")
        for k in a:
            same(a[k], b[k], f"{path}.{k}")
        return
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            raise SystemExit(f"{path}: {len(a)} items expected, {len(b)} dumped")
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, f"{path}[{i}]")
        return
    if a != b:
        raise SystemExit(f"{path}: expected {a!r}, dumped {b!r}")


def main():
    want = expected(load(sys.argv[1]))
    got = json.load(open(sys.argv[2], encoding="utf-8"))
    same(want, got, "art")
    print(f"matched {len(want['table'])} descriptions")


if __name__ == "__main__":
    main()
