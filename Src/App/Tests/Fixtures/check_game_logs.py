#!/usr/bin/env python3
"""Checks the logs of a headless run that loaded a new game, played it and went back.

Usage: check_game_logs.py LOGS_FOLDER
       check_game_logs.py --city-blocks LOGS_FOLDER   (only that the first city filled with blocks)
       check_game_logs.py --coast-waves LOGS_FOLDER   (only that every game's coast placed waves
                                                      with crash points)
       check_game_logs.py --no-errors LOGS_FOLDER     (only that no log holds an error line)
       check_game_logs.py --natural-wonders LOGS_FOLDER (only that every game's natural wonder
                                                      placed its terrain asset's models)
       check_game_logs.py --feature-overrides LOGS_FOLDER (only that every game's terrain
                                                      description took a plot's class from the
                                                      terrain art)
       check_game_logs.py --single-sampled LOGS_FOLDER (only that the device's single-sample
                                                      drawing is named and the options hold MSAA 1)
       check_game_logs.py --render-settings LOGS_FOLDER (only that Renderer.log reports the render
                                                      settings in effect, as GraphicsOptions.txt holds them)
       check_game_logs.py --composite LOGS_FOLDER     (only that every game named its frames'
                                                      composite once: bloom on or off, its keys)
       check_game_logs.py --world-systems LOGS_FOLDER [SYSTEM ...]
                                                      (only that every game's world systems, all
                                                      of WORLD_SYSTEMS or the ones named, did work)
       check_game_logs.py --mesh-particles LOGS_FOLDER (only that the new game's effects spawned
                                                      instances with a model for mesh particles)
       check_game_logs.py --pipeline-states LOGS_FOLDER (only that every draw found its pipeline:
                                                      Renderer.log names no missing pipeline key but
                                                      those of PIPELINES_STILL_MISSING)
Prints one line per problem and exits 1 when there is any; exits 0 otherwise.
"""
import os
import re
import sys

STAMP = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\t")
TIMING = r"\d+\.\d{4}"

# In order within the load log; each a regular expression for the text after the stamp.
LOAD_LINES = [
    r" LoadGameViewState::Begin\(\)",
    r" LoadGameViewState::LoadUI\(\)",
    r" InitializeNewGame took " + TIMING + " seconds",
    r" Block on asset load took " + TIMING + " seconds",
    r" Post-GameCore load took " + TIMING + " seconds",
    r" LoadUI took " + TIMING + " seconds",
    r" GVSStartupGame took " + TIMING + " seconds",
    r" PostLoadTime: " + TIMING + " seconds",
    r" LoadGameViewState::End\(\)",
    r" LoadGameViewState::UnloadUI\(\)",
]


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8").replace("\r\n", "\n").split("\n")[:-1]


def coast_wave_problems(renderer):
    """The sample map's sea: its coast lines hold waves and its cliff lines crash points, in
    every game's line of the coastal waves (Sdk/GameCore/Sample/SampleMap.cpp, the run tree's
    "TerrainMaterials.artdef" cliff clutter that "Waves.artdef" names)."""
    placed = [re.fullmatch(r" Coastal waves: (\d+) waves placed, (\d+) crash points on (\d+) cliff lines", t)
              for t in renderer]
    placed = [m for m in placed if m]
    if not placed:
        return ["Renderer.log: no line of the coastal waves placed"]
    return ["Renderer.log: the sea's coast placed no waves or no crash points: %r" % m.group(0)
            for m in placed if min(int(m.group(i)) for i in (1, 2, 3)) == 0]


BLOCKS = re.compile(r" Landmark layout regenerated city blocks: (\d+) cities, (\d+) blocks placed, (\d+) culled")


def city_block_problems(renderer):
    """The first city's blocks: the sample library reports its centre district with it, so a
    layout of the game places blocks (one line per layout run; the first that placed any counts)."""
    lines = [m for m in (BLOCKS.fullmatch(t) for t in renderer) if m]
    if not lines:
        return ["Renderer.log: no landmark layout city blocks line"]
    if not any(int(m.group(2)) > 0 for m in lines):
        return ["Renderer.log: the first city placed no city blocks: %r" % [m.group(0) for m in lines]]
    return []


