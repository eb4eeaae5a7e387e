"""Checks the pictures of a headless run (README, "Pictures of the run"):

    check_pictures.py [--road] [--world <Renderer.log>] <presented frames folder> [<screenshots folder>]
    check_pictures.py --colours [<run tree cmake file>]

- some presented frame shows the main menu: inside the menu's box (320 x 240, centred on the
  frame, as Data/Assets/UI/FrontEnd/FrontEnd.xml lays it out) the title and the three entries
  are four bands of rows that are not background, each reaching across a word's width;
- no frame of the game view (one whose top panel, Data/Assets/UI/InGame/InGame.xml, shows the
  turn) holds anything but the world inside that box: the front end's and the load screen's
  texts are gone (the first city's plate, Data/Assets/UI/InGame/InGame.xml's "FirstCityPlate",
  is the UI's: the box of its colour, its label inside, is left out of this and of the units'
  and walls' checks);
- with --world (a run that draws the world view, and its log), every game-view frame shows the
  sample map's terrain: the log's first world view, from the camera's view and projection
  matrices, agrees with a reference of the view (Src/Graphics/Scene/Tests/Fixtures), and at
  the centres of 10 water and 10 land plots the local player sees (the game's messages make them
  visible; the others lie under the fog's parchment), projected through that reference, the frame has
  the terrain's water and land colours lit by the time of day, not the clear colour: the
  ground colour times the sun's colour and exposure that Data/Base/ArtDefs/GameLighting.artdef
  gives at one of the hours the run shows (the options' default, and each "tod set" of
  Data/Headless/gameview.console), the same hour at every plot of a frame;
- with --world, when Renderer.log has views of the free camera (gameview.console places it
  south of the map looking north past both edges), some game-view frame is that view: the
  sky's colour (the run tree's "SkyBox" texture, Src/Graphics/Scene/Tests/Fixtures/
  SkyArtPackage.h) on a grid of points whose ground lies beyond the map rectangle or which look
  above the horizon, the terrain's lit colours at plot centres projected through it, and the
  clear colour nowhere in the world area (the terrain covers the map rectangle to its edges
  and the wrapping copies' seam, the sky all around it); such frames are not held to the
  first view;
- with --world, when Renderer.log has views of a wonder's reveal (its camera places the game's
  at each frame while the in-game UI's completion screen holds the completion), the frames of
  those views are the reveal's: the terrain's lit colours at plot centres projected through one
  of them (the wonder's plot and its neighbours left out), and the wonder's colours
  (cmake/AurevantRunTree.cmake, "ArtPackageWriter wondermovie": cones lit like the ground) in
  and around the hex of the wonder's plot (Data/Headless/game_messages.txt) in some of them; such
  frames are not held to the first view;
- with --world, a free camera's view that sees nothing past the map's edge is the console's
  view over the sea's eastern shore: its frames show the terrain's lit colours at plot centres
  (or the crash particles over them) and no clear colour, and some frame of it shows the run
  tree's crash effect ("WAVES_CRASHING", Data/Base/Effects: its particle colour, blended over
  the lit ground by the particles' alpha) within a hex of coast plot centres;
- with --world too, some game-view frame shows the run tree's forest (its two cones, from
  cmake/AurevantRunTree.cmake, drawn by the model passes and lit like the ground) inside the
  hexes of at least three forest plots, and none shows them inside a water plot's hex (every
  tenth game-view frame is read for them, if it is a frame of the first view, whose hexes they
  are);
- with --world too, in the frames of each game's first view, the units stand where the game put
  them and the first city shows its blocks (Data/Headless/picture_units.py: the plots from
  Automation.log, each unit's colour in its plot's hex, along its path and never back, gone after
  its removal, no unit colour where no unit stands);
- with --world too, no game-view frame shows the run tree's road material colour
  (cmake/AurevantRunTree.cmake, "RoadMaterial", baked into the terrain's cache pages by the
  decal pass and lit like the ground) inside a hex two or more plots away from every route
  plot Data/Headless/game_messages.txt lays (its ROUTE_ADDED_TO_MAP lines); with --road, some
  game-view frame shows it inside the hexes of at least three of the road plots (ROUTE_TYPE
  0: the road between the two cities); a route plot's centre may show the road's colour in
  place of its ground colour;
- with --world too, in the frames of each game's first view, the walled city's walls show: the
  run tree's wall piece, tower and gate colours (cmake/AurevantRunTree.cmake, "ArtPackageWriter
  walls": cones lit like the ground) inside the hexes of two or more of the plots round the city
  Data/Headless/game_messages.txt walls (its BUILDING_ADDED_TO_MAP of the walls, the plot and its
  neighbours, where the outline runs), and no wall colour inside any hex farther off (a piece
  left unbent stands at the world's origin);
- with --world too, in the frames of each game's first view, the route doodads (the junction,
  end, seam and bridge cones of cmake/AurevantRunTree.cmake's BaseRouteDoodads.blp) show inside
  the hex of a route plot, and none farther than a plot from every route plot; a pixel of such
  a frame is read by the colours of the light that fits the frame's plot centres, as the model
  nearest in chromaticity (the route decals' materials, down to their darkened edges, among
  them), and the ground's, water's, forest's and route decals' lit colours as no model; frames
  of the night (whose colour key takes every model to the same dark blues) are not read for
  models;
- with --world, the fog of war's look (Data/Headless/picture_fog.py: the full fog's parchment,
  its hatches, compass lines and sprites, and their blends over the lit ground) is neither text
  nor a model; the world's colours above are held only on the plots the game's messages make
  visible (a plot beside an unseen one may show its lit colour a little into the fog at its
  centre, and its hex's fog colours are no stray model's), a game's first FOG_ARRIVAL_FRAMES
  frames may show the fog before its plots are revealed, and past the map's edge a point shows
  the sky or the fog;
- with a screenshots folder, every screenshot (TGA) holds the pixels of a presented frame;
  with --world too, the console's noon and midnight screenshots ("TimeOfDay12.tga",
  "TimeOfDay0.tga"), when the run took them, show those plots darker at night than at noon
  by the ratio the lighting art gives (within 5%), the night's graded by the run tree's night
  colour key at the weight the art gives it then; and the console's keyed noon screenshot
  ("ColorKeyNoon.tga", "colorkey NightKey" at noon) shows those plots in the key's mapping of
  the noon's lit colours.
- with --movie (a run that plays the start-up movie: no automation script, no -AcceptEULA),
  only this is checked: some presented frame shows the run tree's start-up clip (Libs/Movie/Tests/Fixtures/
  make_test_movies.py --startup): at the centres of its four bars, fitted into the frame with
  black bars as the movie blitter fits it, the bars' BT.601 colours.
- frames of the diplomacy screen (Data/Assets/UI/InGame/InGame.xml: the leader's picture
  over the cleared screen) are the leader's and not the world's: they are left out of the
  game-view checks above; with a screenshots folder, the console's "Diplomacy.tga", when the
  run took it, shows the greeting picture of the run tree's leader art
  (Tools/LeaderArtWriter, Data/Base/ArtDefs/LeaderFallback.artdef) filling the screen's
  height at the middle, and not the calm one.
- with --world, when Renderer.log says the game view showed the strategic view ("Game view: the
  strategic view is shown from this frame", gameview.console's "worldview"), some game-view
  frames show the flat map: the run tree's strategic terrain colours and the full fog's
  parchment (cmake/AurevantRunTree.cmake writes both) at FLAT_PIXELS pixels each, in place of the
  world's; they are held to that and not to the world, and the first of them differs from the
  game-view frame before it at more than a tenth of its pixels (the flat map, not the last 3D
  frame again).
- with --colours, only this is checked: the run tree's unit, block, wall and route doodad models
  are told apart at the run's hours, as the frames are read (every shade of each model's cone,
  lit by each light and shaded along its normals, reads as its own group's model or none).
Exit code 0 when all hold; the reasons otherwise.
"""
import glob
import hashlib
import math
import os
import re
import sys

from PIL import Image, ImageChops

import picture_fog
import picture_units

MENU_WIDTH, MENU_HEIGHT = 320, 240
TOP_PANEL_WIDTH, TOP_PANEL_HEIGHT = 200, 32

# The terrain's ground colours (Src/Graphics/WorldView/Terrain/TerrainRenderer.h) and the world
# view's clear colour where no terrain is drawn.
LAND, WATER, NO_WORLD = (77, 140, 51), (26, 64, 153), (0, 0, 0)
COLOUR_TOLERANCE = 2
# The sample gameplay library's map: 80 x 50 plots of 64 units, a lake every 17th plot along
# x + 3y (Sdk/GameCore/Sample), which the world view shows as water.
MAP_COLUMNS, MAP_ROWS, HEX_SIZE = 80, 50, 64
# And its sea (Sdk/GameCore/Sample/SampleMap.cpp): the plots of columns 22 to 33 in rows 14 to 36,
# which hold no lake and no forest.
SEA_COLUMNS, SEA_ROWS = range(22, 34), range(14, 37)


# The strategic view's colours, as the run tree's art packages hold them: its terrain types'
# plain colours and the full fog's parchment.
RUN_TREE_ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "AurevantRunTree.cmake")
FLAT_PIXELS = 2000
STRATEGIC_SHOWN = "Game view: the strategic view is shown from this frame"


def flat_map_colours(cmake=RUN_TREE_ART):
    """(terrain colours, parchment colour) of the strategic view's art packages; None when the
    file names them not."""
    with open(cmake) as f:
        text = f.read()
    rgb = lambda h: tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    terrains = [rgb(h) for h in re.findall(r"StrategicView_\w+=([0-9a-fA-F]{6})", text)]
    parchment = re.findall(r"FullFogParchment=([0-9a-fA-F]{6})", text)
    return (terrains, rgb(parchment[0])) if terrains and parchment else None


def fog_colours(cmake=RUN_TREE_ART):
    """Every plain colour of the fog of war's art package (its parchments, lines and sprites: the
    flat map's too; not its hatches' black and white)."""
    with open(cmake) as f:
        found = re.search(r"aurevant_base_package\(fog [^)]*\)", f.read())
    rgb = lambda h: tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    return {rgb(h) for h in re.findall(r"=([0-9a-fA-F]{6})\b(?!/)", found.group(0))} if found else set()


STRATEGIC_ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Base", "ArtDefs",
                             "StrategicView.artdef")


def strategic_art_colours(art=STRATEGIC_ART):
    """Every colour the strategic view's art names (its coasts, lines and borders)."""
    with open(art) as f:
        text = f.read()
    return {tuple(map(int, m)) for m in re.findall(r"<m_r>(\d+)</m_r><m_g>(\d+)</m_g><m_b>(\d+)</m_b>", text)}


