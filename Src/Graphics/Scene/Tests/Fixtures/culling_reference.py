#!/usr/bin/env python3
"""Independent model of a render view's culling volumes: reads the views the test exported
(matrices, light direction, flags, the set it built and boxes with the masks it gave), rebuilds
every view and shadow-caster plane from the formulas in float64 and checks that the planes agree
within 1e-5 (d relative to the plane's size) and that every box is classified alike (a box whose
deciding corner lies within 1e-3 of a plane may go either way).

Planes of a matrix M (row vectors, columns c0..c3): far c3-c2, near c2, right c3-c0, left c3+c0,
bottom c3+c1, top c3-c1. Slots per copy i: 4i view (left half), 4i+1 right half, 4i+2 casters,
4i+3 casters of the right half."""
import sys

import numpy as np

EDGES = [(3, 4, 1, 0), (4, 2, 1, 0), (2, 5, 1, 0), (5, 3, 1, 0), (1, 3, 4, 5), (1, 2, 4, 5), (1, 5, 3, 2),
         (1, 4, 3, 2), (0, 3, 4, 5), (0, 2, 4, 5), (0, 5, 3, 2), (0, 4, 3, 2), (3, 6, 1, 0), (6, 2, 1, 0),
         (0, 6, 3, 2)]


def frustum(m):
    c = [m[:, k] for k in range(4)]
    return [c[3] - c[2], c[2], c[3] - c[0], c[3] + c[0], c[1] + c[3], c[3] - c[1]]


def unproject(inverse, x, y, z):
    v = np.array([x, y, z, 1.0]) @ inverse
    return v[:3] / v[3]


def plane_through(p0, p1, p2):
    n = np.cross(p1 - p0, p2 - p0)
    return np.array([n[0], n[1], n[2], -n.dot(p0)])


def intersect(a, b, c):
    n = np.array([a[:3], b[:3], c[:3]])
    return np.linalg.solve(n, -np.array([a[3], b[3], c[3]]))


def extrude(light, d, centre, view_planes, floor_cut):
    out = list(frustum(light))
    facing = [d.dot(p[:3]) > 0 for p in view_planes]
    for k in range(7):
        if facing[k] and len(out) < 32:
            out.append(view_planes[k])
    for e, (a, b, c, dd) in enumerate(EDGES):
        if e >= 12 and not floor_cut:
            break
        if len(out) >= 32 or facing[a] == facing[b]:
            continue
        p1 = intersect(view_planes[a], view_planes[b], view_planes[c])
        p2 = intersect(view_planes[a], view_planes[b], view_planes[dd])
        q = (p1 + p2) / 2 + d * np.linalg.norm(p1 + p2)
        u = (p1 - q) / np.linalg.norm(p1 - q)
        v = (p2 - q) / np.linalg.norm(p2 - q)
        if abs(u.dot(v)) > 0.99:
            continue
        n = np.cross(u, v)
        if (p1 - centre).dot(n) > 0:
            n = -n
        out.append(np.array([n[0], n[1], n[2], -n.dot(p1)]))
    return out


def split_planes(vp, s):
    inv = np.linalg.inv(vp)
    a = plane_through(unproject(inv, s, 0, 0), unproject(inv, s, 1, 0), unproject(inv, s, 0.5, 0.5))
    b = plane_through(unproject(inv, -s, 0, 0), unproject(inv, -s, 0.5, 0.5), unproject(inv, -s, 1, 0))
    return a, b