GAME_START = re.compile(r" World view events: (\d+) of \1 listeners subscribed")


def games_of(renderer):
    """Renderer.log's lines cut into games: each from the line where the world view subscribed
    its listeners up to the next such line."""
    games = []
    for text in renderer:
        if GAME_START.fullmatch(text):
            games.append([])
        elif games:
            games[-1].append(text)
    return games


ROUTE_BUILD = re.compile(r" Route build: (\d+) plots rebuilt, (\d+) paths, (\d+) route polygons, (\d+) decals, "
                         r"(\d+) doodads, (\d+) blockers")
ROUTE_PLOTS = re.compile(r" Routes: (\d+) route plots at shutdown")


def route_problems(game):
    """The game's road between its cities (Data/Headless/game_messages.txt): the route build made
    paths, laid decals in the terrain's list and placed doodads, and the routes were still held
    at shutdown."""
    builds = [m for m in (ROUTE_BUILD.fullmatch(t) for t in game) if m]
    problems = []
    if not builds:
        problems.append("no route build line")
    else:
        none = [what for what, i in (("paths", 2), ("decals", 4), ("doodads", 5)) if int(builds[0].group(i)) == 0]
        if none:
            problems.append("the route build made no %s: %r" % (" and no ".join(none), builds[0].group(0)))
    plots = [m for m in (ROUTE_PLOTS.fullmatch(t) for t in game) if m]
    if not plots:
        problems.append("no line of the route plots at shutdown")
    elif int(plots[-1].group(1)) == 0:
        problems.append("no route plot at shutdown: %r" % plots[-1].group(0))
    return problems


FOG_MAP = re.compile(r"Fog of war: a map of (\d+)x(\d+) plots, (\d+) look textures loaded, (\d+) sprites placed "
                     r"\((\d+) compass roses\), (\d+) compass line quads")


def fog_problems(game):
    """The fog's look of the run tree's art ("FOWConfig.artdef"): one map a game, with its look's
    textures loaded and its sprites placed."""
    maps = [m for m in (FOG_MAP.fullmatch(t) for t in game) if m]
    if len(maps) != 1:
        return ["%d fog-of-war map lines, not one" % len(maps)]
    none = [what for what, i in (("look textures", 3), ("sprites", 4)) if int(maps[0].group(i)) == 0]
    return ["the fog's map has no %s: %r" % (" and no ".join(none), maps[0].group(0))] if none else []


DYNAMIC_ART = re.compile(r" Dynamic geometry: (\d+) tower sets, (\d+) wall sets read")
WALLS_BUILT = re.compile(r" Walls at shutdown: (\d+) runs of (\d+) pieces, (\d+) gates, (\d+) towers; "
                         r"(\d+) of the runs and towers drawn, (\d+) pieces with draws, (\d+) decal sets")


def wall_problems(game):
    """The first city's walls (Data/Headless/game_messages.txt): the game read tower and wall
    sets, and at shutdown held wall runs filled with pieces, a gate where the road arrives and
    towers, drawn (model visuals), the pieces with their draws on the spline sets, and their
    ground decals."""
    problems = []
    art = [m for m in (DYNAMIC_ART.fullmatch(t) for t in game) if m]
    if not art:
        problems.append("no line of the dynamic geometry's art")
    else:
        none = [what for what, i in (("tower sets", 1), ("wall sets", 2)) if int(art[0].group(i)) == 0]
        if none:
            problems.append("the dynamic geometry read no %s: %r" % (" and no ".join(none), art[0].group(0)))
    built = [m for m in (WALLS_BUILT.fullmatch(t) for t in game) if m]
    if not built:
        problems.append("no line of the walls at shutdown")
    else:
        none = [what for what, i in (("wall runs", 1), ("wall pieces", 2), ("gates", 3), ("towers", 4),
                                     ("drawn runs or towers", 5), ("pieces with draws", 6), ("decal sets", 7))
                if int(built[-1].group(i)) == 0]
        if none:
            problems.append("the walls built no %s: %r" % (" and no ".join(none), built[-1].group(0)))
    return problems