def strategic_shown(log_path):
    with open(log_path, errors="replace") as f:
        return sum(STRATEGIC_SHOWN in line for line in f)


def flat_map_pixels(image, flat):
    """Pixels of the frame in the flat map's terrain colours and in its parchment."""
    terrains, parchment = flat
    histogram = image.getcolors(maxcolors=1 << 24)
    land = sum(n for n, pixel in histogram if any(close(pixel, c) for c in terrains))
    fog = sum(n for n, pixel in histogram if close(pixel, parchment))
    return land, fog


def water_plot(column, row):
    """Whether the sample map's plot is water: a plot of the sea or a lake."""
    if column in SEA_COLUMNS and row in SEA_ROWS:
        return True
    return (column + 3 * row) % 17 == 0
PLOTS_EACH = 10
# A game's first frames may show the fog where its messages make plots visible a few frames
# later, and the mask fades them in (a third of a second: a dozen frames of the release run): at
# most this many, each showing the lit ground or the fog at every plot centre read, and none
# after a frame of the game that showed every plot read in its lit colours.
FOG_ARRIVAL_FRAMES = 60
# Plot centres this far inside the frame and below the top panel are read.
EDGE_MARGIN = 24
# The logged view-projection and the reference's product of the camera's matrices agree to this
# (relative, floats against doubles).
MATRIX_TOLERANCE = 1e-5
# The run's hours: the graphics options' "DefaultTimeOfDay" (Src/Graphics/Common/GraphicsOptions.cpp)
# and the game-view console's "tod set" lines; the console's two screenshots and the ratio
# their plots must show.
DEFAULT_HOUR = 11.5
HERE = os.path.dirname(os.path.abspath(__file__))
LIGHTING_ART = os.path.join(HERE, "..", "Base", "ArtDefs", "GameLighting.artdef")
GAME_VIEW_CONSOLE = os.path.join(HERE, "gameview.console")
NOON_SHOT, NIGHT_SHOT, KEYED_SHOT = "TimeOfDay12.tga", "TimeOfDay0.tga", "ColorKeyNoon.tga"
RUN_TREE_CMAKE = os.path.join(HERE, "..", "..", "cmake", "AurevantRunTree.cmake")
RATIO_TOLERANCE = 0.05
FREE_VIEW = re.compile(r"the free camera's view, (\d+) x (\d+); camera view \[([^\]]*)\] "
                       r"projection \[([^\]]*)\]; view-projection \[([^\]]*)\]")
REVEAL_VIEW = re.compile(r"the wonder reveal's view, (\d+) x (\d+); camera view \[([^\]]*)\] "
                         r"projection \[([^\]]*)\]; view-projection \[([^\]]*)\]")
# The wonder the game completes (its BUILDING_ADDED_TO_MAP, building 3) and the run tree's wonder
# models; of the reveal's frames every REVEAL_READ_EVERY-th is read for them, on a grid of about
# REVEAL_READ_POINTS points a side over its plot's hex and its neighbours'.
WONDER_LINE = re.compile(r"^msg BUILDING_ADDED_TO_MAP 0x8C468E3C=pair:(\d+),(\d+) 0xD6FCF3E4=i:3\b", re.M)
WONDER_MODELS = ("WonderBase", "WonderSpire")
REVEAL_READ_EVERY, REVEAL_READ_POINTS = 3, 48
# A frame is held to the views logged from the last one matched up to this many after it.
REVEAL_SCAN = 30
SKY_ART = os.path.join(HERE, "..", "..", "Src", "Graphics", "Scene", "Tests", "Fixtures", "SkyArtPackage.h")
# The sky's sample grid (pixels) and how far past the map rectangle a sampled ground point lies
# (world units: a hex), so the terrain's hex-row edge is not read as sky.
SKY_STEP = 16
EDGE_BAND = 64.0
# The clear colour shows nowhere in the free camera's view: the terrain's mesh reaches past the
# map rectangle's south edge in every column by half a coarsest row, 9.2 units (its first
# row's notches are covered, and the edge's heights seen along the ground leave no gap), its
# grid ends at or past the north edge, the wrapping copies meet without a crack, and the sky
# is drawn all around the rectangle, so the two overlap at every edge.
# The run tree's forest art (cmake/AurevantRunTree.cmake, "ArtPackageWriter cones"): two cones,
# each shading from its base colour to 0x20 lighter at its tip, drawn by the model passes and lit
# as the ground is. The sample's forest stands on every third column (Sdk/GameCore/Sample); the
# check wants cones inside the hexes of this many forest plots of a game-view frame, and none
# inside a water plot's.
CONES = ((0x2E, 0x7D, 0x32), (0x1B, 0x5E, 0x20))
CONE_TIP_STEP = 0x20
FOREST_EVERY = 3
CONE_PLOTS = 3
# The run tree's unit and city-block art (cmake/AurevantRunTree.cmake, "ArtPackageWriter units"
# and "blocks", Data/Headless/picture_units.py): cones drawn by the model passes and lit as the
# ground is; the game view's camera starts over the units and the city, so they stand in the
# menu's box of the world's frames.
# The run tree's road material and the game's route plots (the road's, type 0, and the others);
# some game-view frame shows the road in the hexes of this many road plots.
GAME_MESSAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game_messages.txt")
ROUTE_LINE = re.compile(r"^msg ROUTE_ADDED_TO_MAP 0x8C468E3C=pair:(\d+),(\d+)(?: ROUTE_TYPE=i:(\d+))?", re.M)
ROAD_PLOTS_SEEN = 3
# The walled city (its wall building's plot) and the run tree's wall models (the pieces' and the
# towers' greys tell apart only by their shades, so they are one): some frame of each game's first
# view shows them in the hexes of this many plots within a plot of it (the outline runs round
# the city's blocks), and none shows a wall colour farther off.
# The plots the game's messages make visible to the local player (value 2); the rest of the map
# lies under the fog, its plots in the fog's look, not the lit ground's colours.
VISIBILITY_LINE = re.compile(r"^msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:(\d+),(\d+) 0xD6FCF3E4=i:(\d+)", re.M)
WALL_LINE = re.compile(r"^msg BUILDING_ADDED_TO_MAP 0x8C468E3C=pair:(\d+),(\d+) 0xD6FCF3E4=i:2\b", re.M)
WALL_PIECE, WALL_TOWERS = "WallPiece", ("WallTower", "WallGate")
WALL_PLOTS_SEEN = 2
# The route doodads' cone models (Data/Base/ArtDefs/Routes.artdef: the junction, the road's and
# the railway's ends, the road-rail seam and the bridge): the world's, not text, nor a unit or a
# wall; some frame of each game's first view shows them in the hex of a route plot, and none
# farther than a plot from every route plot.
ROUTE_DOODADS = ("RouteJunction", "RouteRoadEnd", "RouteRailEnd", "RouteRoadRail", "RouteBridge")
DOODAD_PLOTS_SEEN = 1
# The in-game plate over the first city (a UI box of one colour with its label).
IN_GAME_LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Assets", "UI", "InGame", "InGame.xml")
PLATE_LINE = re.compile(r'<Box ID="FirstCityPlate"[^>]*Color="(\d+),(\d+),(\d+)')
# Read inside this share of a hex's inner radius, on a grid of this many pixels, in every this
# many game-view frames.
HEX_READ_SHARE, HEX_READ_STEP, CONE_FRAME_EVERY = 0.8, 2, 10
FIRST_VIEW = re.compile(r"the world's first view, (\d+) x (\d+), copies (-?\d+) to (-?\d+); "
                        r"camera view \[([^\]]*)\] projection \[([^\]]*)\]; view-projection \[([^\]]*)\]")


def world_view_reference():
    """The view reference written from the render view's formulas (plain lists, row vectors)."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "..", "Src", "Graphics", "Scene", "Tests", "Fixtures"))
    import world_view_reference
    return world_view_reference


def matrix(text):
    values = [float(v) for v in text.split()]
    return [values[4 * i:4 * i + 4] for i in range(4)] if len(values) == 16 else None


def collection_keys(text, name):
    """The keys of the art's collection `name`: one {parameter: value} per key, in order."""
    start = text.find('<m_CollectionName text="%s"/>' % name)
    if start < 0:
        return []
    end = text.find("<m_CollectionName", start + 1)
    block = text[start:end if end >= 0 else len(text)]
    keys = []
    for fields in re.findall(r"<m_Fields>(.*?)</m_Fields>", block, re.S):
        keys.append({n: float(v) for v, n in re.findall(
            r'<m_fValue>([^<]*)</m_fValue><m_ParamName text="([^"]*)"/>', fields)})
    return keys


def sample(keys, hour, field):
    """The keys' piecewise-linear value at the hour, held past the ends (the lighting's rule)."""
    points = [(k["Time"], k[field]) for k in keys]
    if not points:
        return 0.0
    i = 0
    while i < len(points) and points[i][0] < hour:
        i += 1
    if i == 0 or i == len(points):
        return points[0 if i == 0 else -1][1]
    (x0, y0), (x1, y1) = points[i - 1], points[i]
    t = (hour - x0) / (x1 - x0)
    return (1 - t) * y0 + t * y1


def lighting_at(hour, art=LIGHTING_ART):
    """The light the world's ground takes at the hour: the sun's colour times e to the
    exposure, from the art's one time-of-day keyframe, and fourth the night colour key's weight
    then (its "ColorKeys" weight curve; 0 leaves the lit colour as it is)."""
    import math
    with open(art, encoding="utf-8") as f:
        text = f.read()
    colours = collection_keys(text, "SunColor")
    exposure = math.exp(max(-80.0, min(80.0, sample(collection_keys(text, "Exposure"), hour, "ExposureValue"))))
    weights = [k for k in collection_keys(text, "WeightCurve") if "Time" in k and "Weight" in k]
    key = max(0.0, min(1.0, sample(weights, hour, "Weight")))
    return tuple(sample(colours, hour, c + "_Intensity") * exposure for c in ("Red", "Green", "Blue")) + (key,)


def night_key():
    """The run tree's night key (cmake/AurevantRunTree.cmake, "ArtPackageWriter colorkeys"):
    its colour (0..255 each) and the share its table mixes in."""
    with open(RUN_TREE_CMAKE, encoding="utf-8") as f:
        m = re.search(r"colorkeys BaseColorKeys\.blp NightKey=([0-9a-f]{6})@([0-9.]+)", f.read())
    rgb = m.group(1)
    return tuple(int(rgb[i:i + 2], 16) for i in (0, 2, 4)), float(m.group(2))


