"""The units and the city blocks in the game-view frames of a headless run, for check_pictures.py --world.

Where each unit and city stands comes from what the game reported (Automation.log, whose lines
Data/Headless/run.lua writes), never from the renderer's positions. Each unit draws as its type's
body model, a cone of the model's colour (cmake/AurevantRunTree.cmake, "ArtPackageWriter
units"); the city's blocks as cones of theirs ("ArtPackageWriter blocks"). In the frames of the
game's first view:
- every unit the game reported on a plot in view (added there, or moved there) shows its colour
  inside that plot's hex in some frame of its game;
- across a game's frames a unit's colour goes along its reported path (every plot it was added
  at, moved through or moved to) and never back;
- a unit removed from the map shows nowhere after its removal: its colour leaves its last plot's
  hex and does not come back;
- no unit colour stands in the hex of a plot that the game put no unit of that colour on;
- some frame shows the blocks' colours inside the hex of the game's first city.
"""
import math
import os
import re

import numpy

# The sample library's units (Sdk/GameCore/Sample/GameCoreSample.cpp): unit u of a player is of
# type index 20 + u, "UNIT_WALKER" for unit 0 and "UNIT_RIDER" (drawn as its second type,
# "UNIT_RIDER_ELITE") for unit 1; their members' body models (Data/Base/ArtDefs/Units.artdef).
UNIT_MODELS = {0: "Walker", 1: "Bowman"}
BLOCK_MODELS = ("SampleBlockYard", "SampleBlockRow")
# A cone's pixel shades from its base colour to the base with 0x20 set in each channel at its tip.
CONE_TIP_STEP = 0x20

GAME_BEGAN = "Game view reached"
UNIT_PLOT = re.compile(r"^Unit (-?\d+)-(-?\d+) (added at|moving through|moved to) plot (-?\d+), (-?\d+)$")
UNIT_REMOVED = re.compile(r"^Unit (-?\d+)-(-?\d+) removed from the map$")
TURN_BEGAN = re.compile(r"^Turn \d+ began$")
CITY_ADDED = re.compile(r"^City (-?\d+)-(-?\d+) added at plot (-?\d+), (-?\d+)$")


def model_colours(cmake, names):
    """{model name: (r, g, b)} of the run tree's models of those names, from their
    "<name>=<rrggbb>" arguments."""
    try:
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return {}
    found = {}
    for name in names:
        match = re.search(r"\b%s=([0-9a-fA-F]{6})\b" % re.escape(name), text)
        if match:
            value = int(match.group(1), 16)
            found[name] = ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
    return found


