#!/usr/bin/env python3
"""Reads a binary shader package (".bs") with nothing but its byte layout and prints a
summary of it: counts, array offsets, name hashes and code sizes, one record a line.

    read_package.py <package file> [code folder]

With a code folder, each code entry's bytes are also written there as "shader<i>_<e>.code".

Exit status 1, with the reason on standard error, for a file that breaks the layout.
"""
import struct
import sys

RECORD_SIZES = [  # (kind, record size) in array order in the file
    ("alpha", 32), ("compute", 72), ("constants", 24), ("pipelines", 32), ("samplers", 32),
    ("packages", 56), ("shaders", 64), ("z", 24), ("formats", 24)]
# Directory slots: offset field position and count field position, by kind.
DIRECTORY = {"shaders": (40, 112), "packages": (48, 116), "compute": (56, 120), "constants": (64, 124),
             "pipelines": (72, 128), "alpha": (80, 132), "z": (88, 136), "samplers": (96, 140),
             "formats": (104, 144)}


class Fault(Exception):
    pass


class Package:
    def __init__(self, data):
        self.data = data

    def u8(self, at):
        return self.data[at]

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def u64(self, at):
        return struct.unpack_from("<Q", self.data, at)[0]

    def span(self, offset, size, what):
        if offset > len(self.data) or size > len(self.data) - offset:
            raise Fault("%s outside the file: offset %d size %d" % (what, offset, size))
        return offset

    def text(self, offset, length, what):
        self.span(offset, length, what)
        raw = self.data[offset:offset + length]
        if length == 0 or raw[-1] != 0:
            raise Fault("%s is not terminated" % what)
        return raw[:-1].decode("utf-8", "replace")


def hx(value):
    return "0x%08x" % value