NIGHT_KEY = night_key()


def keyed(channel, index, key):
    """A channel (0..1) through the key's table: 32 texels, texel i holding its centre's value
    mixed towards the key, rounded to 8 bits, read linearly between centres (clamped)."""
    colour, share = key
    texel = lambda i: round((1 - share) * (i + 0.5) / 32 * 255 + share * colour[index]) / 255
    x = channel * 32 - 0.5
    i = math.floor(x)
    t = x - i
    return (1 - t) * texel(max(0, min(31, i))) + t * texel(max(0, min(31, i + 1)))


def console_keyed(console=GAME_VIEW_CONSOLE):
    """Whether the run's game-view console chooses a colour key ("colorkey <name>"), which
    grades the frames by it alone whatever the hour until "colorkey" alone."""
    try:
        with open(console, encoding="utf-8") as f:
            return re.search(r"^colorkey \S+\s*$", f.read(), re.M) is not None
    except OSError:
        return False


def keyed_noon(shots, pixels, fog=None):
    """A reason when the console's keyed noon screenshot's plots are not the night key's mapping
    of the noon's lit colours (the key alone, weight 1), else None."""
    shot = Image.open(os.path.join(shots, KEYED_SHOT)).convert("RGB")
    keyed = lighting_at(12.0)[:3] + (1.0,)
    misses = ["plot %d,%d at (%d, %d) is %s, keyed %s" % (plot + (x, y, shot.getpixel((x, y)), lit(colour, keyed)))
              for x, y, colour, plot in pixels if not shows_ground(shot.getpixel((x, y)), lit(colour, keyed), plot, fog)]
    if misses:
        return "%s: %d of %d plots miss the key's colours, first %s" % (KEYED_SHOT, len(misses), len(pixels),
                                                                      misses[0])
    print("the console's colour key at noon at %d plots of %s" % (len(pixels), KEYED_SHOT))
    return None


def run_hours(console=GAME_VIEW_CONSOLE):
    """The hours the run's game views show."""
    hours = [DEFAULT_HOUR]
    try:
        with open(console, encoding="utf-8") as f:
            hours += [float(m) for m in re.findall(r"^tod set (\S+)\s*$", f.read(), re.M)]
    except (OSError, ValueError):
        pass
    return hours


def run_lights():
    """The lights of the run's hours, and each again graded by the console's colour key alone
    when the console applies one."""
    lights = [lighting_at(hour) for hour in run_hours()]
    return lights + ([light[:3] + (1.0,) for light in lights] if console_keyed() else [])


def lit(colour, light):
    """A ground colour under the light, as the device writes it (8 bits, rounded); with a night
    key weight, graded: that share of the key's mapping over the rest of the lit colour."""
    g = [min(1.0, max(0.0, c / 255.0 * l)) for c, l in zip(colour, light)]
    weight = light[3] if len(light) > 3 else 0.0
    if weight > 0.0:
        key = NIGHT_KEY
        g = [weight * keyed(v, i, key) + (1 - weight) * v for i, v in enumerate(g)]
    return tuple(int(min(1.0, max(0.0, v)) * 255.0 + 0.5) for v in g)


def cone_colours(lights, cones=CONES, tip=lambda c: c + CONE_TIP_STEP):
    """Every colour a cone's pixel may have under one of the lights, within the tolerance (each
    channel shades from its base to its tip's: the forest's CONE_TIP_STEP lighter)."""
    exact = {lit(tuple(min(tip(c), c + step) for c in base), light)
             for base in cones for step in range(CONE_TIP_STEP + 1) for light in lights}
    near = range(-COLOUR_TOLERANCE, COLOUR_TOLERANCE + 1)
    return {(r + a, g + b, bl + c) for r, g, bl in exact for a in near for b in near for c in near}




def colour_in_hex(px, width, height, x0, y0, radius, colours):
    """Whether one of the colours lies within the radius of (x0, y0), below the top panel, on
    the read grid."""
    reach = int(radius)
    return any(0 <= int(x0) + dx < width and TOP_PANEL_HEIGHT <= int(y0) + dy < height and
               px[int(x0) + dx, int(y0) + dy] in colours
               for dy in range(-reach, reach + 1, HEX_READ_STEP) for dx in range(-reach, reach + 1, HEX_READ_STEP)
               if dx * dx + dy * dy <= radius * radius)


def road_colour(cmake=RUN_TREE_ART, material="RoadMaterial"):
    """The road material's (or another route material's) plain colour the run tree's route
    package holds, or None."""
    with open(cmake) as f:
        found = re.findall(r"\b%s=([0-9a-fA-F]{6})" % material, f.read())
    return tuple(int(found[0][i:i + 2], 16) for i in (0, 2, 4)) if found else None


def route_plots(messages=GAME_MESSAGES):
    """(road plots, every route plot) the game's messages lay; a route of no type is a road."""
    with open(messages) as f:
        routes = [(int(x), int(y), int(t or 0)) for x, y, t in ROUTE_LINE.findall(f.read())]
    return {(x, y) for x, y, t in routes if t == 0}, {(x, y) for x, y, _ in routes}


def near_route(plot, routes, reach=1):
    """Whether the plot lies within `reach` plots of a route plot (columns and rows apart)."""
    return any(abs(plot[0] - x) <= reach and abs(plot[1] - y) <= reach for x, y in routes)


def srgb_encoded(value):
    return value * 12.92 if value <= 0.0031308 else 1.055 * value ** (1 / 2.4) - 0.055


def srgb_decoded(value):
    return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4


def block_compressed(colour):
    """The colour as the cache's BC1 page holds it: its sRGB bytes in 5:6:5 fields, widened by
    repeating their top bits, and decoded."""
    out = []
    for c, bits in zip(colour, (5, 6, 5)):
        levels = (1 << bits) - 1
        field = int(srgb_encoded(c / 255.0) * levels + 0.5)
        byte = (field << (8 - bits)) | (field >> (2 * bits - 8))
        out.append(int(srgb_decoded(byte / 255.0) * 255.0 + 0.5))
    return tuple(out)


def road_colours(colour, lights):
    """Every colour the baked road may show under one of the lights, within the tolerance: its
    own, or as a block-compressed page holds it."""
    near = range(-COLOUR_TOLERANCE, COLOUR_TOLERANCE + 1)
    exact = {lit(c, light) for c in (colour, block_compressed(colour)) for light in lights}
    return {(r + a, g + b, bl + c) for r, g, bl in exact for a in near for b in near for c in near}


def road_plots_seen(image, plots, colours, roads, routes):
    """(road plots with the road's colour inside their hexes, plots far from every route with it)."""
    if not any(colour in colours for _, colour in image.getcolors(image.size[0] * image.size[1])):
        return [], []
    px = image.load()
    width, height = image.size
    seen, stray = [], []
    for x0, y0, radius, plot, _, _ in plots:
        far = not near_route(plot, routes)
        if plot not in roads and not far:
            continue
        if colour_in_hex(px, width, height, x0, y0, radius, colours):
            (stray if far else seen).append(plot)
    return seen, stray


def visible_plots(messages=GAME_MESSAGES):
    """The plots the game's messages leave visible to the local player (their last value 2)."""
    with open(messages) as f:
        last = {(int(x), int(y)): int(v) for x, y, v in VISIBILITY_LINE.findall(f.read())}
    return {plot for plot, value in last.items() if value == 2}


_INNER = []


def inner_visible_plots():
    """The visible plots whose neighbours are all visible: the fog's mask blends nothing into them."""
    if not _INNER:
        _INNER.append(picture_fog.inner_plots(visible_plots()))
    return _INNER[0]


def fog_look(lights, blended=()):
    """The fog's look under the run's lights (each graded by its colour key), with the colours
    that blend over it, or None when the run tree has no fog package."""
    grounds = {light: [lit(c, light) for c in (LAND, WATER)] for light in lights}
    look = picture_fog.FogLook(grounds, lambda c, light: lit(c, (1.0, 1.0, 1.0, light[3] if len(light) > 3 else 0.0)),
                               blended)
    return look if look else None


def fog_arriving(image, pixels, fog):
    """Whether every read plot centre shows the lit ground or the fog's look: a frame of a game's
    first frames, before the game's messages have made its plots visible."""
    colours = [image.getpixel((x, y)) for x, y, _, _ in pixels]
    return fog is not None and bool(colours) and len(fog.fogged(colours)) == len(set(colours))


def walled_plots(messages=GAME_MESSAGES):
    """The plots the game's messages put walls on (the catalogue's BUILDING_WALLS, type 2)."""
    with open(messages) as f:
        return {(int(x), int(y)) for x, y in WALL_LINE.findall(f.read())}


class PlacedModelsCheck:
    """Models that stand on the game's plots (the walls round the walled city, the route doodads
    on the routes) in the frames of each game's first view: their colours near those plots,
    nowhere else."""

    def __init__(self, names, places, models, hexes, what, colour, where, least, visible=None):
        self.names = names  # the models' names; a pixel of any other model is not theirs
        self.places = places
        self.models = models  # ModelColours of every model the frames show
        self.hexes = hexes
        # They are held to show only on the plots in view that the game's player sees.
        self.in_view = {plot for _, _, _, plot in hexes if visible is None or plot in visible}
        self.what, self.colour, self.where, self.least = what, colour, where, least
        self.shown = {}  # game index: [(frame, plots near)]
        self.stray = []
        self.fog = None  # (the inner visible plots, the fog's look): the fog's colours are no stray model's

    def add_frame(self, game_index, name, image, top, skip=None):
        found = picture_units.hexes_showing(image, self.hexes, self.models, top, skip, self.fog)
        shown, clear = found if self.fog else (found, found)
        plots = set().union(*(shown[n] for n in self.names if n in shown))
        near = sorted(p for p in plots if near_route(p, self.places))
        self.shown.setdefault(game_index, []).append((name, near))
        plots = set().union(*(clear[n] for n in self.names if n in clear))
        far = sorted(p for p in plots if not near_route(p, self.places))
        if far:
            self.stray.append("%s (plot %d,%d)" % ((name,) + far[0]))

    def results(self, games):
        failures, said = [], []
        if not any(near_route(p, self.places) for p in self.in_view):
            return failures, said  # the plots are not in the first view
        places = ", ".join("%d,%d" % p for p in sorted(self.places))
        for index in range(games):
            frames = self.shown.get(index, [])
            along = [(name, near) for name, near in frames if len(near) >= self.least]
            if not along:
                failures.append("game %d: no frame of the first view shows the %s' colours in the hexes of %d "
                                "plots within a plot of %s %s (%d frames read)" %
                                (index + 1, self.what, self.least, self.where, places, len(frames)))
            else:
                name, near = along[0]
                said.append("game %d: the %s in %d frames of the first view, first %s: their colours in the "
                            "hexes of plots %s" % (index + 1, self.what, len(along), name,
                                                   ", ".join("%d,%d" % p for p in near)))
        if self.stray:
            failures.append("%d frames show %s farther than a plot from %s, first %s" %
                            (len(self.stray), self.colour, self.where, self.stray[0]))
        return failures, said