class ModelColours:
    """Which model's cone a pixel shows: the model passes shade a cone along its normals, so a
    pixel is told by its chromaticity (its channels over their sum), within CHROMA_TOLERANCE of
    the model's base or tip colour shaded by one of SHADES and lit by one of the run's lights
    (the night's colour key grades the lit colour, so a shade's hue is its own), at a brightness
    near that colour's; of two models within it, the nearer in chromaticity. A colour of the
    world's (the ground's, the road's, the forest's under the run's lights) is no model's.
    Decals (plain colours on the ground: the route decals' materials) are read the same way,
    flat, their shades down to the darkest of DECAL_SHARES (their edge texels weighed by
    coverage). A frame is lit by one of the lights: under(light) reads it by that light's
    colours alone."""

    CHROMA_TOLERANCE = 0.03
    SHADES = (0.6, 0.75, 0.9, 1.05, 1.2, 1.35, 1.5)
    DECAL_SHARES = (0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0)
    # Each shade's brightness reaches half way to the next.
    BRIGHTNESS = (0.92, 1.08)
    DARKEST = 30

    def __init__(self, bases, lights, lit, world=frozenset(), decals=None, groups=None):
        self.world = world
        self.groups = groups or {}  # model name: its group, when models are read as one
        self.targets = {}
        scaled = lambda colour, f: tuple(min(255, int(c * f + 0.5)) for c in colour)
        for name, base in bases.items():
            tip = tuple(c | CONE_TIP_STEP for c in base)
            self.targets[name] = self.shaded((base, tip), self.SHADES, lights, lit, scaled)
        for name, colour in (decals or {}).items():
            self.targets[name] = self.shaded((colour,), self.DECAL_SHARES, lights, lit, scaled)
        self.known = {}
        self.lit_by = {}

    @classmethod
    def shaded(cls, colours, factors, lights, lit, scaled):
        targets = []
        for colour in colours:
            for factor in factors:
                for index, light in enumerate(lights):
                    shade = lit(scaled(colour, factor), light)
                    targets.append((cls.chroma(shade), sum(shade), cls.BRIGHTNESS, index))
        return targets

    def under(self, light):
        """The same models read by the colours of the light of that index alone."""
        if light not in self.lit_by:
            one = ModelColours({}, [], None, self.world, groups=self.groups)
            one.targets = {name: [t for t in targets if t[3] == light] for name, targets in self.targets.items()}
            self.lit_by[light] = one
        return self.lit_by[light]

    @staticmethod
    def chroma(colour):
        total = float(sum(colour)) or 1.0
        return tuple(c / total for c in colour)

    def name_of(self, colour):
        """The model whose cone the colour is, or None."""
        return self.read(colour)[0]

    def sure_name_of(self, colour):
        """The model whose cone the colour is when no model of another group is within reach of
        it too (at night the key takes the browns of a unit, a block and the road to one), or
        None."""
        found, groups = self.read(colour)
        return found if len(groups) == 1 else None

    def read(self, colour):
        """(the nearest model within reach, the groups of every model within reach)."""
        if colour in self.known:
            return self.known[colour]
        found, nearest, groups = None, self.CHROMA_TOLERANCE, set()
        total = sum(colour)
        if total >= self.DARKEST and colour not in self.world:
            mine = self.chroma(colour)
            for name, targets in self.targets.items():
                for chroma, bright, (low, high), _ in targets:
                    apart = max(abs(a - b) for a, b in zip(mine, chroma))
                    if apart <= self.CHROMA_TOLERANCE and low * bright <= total <= high * bright:
                        groups.add(self.groups.get(name, name))
                        if apart <= nearest:
                            found, nearest = name, apart
        self.known[colour] = found, groups
        return self.known[colour]

    def read_many(self, colours):
        """Reads the colours as read() does, all at once (a frame holds thousands)."""
        new = [c for c in colours if c not in self.known]
        if not new:
            return
        names = [name for name, targets in self.targets.items() for _ in targets]
        if not names:
            self.known.update((c, (None, set())) for c in new)
            return
        targets = [t for ts in self.targets.values() for t in ts]
        chroma = numpy.array([t[0] for t in targets])
        low = numpy.array([t[2][0] * t[1] for t in targets])
        high = numpy.array([t[2][1] * t[1] for t in targets])
        groups = [self.groups.get(name, name) for name in names]
        for start in range(0, len(new), 512):
            batch = new[start:start + 512]
            points = numpy.array(batch, dtype=float)
            totals = points.sum(axis=1)
            mine = points / numpy.where(totals > 0, totals, 1.0)[:, None]
            apart = numpy.abs(mine[:, None, :] - chroma[None, :, :]).max(axis=2)
            near = ((apart <= self.CHROMA_TOLERANCE) & (low[None, :] <= totals[:, None]) &
                    (totals[:, None] <= high[None, :]))
            for row, colour in enumerate(batch):
                if totals[row] < self.DARKEST or colour in self.world or not near[row].any():
                    self.known[colour] = None, set()
                    continue
                within = numpy.flatnonzero(near[row])
                distances = apart[row, within]
                # The nearest; of equals, the last (as read() takes them).
                best = within[numpy.flatnonzero(distances == distances.min())[-1]]
                self.known[colour] = names[best], {groups[i] for i in within}

    def __contains__(self, colour):
        return self.name_of(colour) is not None


class Game:
    """What one game reported: its units' plots in order, its removed units and its cities."""

    def __init__(self):
        self.paths = {}  # (player, unit): [plot, ...], consecutive repeats dropped
        self.resting = {}  # (player, unit): plots it was added at or moved to
        self.removed = set()
        self.cities = []
        self.added = set()  # units added since the last turn began

    def note(self, unit, how, plot):
        path = self.paths.setdefault(unit, [])
        if not path or path[-1] != plot:
            path.append(plot)
        if how != "added at" and unit in self.added:
            # Added and sent on before a turn began: the first frames may already show it on
            # its way, so the plot it was added at is one of its path's, not one it rests on.
            self.added.discard(unit)
            self.resting[unit].pop()
        if how != "moving through":
            self.resting.setdefault(unit, []).append(plot)
        if how == "added at":
            self.added.add(unit)

    def turn_began(self):
        self.added.clear()