WONDER_MOVIES = re.compile(r" Wonder movies at shutdown: (\d+) movies, (\d+) visible wonder meshes, (\d+) reveals started")


WONDER_GROUND = re.compile(r" Wonder movies: (\d+) road connection points handed to their plots, (\d+) ground decals laid, "
                           r"(\d+) blockers added")
ROADS_REACH = re.compile(r" Routes: roads reach (\d+) landmark, (\d+) wonder and (\d+) farmstead connection points "
                         r"at shutdown")


def wonder_problems(game):
    """The wonder the sample city builds on its coast (Data/Headless/game_messages.txt): the game
    held its movie at shutdown with some of its meshes up, and the road laid on its plot reached
    its "ROAD" point; its movie laid the wonder art's ground decal and added its footprint's
    blocker."""
    held = [m for m in (WONDER_MOVIES.fullmatch(t) for t in game) if m]
    if not held:
        return ["no line of the wonder movies at shutdown"]
    none = [what for what, i in (("movies", 1), ("visible wonder meshes", 2)) if int(held[-1].group(i)) == 0]
    problems = ["the wonder movies held no %s: %r" % (" and no ".join(none), held[-1].group(0))] if none else []
    ground = [m for m in (WONDER_GROUND.fullmatch(t) for t in game) if m]
    if not ground:
        problems.append("no line of the wonder movies' road points and decals")
    else:
        none = [what for what, i in (("ground decal", 2), ("blocker", 3)) if int(ground[-1].group(i)) == 0]
        if none:
            problems.append("the wonder movies laid no %s: %r" % (" and no ".join(none), ground[-1].group(0)))
    reach = [m for m in (ROADS_REACH.fullmatch(t) for t in game) if m]
    if not reach:
        problems.append("no line of the connection points the roads reach")
    elif int(reach[-1].group(2)) == 0:
        problems.append("no road reaches the wonder's road point: %r" % reach[-1].group(0))
    return problems


PROFILE_WONDER = re.compile(r" , WONDERMOVIE: Turn number: (\d+)\. Visible mesh count: (\d+)")
REVEAL_STARTED = re.compile(r" Wonder movie: started at plot \((-?\d+), (-?\d+)\) of city \d+")
REVEAL_END = re.compile(r" Wonder movie: the reveal at plot \((-?\d+), (-?\d+)\) played to its end, [\d.]+ s; its camera "
                        r"placed in (\d+) frames")


def wonder_reveal_problems(logs, games):
    """The new game completes the wonder: its reveal starts (the loaded game's wonder is
    complete already and plays none) and plays to its end with its camera (the in-game UI's
    completion screen holds the completion's record so long), and "Profile.csv" counts visible
    wonder meshes."""
    problems = []
    if not games or not any(REVEAL_STARTED.fullmatch(t) for t in games[0]):
        problems.append("Renderer.log, game 1, wonders: no wonder movie started")
    ends = [m for m in (REVEAL_END.fullmatch(t) for t in (games[0] if games else [])) if m]
    if not ends:
        problems.append("Renderer.log, game 1, wonders: no wonder reveal played to its end")
    elif int(ends[0].group(3)) == 0:
        problems.append("Renderer.log, game 1, wonders: the reveal's camera placed no frame: %r" % ends[0].group(0))
    path = os.path.join(logs, "Profile.csv")
    profile = [STAMP.sub("", l) for l in lines_of(path)] if os.path.exists(path) else []
    counts = [int(m.group(2)) for m in (PROFILE_WONDER.fullmatch(t) for t in profile) if m]
    if not any(counts):
        problems.append("Profile.csv: no WONDERMOVIE line with visible meshes (%d lines)" % len(counts))
    return problems