def plate_colour(layout=IN_GAME_LAYOUT):
    """The first city's plate's colour (Data/Assets/UI/InGame/InGame.xml), or None."""
    try:
        with open(layout, encoding="utf-8") as f:
            found = PLATE_LINE.search(f.read())
    except OSError:
        return None
    return tuple(int(found.group(i)) for i in (1, 2, 3)) if found else None


def plate_box(image, colour):
    """The box (left, top, right, bottom) of the plate's own colour in the frame, its text
    inside it, or None: the UI's over the world, read neither as the world nor as text."""
    if colour is None:
        return None
    r, g, b = image.split()
    mask = ImageChops.multiply(ImageChops.multiply(r.point(lambda v: 255 if v == colour[0] else 0),
                                                   g.point(lambda v: 255 if v == colour[1] else 0)),
                               b.point(lambda v: 255 if v == colour[2] else 0))
    return mask.getbbox()


def hex_plots(width, height, view_projection):
    """(pixel x, pixel y, read radius, plot, water, forest) of the plots whose centres fall
    inside the frame below the top panel."""
    ref = world_view_reference()
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    plots = []
    for row in range(MAP_ROWS):
        for column in range(MAP_COLUMNS):
            centre = grid.plot_centre(column, row)
            x, y, _ = ref.project([centre[0], centre[1], 0.0], view_projection)
            # The hex's inner radius: half the distance to the next plot's centre along the row.
            ex, ey, _ = ref.project([centre[0] + HEX_SIZE * 0.5, centre[1], 0.0], view_projection)
            px, py = (x + 1) / 2 * width, (1 - y) / 2 * height
            radius = HEX_READ_SHARE * math.hypot((ex - x) / 2 * width, (ey - y) / 2 * height)
            if 0 <= px < width and TOP_PANEL_HEIGHT <= py < height:
                water = water_plot(column, row)
                plots.append((px, py, radius, (column, row), water, not water and column % FOREST_EVERY == 0))
    return plots


def cone_plots(image, plots, colours):
    """(forest plots with cones inside their hexes, water plots with cones inside theirs)."""
    if not any(colour in colours for _, colour in image.getcolors(image.size[0] * image.size[1])):
        return [], []
    px = image.load()
    width, height = image.size
    forests, waters = [], []
    for x0, y0, radius, plot, water, forest in plots:
        if not (water or forest):
            continue
        if colour_in_hex(px, width, height, x0, y0, radius, colours):
            (waters if water else forests).append(plot)
    return forests, waters


def first_view(log_path):
    """(width, height, view-projection) of the world's first view the game view logged, the
    view-projection being the reference's product of the logged camera matrices; or a reason."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            found = FIRST_VIEW.search(f.read())
    except OSError as error:
        return "cannot read %s: %s" % (log_path, error)
    if not found:
        return "%s has no line of the world's first view" % log_path
    view, projection, logged = (matrix(found.group(i)) for i in (5, 6, 7))
    if None in (view, projection, logged):
        return "the world's first view in %s is not three 4 x 4 matrices" % log_path
    ref = world_view_reference()
    product = ref.mul(view, projection)
    for i in range(4):
        for j in range(4):
            if abs(product[i][j] - logged[i][j]) > MATRIX_TOLERANCE * max(1.0, abs(product[i][j])):
                return "the logged view-projection's [%d][%d] is %r, the reference's %r" % (
                    i, j, logged[i][j], product[i][j])
    return int(found.group(1)), int(found.group(2)), product


def sky_colour(header=SKY_ART):
    """The run tree's sky texture colour, as the sky art's writer has it; None when unreadable."""
    try:
        with open(header, encoding="utf-8") as f:
            found = re.search(r"kColour\[3\]\s*=\s*\{\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", f.read())
    except OSError:
        return None
    return tuple(int(v) for v in found.groups()) if found else None


def free_views(log_path, line=FREE_VIEW, what="a free camera's"):
    """[(width, height, view-projection)] of the free camera's views (or another camera's, by its
    line) the game view logged, in their order, each checked against the reference's product of
    its camera matrices; or a reason."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            found = line.findall(f.read())
    except OSError as error:
        return "cannot read %s: %s" % (log_path, error)
    ref = world_view_reference()
    views = []
    for width, height, view_text, projection_text, logged_text in found:
        view, projection, logged = (matrix(t) for t in (view_text, projection_text, logged_text))
        if None in (view, projection, logged):
            return "%s view in %s is not three 4 x 4 matrices" % (what, log_path)
        product = ref.mul(view, projection)
        for i in range(4):
            for j in range(4):
                if abs(product[i][j] - logged[i][j]) > MATRIX_TOLERANCE * max(1.0, abs(product[i][j])):
                    return "%s logged view-projection [%d][%d] is %r, the reference's %r" % (
                        what, i, j, logged[i][j], product[i][j])
        if (int(width), int(height), product) not in views:
            views.append((int(width), int(height), product))
    return views


def wonder_plots(messages=GAME_MESSAGES):
    """The wonder's plot the game's messages place and the plots round it (its six neighbours,
    in either row's offset: its cones stand over them as the reveal's camera comes near)."""
    try:
        with open(messages, encoding="utf-8") as f:
            found = WONDER_LINE.search(f.read())
    except OSError:
        return set()
    if not found:
        return set()
    x, y = int(found.group(1)), int(found.group(2))
    return {(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)}


def reveal_misses(image, view, lights, occupied):
    """(why the frame is not of the reveal's view: plot centres, projected through it, not in
    their lit colours; empty when it is, the light that fits)."""
    width, height, view_projection = view
    if image.size != (width, height):
        return ["%d x %d, the view %d x %d" % (image.size + (width, height))], 0
    pixels = plot_pixels(width, height, view_projection, occupied)
    if not pixels:
        return ["no plot centre in view"], 0
    return best_light(image, pixels, lights)


def wonder_pixels(image, view, models, wonder):
    """How many points of a grid over the hexes of the wonder's plots, projected through the
    reveal's view, show the wonder's models."""
    ref = world_view_reference()
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    width, height, view_projection = view
    points = []
    for plot in wonder:
        centre = grid.plot_centre(*plot)
        if ref.transform4(centre + [0.0, 1.0], view_projection)[3] <= 0.0:
            continue
        x, y, _ = ref.project([centre[0], centre[1], 0.0], view_projection)
        points.append(((x + 1) / 2 * width, (1 - y) / 2 * height))
    if not points:
        return 0
    left, right = max(0, min(p[0] for p in points)), min(width - 1, max(p[0] for p in points))
    top, bottom = max(TOP_PANEL_HEIGHT, min(p[1] for p in points)), min(height - 1, max(p[1] for p in points))
    # The cones rise above their plots: the grid reaches up by the plots' span too.
    top = max(TOP_PANEL_HEIGHT, top - (bottom - top))
    step = max(HEX_READ_STEP, int(max(right - left, bottom - top) / REVEAL_READ_POINTS))
    px = image.load()
    return sum(1 for y in range(int(top), int(bottom) + 1, step) for x in range(int(left), int(right) + 1, step)
               if models.name_of(px[x, y]) in WONDER_MODELS)


def ground_under(px, py, width, height, inverse_view_projection):
    """The ground point (z = 0) seen at the pixel's centre, or None when it looks above the horizon."""
    ref = world_view_reference()
    nx, ny = (px + 0.5) / width * 2 - 1, 1 - (py + 0.5) / height * 2
    near, far = (ref.transform4([nx, ny, depth, 1.0], inverse_view_projection) for depth in (0.0, 1.0))
    near, far = ([c / p[3] for c in p[:3]] for p in (near, far))
    # The eye is above the ground: a ray whose far end is not below it sees no ground.
    if not (near[2] >= 0.0 > far[2]):
        return None
    t = near[2] / (near[2] - far[2])
    return [near[i] + t * (far[i] - near[i]) for i in range(2)]


def clear_pixels(image):
    """The (x, y) of every pixel in the clear colour, found through a mask of them."""
    brightest = ImageChops.lighter(ImageChops.lighter(*image.split()[:2]), image.split()[2])
    mask = brightest.point(lambda v: 255 if v == 0 else 0).tobytes()
    width = image.size[0]
    at = mask.find(255)
    while at >= 0:
        yield at % width, at // width
        at = mask.find(255, at + 1)


def sky_misses(image, view, lights, sky, fog=None, occupied=frozenset()):
    """Why the frame is not the free camera's view past the map's edge: the sampled sky points
    not in the sky's colour (nor the fog's: its full fog and border reach past the unseen edge
    plots), none of them in it, the plot centres not in their lit colours, clear pixels in the
    world area; empty when it is. Also the counts (sky points in the sky's colour, plot centres)."""
    ref = world_view_reference()
    width, height, view_projection = view
    if image.size != (width, height):
        return ["%d x %d, the view %d x %d" % (image.size + (width, height))], 0, 0
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    inverse = ref.inverse(view_projection)
    px = image.load()
    misses, sky_points = [], 0
    # The sky is unlit, but graded with the frame by the colour key of the hour.
    looks = {lit(sky, (1.0, 1.0, 1.0, light[3] if len(light) > 3 else 0.0)) for light in lights}
    for y in range(TOP_PANEL_HEIGHT + EDGE_MARGIN, height - EDGE_MARGIN, SKY_STEP):
        for x in range(EDGE_MARGIN, width - EDGE_MARGIN, SKY_STEP):
            point = ground_under(x, y, width, height, inverse)
            if point is None or point[1] < grid.min[1] - EDGE_BAND or point[1] > grid.max[1] + EDGE_BAND:
                if any(close(px[x, y], look) for look in looks):
                    sky_points += 1
                elif fog is None or not fog.fogged([px[x, y]]):
                    misses.append("(%d, %d) past the map's edge is %s, the sky %s" % (x, y, px[x, y], sky))
    # Plots behind the eye project into the frame too: they are not in view. From this far the
    # fog's edge reaches the centres of the plots beside unseen ones, and the crash particles
    # stand over the coast's: with the fog, the inner plots are read.
    plots = [p for p in plot_pixels(width, height, view_projection, occupied)
             if ref.transform4(grid.plot_centre(*p[3]) + [0.0, 1.0], view_projection)[3] > 0.0 and
             (fog is None or (p[3] in inner_visible_plots() and not coast_plot(*p[3])))]
    misses += world_misses(image, plots, lights, fog=fog)
    for x, y in clear_pixels(image):
        if y >= TOP_PANEL_HEIGHT:
            point = ground_under(x, y, width, height, inverse)
            where = "ground (%.1f, %.1f)" % tuple(point) if point is not None else "above the horizon"
            misses.append("(%d, %d) has the clear colour, %s" % (x, y, where))
    if sky_points == 0:
        misses.append("no sampled point past the map's edge shows the sky")
    return misses, sky_points, len(plots)


