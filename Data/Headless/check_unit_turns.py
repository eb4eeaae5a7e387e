"""Checks, turn by turn, that the unit visuals of a headless run stand where the game says:

    check_unit_turns.py <journal> [<Automation.log>] [--turns N,M,...]
    check_unit_turns.py --logs       (prints the logs folder the program writes to)

The journal is what AUREVANT_AUDIO_JOURNAL wrote, the log the run's "Automation.log" (by default
the one in the product folder's "Logs", found as the program finds the documents folder; run.lua
writes every plot the game reports for a unit: "Unit P-U added at plot X, Y" and "Unit P-U moved
to plot X, Y", and ends a turn only once the unit simulation has brought each reported move to
its end). Game by game (a game starts at "Game set up" in the log and at "Play_Map_Ambience" in
the journal):
- the sample library's rule: between "Ending turn N" and "Turn N+1 began" every unit on the map
  moves exactly one plot east (wrapping in X) and nothing else moves ("Unit P-U removed from the
  map" takes a unit off);
- with --turns, the games ended that many turns each (scripts/run: 5 in the new game, 1 in the
  loaded one);
- the unit emitters of the journal (the game objects given the "UNIT" or "TERRAIN" switch) are
  one per unit, and the plots each emitter comes to rest on (positions at a plot centre at
  height 0, as the world view places a unit's visual; the eased positions between are skipped)
  are, in order, the plots the game reported for its unit.
Plot centres come from the python3 reference of the world grid (check_unit_emitters.py).
Exit code 0 when all hold; the reasons otherwise.
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_unit_emitters as emitters  # noqa: E402

REPORT = re.compile(r"^Unit (-?\d+)-(-?\d+) (added at|moved to) plot (-?\d+), (-?\d+)$")
REMOVED = re.compile(r"^Unit (-?\d+)-(-?\d+) removed from the map$")
ENDING = re.compile(r"^Ending turn (\d+)$")
BEGAN = re.compile(r"^Turn (\d+) began$")


def log_games(lines):
    """Per game: its reports [(unit, kind, plot)] and its turn ends [(turn, [(unit, plot)])]."""
    games = []
    ending = None
    for line in lines:
        if line.startswith("Game set up"):
            games.append({"reports": [], "turns": []})
            ending = None
            continue
        if not games:
            continue
        game = games[-1]
        match = REPORT.match(line)
        if match:
            unit = (int(match.group(1)), int(match.group(2)))
            plot = (int(match.group(4)), int(match.group(5)))
            game["reports"].append((unit, match.group(3), plot))
            if ending is not None:
                ending[1].append((unit, match.group(3), plot))
            continue
        match = REMOVED.match(line)
        if match:
            unit = (int(match.group(1)), int(match.group(2)))
            game["reports"].append((unit, "removed", None))
            # A unit that leaves the map while the turn ends (a fight's loser) is not moved.
            if ending is not None:
                ending[1].append((unit, "removed", None))
            continue
        match = ENDING.match(line)
        if match:
            ending = (int(match.group(1)), [], len(game["reports"]))
            game["turns"].append(ending)
            continue
        if BEGAN.match(line):
            ending = None
    return games


def reported_plots(reports):
    """{unit: the plots reported for it, repeats in a row dropped}."""
    plots = {}
    for unit, kind, plot in reports:
        if kind == "removed":
            continue
        seen = plots.setdefault(unit, [])
        if not seen or seen[-1] != plot:
            seen.append(plot)
    return plots


def check_turn_steps(number, game):
    failures = []
    for turn, moves, before in game["turns"]:
        where = {}
        for unit, kind, plot in game["reports"][:before]:
            if kind == "removed":
                where.pop(unit, None)
            else:
                where[unit] = plot
        moved = {}
        for unit, kind, plot in moves:
            if kind == "removed":
                where.pop(unit, None)
                continue
            if kind != "moved to" or unit in moved:
                failures.append("game %d, end of turn %d: unit %d-%d reported twice or added" % ((number, turn) + unit))
            moved[unit] = plot
        for unit, plot in sorted(where.items()):
            east = ((plot[0] + 1) % emitters.MAP_COLUMNS, plot[1])
            if moved.get(unit) != east:
                failures.append("game %d, end of turn %d: unit %d-%d went from %s to %s, not one plot east" %
                                ((number, turn) + unit + (plot, moved.get(unit))))
        for unit in sorted(set(moved) - set(where)):
            failures.append("game %d, end of turn %d: unit %d-%d moved without being on the map" %
                            ((number, turn) + unit))
    return failures


def rest_plots(positions, centres):
    """The plots an emitter's positions come to rest on, in order, repeats in a row dropped."""
    plots = []
    for x, height, y in positions:
        if abs(height) > emitters.TOLERANCE:
            continue
        for plot, centre in centres:
            if abs(centre[0] - x) <= emitters.TOLERANCE and abs(centre[1] - y) <= emitters.TOLERANCE:
                if not plots or plots[-1] != plot:
                    plots.append(plot)
                break
    return plots


