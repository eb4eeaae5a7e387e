#!/usr/bin/env python3
"""Reads a dumped command set, its ranges and its node's draw records, laid out from the
record field lists with the platform's C alignment, and checks them against expected values.

Dump: command set record | u32 range count | ranges | u32 draw count | draw records.
Usage: read_command_set.py DUMP key=value ...   (exit 0 when every value matches)
"""
import struct
import sys

PRIMITIVE = {"B": 1, "H": 2, "I": 4, "i": 4, "f": 4, "P": 8}


def layout(fields, start=0):
    """fields: (name, code, count). Returns offsets, end offset and alignment."""
    offsets = {}
    offset = start
    align = 1
    for name, code, count in fields:
        size = PRIMITIVE[code]
        offset = (offset + size - 1) // size * size
        offsets[name] = (offset, code, count)
        offset += size * count
        align = max(align, size)
    return offsets, offset, align


def round_up(value, align):
    return (value + align - 1) // align * align


COMMON = [("flags_kind", "I", 1), ("queue", "H", 1), ("name", "P", 1), ("binding_slots", "P", 1),
          ("binding_handles", "P", 1), ("binding_count", "I", 1)]
SURFACE = [("pipeline_template", "H", 1), ("target_count", "H", 1), ("uav_count", "H", 1),
           ("depth_target", "H", 1), ("targets", "H", 4), ("uavs", "H", 4), ("first_range", "I", 1),
           ("end_range", "I", 1), ("reserved", "B", 1), ("stencil_clear", "B", 1), ("clear_color", "f", 4),
           ("depth_clear", "f", 1), ("reserved2", "I", 1), ("viewport", "f", 6)]
# The widest of the other kinds' fields (the subresource update, with its data pointer).
UPDATE = [("target", "H", 1), ("subresource", "I", 1), ("data", "P", 1), ("left", "I", 1), ("right", "I", 1),
          ("top", "I", 1), ("bottom", "I", 1), ("row_bytes", "I", 1)]
TAIL = [("multi_gpu", "H", 1), ("split_overlap", "B", 1)]
RANGE = [("node", "H", 1), ("mask_a", "I", 1), ("mask_b", "I", 1), ("first", "I", 1), ("count", "I", 1)]
DRAW = [("state", "I", 1), ("mask_a", "I", 1), ("mask_b", "I", 1), ("method", "H", 1), ("shader_set", "H", 1),
        ("constants", "P", 1), ("constant_size", "H", 1), ("start_instance", "I", 1),
        ("instance_count", "H", 1), ("reserved", "H", 1)]


def command_set_layout():
    common, end, align = layout(COMMON)
    kinds = [layout(SURFACE), layout(UPDATE)]
    area_align = max(k[2] for k in kinds)
    area_start = round_up(end, area_align)
    area_size = round_up(max(k[1] for k in kinds), area_align)
    surface, _, _ = layout(SURFACE, area_start)
    tail, end, tail_align = layout(TAIL, area_start + area_size)
    size = round_up(end, max(align, area_align, tail_align))
    return {**common, **surface, **tail}, size


def read(buffer, offset, fields):
    values = {}
    for name, (at, code, count) in fields.items():
        items = struct.unpack_from("<%d%s" % (count, "Q" if code == "P" else code), buffer, offset + at)
        values[name] = items[0] if count == 1 else list(items)
    return values


def main():
    data = open(sys.argv[1], "rb").read()
    expected = dict(arg.split("=", 1) for arg in sys.argv[2:])
    set_fields, set_size = command_set_layout()
    range_fields, range_end, range_align = layout(RANGE)
    draw_fields, draw_end, draw_align = layout(DRAW)
    range_size = round_up(range_end, range_align)
    draw_size = round_up(draw_end, draw_align)

    record = read(data, 0, set_fields)
    offset = set_size
    (range_count,) = struct.unpack_from("<I", data, offset)
    offset += 4
    ranges = [read(data, offset + i * range_size, range_fields) for i in range(range_count)]
    offset += range_count * range_size
    (draw_count,) = struct.unpack_from("<I", data, offset)
    offset += 4
    draws = [read(data, offset + i * draw_size, draw_fields) for i in range(draw_count)]
    offset += draw_count * draw_size

    fmt = lambda values: ",".join("%g" % v if isinstance(v, float) else str(v) for v in values)
    found = {
        "kind": record["flags_kind"] >> 28,
        "flags": record["flags_kind"] & 0x0FFFFFFF,
        "queue": record["queue"],
        "targets": fmt(record["targets"][:record["target_count"]]),
        "depth": record["depth_target"],
        "viewport": fmt(record["viewport"]),
        "multi_gpu": record["multi_gpu"],
        "ranges": ";".join("%d:%d+%d" % (r["node"], r["first"], r["count"]) for r in ranges),
        "draws": ";".join("%d/%d/%d/%d" % (d["state"], d["shader_set"], d["method"], d["instance_count"])
                          for d in draws),
        "constant_sizes": fmt(d["constant_size"] for d in draws),
        "size": offset,
    }
    failed = False
    for key, value in expected.items():
        if str(found.get(key)) != value:
            print("%s: read %s, expected %s" % (key, found.get(key), value))
            failed = True
    if offset != len(data):
        print("dump holds %d bytes, layout reads %d" % (len(data), offset))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
