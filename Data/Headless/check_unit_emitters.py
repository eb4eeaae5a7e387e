"""Checks where the unit emitters of a headless run's sound-engine journal end (README, "Audio"):

    check_unit_emitters.py <journal> [--log <Automation.log>]
    check_unit_emitters.py <journal> <x>,<y> ...

The journal is what AUREVANT_AUDIO_JOURNAL wrote. In every game of the journal (each starts with
"Play_Map_Ambience") the emitters the audio side made for units (the game objects given the
"UNIT" or "TERRAIN" switch) and still had at the game's end (an emitter dropped before the
game's closing unregistrations is a unit that left the map) are one per plot, and the last
position each takes in that game is the centre of one of the plots at height 0, as the world
view places a unit. The plots are, game by game, where the run's "Automation.log" (by default
the one in the product folder's "Logs", as check_unit_turns.py finds it) last reports each unit
still on the map ("Unit P-U added at plot X, Y", "... moved to plot X, Y", "... removed from the
map"); plots given on the command line are used for every game instead. Plot centres: the
plot-to-world transform of the sample map (80 x 50 plots of 64 units) from the python3 reference
of the world grid (Src/Graphics/Scene/Tests/Fixtures). The sound engine's positions have y up:
world (x, y, z) is written as (x, z, y).
Exit code 0 when all hold; the reasons otherwise.
"""
import json
import os
import sys

MAP_COLUMNS, MAP_ROWS, HEX_SIZE = 80, 50, 64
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
    """{object: last position} of the game objects given a unit's switches that the game still
    had at its end: those unregistered before the last unregistration's time left the map."""
    switches = {engine_id("UNIT"), engine_id("TERRAIN")}
    units, positions, dropped = set(), {}, {}
    for call in calls:
        name, obj = call.get("call"), call.get("object")
        if name == "SoundEngine::SetSwitch" and call.get("ids", [None])[0] in switches:
            units.add(obj)
        elif name == "SoundEngine::SetPosition" and "position" in call:
            positions[obj] = call["position"]
        elif name == "SoundEngine::UnregisterGameObj":
            dropped[obj] = call.get("time", 0)
    closing = max((dropped[obj] for obj in units if obj in dropped), default=None)
    return {obj: positions.get(obj) for obj in units if obj not in dropped or dropped[obj] == closing}


def logged_plots(log):
    """Per game of an Automation.log: the plots its units last stood on (removed units left out),
    and how many units it removed."""
    import check_unit_turns  # it imports this module
    found = []
    for game in check_unit_turns.log_games(log):
        where, removed = {}, 0
        for unit, kind, plot in game["reports"]:
            if kind == "removed":
                removed += unit in where
                where.pop(unit, None)
            else:
                where[unit] = plot
        found.append((sorted(where.values()), removed))
    return found


def check(lines, plots):
    """plots: one list of plots for every game, or per game (plots, units removed). A removed
    unit's visual plays its death before it goes, so a game that ends sooner may still have its
    emitter: each game may have as many emitters more than plots as it removed units."""
    failures = []
    found = games(lines)
    if not found:
        return ["the journal holds no game (no \"Play_Map_Ambience\")"]
    per_game = plots if plots and isinstance(plots[0], tuple) and isinstance(plots[0][0], list) else \
        [(plots, 0)] * len(found)
    if len(per_game) != len(found):
        return ["%d games in the log, %d in the journal" % (len(per_game), len(found))]
    for number, (calls, (game_plots, removed)) in enumerate(zip(found, per_game), 1):
        expected = plot_centres(game_plots)
        emitters = unit_emitters(calls)
        if not len(expected) <= len(emitters) <= len(expected) + removed:
            failures.append("game %d: %d unit emitters, expected %d%s" %
                            (number, len(emitters), len(expected),
                             " (and up to %d of removed units)" % removed if removed else ""))
            continue
        left = list(expected)
        spare = len(emitters) - len(expected)
        for obj, position in sorted(emitters.items(), key=lambda item: str(item[0])):
            if position is None:
                failures.append("game %d: unit emitter %s has no position" % (number, obj))
                continue
            x, height, y = position
            match = [e for e in left if abs(e[1][0] - x) <= TOLERANCE and abs(e[1][1] - y) <= TOLERANCE
                     and abs(height) <= TOLERANCE]
            if not match:
                if spare:
                    spare -= 1  # a removed unit's, wherever it fell
                    continue
                failures.append("game %d: unit emitter %s at (%g, %g, %g) is at no unit's plot centre %s" %
                                (number, obj, x, y, height, [e[1] for e in left]))
                continue
            left.remove(match[0])
        if left:
            failures.append("game %d: no unit emitter ends at the centres %s" % (number, [e[1] for e in left]))
    return failures


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("--"):
        print(__doc__)
        return 2
    journal, rest = args[0], args[1:]
    log_path = None
    if rest[:1] == ["--log"]:
        if len(rest) != 2:
            print(__doc__)
            return 2
        log_path, rest = rest[1], []
    try:
        plots = [tuple(int(v) for v in arg.split(",")) for arg in rest]
    except ValueError:
        print("plots are <x>,<y>: %s" % " ".join(rest))
        return 2
    if any(len(plot) != 2 for plot in plots):
        print("plots are <x>,<y>: %s" % " ".join(rest))
        return 2
    lines = []
    try:
        with open(journal, encoding="utf-8") as f:
            for number, text in enumerate(f, 1):
                try:
                    lines.append(json.loads(text))
                except ValueError:
                    print("%s:%d is no JSON line" % (journal, number))
                    return 1
        if not plots:
            if log_path is None:
                import check_unit_turns
                log_path = os.path.join(check_unit_turns.logs_folder(), "Automation.log")
            with open(log_path, encoding="utf-8", errors="replace") as f:
                plots = logged_plots([line.rstrip("\r\n") for line in f])
    except OSError as error:
        print("cannot read the run: %s" % error)
        return 1
    failures = check(lines, plots)
    for failure in failures:
        print(failure)
    if not failures:
        print("%d games: every unit emitter ends at the centre of its unit's plot" % len(games(lines)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
