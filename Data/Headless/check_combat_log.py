"""Checks what the combat participants of a headless run did, from its "Combat.log":

    check_combat_log.py <Combat.log> [--combats N] [--shots N] [--shown N] [--aimed N]

Each staged combat writes one line when it ends ("Combat <id> played for <s> s: side <slot>:
<n> participants, <a> attacked, <f> fell, damage <taken> of <to take>; ..."). Every line must
name at least two sides with participants, at least one participant that attacked, and on every
side exactly the damage the combat's result gave it to take (the participants dealt the result,
no more, no less). With --combats, the log holds that many lines (scripts/run: the new game's one; its loaded
game has no combat left to fight).
A combat's second line ("Combat <id> shots: side <slot>: <n> launched, <l> landed; ...") must
show every shot a side launched landed; with --shots, at least that many shots landed in all.
A shot's own lines ("Combat <id> shot <n> of side <s>: model ... added", then "...: impact ...
sent") come before its combat's first line, which the combat writes as it ends; with --shown,
at least that many shots show both in that order.
With --aimed, at least that many shots aim off their target member's axis ("Combat <id> shot <n>
of side <s>: aims at (x, y, z) on member <m>", the offset from the member: a hit location of its
model; a model without any gives every shot (0, 0, 12) above the member's feet).
Exit code 0 when all hold; the reasons otherwise.
"""
import math
import re
import sys

LINE = re.compile(r"Combat (\d+) played for [0-9.]+ s: (.*)$")
SIDE = re.compile(r"^ ?side (\d+): (\d+) participants, (\d+) attacked, (\d+) fell, damage (\d+) of (\d+)$")
SHOTS = re.compile(r"Combat (\d+) shots: (.*)$")
SHOT_SIDE = re.compile(r"^ ?side (\d+): (\d+) launched, (\d+) landed$")
SHOT_AIM = re.compile(r"Combat (\d+) shot (-?\d+) of side (\d+): aims at \((\S+), (\S+), (\S+)\) on member (-?\d+)$")
SHOT_SHOWN = re.compile(r"Combat (\d+) shot (-?\d+) of side (\d+): (model|impact) .* (added|sent)$")


def check(lines, combats=None):
    failures = []
    played = []
    for line in lines:
        match = LINE.search(line)
        if not match:
            continue
        sides = []
        for text in match.group(2).split(";"):
            side = SIDE.match(text)
            if not side:
                failures.append("combat %s: cannot read side \"%s\"" % (match.group(1), text.strip()))
                continue
            sides.append(tuple(int(v) for v in side.groups()))
        played.append((match.group(1), sides))
    if combats is not None and len(played) != combats:
        failures.append("%d combats in the log, expected %d" % (len(played), combats))
    for combat, sides in played:
        if sum(1 for s in sides if s[1] > 0) < 2:
            failures.append("combat %s: fewer than two sides with participants" % combat)
        if sum(s[2] for s in sides) == 0:
            failures.append("combat %s: no participant attacked" % combat)
        for slot, _, _, _, taken, to_take in sides:
            if taken != to_take:
                failures.append("combat %s: side %d took %d damage of %d" % (combat, slot, taken, to_take))
    if not played and combats is None:
        failures.append("the log holds no combat")
    return failures, len(played)


def check_shots(lines, shots=None):
    failures = []
    landed_in_all = 0
    for line in lines:
        match = SHOTS.search(line)
        if not match:
            continue
        for text in match.group(2).split(";"):
            side = SHOT_SIDE.match(text)
            if not side:
                failures.append("combat %s: cannot read shots \"%s\"" % (match.group(1), text.strip()))
                continue
            slot, launched, landed = (int(v) for v in side.groups())
            landed_in_all += landed
            if launched != landed:
                failures.append("combat %s: side %d launched %d shots, %d landed" % (match.group(1), slot, launched, landed))
    if shots is not None and landed_in_all < shots:
        failures.append("%d shots landed, expected at least %d" % (landed_in_all, shots))
    return failures


def check_shown(lines, shown=None):
    """Shots whose model was added and whose impact played before their combat ended."""
    failures = []
    ended = set()
    models = set()
    complete = 0
    for line in lines:
        played = LINE.search(line)
        if played:
            ended.add(played.group(1))
            continue
        match = SHOT_SHOWN.search(line)
        if not match:
            continue
        combat, shot, side, what = match.group(1), match.group(2), match.group(3), match.group(4)
        if combat in ended:
            failures.append("combat %s: shot %s of side %s shows its %s after the combat ended" % (combat, shot, side, what))
            continue
        key = (combat, shot, side)
        if what == "model":
            models.add(key)
        elif key in models:
            complete += 1
        else:
            failures.append("combat %s: shot %s of side %s sent its impact without a model" % (combat, shot, side))
    if shown is not None and complete < shown:
        failures.append("%d shots showed their model and impact, expected at least %d" % (complete, shown))
    return failures


def check_aimed(lines, aimed=None):
    """Shots that aim at a hit location off the target member's axis."""
    if aimed is None:
        return []
    off_axis = 0
    for line in lines:
        match = SHOT_AIM.search(line)
        if match and math.hypot(float(match.group(4)), float(match.group(5))) > 0.5:
            off_axis += 1
    if off_axis < aimed:
        return ["%d shots aimed off their target member's axis, expected at least %d" % (off_axis, aimed)]
    return []


def take_count(args, flag):
    """The number after flag, taken out of args: None without the flag; ValueError when no number follows."""
    if flag not in args:
        return None
    at = args.index(flag)
    try:
        count = int(args[at + 1])
    except (IndexError, ValueError):
        raise ValueError("%s takes a number" % flag)
    del args[at:at + 2]
    return count


def main(argv):
    args = list(argv[1:])
    try:
        combats, shots, aimed, shown = (take_count(args, flag) for flag in ("--combats", "--shots", "--aimed", "--shown"))
    except ValueError as error:
        print(error)
        return 2
    if len(args) != 1:
        print(__doc__)
        return 2
    try:
        with open(args[0], encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip("\r\n") for line in f]
    except OSError as error:
        print("cannot read %s: %s" % (args[0], error))
        return 1
    failures, count = check(lines, combats)
    failures += check_shots(lines, shots)
    failures += check_shown(lines, shown)
    failures += check_aimed(lines, aimed)
    for failure in failures:
        print(failure)
    if not failures:
        print("%d combats: their participants fought and dealt what each side had to take" % count)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
