"""Checks the unit emitters in the sound engine's journal of a headless run (README, "Audio"):

    check_unit_emitters.py <journal> [<x>,<y> ...]

The journal is what AUREVANT_AUDIO_JOURNAL wrote; the plots default to those of the two units of
Data/Headless/game_messages.txt, (40, 25) and (41, 25). In every game of the journal (each starts
with "Play_Map_Ambience") the emitters the audio side made for units (the game objects given the
"UNIT" or "TERRAIN" switch) are as many as the plots, and the last position each takes in that
game is the centre of one of the plots at height 0, as the world view places a new unit: the
plot-to-world transform of the sample map (80 x 50 plots of 64 units) from the python3 reference
of the world grid (Src/Graphics/Scene/Tests/Fixtures). The sound engine's positions have y up:
world (x, y, z) is written as (x, z, y).
Exit code 0 when all hold; the reasons otherwise.
"""
import json
import os
import sys

MAP_COLUMNS, MAP_ROWS, HEX_SIZE = 80, 50, 64
DEFAULT_PLOTS = [(40, 25), (41, 25)]
# Floats through the engine's journal against the reference's doubles.
TOLERANCE = 1e-3


def engine_id(name):
    """The sound engine's id of a name: 32-bit FNV-1 of its lower-case bytes."""
    value = 2166136261
    for byte in name.lower().encode():
        value = (value * 16777619) & 0xFFFFFFFF
        value ^= byte
    return value


def plot_centres(plots):
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "..", "Src", "Graphics", "Scene", "Tests", "Fixtures"))
    import world_view_reference
    grid = world_view_reference.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    return [(plot, grid.plot_centre(*plot)) for plot in plots]


def games(lines):
    """The journal's calls, game by game."""
    ambience = engine_id("Play_Map_Ambience")
    found = []
    for call in lines:
        if call.get("call") == "SoundEngine::PostEvent" and ambience in call.get("ids", []):
            found.append([])
        if found:
            found[-1].append(call)
    return found


def unit_emitters(calls):
    """{object: last position} of the game objects given a unit's switches."""
    switches = {engine_id("UNIT"), engine_id("TERRAIN")}
    units, positions = set(), {}
    for call in calls:
        name, obj = call.get("call"), call.get("object")
        if name == "SoundEngine::SetSwitch" and call.get("ids", [None])[0] in switches:
            units.add(obj)
        elif name == "SoundEngine::SetPosition" and "position" in call:
            positions[obj] = call["position"]
    return {obj: positions.get(obj) for obj in units}


def check(lines, plots):
    failures = []
    expected = plot_centres(plots)
    found = games(lines)
    if not found:
        return ["the journal holds no game (no \"Play_Map_Ambience\")"]
    for number, calls in enumerate(found, 1):
        emitters = unit_emitters(calls)
        if len(emitters) != len(expected):
            failures.append("game %d: %d unit emitters, expected %d" % (number, len(emitters), len(expected)))
            continue
        left = list(expected)
        for obj, position in sorted(emitters.items(), key=lambda item: str(item[0])):
            if position is None:
                failures.append("game %d: unit emitter %s has no position" % (number, obj))
                continue
            x, height, y = position
            match = [e for e in left if abs(e[1][0] - x) <= TOLERANCE and abs(e[1][1] - y) <= TOLERANCE
                     and abs(height) <= TOLERANCE]
            if not match:
                failures.append("game %d: unit emitter %s at (%g, %g, %g) is at no unit's plot centre %s" %
                                (number, obj, x, y, height, [e[1] for e in left]))
                continue
            left.remove(match[0])
    return failures


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    try:
        plots = [tuple(int(v) for v in arg.split(",")) for arg in sys.argv[2:]] or DEFAULT_PLOTS
    except ValueError:
        print("plots are <x>,<y>: %s" % " ".join(sys.argv[2:]))
        return 2
    lines = []
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            for number, text in enumerate(f, 1):
                try:
                    lines.append(json.loads(text))
                except ValueError:
                    print("%s:%d is no JSON line" % (sys.argv[1], number))
                    return 1
    except OSError as error:
        print("cannot read %s: %s" % (sys.argv[1], error))
        return 1
    failures = check(lines, plots)
    for failure in failures:
        print(failure)
    if not failures:
        print("%d games: the unit emitters stand at the centres of plots %s" %
              (len(games(lines)), ", ".join("(%d, %d)" % p for p in plots)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