LANDMARK_RECORDS = re.compile(r" Landmark records at shutdown: .*; visuals built: .*, (\d+) block decals on grounding "
                              r"materials")


def grounding_problems(game):
    """The cities' blocks lay their ground decals on the grounding materials of their owner's era
    ("CityGenerators.artdef" by the art era "Eras.artdef" gives the sample's eras)."""
    records = [m for m in (LANDMARK_RECORDS.fullmatch(t) for t in game) if m]
    if not records:
        return ["no line of the landmark records at shutdown"]
    if int(records[-1].group(1)) == 0:
        return ["no block decal on a grounding material: %r" % records[-1].group(0)]
    return []


# The world view's systems that run on the run tree's art: (name, check of one game's
# Renderer.log lines, the art files of our own whose package entries ArtDef.log must not miss).
# A system joins with a row.
WORLD_SYSTEMS = [
    ("routes", route_problems, ("Routes.artdef", "GameCoreRoutes.artdef")),
    ("fog", fog_problems, ("FOWConfig.artdef",)),
    ("walls", wall_problems, ("DynamicGeometry.artdef",)),
    ("wonders", wonder_problems, ("WonderMovie.artdef",)),
    ("grounding", grounding_problems, ("CityGenerators.artdef", "Eras.artdef")),
]

UNIT_CULTURE = re.compile(r"Unit 0 in the simulation: heading [-\d.]+, members \d+, culture (\S+)")


def culture_problems(logs):
    """The units' culture comes from the art ("Cultures.artdef" gives the run's peoples one): the
    scripted run names it once a game, for the new game and the loaded one."""
    path = os.path.join(logs, "Automation.log")
    lines = [STAMP.sub("", l) for l in lines_of(path)] if os.path.exists(path) else []
    cultures = [m.group(1) for m in (UNIT_CULTURE.search(t) for t in lines) if m]
    if len(cultures) < 2:
        return ["Automation.log: %d lines of unit 0 in the simulation, not one a game" % len(cultures)]
    return ["Automation.log: unit 0 has no culture from the art (%s)" % c for c in cultures if c == "none"]


def world_system_problems(logs, names=None):
    """Each of the run's games (the new one and the loaded one: at least two) passes the check of
    every system named (all of WORLD_SYSTEMS without names)."""
    systems = [row for row in WORLD_SYSTEMS if not names or row[0] in names]
    unknown = sorted(set(names or []) - {row[0] for row in WORLD_SYSTEMS} - {"cultures"})
    problems = ["no world system named %r" % n for n in unknown]
    games = games_of(renderer_lines(logs))
    if len(games) < 2:
        problems.append("Renderer.log: %d games, not the new one and the loaded one" % len(games))
    if not names or "cultures" in names:
        problems += culture_problems(logs)
    if not names or "wonders" in names:
        problems += wonder_reveal_problems(logs, games)
    art = lines_of(os.path.join(logs, "ArtDef.log"))
    for name, check, files in systems:
        for number, game in enumerate(games, 1):
            problems += ["Renderer.log, game %d, %s: %s" % (number, name, p) for p in check(game)]
        for line in art:
            if "names package entry" in line and any("'%s'" % f in line for f in files):
                problems.append("ArtDef.log, %s: %s" % (name, line.strip()))
    return problems


WONDERS = re.compile(r"Natural wonders: (\d+) asset models placed, (\d+) drawn")


def natural_wonder_problems(renderer):
    """The sample map's natural wonder: every game's terrain build placed its terrain asset's
    models, each with draw data (one line per build)."""
    lines = [m for m in (WONDERS.fullmatch(t) for t in renderer) if m]
    if not lines:
        return ["Renderer.log: no natural wonders line"]
    if any(int(m.group(1)) == 0 for m in lines):
        return ["Renderer.log: a natural wonder placed no asset models: %r" % [m.group(0) for m in lines]]
    if any(m.group(2) != m.group(1) for m in lines):
        return ["Renderer.log: a natural wonder's models have nothing to draw with: %r" % [m.group(0) for m in lines]]
    return []