def read(path, code_folder=None):
    with open(path, "rb") as f:
        data = f.read()
    p = Package(data)
    out = []
    if len(data) < 152:
        raise Fault("shorter than header and directory")
    if data[0:7] != b"VLQBSF\0" or p.u8(7) != 0 or p.u8(8) != 16 or p.u8(9) != 12:
        raise Fault("bad header")
    total = p.u32(12)
    if total != len(data):
        raise Fault("size field %d, file %d" % (total, len(data)))
    out.append("size %d platform %d" % (total, p.u8(32)))
    arrays = {}
    expected = 152
    for kind, size in RECORD_SIZES:
        offset_at, count_at = DIRECTORY[kind]
        offset, count = p.u64(offset_at), p.u32(count_at)
        if offset != expected:
            raise Fault("%s array at %d, expected %d" % (kind, offset, expected))
        p.span(offset, count * size, kind)
        arrays[kind] = (offset, count)
        expected += count * size
        out.append("array %s offset %d count %d" % (kind, offset, count))

    def records(kind, size):
        offset, count = arrays[kind]
        return [offset + i * size for i in range(count)]

    for r in records("alpha", 32):
        out.append("alpha number %d hash %s enable %d mask %d src %d dst %d" % (
            p.u8(r + 16), hx(p.u32(r + 24)), p.u8(r + 17), p.u8(r + 18), p.u8(r + 20), p.u8(r + 21)))
    for r in records("z", 24):
        out.append("z number %d hash %s enable %d write %d func %d cull %d cw %s ccw %s" % (
            p.u8(r + 8), hx(p.u32(r + 0)), p.u8(r + 9), p.u8(r + 10), p.u8(r + 11), p.u8(r + 12),
            data[r + 16:r + 20].hex(), data[r + 20:r + 24].hex()))
    for r in records("samplers", 32):
        out.append("sampler number %d hash %s filters %d %d %d address %d %d %d srgb %d" % (
            p.u16(r + 16), hx(p.u32(r + 12)), p.u8(r + 20), p.u8(r + 21), p.u8(r + 22), p.u8(r + 23),
            p.u8(r + 24), p.u8(r + 25), p.u8(r + 19)))
    for r in records("pipelines", 32):
        configs, uavs = p.u64(r + 0), p.u64(r + 8)
        nconfigs, nuavs = p.u16(r + 26), p.u16(r + 28)
        p.span(configs, 16 * nconfigs, "pipeline configurations")
        p.span(uavs, 8 * nuavs, "pipeline UAV slots")
        line = "pipeline number %d hash %s alpha %d z %d configs %d uavs %d uav_offset_after_configs %d" % (
            p.u16(r + 20), hx(p.u32(r + 16)), p.u16(r + 22), p.u16(r + 24), nconfigs, nuavs,
            1 if uavs == configs + 16 * nconfigs else 0)
        for c in range(nconfigs):
            at = configs + 16 * c
            n = p.u8(at + 9)
            # A depth-only configuration has no colour formats: "-", as the other empty lists.
            colours = ",".join(str(p.u16(at + 2 * k)) for k in range(n)) or "-"
            line += " [%s depth %d]" % (colours, p.u16(at + 10))
        out.append(line)
    for r in records("formats", 24):
        n, elements = p.u16(r + 8), p.u64(r + 16)
        p.span(elements, 16 * n, "vertex elements")
        parts = []
        for e in range(n):
            at = elements + 16 * e
            parts.append("%d:%d@%d" % (p.u32(at + 8), p.u32(at), p.u32(at + 12)))
        out.append("format number %d hash %s elements %s" % (p.u32(r + 4), hx(p.u32(r)), " ".join(parts)))
    for r in records("constants", 24):
        n, entries = p.u16(r + 18), p.u64(r + 0)
        p.span(entries, 24 * n, "constant entries")
        line = "constants number %d hash %s kind %d bits %d size %d entries %d" % (
            p.u32(r + 12), hx(p.u32(r + 8)), p.u8(r + 16), p.u8(r + 17), p.u16(r + 20), n)
        for e in range(n):
            at = entries + 24 * e
            length = p.u8(at + 23)
            name = p.text(p.u64(at), length, "constant name") if length else ""
            line += " [%s %s off %d size %d flags 0x%x count %d type %d rows %d vec %d]" % (
                name, hx(p.u32(at + 8)), p.u16(at + 12), p.u16(at + 14), p.u16(at + 16), p.u16(at + 18),
                p.u8(at + 20), p.u8(at + 21), p.u8(at + 22))
        out.append(line)
    shader_count = arrays["shaders"][1]
    for i, r in enumerate(records("shaders", 64)):
        n, entries = p.u8(r + 32), p.u64(r + 0)
        p.span(entries, 16 * n, "code entries")
        sizes = []
        for e in range(n):
            at = entries + 16 * e
            code, size = p.u64(at), p.u32(at + 8)
            if size:
                p.span(code, size, "code")
            if code_folder:
                with open("%s/shader%d_%d.code" % (code_folder, i, e), "wb") as dump:
                    dump.write(p.data[code:code + size] if size else b"")
            sizes.append("%d:%d" % (p.u8(at + 12), size))
        out.append("shader %d stage %d kind %d block %s file %s entries %s" % (
            i, p.u8(r + 33), p.u8(r + 34), hx(p.u32(r + 16)), hx(p.u32(r + 20)), ",".join(sizes) or "-"))

    def slots(offset, count, size, what):
        p.span(offset, count * size, what)
        return [offset + k * size for k in range(count)]

    def dynamic(offset, count):
        p.span(offset, 4 * count, "dynamic set list")
        return ",".join(str(p.u32(offset + 4 * k)) for k in range(count)) or "-"

    def common(r, bounds_at):
        textures = slots(p.u64(r + 8), p.u8(bounds_at + 2), 24, "texture slots")
        samplers = slots(p.u64(r + 16), p.u8(bounds_at + 3), 8, "sampler slots")
        mutables = slots(p.u64(r + 24), p.u8(bounds_at + 5), 8, "mutable references")
        globals_ = slots(p.u64(r + 32), p.u8(bounds_at + 4), 8, "global references")
        text = " textures %s bound %d samplers %s bound %d globals %s mutables %s" % (
            ",".join("%s@%d" % (hx(p.u32(t + 8)), p.u32(t + 12)) for t in textures) or "-", p.u8(bounds_at),
            ",".join("%s@%d" % (hx(p.u32(s)), p.u32(s + 4)) for s in samplers) or "-", p.u8(bounds_at + 1),
            ",".join("%d:%d" % (p.u32(g), p.u32(g + 4)) for g in globals_) or "-",
            ",".join("%d:%d" % (p.u32(m), p.u32(m + 4)) for m in mutables) or "-")
        return text

    for r in records("compute", 72):
        n = p.u16(r + 56)
        line = "compute number %d hash %s" % (p.u32(r + 52), hx(p.u32(r + 48))) + common(r, r + 58)
        uavs = slots(p.u64(r + 40), p.u8(r + 64), 8, "UAV slots")
        line += " uavs %s" % (",".join("%s@%d" % (hx(p.u32(u)), p.u16(u + 6)) for u in uavs) or "-")
        for m in slots(p.u64(r + 0), n, 16, "compute methods"):
            shader = p.u16(m + 14)
            if shader >= shader_count:
                raise Fault("compute method shader %d of %d" % (shader, shader_count))
            line += " [%s shader %d dynamic %s]" % (hx(p.u32(m + 8)), shader, dynamic(p.u64(m), p.u16(m + 12)))
        out.append(line)
    for r in records("packages", 56):
        n = p.u16(r + 48)
        line = "package number %d hash %s" % (p.u32(r + 44), hx(p.u32(r + 40))) + common(r, r + 50)
        for m in slots(p.u64(r + 0), n, 72, "methods"):
            stages = p.u16(m + 34)
            shaders = []
            for s in range(5):
                if stages & (1 << s):
                    index = p.u32(m + 40 + 4 * s)
                    if index >= shader_count:
                        raise Fault("method shader %d of %d" % (index, shader_count))
                    shaders.append(str(index))
            pipelines = slots(p.u64(m + 8), p.u32(m + 60), 2, "pipeline list")
            formats = slots(p.u64(m + 16), p.u32(m + 64), 4, "vertex-format list")
            topologies = slots(p.u64(m + 24), p.u32(m + 68), 4, "topology list")
            line += " [%s stages 0x%x shaders %s pipelines %s formats %s topologies %s dynamic %s]" % (
                hx(p.u32(m + 36)), stages, ",".join(shaders) or "-",
                ",".join(str(p.u16(k)) for k in pipelines) or "-",
                ",".join(str(p.u32(k)) for k in formats) or "-",
                ",".join(str(p.u32(k)) for k in topologies) or "-", dynamic(p.u64(m), p.u16(m + 32)))
        out.append(line)
    return out


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write("usage: read_package.py <package file> [code folder]\n")
        return 2
    try:
        lines = read(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None)
    except (Fault, struct.error, OSError) as fault:
        sys.stderr.write("read_package.py: %s\n" % fault)
        return 1
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
