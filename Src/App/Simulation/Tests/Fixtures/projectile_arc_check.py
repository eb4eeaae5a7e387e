"""Checks sampled positions of a ballistic combat projectile against the closed form:

    projectile_arc_check.py <samples.csv>

The first data line holds the launch point, the launch velocity and the acceleration
(p0x,p0y,p0z,vx,vy,vz,ax,ay,az); every line after it a flight time and the position the
projectile reported then (t,x,y,z). Each position must be p0 + v t + a t^2 / 2 within 1e-3. Exit code 0 when all
hold."""
import sys

TOLERANCE = 1e-3


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rows = []
    with open(sys.argv[1]) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                rows.append([float(v) for v in line.split(",")])
    if len(rows) < 3 or len(rows[0]) != 9:
        print("no launch line or too few samples")
        return 1
    p0, v, a = rows[0][0:3], rows[0][3:6], rows[0][6:9]
    failures = 0
    for t, *p in rows[1:]:
        want = [p0[i] + v[i] * t + a[i] * t * t / 2 for i in range(3)]
        off = max(abs(p[i] - want[i]) for i in range(3))
        if off > TOLERANCE:
            print("t %.4f: at %s, the closed form gives %s" % (t, p, want))
            failures += 1
    if failures:
        return 1
    print("%d samples on the arc" % (len(rows) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