OVERRIDES = re.compile(r"Terrain description: feature classes from the terrain art on (\d+) plots")


def feature_override_problems(renderer):
    """The sample map's mere: every game's terrain description gave at least one plot the class
    its feature's natural-wonder piece forces (one line per game)."""
    lines = [m for m in (OVERRIDES.fullmatch(t) for t in renderer) if m]
    if not lines:
        return ["Renderer.log: no terrain description line"]
    if any(int(m.group(1)) == 0 for m in lines):
        return ["Renderer.log: a terrain description took no class from the art: %r" % [m.group(0) for m in lines]]
    return []


ERROR_WORD = re.compile(r"\b(errors?|fail(s|ed|ure)?)\b", re.IGNORECASE)
# No bug-helper program ships beside the executable: every run says so, and it is no error.
KNOWN_NOTICE = " Failed to start bug helper"


def error_line_problems(logs):
    """A passing run leaves no error or failure line in any log: no line with the word "error"
    or "fail(s, ed, ure)" in any case, and no line at all (past the blank one that starts it)
    in a log of errors ("VisManagerErrors.log")."""
    problems = []
    for name in sorted(os.listdir(logs)):
        if not name.endswith(".log"):
            continue
        errors_log = name.endswith("Errors.log")
        for line in lines_of(os.path.join(logs, name)):
            text = STAMP.sub("", line)
            if KNOWN_NOTICE in text:
                continue
            if ERROR_WORD.search(text) or (errors_log and text.strip()):
                problems.append("%s: %s" % (name, text.strip()))
    return problems


SINGLE_SAMPLED = re.compile(r"The graphics device draws single-sampled targets only: MSAA (-?\d+)")


def single_sample_problems(logs):
    """The software device draws single-sampled targets only: Renderer.log says so once a start,
    and the graphics options beside the logs folder hold "MSAA 1"."""
    problems = []
    said = [m for m in (SINGLE_SAMPLED.fullmatch(t) for t in renderer_lines(logs)) if m]
    if not said:
        problems.append("Renderer.log: no line saying the device draws single-sampled targets only")
    problems += ["Renderer.log: MSAA %s where the device draws one sample" % m.group(1)
                 for m in said if m.group(1) != "1"]
    options = os.path.join(os.path.dirname(os.path.abspath(logs)), "GraphicsOptions.txt")
    values = [l.split() for l in lines_of(options)] if os.path.exists(options) else []
    msaa = [v[1] for v in values if len(v) == 2 and v[0] == "MSAA"]
    if msaa != ["1"]:
        problems.append("GraphicsOptions.txt: MSAA %r, not 1" % msaa)
    return problems


RENDER_SETTINGS = re.compile(
    r" Render settings: PerformanceImpact (?P<PerformanceImpact>-?\d+), MemoryImpact (?P<MemoryImpact>-?\d+), "
    r"MSAA (?P<MSAA>-?\d+)/(?P<MSAAQuality>-?\d+), shadows [01] at (?P<ShadowMapResolution>-?\d+), "
    r"overlay (?P<OverlayResolution>-?\d+), fog mask (?P<TerrainHeightMaskResolution>-?\d+), "
    r"AO [01] at (?P<AODepthResolution>-?\d+)/(?P<AORenderResolution>-?\d+), .*")


def render_settings_problems(logs):
    """Each start reports the render settings in effect in one Renderer.log line; its values are the
    ones of GraphicsOptions.txt beside the logs folder."""
    said = [m for m in (RENDER_SETTINGS.fullmatch(t) for t in renderer_lines(logs)) if m]
    if not said:
        return ["Renderer.log: no line of the render settings in effect"]
    options = os.path.join(os.path.dirname(os.path.abspath(logs)), "GraphicsOptions.txt")
    values = dict(tuple(l.split()) for l in lines_of(options) if len(l.split()) == 2) if os.path.exists(options) else {}
    problems = []
    for key, value in said[-1].groupdict().items():
        if values.get(key) != value:
            problems.append("Renderer.log: render settings %s %s, GraphicsOptions.txt %r" % (key, value, values.get(key)))
    return problems