def emitter_positions(calls):
    """{object: [positions]} of the game objects given a unit's switches."""
    switches = {emitters.engine_id("UNIT"), emitters.engine_id("TERRAIN")}
    units, positions = set(), {}
    for call in calls:
        name, obj = call.get("call"), call.get("object")
        if name == "SoundEngine::SetSwitch" and call.get("ids", [None])[0] in switches:
            units.add(obj)
        elif name == "SoundEngine::SetPosition" and isinstance(call.get("position"), list) and \
                len(call["position"]) == 3:
            positions.setdefault(obj, []).append(call["position"])
    return {obj: positions.get(obj, []) for obj in units}


def check(journal, log, turns=None):
    failures = []
    played = log_games(log)
    heard = emitters.games(journal)
    if not played:
        return ["the log holds no game (no \"Game set up\")"]
    if len(played) != len(heard):
        return ["%d games in the log, %d in the journal" % (len(played), len(heard))]
    if turns is not None and [len(game["turns"]) for game in played] != turns:
        failures.append("turns ended per game: %s, expected %s" % ([len(game["turns"]) for game in played], turns))
    for number, (game, calls) in enumerate(zip(played, heard), 1):
        failures += check_turn_steps(number, game)
        wanted = reported_plots(game["reports"])
        every_plot = sorted({plot for plots in wanted.values() for plot in plots})
        centres = emitters.plot_centres(every_plot)
        rested = {obj: rest_plots(positions, centres) for obj, positions in emitter_positions(calls).items()}
        if len(rested) != len(wanted):
            failures.append("game %d: %d unit emitters for %d units" % (number, len(rested), len(wanted)))
            continue
        left = dict(rested)
        for unit, plots in sorted(wanted.items()):
            match = [obj for obj, seen in sorted(left.items(), key=lambda item: str(item[0])) if seen == plots]
            if not match:
                failures.append("game %d: no unit emitter rested on the plots of unit %d-%d %s; emitters: %s" %
                                ((number,) + unit + (plots, sorted(left.values()))))
                continue
            del left[match[0]]
    return failures


def read_journal(path):
    calls = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            try:
                calls.append(json.loads(text))
            except ValueError:
                raise ValueError("%s:%d is no JSON line" % (path, number))
    return calls


def documents_folder():
    """The documents folder as the program finds it: XDG_DOCUMENTS_DIR, the user-dirs file, ~/Documents."""
    if os.environ.get("XDG_DOCUMENTS_DIR"):
        return os.environ["XDG_DOCUMENTS_DIR"].rstrip("/") or "/"
    home = os.environ.get("HOME") or os.path.expanduser("~")
    home = home.rstrip("/")
    try:
        with open(os.path.join(home or "/", ".config", "user-dirs.dirs"), encoding="utf-8", errors="replace") as f:
            for line in f:
                match = re.match(r'^\s*XDG_DOCUMENTS_DIR=(?:"([^"]*)"|(\S*))', line)
                if not match:
                    continue
                value = match.group(1) if match.group(1) is not None else match.group(2)
                if value == "$HOME" or value.startswith("$HOME/"):
                    return (home + value[5:]).rstrip("/") or "/"
                if value.startswith("/"):
                    return value.rstrip("/") or "/"
    except OSError:
        pass
    return home + "/Documents"


def logs_folder():
    return os.path.join(documents_folder(), "My Games", "Aurevant VI", "Logs")


def main(argv):
    args = [a for a in argv[1:]]
    if args == ["--logs"]:
        # The run's logs folder, for the other checks of scripts/run.
        print(logs_folder())
        return 0
    turns = None
    if "--turns" in args:
        at = args.index("--turns")
        try:
            turns = [int(v) for v in args[at + 1].split(",")]
        except (IndexError, ValueError):
            print("--turns takes N,M,...")
            return 2
        del args[at:at + 2]
    if len(args) == 1:
        args.append(os.path.join(logs_folder(), "Automation.log"))
    if len(args) != 2:
        print(__doc__)
        return 2
    try:
        journal = read_journal(args[0])
        with open(args[1], encoding="utf-8", errors="replace") as f:
            log = [line.rstrip("\r\n") for line in f]
    except (OSError, ValueError) as error:
        print("cannot read the run: %s" % error)
        return 1
    failures = check(journal, log, turns)
    for failure in failures:
        print(failure)
    if not failures:
        played = log_games(log)
        print("%d games, %s turns: after every turn the unit emitters stood on the plots the game reported" %
              (len(played), "+".join(str(len(game["turns"])) for game in played)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