def game_reports(log_dir):
    """The games of Automation.log in order, or a reason."""
    path = os.path.join(log_dir, "Automation.log")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [line.strip() for line in f]
    except OSError as error:
        return "cannot read %s: %s" % (path, error)
    games = []
    for line in lines:
        if line.startswith(GAME_BEGAN):
            games.append(Game())
            continue
        if not games:
            continue
        game = games[-1]
        if TURN_BEGAN.match(line):
            game.turn_began()
        elif m := UNIT_PLOT.match(line):
            game.note((int(m.group(1)), int(m.group(2))), m.group(3), (int(m.group(4)), int(m.group(5))))
        elif m := UNIT_REMOVED.match(line):
            game.removed.add((int(m.group(1)), int(m.group(2))))
        elif m := CITY_ADDED.match(line):
            game.cities.append((int(m.group(3)), int(m.group(4))))
    return games


def occupied_plots(games):
    """Every plot a unit or a city (with the ring round it its blocks fill) stands on in any game."""
    plots = set()
    for game in games:
        for path in game.paths.values():
            plots |= set(path)
        for x, y in game.cities:
            plots |= {(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return plots


def hexes_showing(image, hexes, models, top, skip=None, fog=None):
    """{model name: set of plots} of the hexes in which some pixel shows that model's cone; no
    pixel inside the skip box (left, top, right, bottom: the UI's over the world) counts. With
    fog (plots, the fog's look), also the same without the fog's colours in the hexes of plots
    not among those (the visible plots whose neighbours are all visible: the fog's edge reaches
    into the others, and its blends of water and parchment take the walls' greys): (shown,
    shown where it is no fog)."""
    shown = {name: set() for name in models.targets}
    clear = {name: set() for name in models.targets}
    present = {colour for _, colour in image.getcolors(image.size[0] * image.size[1])}
    models.read_many(present)
    watched = {colour for colour in present if models.sure_name_of(colour)}
    if not watched:
        return (shown, clear) if fog else shown
    fogged = fog[1].fogged(watched) if fog else set()
    px = image.load()
    width, height = image.size
    for x0, y0, radius, plot in hexes:
        reach = int(radius)
        unfogged = watched - fogged if fog and plot not in fog[0] else watched
        for dy in range(-reach, reach + 1, 2):
            y = int(y0) + dy
            if not top <= y < height:
                continue
            span = int(math.sqrt(max(0.0, radius * radius - dy * dy)))
            for x in range(max(0, int(x0) - span), min(width, int(x0) + span + 1), 2):
                colour = px[x, y]
                if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                    continue
                if colour in watched:
                    shown[models.sure_name_of(colour)].add(plot)
                    if colour in unfogged:
                        clear[models.sure_name_of(colour)].add(plot)
    return (shown, clear) if fog else shown


class UnitPictureCheck:
    """Collects the first view's frames of each game and judges the units and blocks in them."""

    def __init__(self, games, models, hexes):
        self.games = games
        self.models = models  # ModelColours of the units' and the blocks' models
        self.unit_colours = [name for name in UNIT_MODELS.values() if name in models.targets]
        self.in_view = {plot for _, _, _, plot in hexes}
        self.hexes = hexes
        self.frames = [[] for _ in games]  # per game: [(frame name, {name: plots})]
        self.clear = [[] for _ in games]  # the same without the fog's colours outside the inner visible plots
        self.fog = None  # (the inner visible plots, the fog's look): the fog's colours are no stray unit's

    def add_frame(self, game_index, name, image, top, skip=None):
        if game_index >= len(self.games):
            return
        found = hexes_showing(image, self.hexes, self.models, top, skip, self.fog)
        shown, clear = found if self.fog else (found, found)
        for seen in (shown, clear):
            seen["blocks"] = set().union(*(seen.pop(block, set()) for block in BLOCK_MODELS))
        self.frames[game_index].append((name, shown))
        self.clear[game_index].append((name, clear))

    def model_of(self, unit):
        return UNIT_MODELS.get(unit[1])

    def results(self):
        """(failures, lines said when they hold)."""
        failures, said = [], []
        seen_units, city_frames = 0, []
        for index, (game, frames, clear) in enumerate(zip(self.games, self.frames, self.clear)):
            if not frames:
                failures.append("game %d: no frame of the first view to find its units in" % (index + 1))
                continue
            where = "game %d" % (index + 1)
            plots_of = {}
            for unit, path in game.paths.items():
                plots_of.setdefault(self.model_of(unit), set()).update(path)
            for unit, resting in sorted(game.resting.items()):
                model = self.model_of(unit)
                if model not in self.unit_colours:
                    failures.append("%s: unit %d-%d has no body model colour to look for" % ((where,) + unit))
                    continue
                for plot in resting:
                    if plot not in self.in_view:
                        continue
                    if not any(plot in shown[model] for _, shown in frames):
                        failures.append("%s: unit %d-%d's colour (%s) shows in no frame inside the hex of plot %d,%d, "
                                        "where the game put it" % ((where,) + unit + (model,) + plot))
                    else:
                        seen_units += 1
                failures += self.along_path(where, unit, model, game, frames)
            for unit in sorted(game.removed):
                failures += self.gone_after_removal(where, unit, game, frames)
            for name, shown in clear:
                for model in self.unit_colours:
                    stray = sorted(shown[model] - plots_of.get(model, set()))
                    if stray:
                        failures.append("%s: %s shows %s's colour inside the hex of plot %d,%d, where the game put "
                                        "no such unit" % ((where, name, model) + stray[0]))
                        break
            if game.cities:
                city = game.cities[0]
                showing = [name for name, shown in frames if city in shown["blocks"]]
                if city in self.in_view and not showing:
                    failures.append("%s: no frame shows the city blocks' colours inside the hex of the city at "
                                    "plot %d,%d" % ((where,) + city))
                elif showing:
                    city_frames.append((where, city, len(showing), showing[0]))
        if not failures:
            said.append("the units in the first view's frames: %d reported plots in view show their unit's colour "
                        "in their hexes, every move along its path and never back, a removed unit nowhere after, "
                        "no unit colour where the game put no unit" % seen_units)
            for where, city, count, first in city_frames:
                said.append("%s: the city blocks' colours inside the hex of the city at plot %d,%d in %d frames, "
                            "first %s" % ((where,) + city + (count, first)))
        return failures, said

    def along_path(self, where, unit, model, game, frames):
        """The unit's colour, over the frames, at path plots later or equal to the last one seen."""
        path = game.paths[unit]
        others = set()
        for other, other_path in game.paths.items():
            if other != unit and self.model_of(other) == model:
                others |= set(other_path)
        furthest, furthest_frame = -1, None
        for name, shown in frames:
            at = [i for i, plot in enumerate(path) if plot in shown[model] and plot not in others]
            if not at:
                continue
            if max(at) < furthest:
                return ["%s: unit %d-%d went back in %s: its colour at plot %d,%d of its path, after plot %d,%d in %s" %
                        ((where,) + unit + (name,) + path[max(at)] + path[furthest] + (furthest_frame,))]
            if max(at) > furthest:
                furthest, furthest_frame = max(at), name
        return []

    def gone_after_removal(self, where, unit, game, frames):
        """Once the removed unit's colour has left its last plot's hex, it does not come back."""
        model = self.model_of(unit)
        if model not in self.unit_colours or not game.paths.get(unit):
            return []
        last = game.paths[unit][-1]
        others = any(last in path for other, path in game.paths.items()
                     if other != unit and self.model_of(other) == model)
        if others:
            return []
        state = "before"
        for name, shown in frames:
            here = last in shown[model]
            if state == "before" and here:
                state = "shown"
            elif state == "shown" and not here:
                state = "gone"
            elif state == "gone" and here:
                return ["%s: unit %d-%d, removed from the map, shows again inside the hex of plot %d,%d in %s" %
                        ((where,) + unit + last + (name,))]
        return []