COMPOSITE = re.compile(r"World view: the frame's composite: bloom (on \(width \S+, strength \S+, threshold \S+\)|off), "
                       r"(\d+) colour keys?(: .*)?")


WORLD_FIRST_FRAME = re.compile(r"World view: the game's first frame submitted .*")


def composite_problems(renderer):
    """Each game whose world view drew (a game of the strategic view alone draws none) names its
    composite once, with its first frame: bloom on (with the camera's width, strength and
    threshold) or off, and the colour keys with their textures and weights."""
    games = [g for g in games_of(renderer) if any(WORLD_FIRST_FRAME.fullmatch(t) for t in g)]
    if not games:
        return ["Renderer.log: no game whose world view drew"]
    problems = []
    for index, game in enumerate(games):
        said = [m for m in (COMPOSITE.fullmatch(t) for t in game) if m]
        if len(said) != 1:
            problems.append("Renderer.log: game %d names its composite %d times, not once" % (index + 1, len(said)))
        problems += ["Renderer.log: game %d's composite names %s keys, more than two" % (index + 1, m.group(2))
                     for m in said if int(m.group(2)) > 2]
    return problems


EFFECTS_RELEASED = re.compile(r"Visual effects released: .*, (\d+) particle definitions, \d+ particles simulated, "
                              r"(\d+) spawned for mesh particles, (\d+) with a model")


# The arrow's impact throws splinters as mesh particles: each game's release line counts the
# instances made for them and those whose vis got the splinter model to draw. Only the new game
# (the first line) fights the combat: the loaded one is what was saved, its defender gone.
def mesh_particle_problems(renderer):
    released = [m for m in (EFFECTS_RELEASED.fullmatch(t) for t in renderer) if m]
    if not released:
        return ["Renderer.log: no line of the visual effects' release"]
    return ["Renderer.log: the new game's effects spawned no mesh particle with a model: %r" % m.group(0)
            for m in released[:1] if int(m.group(2)) == 0 or int(m.group(3)) == 0]


MISSING_PIPELINE = re.compile(r"Unable to locate appropriate Pipeline State Object\. SP: (-?\d+) SM: (-?\d+) "
                              r"Vertex Format: (-?\d+) Topology: (-?\d+)")
# Keys (package, method, vertex format) whose pipelines are still being made: none.
PIPELINES_STILL_MISSING = set()


def missing_pipeline_problems(renderer):
    """A draw whose state matches no pipeline draws nothing: Renderer.log names its key (package,
    method, vertex format, topology). Every key named, once each, is a problem but those of
    PIPELINES_STILL_MISSING."""
    keys = {}
    for text in renderer:
        m = MISSING_PIPELINE.search(text)
        if m:
            key = tuple(int(v) for v in m.groups())
            keys[key] = keys.get(key, 0) + 1
    return ["Renderer.log: no pipeline for package %d method %d vertex format %d topology %d (%d lines)" %
            (key + (count,)) for key, count in sorted(keys.items()) if key[:3] not in PIPELINES_STILL_MISSING]


