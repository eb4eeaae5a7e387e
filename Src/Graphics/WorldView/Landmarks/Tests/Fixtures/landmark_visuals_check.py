"""Checks the per-frame visuals of the landmark city script against the golden table.

The table lists, per record, the frames from which its (visibility, model vis, fog-mesh vis)
triple holds: "frame record visibility model fog". Every frame is also checked on its own:
weights within 0..1, no visuals while hidden, a model of a record that is not visible (kept
while its ramp runs) or a fog mesh of a visible one gone within a fade's length, and the vis
systems holding exactly the records' vises.
With --write the table is written from the run instead."""
import json
import sys


def load_run(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def triples(frames):
    out = {}
    for frame in frames:
        for name, visibility, model, fog, _, _ in frame["records"]:
            out.setdefault(name, []).append((frame["frame"], (visibility, model, fog)))
    return out


def changes(frames):
    rows = []
    for name, seq in sorted(triples(frames).items()):
        last = None
        for frame, triple in seq:
            if triple != last:
                rows.append((frame, name) + triple)
                last = triple
    return sorted(rows)


FADE_FRAMES = 10  # the script's delays and durations all end within a second


def invariants(frames):
    problems = []
    lingering = {}
    for frame in frames:
        models = fogs = 0
        for name, visibility, model, fog, mw, fw in frame["records"]:
            where = "frame %d %s" % (frame["frame"], name)
            if not (0.0 <= mw <= 1.0 and 0.0 <= fw <= 1.0):
                problems.append(where + ": weight outside 0..1")
            if visibility == 0 and (model or fog):
                problems.append(where + ": visuals while hidden")
            for kind, stale in (("model", model and visibility != 2), ("fog mesh", fog and visibility == 2)):
                key = (name, kind)
                lingering[key] = lingering.get(key, 0) + 1 if stale else 0
                if lingering[key] > FADE_FRAMES:
                    problems.append(where + ": a %s outlives its fade" % kind)
            models += model
            fogs += fog
        if models != frame["models"] or fogs != frame["fogMeshes"]:
            problems.append("frame %d: the vis systems hold %d/%d vises, the records %d/%d"
                            % (frame["frame"], frame["models"], frame["fogMeshes"], models, fogs))
    return problems


def main(argv):
    write = "--write" in argv
    golden, run = [a for a in argv[1:] if a != "--write"]
    frames = load_run(run)
    rows = changes(frames)
    if write:
        with open(golden, "w") as f:
            f.write("# frame record visibility model fog\n")
            for row in rows:
                f.write("%d %s %d %d %d\n" % row)
        print("written", len(rows), "rows")
        return 0
    with open(golden) as f:
        expected = [tuple(int(v) if i != 1 else v for i, v in enumerate(line.split()))
                    for line in f if line.strip() and not line.startswith("#")]
    problems = invariants(frames)
    if sorted(expected) != rows:
        missing = sorted(set(expected) - set(rows))
        extra = sorted(set(rows) - set(expected))
        problems.append("table differs: golden only %s, run only %s" % (missing[:5], extra[:5]))
    for p in problems[:20]:
        print(p)
    if problems:
        return 1
    print("%d frames match %d golden rows" % (len(frames), len(rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
