#!/usr/bin/env python3
"""Walks a shader package file with struct alone and prints its counts and offsets.

Written from the file layout, not from the C++ headers, so the two can be compared:
    read_bs.py FILE
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    magic, zero, toc_offset, version, _, size = struct.unpack_from("<7sBBBHI", data, 0)
    if magic != b"VLQBSF\0" or zero != 0 or version != 12 or size > len(data):
        print("bad header")
        return 1
    toc = struct.unpack_from("<16sII9Q10I", data, toc_offset)
    platform = toc[1]
    (programs, packages, computes, constants, templates, blends, depthrasters, samplers,
     auxiliaries) = toc[3:12]
    counts = toc[12:21]
    (n_programs, n_packages, n_computes, n_constants, n_templates, n_blends, n_depthrasters,
     n_samplers, n_auxiliaries) = counts
    out = []
    out.append("size %d platform %d" % (size, platform))
    out.append("counts " + " ".join(str(c) for c in counts))
    out.append("arrays %d %d %d %d %d %d %d %d %d" % (
        programs, packages, computes, constants, templates, blends, depthrasters, samplers,
        auxiliaries))

    def u32_list(offset, count):
        return ",".join(str(v) for v in struct.unpack_from("<%dI" % count, data, offset)) if count else "-"

    def u16_list(offset, count):
        return ",".join(str(v) for v in struct.unpack_from("<%dH" % count, data, offset)) if count else "-"

    def name(offset, length):
        return data[offset:offset + length - 1].decode("ascii") if length else "-"

    def textures(kind, index, offset, count):
        for t in range(count):
            name_ptr, name_hash, slot, flag, length = struct.unpack_from("<QIIBB", data, offset + 24 * t)
            out.append("texture %s %d %d hash=0x%x slot=%d name=%s" % (
                kind, index, t, name_hash, slot, name(name_ptr, length)))

    for i in range(n_programs):
        variants, mask = struct.unpack_from("<QQ", data, programs + 64 * i)
        count, _, form = struct.unpack_from("<BBB", data, programs + 64 * i + 32)
        out.append("program %d variants=%d table=%d form=%d mask=0x%x" % (i, count, variants, form, mask))
        for v in range(count):
            code, code_size, kind = struct.unpack_from("<QII", data, variants + 16 * v)
            out.append("variant %d %d code=%d size=%d kind=%d" % (i, v, code, code_size, kind))

    for i in range(n_packages):
        base = packages + 56 * i
        methods, texs, names, mutables, globals_ = struct.unpack_from("<5Q", data, base)
        sp, n_methods = struct.unpack_from("<IH", data, base + 44)
        n_tex, n_names, n_globals, n_mutables = struct.unpack_from("<4B", data, base + 52)
        out.append("package %d index=%d methods=%d at=%d textures=%d names=%d globals=%d mutables=%d" % (
            i, sp, n_methods, methods, n_tex, n_names, n_globals, n_mutables))
        for m in range(n_methods):
            ids, tmpl, formats, topologies, n_ids, stages, method_hash = struct.unpack_from(
                "<4QHHI", data, methods + 72 * m)
            programs_of = struct.unpack_from("<5I", data, methods + 72 * m + 40)
            n_tmpl, n_formats, n_topologies = struct.unpack_from("<3I", data, methods + 72 * m + 60)
            out.append("method %d %d hash=0x%x stages=%d sets=%s templates=%s formats=%s topologies=%s "
                       "vs=%d ps=%d" % (
                           i, m, method_hash, stages, u32_list(ids, n_ids), u16_list(tmpl, n_tmpl),
                           u32_list(formats, n_formats), u32_list(topologies, n_topologies),
                           programs_of[0], programs_of[1]))
        textures("package", i, texs, n_tex)

    for i in range(n_computes):
        base = computes + 72 * i
        kernels, texs = struct.unpack_from("<QQ", data, base)
        cp, n_kernels = struct.unpack_from("<IH", data, base + 52)
        n_tex = data[base + 60]
        out.append("compute %d index=%d kernels=%d at=%d" % (i, cp, n_kernels, kernels))
        for k in range(n_kernels):
            ids, kernel_hash, n_ids, program = struct.unpack_from("<QIHH", data, kernels + 16 * k)
            out.append("kernel %d %d hash=0x%x sets=%s program=%d" % (
                i, k, kernel_hash, u32_list(ids, n_ids), program))
        textures("compute", i, texs, n_tex)

    for i in range(n_constants):
        variables, set_hash, set_id, kind, flags, n_vars, set_size = struct.unpack_from(
            "<QIIBBHH", data, constants + 24 * i)
        out.append("constantset %d hash=0x%x id=%d kind=%d size=%d variables=%d" % (
            i, set_hash, set_id, kind, set_size, n_vars))
        for v in range(n_vars):
            name_ptr, var_hash, offset = struct.unpack_from("<QIH", data, variables + 24 * v)
            length = data[variables + 24 * v + 23]
            out.append("variable %d %d hash=0x%x offset=%d name=%s" % (
                i, v, var_hash, offset, name(name_ptr, length)))

    for i in range(n_templates):
        configs, outputs, t_hash, index, blend = struct.unpack_from("<QQIHB", data, templates + 32 * i)
        depth = data[templates + 32 * i + 24]
        n_configs, n_outputs = struct.unpack_from("<HH", data, templates + 32 * i + 26)
        out.append("template %d index=%d blend=%d depth=%d configs=%d outputs=%d" % (
            i, index, blend, depth, n_configs, n_outputs))
        for c in range(n_configs):
            formats = struct.unpack_from("<4H", data, configs + 16 * c)
            aa, targets, depth_format = struct.unpack_from("<BBH", data, configs + 16 * c + 8)
            out.append("config %d %d formats=%s aa=%d targets=%d depth=%d" % (
                i, c, ",".join(str(f) for f in formats), aa, targets, depth_format))

    for i in range(n_samplers):
        index = struct.unpack_from("<H", data, samplers + 32 * i + 16)[0]
        out.append("sampler %d index=%d" % (i, index))
    for i in range(n_auxiliaries):
        a_hash, index, count = struct.unpack_from("<IIH", data, auxiliaries + 24 * i)
        entries = struct.unpack_from("<Q", data, auxiliaries + 24 * i + 16)[0]
        out.append("auxiliary %d hash=0x%x entries=%d at=%d" % (i, a_hash, count, entries))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