def renderer_lines(logs):
    return [STAMP.sub("", l) for l in lines_of(os.path.join(logs, "Renderer.log"))]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--city-blocks":
        problems = city_block_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("City blocks: the first city filled with blocks")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--coast-waves":
        problems = coast_wave_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Coastal waves: every game's coast placed waves with crash points")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--no-errors":
        problems = error_line_problems(sys.argv[2])
        for p in problems:
            print(p)
        if not problems:
            print("Logs: no error line")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--natural-wonders":
        problems = natural_wonder_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Natural wonders: every game's wonder placed its asset models, each drawn")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--feature-overrides":
        problems = feature_override_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Feature art: every game's description took a plot's class from the terrain art")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--single-sampled":
        problems = single_sample_problems(sys.argv[2])
        for p in problems:
            print(p)
        if not problems:
            print("MSAA: the device draws single-sampled targets and the options hold MSAA 1")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--render-settings":
        problems = render_settings_problems(sys.argv[2])
        for p in problems:
            print(p)
        if not problems:
            print("Render settings: Renderer.log reports the settings GraphicsOptions.txt holds")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--composite":
        problems = composite_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Composite: every game named its frames' composite once")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--mesh-particles":
        problems = mesh_particle_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Mesh particles: the new game's arrow impacts spawned splinter models")
        return 1 if problems else 0
    if len(sys.argv) == 3 and sys.argv[1] == "--pipeline-states":
        problems = missing_pipeline_problems(renderer_lines(sys.argv[2]))
        for p in problems:
            print(p)
        if not problems:
            print("Pipelines: every draw found its pipeline state%s" %
                  "".join(" (but package %d method %d vertex format %d, still being made)" % k
                          for k in sorted(PIPELINES_STILL_MISSING)))
        return 1 if problems else 0
    if len(sys.argv) >= 3 and sys.argv[1] == "--world-systems":
        problems = world_system_problems(sys.argv[2], sys.argv[3:])
        for p in problems:
            print(p)
        if not problems:
            print("World systems: every game's %s did work" %
                  ", ".join(n for n in [row[0] for row in WORLD_SYSTEMS] + ["cultures"]
                            if len(sys.argv) == 3 or n in sys.argv[3:]))
        return 1 if problems else 0
    logs = sys.argv[1]
    problems = []
    load = lines_of(os.path.join(logs, "LoadGameViewState.log"))
    texts = []
    for line in load:
        if not STAMP.match(line):
            problems.append("no date prefix: %r" % line)
        texts.append(STAMP.sub("", line))
    at = 0
    for pattern in LOAD_LINES:
        while at < len(texts) and not re.fullmatch(pattern, texts[at]):
            at += 1
        if at == len(texts):
            problems.append("missing or out of order in LoadGameViewState.log: %s" % pattern)
            break
        at += 1
    profile = lines_of(os.path.join(logs, "Profile.csv"))
    marks = [l for l in profile if "GameViewState" in l and "****" in l and "LoadGameViewState" not in l]
    wanted = [" , ****GameViewState Begin****", " , ****GameViewState End****"]
    found = [m for m in marks if any(m.endswith(w) for w in wanted)]
    if len(found) != 2 or not found[0].endswith(wanted[0]) or not found[1].endswith(wanted[1]):
        problems.append("Profile.csv game view marks: %r" % marks)
    for m in found:
        if not STAMP.match(m):
            problems.append("no date prefix in Profile.csv: %r" % m)
    # The world view's listeners: all subscribed for the game and removed after it.
    renderer = [STAMP.sub("", l) for l in lines_of(os.path.join(logs, "Renderer.log"))]
    if not any(re.fullmatch(r" World view events: (\d+) of \1 listeners subscribed", t) for t in renderer):
        problems.append("Renderer.log: the world view's listeners were not all subscribed")
    if not any(t.startswith(" World view events: listeners removed;") for t in renderer):
        problems.append("Renderer.log: the world view's listeners were not removed")
    # The map's water: made, or refused (no "WaterSettings" art ships) and kept out of the frames.
    water = r" World view: (water of \d+ materials, \d+ buckets, \d+ rivers|no water for this map \(\d+ materials\))"
    if not any(re.fullmatch(water, t) for t in renderer):
        problems.append("Renderer.log: no line about the map's water")
    # The farm system tiles the map once a game and names the grid.
    farms = [t for t in renderer if re.fullmatch(r" Farms: tile grid [1-9]\d* x [1-9]\d*, seed 2435, \d+ farms added", t)]
    if len(farms) != 1:
        problems.append("Renderer.log: %d farm tile grid lines, not 1" % len(farms))
    # And what the farms of the game came to: the sample map's farms laid out and built.
    built = [re.fullmatch(r" Farms built: (\d+) farms, (\d+) fields, (\d+) farmsteads, \d+ instances hidden by routes", t)
             for t in renderer]
    built = [m for m in built if m]
    if len(built) != 1:
        problems.append("Renderer.log: %d farms-built lines, not 1" % len(built))
    elif int(built[0].group(1)) == 0 or int(built[0].group(2)) == 0 or int(built[0].group(3)) == 0:
        problems.append("Renderer.log: no farm was laid out and built: %r (%r)" % (built[0].group(0), farms))
    # The walls' art is read by its consumer once a game (none ships: it names 0 wall sets).
    walls = [t for t in renderer if re.fullmatch(r" Dynamic geometry: \d+ tower sets, \d+ wall sets read", t)]
    if len(walls) != 1:
        problems.append("Renderer.log: %d dynamic geometry lines, not 1" % len(walls))
    # What the fences and the great wall built, once a game (0 where map and art give none).
    fences = [t for t in renderer if re.fullmatch(
        r" Fences and great walls built: \d+ fence runs, \d+ fence posts, \d+ great-wall runs, \d+ great-wall towers",
        t)]
    if len(fences) != 1:
        problems.append("Renderer.log: %d fences and great walls lines, not 1" % len(fences))
    # The first route build of the game names what it built: the road between its cities on the
    # run tree's route art.
    games = games_of(renderer)
    if not games:
        problems.append("Renderer.log: no game of the world view")
    for game in games:
        problems += ["Renderer.log, routes: %s" % p for p in route_problems(game)]
    # The landmark layout regenerates the city blocks of the first game.
    blocks = [t for t in renderer if re.fullmatch(
        r" Landmark layout regenerated city blocks: \d+ cities, \d+ blocks placed, \d+ culled", t)]
    if not blocks:
        problems.append("Renderer.log: no landmark layout city blocks line")
    problems += [p for p in city_block_problems(renderer) if p not in problems]
    # The run tree's effect package gives the effect system its crash effect's particle definition.
    effects = [EFFECTS_RELEASED.fullmatch(t) for t in renderer]
    effects = [m for m in effects if m]
    if not effects:
        problems.append("Renderer.log: no line of the visual effects' release")
    elif all(int(m.group(1)) == 0 for m in effects):
        problems.append("Renderer.log: the effect system got no particle definition: %r" % effects[0].group(0))
    # And its wave art: the coastal waves read "WaveSettings" with its material and place what the
    # map's coast lines give.
    if not any(re.fullmatch(r" Coastal waves: \d+ waves placed, \d+ crash points on \d+ cliff lines", t) for t in renderer):
        problems.append("Renderer.log: the coastal waves did not read their art (no line of waves placed)")
    problems += coast_wave_problems(renderer)
    # Every package entry the run tree's art of our own names is in its packages.
    art = lines_of(os.path.join(logs, "ArtDef.log"))
    for name in ("VFX.artdef", "Waves.artdef", "Clutter.artdef", "Routes.artdef", "GameCoreRoutes.artdef"):
        for line in art:
            if "'%s'" % name in line and "names package entry" in line:
                problems.append("ArtDef.log: %s" % line.strip())
    # The base art's city generator and the district naming it are read with their city blocks
    # (a generator without a usable block is dropped).
    art = [re.fullmatch(r" Landmarks art: \d+ landmarks, (\d+) districts, (\d+) generators, .*", t) for t in renderer]
    art = [m for m in art if m]
    if not art or any(int(m.group(1)) == 0 or int(m.group(2)) == 0 for m in art):
        problems.append("Renderer.log: the base art's districts and city generators were not read: %r"
                        % [m.group(0) for m in art])
    # The strategic view's eight art consumers are all configured by the game's pass.
    strategic = [t for t in renderer if t.startswith(" Strategic view art: ")]
    if not strategic or any(not re.match(r" Strategic view art: 8 of 8 consumers configured \([1-9]\d* terrain types, "
                                         r"[1-9]\d* sprite definitions, ", t) for t in strategic):
        problems.append("Renderer.log: strategic view art not all configured: %r" % strategic)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