def build(view):
    flags, first, last = view["flags"], view["first"], view["last"]
    count = min((last - first + 1) & 0xFFFFFFFF, 4)
    split = bool(flags & 0x20) and view["split_requested"]
    slots = {}
    for i in range(count):
        t = np.identity(4)
        t[3, 0] = (first + i) * view["wrap"]
        vp = t @ view["vp"]
        planes = frustum(vp)
        if split:
            a, b = split_planes(vp, view["overlap"])
            slots[4 * i] = planes + [a]
            slots[4 * i + 1] = planes + [b]
        else:
            slots[4 * i] = planes
        if not (flags & 0x4 and view["casters"]):
            continue
        light = t @ view["light"]
        inv = np.linalg.inv(vp)
        centre = unproject(inv, 0, 0, 0.5)
        floor_z = view["floor"]
        bits = 0
        for k, p in enumerate([(-1, -1, 1), (1, -1, 1), (-1, -1, 0), (1, -1, 0)]):
            if unproject(inv, *p)[2] > floor_z:
                bits |= 1 << k
        floor_cut = bits == 0b1100
        base = planes + [np.array([0.0, 0.0, 1.0, -floor_z])]
        if not split:
            slots[4 * i + 2] = extrude(light, view["dir"], centre, base, floor_cut)
        else:
            left = list(base)
            left[2] = a
            right = list(base)
            right[3] = b
            slots[4 * i + 2] = extrude(light, view["dir"], centre, left, floor_cut)
            slots[4 * i + 3] = extrude(light, view["dir"], centre, right, floor_cut)
    return split, {k: [p / np.linalg.norm(p[:3]) for p in v[:32]] for k, v in slots.items()}


def box_mask(slots, lo, hi):
    mask, margin = 0, float("inf")
    for k, planes in slots.items():
        inside = True
        for p in planes:
            corner = np.where(p[:3] >= 0, hi, lo)
            distance = p[:3].dot(corner) + p[3]
            margin = min(margin, abs(distance))
            if distance < 0:
                inside = False
                break
        if inside:
            mask |= 1 << k
    return mask, margin


def main():
    views, errors, boxes, close = [], [], 0, 0
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == "view":
            views.append({"flags": int(f[1]), "first": int(f[2]), "last": int(f[3]), "wrap": float(f[4]),
                          "floor": float(f[5]), "overlap": float(f[6]), "casters": f[7] == "1",
                          "split_requested": f[8] == "1", "slots": {}})
        elif f[0] in ("vp", "light"):
            views[-1][f[0]] = np.array([float(x) for x in f[1:]]).reshape(4, 4)
        elif f[0] == "dir":
            views[-1]["dir"] = np.array([float(x) for x in f[1:]])
        elif f[0] == "result":
            view = views[-1]
            view["split"], view["model"] = build(view)
            if int(f[1]) != view["split"]:
                errors.append("view %d: split %s, model %s" % (len(views), f[1], view["split"]))
            count = max(view["model"], default=-1) + 1
            if int(f[2]) != count:
                errors.append("view %d: count %s, model %d" % (len(views), f[2], count))
        elif f[0] == "slot":
            view, slot, n = views[-1], int(f[1]), int(f[2])
            model = view["model"].get(slot)
            if n < 0 or model is None:
                if (n < 0) != (model is None):
                    errors.append("view %d slot %d: filled %s, model %s" % (len(views), slot, n >= 0, model is not None))
                continue
            if n != len(model):
                errors.append("view %d slot %d: %d planes, model %d" % (len(views), slot, n, len(model)))
                continue
            values = np.array([float(x) for x in f[3:]]).reshape(n, 4)
            for i, (got, want) in enumerate(zip(values, model)):
                scale = np.array([1.0, 1.0, 1.0, max(1.0, abs(want[3]))])
                if np.max(np.abs(got - want) / scale) > 1e-5:
                    errors.append("view %d slot %d plane %d: %s, model %s" % (len(views), slot, i, got, want))
        elif f[0] == "box":
            view = views[-1]
            lo = np.array([float(x) for x in f[1:4]])
            hi = np.array([float(x) for x in f[4:7]])
            want, margin = box_mask(view["model"], lo, hi)
            boxes += 1
            if want != int(f[7]):
                if margin < 1e-3:
                    close += 1
                else:
                    errors.append("view %d box %s %s: mask %s, model %d" % (len(views), lo, hi, f[7], want))
    for e in errors[:20]:
        print(e)
    print("%d views, %d boxes, %d decided within 1e-3 of a plane, %d errors" % (len(views), boxes, close, len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