# The crash effect the sea's cliffs spawn (the run tree's "WAVES_CRASHING", Data/Base/Effects): its
# particles keep the colour of its first colour key, unlit, and blend over the world by their
# alpha. A frame of the console's free camera over the shore has at least PARTICLE_PIXELS
# pixels of that blend within NEAR_COAST hex sizes of coast plot centres (read every
# PARTICLE_STEP pixels).
CRASH_EFFECT = os.path.join(HERE, "..", "Base", "Effects", "WAVES_CRASHING.json")
NEAR_COAST, PARTICLE_STEP, PARTICLE_PIXELS = 1.0, 2, 20


def crash_colour(effect=CRASH_EFFECT):
    """The crash effect's particle colour as the particle vertices hold it (8 bits); None when
    the effect cannot be read."""
    import json
    try:
        with open(effect, encoding="utf-8") as f:
            key = json.load(f)["chunks"][0]["emitter"]["parameter0"]
        return tuple(int(float(v) * 255.0) for v in key[:3])
    except (OSError, ValueError, KeyError, IndexError, TypeError):
        return None


def particle_colours(colour, lights):
    """Every colour of the particle colour blended over the lit ground by some alpha (particles
    over particles of one colour stay on the same line), within the tolerance; not the ground's own."""
    grounds = {lit(c, light) for c in (LAND, WATER) for light in lights}
    near = range(-COLOUR_TOLERANCE, COLOUR_TOLERANCE + 1)
    blends = set()
    for ground in grounds:
        for alpha in range(8, 256):
            a = alpha / 255.0
            r, g, b = (int(q + a * (c - q) + 0.5) for c, q in zip(colour, ground))
            blends |= {(r + i, g + j, b + k) for i in near for j in near for k in near}
    return blends - grounds


def looks_past_edge(view):
    """Whether some point of the sky's sample grid, seen through the view, lies past the map's
    edge or above the horizon (a view of the sky), else it is a view of the map alone."""
    ref = world_view_reference()
    width, height, view_projection = view
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    inverse = ref.inverse(view_projection)
    for y in range(TOP_PANEL_HEIGHT + EDGE_MARGIN, height - EDGE_MARGIN, SKY_STEP):
        for x in range(EDGE_MARGIN, width - EDGE_MARGIN, SKY_STEP):
            point = ground_under(x, y, width, height, inverse)
            if point is None or point[1] < grid.min[1] - EDGE_BAND or point[1] > grid.max[1] + EDGE_BAND:
                return True
    return False


def shore_misses(image, view, lights, particles, fog=None):
    """Why the frame is not the free camera's view over the shore: plot centres neither in their
    lit colours nor under the crash effect's particles, pixels in the clear colour; empty when it is."""
    ref = world_view_reference()
    width, height, view_projection = view
    if image.size != (width, height):
        return ["%d x %d, the view %d x %d" % (image.size + (width, height))]
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    plots = [p for p in plot_pixels(width, height, view_projection)
             if ref.transform4(grid.plot_centre(*p[3]) + [0.0, 1.0], view_projection)[3] > 0.0]
    misses = world_misses(image, [p for p in plots if image.getpixel(p[:2]) not in particles], lights, fog=fog)
    if not plots:
        misses.append("no plot centre in view")
    for x, y in clear_pixels(image):
        if y >= TOP_PANEL_HEIGHT:
            misses.append("(%d, %d) has the clear colour" % (x, y))
            break
    return misses


def coast_plot(column, row):
    """Whether the plot is one of the sea's coast plots, its outer ring."""
    return (column in SEA_COLUMNS and row in SEA_ROWS and
            (column in (SEA_COLUMNS[0], SEA_COLUMNS[-1]) or row in (SEA_ROWS[0], SEA_ROWS[-1])))


def particles_near_coast(image, view, particles):
    """(the coast plots with the crash effect's particles near their centres, the particle
    pixels read near them) in a frame of the view."""
    ref = world_view_reference()
    width, height, view_projection = view
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    px = image.load()
    plots, seen = [], set()
    for column in SEA_COLUMNS:
        for row in SEA_ROWS:
            if not coast_plot(column, row):
                continue
            centre = grid.plot_centre(column, row)
            if ref.transform4(centre + [0.0, 1.0], view_projection)[3] <= 0.0:
                continue
            x, y, _ = ref.project([centre[0], centre[1], 0.0], view_projection)
            ex, ey, _ = ref.project([centre[0] + HEX_SIZE * NEAR_COAST, centre[1], 0.0], view_projection)
            cx, cy = int((x + 1) / 2 * width), int((1 - y) / 2 * height)
            reach = int(math.hypot((ex - x) / 2 * width, (ey - y) / 2 * height))
            found = {(cx + dx, cy + dy) for dy in range(-reach, reach + 1, PARTICLE_STEP)
                     for dx in range(-reach, reach + 1, PARTICLE_STEP)
                     if dx * dx + dy * dy <= reach * reach and 0 <= cx + dx < width and
                     TOP_PANEL_HEIGHT <= cy + dy < height and px[cx + dx, cy + dy] in particles}
            if found:
                plots.append((column, row))
                seen |= found
    return plots, len(seen)


def plot_pixels(width, height, view_projection, occupied=frozenset()):
    """(pixel x, pixel y, expected colour, plot) of the plots read: of each kind, the PLOTS_EACH
    visible plots whose centres, projected through the view, fall nearest the frame's centre,
    leaving out the occupied plots, the forest's and the sea's coast (units, cities, trees and
    the waves' crashes stand over their centres)."""
    ref = world_view_reference()
    grid = ref.Grid(MAP_COLUMNS, MAP_ROWS, HEX_SIZE)
    seen = {LAND: [], WATER: []}
    visible = visible_plots()
    for row in range(MAP_ROWS):
        for column in range(MAP_COLUMNS):
            if (column, row) not in visible:
                continue
            centre = grid.plot_centre(column, row)
            x, y, _ = ref.project([centre[0], centre[1], 0.0], view_projection)
            px, py = int((x + 1) / 2 * width), int((1 - y) / 2 * height)
            if (column, row) in occupied or (occupied and (coast_plot(column, row) or (
                    not water_plot(column, row) and column % FOREST_EVERY == 0))):
                continue
            if EDGE_MARGIN <= px < width - EDGE_MARGIN and TOP_PANEL_HEIGHT + EDGE_MARGIN <= py < height - EDGE_MARGIN:
                colour = WATER if water_plot(column, row) else LAND
                away = (px - width / 2) ** 2 + (py - height / 2) ** 2
                seen[colour].append((away, px, py, colour, (column, row)))
    return [p[1:] for kind in (WATER, LAND) for p in sorted(seen[kind])[:PLOTS_EACH]]


def close(a, b):
    return all(abs(p - q) <= COLOUR_TOLERANCE for p, q in zip(a, b))


def world_misses(image, pixels, lights, road=None, routes=(), fog=None):
    """The checked plots whose centre does not show their ground colour under the light of
    one of the hours (the one that fits best), or at a route plot the road's: empty when one
    hour fits every plot. With the fog's look, a visible plot beside an unseen one may show that
    colour blended a little towards the fog (the mask's edge)."""
    return best_light(image, pixels, lights, road, routes, fog)[0]


def shows_ground(pixel, expected, plot, fog):
    """Whether the plot's centre shows the expected lit colour (or, beside an unseen plot, that
    colour at the fog's edge)."""
    return close(pixel, expected) or (fog is not None and plot not in inner_visible_plots() and
                                      fog.at_edge(pixel, expected))


def best_light(image, pixels, lights, road=None, routes=(), fog=None):
    """(world_misses, the index of the light that fits best)."""
    best, index = None, 0
    for at, light in enumerate(lights):
        shows = lambda x, y, colour, plot: shows_ground(image.getpixel((x, y)), lit(colour, light), plot, fog) or (
            road is not None and plot in routes and close(image.getpixel((x, y)), lit(road, light)))
        misses = ["plot %d,%d at (%d, %d) is %s, lit %s" % (plot + (x, y, image.getpixel((x, y)), lit(colour, light)))
                  for x, y, colour, plot in pixels if not shows(x, y, colour, plot)]
        if best is None or len(misses) < len(best):
            best, index = misses, at
    return best or [], index


def night_to_noon(shots, pixels):
    """A reason when the night screenshot's plots are not darker than the noon one's by the
    ratio of the art's light at the two hours, else None."""
    noon, night = (Image.open(os.path.join(shots, name)).convert("RGB") for name in (NOON_SHOT, NIGHT_SHOT))
    day_light, night_light = lighting_at(12.0), lighting_at(0.0)
    # The plots whose noon centre shows its lit colour whole: the fog's edge, unlit, would take
    # the night's share up.
    pixels = [p for p in pixels if close(noon.getpixel(p[:2]), lit(p[2], day_light))] or pixels
    # The night's plots are graded by the night key, the noon's are not (its weight is 0 then).
    expected = (sum(sum(lit(colour, night_light)) for _, _, colour, _ in pixels) /
                sum(sum(lit(colour, day_light)) for _, _, colour, _ in pixels))
    seen_noon = sum(sum(noon.getpixel((x, y))) for x, y, _, _ in pixels)
    seen_night = sum(sum(night.getpixel((x, y))) for x, y, _, _ in pixels)
    if seen_noon == 0:
        return "%s is black at the plots" % NOON_SHOT
    ratio = seen_night / seen_noon
    if abs(ratio - expected) > RATIO_TOLERANCE * expected:
        return "night to noon at the plots is %.4f, the lighting art's %.4f" % (ratio, expected)
    print("night to noon at %d plots: %.4f, the lighting art's %.4f" % (len(pixels), ratio, expected))
    return None


