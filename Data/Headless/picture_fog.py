"""The fog of war's look in the game-view frames of a headless run, for check_pictures.py --world.

The world view lays the fog over the lit ground (Sdk/D3D12/WorldReference.cpp, the fog form):
a plot the local player has never seen shows the full fog's parchment, one it saw earlier the
lit ground hatched towards the hatch colour, and across a plot's edge the mask blends the two
states; the fog's sprites (decorations, waves, the map's border, compass lines, coast stripes)
blend over that by their alpha. So a fogged pixel lies within the convex hull of the lit ground,
a hatch colour, a parchment and the sprites' colours: such a pixel is the fog's, neither text
nor a model. The colours come from the run tree's fog package (cmake/AurevantRunTree.cmake,
"aurevant_base_package(fog ...)": its plain colours, not its hatch patterns' stripes) and the
fog's art (Data/Base/ArtDefs/FOWConfig.artdef: its line, hatch, stroke, stripe and border
colours).
"""
import itertools
import os
import re

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_TREE_ART = os.path.join(HERE, "..", "..", "cmake", "AurevantRunTree.cmake")
FOG_ART = os.path.join(HERE, "..", "Base", "ArtDefs", "FOWConfig.artdef")
PARCHMENTS = ("FullFogParchment", "MidFogShallowWaterParchment", "MidFogDeepWaterParchment", "MidFogRiverParchment",
              "ModelParchment")
HATCHES = ("TerrainHatchColor", "Models_HatchColor", "Models_StrokeColor", "FogBorderColor")
# A pixel within this much of the hull, in its weights (a share of the colours' distances),
# rounds to it: the device writes 8 bits, the mask's noise and the textures' filtering between.
HULL_SLACK = 0.03
# A visible plot beside an unseen one takes the mask's blend at its centre up to this far from
# its lit colour (its noise reaches that far; under the fog it is a hundred or more away); a plot
# whose every neighbour is visible takes none.
EDGE_REACH = 16


def _rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def fog_package(cmake=RUN_TREE_ART):
    """{name: [colour, ...]} of the run tree's fog package, its hatch patterns left out (their
    stripes are the strokes' weights, not colours drawn)."""
    with open(cmake, encoding="utf-8") as f:
        found = re.search(r"aurevant_base_package\(fog [^)]*\)", f.read())
    if not found:
        return {}
    return {name: [_rgb(c) for c in value.split("/")]
            for name, value in re.findall(r"(\w+)=([0-9a-fA-F]{6}(?:/[0-9a-fA-F]{6})*)", found.group(0))
            if "Hatch" not in name}


def fog_art(art=FOG_ART):
    """{parameter name: colour} of the fog art's colours."""
    with open(art, encoding="utf-8") as f:
        text = f.read()
    return {name: (int(r), int(g), int(b)) for r, g, b, name in re.findall(
        r'<m_r>(\d+)</m_r><m_g>(\d+)</m_g><m_b>(\d+)</m_b><m_ParamName text="([^"]*)"', text)}


def palette(cmake=RUN_TREE_ART, art=FOG_ART):
    """(parchments, hatch colours, sprite colours) of the fog's look; empty when the run tree
    has no fog package."""
    package, colours = fog_package(cmake), fog_art(art)
    parchments = [c for name in PARCHMENTS for c in package.get(name, [])]
    hatches = list(dict.fromkeys(colours[name] for name in HATCHES if name in colours))
    sprites = sorted({c for name, values in package.items() if name not in PARCHMENTS for c in values} |
                     {c for name, c in colours.items() if name not in HATCHES})
    return parchments, hatches, sprites


class FogLook:
    """Tells the fog's pixels: under each light (and its grade, as a function of a colour), the
    hulls of a lit ground colour, a hatch colour, a parchment and a sprite colour, and of a
    ground, a parchment and two sprites (one sprite over another). Other colours that blend over
    the fog (the waves' crash particles) count as sprites."""

    def __init__(self, grounds_by_light, grade=lambda colour, light: colour, blended=(), cmake=RUN_TREE_ART,
                 art=FOG_ART):
        parchments, hatches, sprites = palette(cmake, art)
        sprites = sorted(set(sprites) | set(blended))
        self.parchments, self.hatches = parchments, hatches
        self.known = {}
        bases, edges = [], []
        for light, grounds in grounds_by_light.items():
            look = lambda c: numpy.array(grade(c, light), dtype=float)
            fog = [look(c) for c in parchments]
            for ground in grounds:
                g = numpy.array(ground, dtype=float)
                corners = [(g, look(h), p, look(s)) for h in hatches for p in fog for s in sprites]
                corners += [(g, p, look(a), look(b)) for p in fog for a, b in itertools.combinations(sprites, 2)]
                for origin, *rest in corners:
                    edge = numpy.stack([r - origin for r in rest], axis=1)
                    if abs(numpy.linalg.det(edge)) > 1.0:
                        bases.append(origin)
                        edges.append(numpy.linalg.inv(edge))
        self.origins = numpy.array(bases) if bases else numpy.zeros((0, 3))
        self.inverses = numpy.array(edges) if edges else numpy.zeros((0, 3, 3))

    def __bool__(self):
        return bool(self.parchments)

    def fogged(self, colours):
        """The colours (r, g, b) among these that are the fog's."""
        new = [c for c in colours if c not in self.known]
        if new and len(self.origins):
            points = numpy.array(new, dtype=float)
            inside = numpy.zeros(len(new), dtype=bool)
            # Most of the fog's pixels lie in the first hulls (ground, hatch, parchment): each
            # colour found is not read against the rest.
            for start in range(0, len(self.origins), 64):
                left = numpy.flatnonzero(~inside)
                if not len(left):
                    break
                origins, inverses = self.origins[start:start + 64], self.inverses[start:start + 64]
                # Each colour's weights along each hull's three edges from its origin.
                weights = numpy.einsum("hij,nhj->nhi", inverses, points[left, None, :] - origins[None, :, :])
                inside[left] = ((weights >= -HULL_SLACK).all(axis=2) &
                                (weights.sum(axis=2) <= 1 + HULL_SLACK)).any(axis=1)
            self.known.update(zip(new, inside.tolist()))
        elif new:
            self.known.update((c, False) for c in new)
        return {c for c in colours if self.known[c]}

    def at_edge(self, colour, lit):
        """Whether the colour is the lit colour a little into the fog's look (a visible plot's
        centre beside an unseen plot, where the mask's noise reaches): the fog's, within
        EDGE_REACH of the lit colour in each channel."""
        return all(abs(c - l) <= EDGE_REACH for c, l in zip(colour, lit)) and bool(self.fogged([colour]))


def neighbours(plot):
    """The plots round a plot, by column and row (a hex's six neighbours among them)."""
    x, y = plot
    return [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy]


def inner_plots(visible):
    """The visible plots whose neighbours are all visible: the mask blends nothing into them."""
    return {plot for plot in visible if all(n in visible for n in neighbours(plot))}
