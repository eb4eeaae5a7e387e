#!/usr/bin/env python3
"""Writes a model-kit file (Sdk/ModelKit/README.md) from a small JSON description.

    write_kit.py description.json out.mkit

The description (every key optional):
  "type_tag": "mod", "standard" or a number
  "info": {"art_tool": {"name", "major", "minor", "units_per_meter"} or null,
           "exporter": {"name", "major", "minor", "build"} or null,
           "from_file_name", "textures": [names], "materials": [names],
           "vertex_datas": [vertex counts], "topologies": [[index count, index16 count]],
           "meshes": [{"name", "vertex_data", "topology"}]}
  "skeletons": [{"name", "lod_type", "bones": [{"name", "parent", "flags", "position",
                 "orientation", "lod_error"}]}]
  "models": [{"name", "skeleton", "meshes": [mesh indices]}]
  "animations": [{"name", "duration", "time_step", "track_groups": [{"name", "flags",
                  "lod_errors": [floats], "tracks": [{"bone", "keyframes": count or
                  [[time, x, y, z, qx, qy, qz, qw], ...]}]}]}]
  "bulk": [{"kind": "vertices" or "indices", "size", "loaded"}]: opaque vertex and index
          sections, written right after the strings; an unloaded one keeps only its size.
"""
import json
import struct
import sys

MAGIC = b"MKIT"
VERSION = 1
PLATFORM_MAGIC = 0x3436454C
MOD_TAG = 0xF8628039
NO_STRING = 0xFFFFFFFF
KIND = {"strings": 1, "info": 2, "skeletons": 3, "models": 4, "animations": 5, "vertices": 6, "indices": 7}


class Strings:
    def __init__(self):
        self.data = bytearray()
        self.offsets = {}

    def ref(self, text):
        if text is None:
            return NO_STRING
        if text not in self.offsets:
            self.offsets[text] = len(self.data)
            self.data += text.encode("utf-8") + b"\0"
        return self.offsets[text]


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


def transform(item):
    flags = item.get("flags", 0)
    position = item.get("position", [0.0, 0.0, 0.0])
    orientation = item.get("orientation", [0.0, 0.0, 0.0, 1.0])
    scale = item.get("scale_shear", [1, 0, 0, 0, 1, 0, 0, 0, 1])
    return u32(flags) + struct.pack("<3f", *position) + struct.pack("<4f", *orientation) + struct.pack("<9f", *scale)


def info_section(info, s):
    out = bytearray()
    art = info.get("art_tool")
    out += u32(1 if art else 0)
    if art:
        out += u32(s.ref(art.get("name"))) + i32(art.get("major", 0)) + i32(art.get("minor", 0))
        out += f32(art.get("units_per_meter", 1.0))
    exporter = info.get("exporter")
    out += u32(1 if exporter else 0)
    if exporter:
        out += u32(s.ref(exporter.get("name"))) + i32(exporter.get("major", 0)) + i32(exporter.get("minor", 0))
        out += i32(exporter.get("build", 0))
    out += u32(s.ref(info.get("from_file_name")))
    for key in ("textures", "materials"):
        names = info.get(key, [])
        out += u32(len(names)) + b"".join(u32(s.ref(n)) for n in names)
    counts = info.get("vertex_datas", [])
    out += u32(len(counts)) + b"".join(i32(c) for c in counts)
    topologies = info.get("topologies", [])
    out += u32(len(topologies)) + b"".join(i32(a) + i32(b) for a, b in topologies)
    meshes = info.get("meshes", [])
    out += u32(len(meshes))
    for mesh in meshes:
        out += u32(s.ref(mesh.get("name"))) + i32(mesh.get("vertex_data", -1)) + i32(mesh.get("topology", -1))
    return out


def skeleton_section(skeletons, s):
    out = bytearray(u32(len(skeletons)))
    for skeleton in skeletons:
        bones = skeleton.get("bones", [])
        out += u32(s.ref(skeleton.get("name"))) + i32(skeleton.get("lod_type", 0)) + u32(len(bones))
        for bone in bones:
            out += u32(s.ref(bone.get("name"))) + i32(bone.get("parent", -1)) + transform(bone)
            out += struct.pack("<16f", *bone.get("inverse_world", [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))
            out += f32(bone.get("lod_error", 0.0))
    return out


def model_section(models, s):
    out = bytearray(u32(len(models)))
    for model in models:
        meshes = model.get("meshes", [])
        out += u32(s.ref(model.get("name"))) + i32(model.get("skeleton", -1)) + transform(model)
        out += u32(len(meshes)) + b"".join(i32(m) for m in meshes)
    return out


def keyframes(frames, step):
    if isinstance(frames, int):
        # Generated keys: a steady walk along x.
        frames = [[k * step, float(k), 2.0 * k, 3.0 * k, 0.0, 0.0, 0.0, 1.0] for k in range(frames)]
    return len(frames), b"".join(struct.pack("<8f", *key) for key in frames)


def animation_section(animations, s):
    out = bytearray(u32(len(animations)))
    for animation in animations:
        groups = animation.get("track_groups", [])
        step = animation.get("time_step", 1.0 / 30.0)
        out += u32(s.ref(animation.get("name"))) + f32(animation.get("duration", 1.0)) + f32(step) + u32(len(groups))
        for group in groups:
            errors = group.get("lod_errors", [])
            tracks = group.get("tracks", [])
            out += u32(s.ref(group.get("name"))) + u32(group.get("flags", 0))
            out += u32(len(errors)) + b"".join(f32(e) for e in errors) + u32(len(tracks))
            for track in tracks:
                count, keys = keyframes(track.get("keyframes", 0), step)
                out += u32(s.ref(track.get("bone"))) + u32(count) + keys
    return out


def pad4(data):
    return bytes(data) + b"\0" * (-len(data) % 4)


def build(description):
    s = Strings()
    # Encode first: the strings section is complete only afterwards.
    structured = [
        ("info", info_section(description.get("info", {}), s)),
        ("skeletons", skeleton_section(description.get("skeletons", []), s)),
        ("models", model_section(description.get("models", []), s)),
        ("animations", animation_section(description.get("animations", []), s)),
    ]
    sections = [("strings", pad4(s.data), True, None)]
    for bulk in description.get("bulk", []):
        loaded = bulk.get("loaded", True)
        size = bulk.get("size", 16)
        sections.append((bulk["kind"], pad4(bytes(size)) if loaded else b"", loaded, size))
    sections += [(kind, pad4(data), True, None) for kind, data in structured]

    header_size = 32 + 20 * len(sections)
    table = bytearray()
    body = bytearray()
    for kind, data, loaded, expanded in sections:
        offset = header_size + len(body) if loaded else 0
        table += u32(KIND[kind]) + u32(offset) + u32(len(data)) + u32(1 if loaded else 0)
        table += u32(len(data) if expanded is None else expanded)
        body += data
    tag = description.get("type_tag", "mod")
    tag = {"mod": MOD_TAG, "standard": 0}.get(tag, tag)
    total = header_size + len(body)
    header = MAGIC + u32(VERSION) + u32(tag) + u32(PLATFORM_MAGIC) + u32(len(sections)) + u32(total)
    header += u32(header_size) + u32(0)
    return header + table + body


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        description = json.load(f)
    with open(sys.argv[2], "wb") as f:
        f.write(build(description))


if __name__ == "__main__":
    main()