def text_bands(image, world=(), models=(), skip=None, fog=None):
    """Bands of rows inside the menu's box that differ from the box's corner colour, from
    the world's colours, from the colours of the models' cones and from the fog's look; pixels
    inside the skip box (the first city's plate) are not read."""
    width, height = image.size
    left, top = (width - MENU_WIDTH) // 2, (height - MENU_HEIGHT) // 2
    box = image.crop((left, top, left + MENU_WIDTH, top + MENU_HEIGHT))
    background = {box.getpixel((0, 0))} | set(world)
    rest = [c for _, c in box.getcolors(MENU_WIDTH * MENU_HEIGHT) if c not in background]
    if fog is not None:
        background |= fog.fogged(rest)
    if hasattr(models, "read_many"):
        models.read_many([c for c in rest if c not in background])
    px = box.load()
    skipped = (lambda x, y: False) if not skip else (
        lambda x, y: skip[0] <= left + x < skip[2] and skip[1] <= top + y < skip[3])
    bands, start = [], None
    for y in range(MENU_HEIGHT + 1):
        inked = [x for x in range(MENU_WIDTH)
                 if y < MENU_HEIGHT and px[x, y] not in background and px[x, y] not in models and
                 not skipped(x, y)]
        if inked and start is None:
            start, span = y, [min(inked), max(inked)]
        elif inked:
            span = [min(span[0], min(inked)), max(span[1], max(inked))]
        elif start is not None:
            bands.append((start, y, span[1] - span[0] + 1))
            start = None
    return bands


# The leader pictures' two bands (Tools/LeaderArtWriter): 8 x 12 texels, shown at the screen's
# height; the greeting picture is the one the diplomacy screen plays.
LEADER_PICTURE_ASPECT = 8 / 12
GREETING_BANDS = ((200, 70, 60), (60, 170, 110))
CALM_BANDS = ((70, 130, 180), (230, 200, 90))
DIPLOMACY_SHOT = "Diplomacy.tga"
PICTURE_TOLERANCE = 6


def picture_points(image):
    """Points inside the leader picture's top and bottom bands, and two just outside its sides."""
    width, height = image.size
    half = int(height * LEADER_PICTURE_ASPECT) // 2
    centre = width // 2
    inside = [(centre + dx, y) for dx in (-half // 2, 0, half // 2) for y in (height // 5, height * 17 // 20)]
    outside = [(centre - half - 8, height * 17 // 20), (centre + half + 8, height * 17 // 20)]
    return inside, outside


def shows_picture(image, bands):
    """Whether the leader picture of those bands fills the screen's height at the middle."""
    inside, outside = picture_points(image)
    for x, y in inside:
        band = bands[0] if y < image.size[1] // 2 else bands[1]
        if not all(abs(p - q) <= PICTURE_TOLERANCE for p, q in zip(image.getpixel((x, y)), band)):
            return False
    return all(image.getpixel(point) not in bands for point in outside)


def shows_diplomacy(image):
    return shows_picture(image, GREETING_BANDS) or shows_picture(image, CALM_BANDS)


# The leader screen clears the screen to black; its picture is on screen within these frames.
OPENING_FRAMES = 4


def leader_screen_frames(frames):
    """The names of the diplomacy screen's frames: those showing a leader picture, and the
    black ones of the game view just before them, while the picture is being made resident."""
    names, opening = set(), []
    for path in frames:
        image = Image.open(path).convert("RGB")
        inside, outside = picture_points(image)
        if shows_diplomacy(image):
            names.update(opening + [os.path.basename(path)])
            opening = []
        elif (len(opening) < OPENING_FRAMES and shows_turn(image) and
              all(image.getpixel(point) == NO_WORLD for point in inside + outside)):
            opening.append(os.path.basename(path))
        else:
            opening = []
    return names


def shows_turn(image):
    """Whether the game view's top panel has its turn text."""
    panel = image.crop((0, 0, TOP_PANEL_WIDTH, TOP_PANEL_HEIGHT))
    return len(set(panel.getdata())) > 1


def startup_clip():
    """The clip writer's module (Libs/Movie/Tests/Fixtures), whose bars the start-up clip shows."""
    sys.path.insert(0, os.path.join(HERE, "..", "..", "Libs", "Movie", "Tests", "Fixtures"))
    import make_test_movies
    return make_test_movies


# The start-up clip's size and its bars' colour tolerance (the conversion's rows against
# BT.601, then 8 bits).
MOVIE_WIDTH, MOVIE_HEIGHT = 64, 36
MOVIE_TOLERANCE = 3


def movie_bar_pixels(width, height):
    """(pixel x, pixel y, expected colour) at the centre of each bar of the clip fitted into a
    frame of that size (black bars on the long sides, as the movie blitter draws it)."""
    clip = startup_clip()
    scale = min(width / MOVIE_WIDTH, height / MOVIE_HEIGHT)
    left, top = (width - MOVIE_WIDTH * scale) / 2, (height - MOVIE_HEIGHT * scale) / 2
    pixels = []
    for bar, (y, cb, cr) in enumerate(clip.BAR_COLOURS["limited"]):
        rgb = tuple(int(min(255.0, max(0.0, c)) + 0.5) for c in clip.bt601(y, cb, cr, False))
        x = int(left + (bar + 0.5) * MOVIE_WIDTH / 4 * scale)
        pixels.append((x, int(top + MOVIE_HEIGHT * scale / 2), rgb))
    return pixels


def shows_movie(image, pixels):
    return all(all(abs(p - q) <= MOVIE_TOLERANCE for p, q in zip(image.getpixel((x, y)), rgb)) for x, y, rgb in pixels)


# The run tree's models the frames are read for, each in its group (the blocks' and the walls'
# models are read as one), and the model passes' shading of a cone's lit colour along its normals.
MODEL_GROUPS = dict([(name, name) for name in picture_units.UNIT_MODELS.values()] +
                    [(name, "blocks") for name in picture_units.BLOCK_MODELS] +
                    [(name, "walls") for name in (WALL_PIECE,) + WALL_TOWERS] +
                    [(name, "route doodads") for name in ROUTE_DOODADS] +
                    [(name, "wonder") for name in WONDER_MODELS])
SHADING = (0.85, 1.0, 1.15)
# At night the sun's colour and the night's colour key take every model and decal to the same
# dark blues (their lit colours' sums within 83 to 128): by a sun dimmer than this (its
# channels' mean) a shade within reach of two groups' models is read as neither, by day a
# shade is nearest its own model.
MODEL_LIGHT = 0.5


def read_as(models, colour, light):
    """The model the self-check holds the colour to be read as under the light."""
    return models.sure_name_of(colour) or (models.name_of(colour) if sum(light[:3]) / 3 >= MODEL_LIGHT else None)
DECAL_EDGE_SHARES = (0.4, 0.55, 0.7, 0.85, 1.0)


# The route decals' materials (the road's, the railway bed's and its rails'), read as decals:
# their edge texels hold their colour weighed by their coverage (the decal blends into the
# page's transparent black) and the page's one-bit alpha lays them whole.
ROUTE_MATERIALS = ("RoadMaterial", "RailBedMaterial", "RailMaterial")


def route_decals(cmake=RUN_TREE_ART):
    """{material: colour} of the route decals' materials the run tree names, as a block-compressed
    page holds them."""
    colours = {material: road_colour(cmake, material) for material in ROUTE_MATERIALS}
    return {material: block_compressed(colour) for material, colour in colours.items() if colour}


def ground_colours(lights, cmake=RUN_TREE_ART):
    """The ground's, the water's, the forest's and the route decals' colours under the lights:
    the world's, no model's."""
    ground = {lit(c, light) for c in (LAND, WATER) for light in lights} | cone_colours(lights)
    for material in ROUTE_MATERIALS:
        colour = road_colour(cmake, material)
        ground |= road_colours(colour, lights) if colour else set()
    return frozenset(ground)


def model_confusions(cmake=RUN_TREE_ART):
    """(reasons, shades read) for the run tree's model colours at the run's hours: a reason for
    each model missing from the file, for each model whose cone shades (base to tip, lit by
    each light, shaded along its normals) read as another group's model, and for each route
    decal whose texels (whole, or weighed by their coverage) read as a model, as the frames are
    read (by that light's colours, the world's colours no model's)."""
    bases = picture_units.model_colours(cmake, MODEL_GROUPS)
    reasons = ["no colour of the model %s in %s" % (name, cmake) for name in MODEL_GROUPS if name not in bases]
    lights = run_lights()
    models = picture_units.ModelColours(bases, lights, lit, ground_colours(lights, cmake), route_decals(cmake),
                                        MODEL_GROUPS)
    read = 0
    for name, base in sorted(bases.items()):
        seen = {}
        for step in range(0, picture_units.CONE_TIP_STEP + 1, 4):
            shade = tuple(min(c | picture_units.CONE_TIP_STEP, c + step) for c in base)
            for index, light in enumerate(lights):
                for factor in SHADING:
                    colour = lit(tuple(min(255, int(c * factor + 0.5)) for c in shade), light)
                    other = read_as(models.under(index), colour, light)
                    read += 1
                    # Read as a route decal (the night's darkest shades) it is lost, not mistaken.
                    if other in MODEL_GROUPS and MODEL_GROUPS[other] != MODEL_GROUPS[name]:
                        seen.setdefault(other, colour)
        reasons += ["%s's cone at %s reads as %s" % (name, colour, other) for other, colour in sorted(seen.items())]
    # A route decal's texels, whole or weighed by their coverage at its edges, read as no model.
    for name, colour in sorted(route_decals(cmake).items()):
        seen = {}
        for share in DECAL_EDGE_SHARES:
            for index, light in enumerate(lights):
                texel = lit(tuple(int(c * share + 0.5) for c in colour), light)
                other = read_as(models.under(index), texel, light)
                read += 1
                if other in MODEL_GROUPS:
                    seen.setdefault(other, texel)
        reasons += ["%s's decal at %s reads as %s" % (name, texel, other) for other, texel in sorted(seen.items())]
    return reasons, read


def pixels_digest(image):
    """The picture's size and a digest of its RGB pixels: a screenshot is matched with the frames
    by it (a run of a few thousand frames held whole took gigabytes)."""
    return image.size, hashlib.sha256(image.tobytes()).hexdigest()


def main():
    args = sys.argv[1:]
    if args[:1] == ["--colours"]:
        reasons, read = model_confusions(*args[1:2])
        for reason in reasons:
            print(reason)
        if not reasons:
            print("the run tree's models told apart at the run's %d lights: %d shades of %d models and %d route "
                  "decals read as their own group's or none" %
                  (len(run_lights()), read, len(MODEL_GROUPS), len(ROUTE_MATERIALS)))
        return 1 if reasons else 0
    log = None
    movie = False
    if args[:1] == ["--movie"]:
        movie, args = True, args[1:]
    road_required = False
    if args[:1] == ["--road"]:
        road_required, args = True, args[1:]
    if args[:1] == ["--world"]:
        if len(args) < 2:
            print("--world names the run's Renderer.log")
            return 1
        log, args = args[1], args[2:]
    if not args:
        print(__doc__)
        return 1
    frames = sorted(glob.glob(os.path.join(args[0], "present-*.png")))
    if not frames:
        print("no presented frames in %s" % args[0])
        return 1
    failures = []
    view = first_view(log) if log else None
    if isinstance(view, str):
        failures.append(view)
        view = None
    menus = []
    movie_frames, movie_pixels = [], None
    game_views, stale, unseen = 0, [], []
    pixels = None
    lights = run_lights() if view else [(1.0, 1.0, 1.0)]
    world_colours = {lit(c, light) for c in (LAND, WATER) for light in lights} | {NO_WORLD}
    # A graded colour is the key table's, within a step of the model's.
    near = range(-1, 2)
    world_colours |= {(r + a, g + b, bl + d) for c in (LAND, WATER) for light in lights if len(light) > 3 and light[3] > 0
                      for r, g, bl in [lit(c, light)] for a in near for b in near for d in near}
    diplomacy = leader_screen_frames(frames)
    skies = free_views(log) if view else []
    if isinstance(skies, str):
        failures.append(skies)
        skies = []
    # A free camera's view that sees nothing past the map's edge is the console's view over the shore.
    shores = [v for v in skies if not looks_past_edge(v)]
    skies = [v for v in skies if v not in shores]
    shore_frames = []
    # The crash particles spray over the coast in every view of it: over the fog's look they are
    # its sprites' kin (their blends over the lit ground among them); the views over the shore are
    # read for them.
    crash = crash_colour() if view else None
    if shores and crash is None:
        failures.append("no particle colour in %s" % CRASH_EFFECT)
    # Blends of the ungraded colours, then as the hours' colour keys grade the whole frame.
    plain_lights = sorted({light[:3] for light in lights})
    weights = {light[3] for light in lights if len(light) > 3 and light[3] > 0}
    particles = particle_colours(crash, plain_lights) if crash and shores else set()
    particles |= {lit(c, (1.0, 1.0, 1.0, w)) for c in list(particles) for w in weights}
    sky = sky_colour() if skies else None
    if skies and sky is None:
        failures.append("no sky colour in %s" % SKY_ART)
        skies = []
    sky_frames, sky_unseen = [], []
    # The wonder reveal's views, in the order the game view logged them (one a frame of its camera).
    reveals = free_views(log, REVEAL_VIEW, "a wonder reveal's") if view else []
    if isinstance(reveals, str):
        failures.append(reveals)
        reveals = []
    wonder = wonder_plots() if reveals else set()
    reveal_frames, reveal_at, wonder_frames = [], 0, []
    if sky:
        world_colours.add(sky)
    # A cone's colour that is also the lit ground's (the night's grading darkens both alike)
    # tells no cone.
    cones = cone_colours(lights) - world_colours if view else set()
    world_colours |= cone_colours(plain_lights) if view else set()
    # The coastal wonder's cones (the run tree's wonder movie art) are the world's too.
    wonder = picture_units.model_colours(RUN_TREE_ART, WONDER_MODELS) if view else {}
    wonder = cone_colours(lights, list(wonder.values()), lambda c: c | CONE_TIP_STEP) if wonder else set()
    world_colours |= wonder
    games = picture_units.game_reports(os.path.dirname(log)) if view else []
    if isinstance(games, str):
        failures.append(games)
        games = []
    occupied = picture_units.occupied_plots(games)
    names = list(picture_units.UNIT_MODELS.values()) + list(picture_units.BLOCK_MODELS)
    bases = picture_units.model_colours(RUN_TREE_ART, names) if view else {}
    if view and len(bases) < len(names):
        failures.append("no unit or city-block model colours in %s" % RUN_TREE_ART)
    wall_names = (WALL_PIECE,) + WALL_TOWERS
    wall_bases = picture_units.model_colours(RUN_TREE_ART, wall_names) if view else {}
    if view and len(wall_bases) < len(wall_names):
        failures.append("no wall piece, tower and gate model colours in %s" % RUN_TREE_ART)
    doodad_bases = picture_units.model_colours(RUN_TREE_ART, ROUTE_DOODADS) if view else {}
    if view and len(doodad_bases) < len(ROUTE_DOODADS):
        failures.append("no route doodad model colours in %s" % RUN_TREE_ART)
    wonder_bases = picture_units.model_colours(RUN_TREE_ART, WONDER_MODELS) if view else {}
    if view and len(wonder_bases) < len(WONDER_MODELS):
        failures.append("no wonder model colours in %s" % RUN_TREE_ART)
    walled = walled_plots() if view else set()
    road = road_colour() if view else None
    if view and road is None:
        failures.append("no road material colour in %s" % RUN_TREE_ART)
    roads_lit = road_colours(road, lights) if road else set()
    # The walls', the doodads' and the route decals' pixels are the world's, not text; a pixel is
    # the nearest model's, and none on the ground.
    # The wonder's cones are a model (its reveal is read by them), the crash particles ground.
    ground = ground_colours(lights) | frozenset(particles) if view else frozenset()
    models = picture_units.ModelColours(dict(bases, **wall_bases, **doodad_bases, **wonder_bases), lights, lit, ground,
                                        route_decals() if view else None, MODEL_GROUPS)
    walls_check, doodads_check = None, None
    plate_rgb = plate_colour()
    # The fog's look over the ground that is not visible: no text, no model; the world's colours
    # are held only where the game's messages make plots visible.
    fog = fog_look(lights, [crash] if crash else []) if view else None
    visible = visible_plots() if view else set()
    arrival, game_frames, settled = {}, 0, set()
    units_check, game_index, new_game = None, -1, True
    world_colours |= particles
    hexes, forest_frames, cones_over_water = None, [], []
    roads, routes = route_plots() if view else (set(), set())
    world_colours |= roads_lit | ground
    road_frames, stray_roads = [], []
    flat = flat_map_colours() if view and strategic_shown(log) else None
    if view and strategic_shown(log) and not flat:
        failures.append("no strategic terrain or parchment colours in %s" % RUN_TREE_ART)
    if flat:
        # The flat map's colours, its coasts', lines' and fog sprites' too, are the map's, not text.
        world_colours |= set(flat[0]) | {flat[1]} | strategic_art_colours() | fog_colours()
    # The hours' colour keys grade the whole frame: the world's colours as they are graded too.
    world_colours |= {lit(c, (1.0, 1.0, 1.0, w)) for c in list(world_colours) for w in weights}
    flat_frames, last_game_view = [], None
    digests = {}  # pixels_digest: the first frame of those pixels
    for path in frames:
        image = Image.open(path).convert("RGB")
        digests.setdefault(pixels_digest(image), os.path.basename(path))
        if movie:
            # A movie run is read for the movie only.
            movie_pixels = movie_pixels or movie_bar_pixels(*image.size)
            if shows_movie(image, movie_pixels):
                movie_frames.append(os.path.basename(path))
            continue
        if os.path.basename(path) in diplomacy:
            continue
        bands = text_bands(image)
        if len([b for b in bands if b[2] >= 10]) >= 4:
            menus.append(os.path.basename(path))
        # A game's frames end where frames without the turn (the menus, the load screen) begin.
        new_game = new_game or not shows_turn(image)
        if shows_turn(image):
            game_views += 1
            game_frames += 1
            if new_game:
                game_index, new_game, game_frames = game_index + 1, False, 1
            plate = plate_box(image, plate_rgb)
            if text_bands(image, world_colours, models, plate, fog):
                stale.append(os.path.basename(path))
            if view and image.size != (view[0], view[1]):
                unseen.append("%s (%d x %d, the view %d x %d)" % ((os.path.basename(path),) + image.size + view[:2]))
            elif view:
                pixels = pixels or plot_pixels(*view, occupied)
                misses, light = best_light(image, pixels, lights, road, routes, fog)
                if (misses and game_index not in settled and game_frames <= FOG_ARRIVAL_FRAMES and
                        fog_arriving(image, pixels, fog)):
                    # The game's messages make its plots visible over its first frames.
                    arrival.setdefault(game_index, []).append(os.path.basename(path))
                    continue
                if not misses:
                    settled.add(game_index)
                # The hexes below are the first view's: only its frames are read for cones and roads.
                in_first_view = not misses
                if not misses and games:
                    # A frame of the game's first view: its units and blocks.
                    hexes = hexes or hex_plots(*view)
                    if not units_check:
                        # Units stand where the game put them on the plots its player sees.
                        units_check = picture_units.UnitPictureCheck(games, models, [h[:4] for h in hexes])
                        units_check.in_view &= visible
                        units_check.fog = (inner_visible_plots(), fog) if fog else None
                    # The frame is lit by that light: its models are read by their colours under it.
                    units_check.models = models.under(light)
                    units_check.add_frame(game_index, os.path.basename(path), image, TOP_PANEL_HEIGHT, plate)
                    if walled and wall_bases:
                        walls_check = walls_check or PlacedModelsCheck(
                            wall_names, walled, models, [h[:4] for h in hexes], "walls", "a wall colour",
                            "the walled city", WALL_PLOTS_SEEN, visible)
                        walls_check.fog = (inner_visible_plots(), fog) if fog else None
                        walls_check.models = models.under(light)
                        walls_check.add_frame(game_index, os.path.basename(path), image, TOP_PANEL_HEIGHT, plate)
                    if routes and doodad_bases:
                        doodads_check = doodads_check or PlacedModelsCheck(
                            ROUTE_DOODADS, routes, models, [h[:4] for h in hexes], "route doodads",
                            "a route doodad's colour", "the route plots", DOODAD_PLOTS_SEEN, visible)
                        doodads_check.fog = (inner_visible_plots(), fog) if fog else None
                        doodads_check.models = models.under(light)
                        doodads_check.add_frame(game_index, os.path.basename(path), image, TOP_PANEL_HEIGHT, plate)
                # A frame of the free camera is held to its own view instead.
                for index, sky_view in enumerate(skies if misses else []):
                    sky_reasons, sky_points, plots = sky_misses(image, sky_view, lights, sky, fog, occupied)
                    if not sky_reasons:
                        sky_frames.append((index, os.path.basename(path), sky_points, plots))
                        misses = []
                        break
                    sky_unseen.append("%s (%s)" % (os.path.basename(path), sky_reasons[0]))
                for index, shore_view in enumerate(shores if misses and particles else []):
                    if not shore_misses(image, shore_view, lights, particles, fog):
                        shore_frames.append((index, os.path.basename(path)) + particles_near_coast(image, shore_view, particles))
                        misses = []
                        break
                if misses and flat:
                    # A frame of the strategic view is held to the flat map instead.
                    land, parchment = flat_map_pixels(image, flat)
                    if land >= FLAT_PIXELS and parchment >= FLAT_PIXELS:
                        changed = None
                        if last_game_view is not None and last_game_view.size == image.size:
                            difference = ImageChops.difference(last_game_view, image).convert("L")
                            changed = sum(n for n, value in difference.getcolors(1 << 16) if value > 2 * COLOUR_TOLERANCE)
                        flat_frames.append((os.path.basename(path), land, parchment, changed, image.size))
                        misses = []
                # A frame of the wonder's reveal is held to its view: the views come in the frames' order.
                for index in range(reveal_at, min(len(reveals), reveal_at + REVEAL_SCAN)) if misses else []:
                    reveal_reasons, reveal_light = reveal_misses(image, reveals[index], lights, occupied | wonder)
                    if not reveal_reasons:
                        reveal_frames.append(os.path.basename(path))
                        reveal_at, misses = index, []
                        if len(reveal_frames) % REVEAL_READ_EVERY == 1:
                            shown = wonder_pixels(image, reveals[index], models.under(reveal_light), wonder)
                            wonder_frames += [(os.path.basename(path), shown)] if shown else []
                        break
                if misses:
                    unseen.append("%s (%s)" % (os.path.basename(path), misses[0]))
                last_game_view = image
                hexes = hexes or hex_plots(*view)
                sampled = in_first_view and game_views % CONE_FRAME_EVERY == 1
                forests, waters = cone_plots(image, hexes, cones) if sampled else ([], [])
                if len(forests) >= CONE_PLOTS:
                    forest_frames.append((os.path.basename(path), len(forests)))
                if waters:
                    cones_over_water.append("%s (plot %d,%d)" % ((os.path.basename(path),) + waters[0]))
                if roads_lit and sampled:
                    seen, stray = road_plots_seen(image, hexes, roads_lit, roads, routes)
                    if len(seen) >= ROAD_PLOTS_SEEN:
                        road_frames.append((os.path.basename(path), sorted(seen)))
                    if stray:
                        stray_roads.append("%s (plot %d,%d)" % ((os.path.basename(path),) + stray[0]))
    if movie and not movie_frames:
        failures.append("no presented frame shows the start-up movie's bars %s" %
                        ", ".join("%s at (%d, %d)" % (rgb, x, y) for x, y, rgb in movie_pixels or []))
    elif movie:
        print("the start-up movie in %d frames, first %s" % (len(movie_frames), movie_frames[0]))
    if movie:
        pass  # a movie run ends at the start-up screen
    elif not menus:
        failures.append("no presented frame shows the main menu's title and three entries")
    else:
        print("main menu in %d frames, first %s" % (len(menus), menus[0]))
    if stale:
        failures.append("%d of %d game-view frames hold text in the menu's box, first %s" %
                        (len(stale), game_views, stale[0]))
    elif game_views:
        print("game view in %d frames, none with text in the menu's box" % game_views)
    for index, names in sorted(arrival.items()):
        print("game %d: the fog over its first %d game-view frames, first %s, before its plots are visible" %
              (index + 1, len(names), names[0]))
    if view and not game_views:
        failures.append("no game-view frame to find the world in")
    elif view and (unseen or len(pixels) < 2 * PLOTS_EACH):
        failures.append("%d of %d game-view frames miss the terrain's colours at %d plot centres, first %s" %
                        (len(unseen), game_views, len(pixels), unseen[0] if unseen else "none"))
    elif view:
        print("the world in %d game-view frames: %d water and %d land plots in their colours at the run's hours" %
              (game_views, PLOTS_EACH, PLOTS_EACH))
    for index in range(len(skies)):
        seen = [frame for frame in sky_frames if frame[0] == index]
        if not seen:
            failures.append("no game-view frame shows the sky past the map's edge from free camera view %d of %d "
                            "in Renderer.log, first miss %s" % (index + 1, len(skies),
                                                                sky_unseen[0] if sky_unseen else "none"))
            continue
        _, name, sky_points, plots = seen[0]
        print("the sky past the map's edge in %d game-view frames of free camera view %d, first %s: %d points in "
              "the sky's colour %s, the terrain at %d plot centres, no clear pixel in the world area" %
              (len(seen), index + 1, name, sky_points, sky, plots))
    for index in range(len(shores) if particles else 0):
        seen = [frame for frame in shore_frames if frame[0] == index]
        showing = [frame for frame in seen if frame[3] >= PARTICLE_PIXELS]
        if not showing:
            failures.append("no game-view frame of free camera view %d over the shore shows %d pixels of the crash "
                            "effect's particles %s near coast plots (%d frames of that view)" %
                            (index + 1, PARTICLE_PIXELS, crash, len(seen)))
            continue
        _, name, plots, pixels_seen = showing[0]
        print("the crash effect's particles in %d of %d game-view frames of the free camera over the shore, first %s: "
              "%d pixels in their colour %s blended over the world near %d coast plots" %
              (len(showing), len(seen), name, pixels_seen, crash, len(plots)))
    if reveals and not reveal_frames:
        failures.append("no game-view frame is of the %d wonder reveal's views in Renderer.log" % len(reveals))
    elif reveals and not wonder_frames:
        failures.append("no frame of the wonder's reveal (%d, %d read) shows the wonder's colours in the plots %s" %
                        (len(reveal_frames), (len(reveal_frames) + REVEAL_READ_EVERY - 1) // REVEAL_READ_EVERY,
                         ", ".join("%d,%d" % p for p in sorted(wonder))))
    elif reveals:
        print("the wonder's reveal in %d game-view frames of %d logged views, first %s; the wonder's colours near "
              "its plot in %d frames, first %s at %d points" %
              ((len(reveal_frames), len(reveals), reveal_frames[0], len(wonder_frames)) + wonder_frames[0]))
    if flat and not flat_frames:
        failures.append("Renderer.log shows the strategic view %d times, but no game-view frame shows the flat map's "
                        "colours and parchment at %d pixels each" % (strategic_shown(log), FLAT_PIXELS))
    elif flat:
        name, land, parchment, changed, size = flat_frames[0]
        if changed is None or changed * 10 <= size[0] * size[1]:
            failures.append("the strategic view's first frame %s differs from the game-view frame before it at %s "
                            "pixels, not more than a tenth" % (name, changed))
        else:
            print("the strategic view in %d game-view frames, first %s: the flat map's colours at %d pixels and the "
                  "parchment at %d, %d pixels changed from the frame before" % (len(flat_frames), name, land, parchment,
                                                                                changed))
    if view and game_views and not forest_frames:
        failures.append("no game-view frame shows the forest's cones inside the hexes of %d forest plots" % CONE_PLOTS)
    elif view and game_views:
        print("the forest's cones in %d of the game-view frames read, first %s inside %d forest plots" %
              ((len(forest_frames),) + forest_frames[0]))
    if units_check:
        unit_failures, unit_lines = units_check.results()
        failures += unit_failures
        for line in unit_lines:
            print(line)
    elif games:
        failures.append("no game-view frame of the first view to find the units in")
    if walls_check:
        wall_failures, wall_lines = walls_check.results(len(games))
        failures += wall_failures
        for line in wall_lines:
            print(line)
    elif walled and units_check:
        failures.append("no game-view frame of the first view to find the walls in")
    if doodads_check:
        doodad_failures, doodad_lines = doodads_check.results(len(games))
        failures += doodad_failures
        for line in doodad_lines:
            print(line)
    if cones_over_water:
        failures.append("%d game-view frames show cones over water, first %s" %
                        (len(cones_over_water), cones_over_water[0]))
    if view and game_views and roads_lit and not road_frames and road_required:
        failures.append("no game-view frame shows the road's colour %s inside the hexes of %d of the road plots %s" %
                        (road, ROAD_PLOTS_SEEN, ", ".join("%d,%d" % p for p in sorted(roads))))
    elif road_frames:
        print("the road in %d of the game-view frames read, first %s inside road plots %s" %
              (len(road_frames), road_frames[0][0], ", ".join("%d,%d" % p for p in road_frames[0][1])))
    if stray_roads:
        failures.append("%d game-view frames show the road's colour far from every route plot, first %s" %
                        (len(stray_roads), stray_roads[0]))
    if len(args) > 1:
        shots = sorted(glob.glob(os.path.join(args[1], "*.tga")))
        if not shots:
            failures.append("no screenshots in %s" % args[1])
        for shot in shots:
            same = digests.get(pixels_digest(Image.open(shot).convert("RGB")))
            if same:
                print("%s holds the pixels of %s" % (os.path.basename(shot), same))
            else:
                failures.append("%s equals no presented frame" % os.path.basename(shot))
        names = {os.path.basename(shot) for shot in shots}
        if DIPLOMACY_SHOT in names:
            shot = Image.open(os.path.join(args[1], DIPLOMACY_SHOT)).convert("RGB")
            if not shows_picture(shot, GREETING_BANDS):
                inside, _ = picture_points(shot)
                failures.append("%s does not show the greeting picture: %s at %s" %
                                (DIPLOMACY_SHOT, shot.getpixel(inside[0]), inside[0]))
            else:
                print("the diplomacy screen in %d frames; %s shows the greeting picture" %
                      (len(diplomacy), DIPLOMACY_SHOT))
        if view and pixels and {NOON_SHOT, NIGHT_SHOT} <= names:
            reason = night_to_noon(args[1], pixels)
            if reason:
                failures.append(reason)
        if view and pixels and KEYED_SHOT in names:
            reason = keyed_noon(args[1], pixels, fog)
            if reason:
                failures.append(reason)
        elif view:
            # A run without the game-view console's hours takes no such screenshots.
            print("no %s and %s to compare" % (NOON_SHOT, NIGHT_SHOT))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
