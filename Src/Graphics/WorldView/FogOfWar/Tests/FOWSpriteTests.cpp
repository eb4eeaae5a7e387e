/*
 * Places fog-of-war sprites and compass lines on small made-up maps and checks the counts,
 * positions and kinds that come back. Sprite builds a square entry and SpriteMap joins a grid, its
 * plot states and the placement data, so a test fills a look, calls FOWSprites_Place with a seed
 * and inspects the instances. The instances carry a pointer to their entry, so the look stays
 * alive while they are read. The compass tests need no map: they hand a rectangle and rose
 * positions straight to the record, ray and geometry functions.
 */
#include "Graphics/WorldView/FogOfWar/FOWCompassLines.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"

#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The radius is half the square's diagonal: size 32 gives sqrt(32 * 32 * 0.5), about 22.6. One
// name supplies both hashes, so a test can recognise a placed sprite by hashing that name again.
FOWSpriteEntry Sprite(const char* name, float size, float weight, FOWSpriteKind kind)
{
    FOWSpriteEntry e;
    e.width = e.height = size;
    e.radius = std::sqrt(size * size * 0.5f);
    e.weight = weight;
    e.nameHash = Platform::HashString(name);
    e.textureNameHash = e.nameHash;
    e.kind = kind;
    return e;
}

// A map whose plots all start in one state. placement.map points at the member beside it, so a
// copied SpriteMap would still refer to the original's map; build it in place and keep it for the
// whole test.
struct SpriteMap
{
    SpriteMap(int32_t w, int32_t h, bool wraps, uint8_t water)
    {
        // The grid comes first: the map is initialised from it and the placement copies its bounds
        // and worldToHex, so a later change to the grid would not reach the placement.
        WorldGrid::Init(grid, {w, h}, wraps, 64);
        map.Init(grid);
        for (int32_t i = 0; i < w * h; ++i)
            map.GetStates()[i] = water;
        placement.rect[0] = grid.boundsMin.x;
        placement.rect[1] = grid.boundsMin.y;
        placement.rect[2] = grid.boundsMax.x;
        placement.rect[3] = grid.boundsMax.y;
        placement.worldToHex = grid.worldToHex;
        placement.width = w;
        placement.height = h;
        placement.wraps = wraps;
        placement.hexWidth = 64.0f;
        placement.map = &map;
    }
    WorldGrid grid;
    PlotVisibilityMap map;
    FOWPlacementMap placement;
};

// Compares the bytes in front of the sprite pointer, then the order, and leaves the pointer out.
// Bytes are stricter than ==: a difference in a float's last bit, or 0.0 against -0.0, counts as a
// change.
bool SameBytes(const std::vector<FOWSpriteInstance>& a, const std::vector<FOWSpriteInstance>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], offsetof(FOWSpriteInstance, sprite)) != 0 || a[i].order != b[i].order)
            return false;
    return true;
}
} // namespace

TEST(FOWSprites, PlacementIsAFunctionOfTheWaterLayout)
{
    FOWSystem look;
    look.fullFogDecorations = {Sprite("Rose", 24, 0.02f, FOWSpriteKind::FullFogDeco),
                               Sprite("Whale", 16, 0.01f, FOWSpriteKind::FullFogDeco)};
    look.oceanWaves = {Sprite("Wave", 8, 0.05f, FOWSpriteKind::MidFogWave)};
    look.fullFogDecoJitter = look.oceanWaveJitter = 0.7f;
    SpriteMap m(24, 16, false, PlotVisibilityMap::kDeepWater);
    const uint32_t seed = m.map.GetWaterHash();
    const auto first = FOWSprites_Place(look, m.placement, seed);
    const auto second = FOWSprites_Place(look, m.placement, seed);
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(SameBytes(first, second));
    EXPECT_FALSE(SameBytes(first, FOWSprites_Place(look, m.placement, seed + 1)));

    // A rarity sum of 0 places nothing of its kind.
    look.oceanWaves[0].weight = 0.0f;
    for (const FOWSpriteInstance& s : FOWSprites_Place(look, m.placement, seed))
        EXPECT_NE(s.sprite->kind, FOWSpriteKind::MidFogWave);
}

TEST(FOWSprites, JitterMovesTowardsTheCellsLowCorner)
{
    FOWSystem look;
    // 64 plots at 1/16 each ask for 4 sprites.
    look.fullFogDecorations = {Sprite("Dot", 0, 1.0f / 16, FOWSpriteKind::FullFogDeco)};
    SpriteMap m(8, 8, false, 0);
    // W = 1/16: 2 x 2 cells over the map.
    for (const float jitter : {0.0f, 1.0f})
    {
        look.fullFogDecoJitter = jitter;
        const auto placed = FOWSprites_Place(look, m.placement, 7);
        ASSERT_EQ(placed.size(), 4u) << jitter;
        const float* r = m.placement.rect;
        const float cellW = (r[2] - r[0]) / 2, cellH = (r[3] - r[1]) / 2;
        for (const FOWSpriteInstance& s : placed)
        {
            // The position inside its cell as a fraction from the low corner. Without jitter it is
            // the centre, 0.5; full jitter only subtracts, so the fraction ends between 0 and 0.5.
            const float u = std::fmod(s.x - r[0], cellW) / cellW, v = std::fmod(s.y - r[1], cellH) / cellH;
            if (jitter == 0.0f)
            {
                EXPECT_NEAR(u, 0.5f, 1e-4f);
                EXPECT_NEAR(v, 0.5f, 1e-4f);
            }
            else
            {
                EXPECT_GE(u, -1e-4f);
                EXPECT_LE(u, 0.5f + 1e-4f);
                EXPECT_LE(v, 0.5f + 1e-4f);
            }
        }
    }
}

TEST(FOWSprites, WavesStayOnTheirWaterAndBordersFrameTheMap)
{
    FOWSystem look;
    look.shallowWaves = {Sprite("Ripple", 40, 0.2f, FOWSpriteKind::MidFogWave)};
    look.mapBorders = {Sprite("EdgeSprite", 32, 1, FOWSpriteKind::MapBorder),
                       Sprite("CornerCL", 16, 1, FOWSpriteKind::MapBorder),
                       Sprite("CornerCR", 16, 1, FOWSpriteKind::MapBorder)};
    SpriteMap m(16, 12, true, PlotVisibilityMap::kShallowWater);
    // One land plot in the middle: no wave box may touch it.
    m.map.GetStates()[8 + 16 * 6] = 0;
    const auto placed = FOWSprites_Place(look, m.placement, 1);
    const float* r = m.placement.rect;
    // Sixteen plots of 64 units: the map's width is 1024.
    const float x1 = r[0] + 16 * 64.0f;
    uint32_t top = 0, bottom = 0;
    for (const FOWSpriteInstance& s : placed)
    {
        if (s.sprite->kind == FOWSpriteKind::MapBorder)
        {
            // Wrapping: top and bottom edges only, stretched over the map's width.
            EXPECT_EQ(s.sprite->nameHash, Platform::HashString("EdgeSprite"));
            (s.y > r[3] ? top : bottom)++;
            EXPECT_GE(s.x, r[0]);
            EXPECT_LE(s.x, x1);
            continue;
        }
        // The plot changed above, index 8 + 16 * 6 = 104, is column 8 of row 6. A wave fails only
        // if the plot's centre is inside its box on both axes; being level with it on one axis is
        // allowed.
        const ZhqVector2 land = WorldGrid::GetPlotCentre(m.grid, 8, 6);
        EXPECT_FALSE(std::fabs(s.x - land.x) < s.a[0] && std::fabs(s.y - land.y) < s.b[1])
            << "a wave over the land plot";
    }
    // A width of 1024 in pieces of 32 makes 32 pieces an edge.
    EXPECT_EQ(top, 32u);
    EXPECT_EQ(bottom, 32u);
}

TEST(FOWSprites, OverflowKeepsTheBorderFrameAndStopsAtTheLimit)
{
    FOWSystem look;
    look.fullFogDecorations = {Sprite("Speck", 0, 400.0f, FOWSpriteKind::FullFogDeco)};
    // Edge pieces this short ask for more places than there are.
    look.mapBorders = {Sprite("EdgeSprite", 0.25f, 1, FOWSpriteKind::MapBorder)};
    // An edge of 64 plots is at least 4096 units, so pieces of 0.25 ask for 16384 places along the
    // top alone.
    SpriteMap m(64, 64, false, 0);
    const auto placed = FOWSprites_Place(look, m.placement, 3);
    ASSERT_EQ(placed.size(), kFOWMaxSpriteInstances);
    for (const FOWSpriteInstance& s : placed)
        ASSERT_EQ(s.sprite->kind, FOWSpriteKind::MapBorder) << "the frame goes first; nothing else fits";
}

TEST(FOWSprites, FogTestShowsDecorationsOverUnseenAndWavesOverMidFog)
{
    SpriteMap m(8, 8, false, 0);
    const FOWSpriteEntry deco = Sprite("Deco", 40, 1, FOWSpriteKind::FullFogDeco);
    const FOWSpriteEntry wave = Sprite("Wave", 40, 1, FOWSpriteKind::MidFogWave);
    FOWSpriteInstance s;
    const ZhqVector2 c = WorldGrid::GetPlotCentre(m.grid, 4, 4);
    s.x = c.x;
    s.y = c.y;
    // State 0 passes decorations, 1 passes waves and 2 passes neither.
    const struct
    {
        uint8_t state;
        bool deco, wave;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const auto& k : cases)
    {
        // With the whole map in one state, the result does not depend on which plots under the
        // sprite are looked at.
        m.map.SetAll(k.state);
        s.sprite = &deco;
        EXPECT_EQ(FOWSprites_PassesFog(s, m.map), k.deco) << int(k.state);
        s.sprite = &wave;
        EXPECT_EQ(FOWSprites_PassesFog(s, m.map), k.wave) << int(k.state);
    }
}

TEST(FOWCompass, LinesPerRoseReachTheEdges)
{
    const float rect[4] = {0, 0, 1000, 500};
    const std::vector<std::array<float, 2>> one = {{{400, 200}}}, extents = {{{10, 0}}};
    const auto lines = FOWCompass_Records(90.0f, 2.0f, rect, one, extents);
    ASSERT_EQ(lines.size(), 4u);
    // From (400, 200) the edges are 600, 300, 400 and 200 away, which also fixes the direction: 0
    // degrees runs along +x and the angle turns towards +y. The rose's extent of 10 comes off each
    // length.
    const float lengths[4] = {600 - 10, 300 - 10, 400 - 10, 200 - 10};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_FLOAT_EQ(lines[j].degrees, 90.0f * j);
        EXPECT_NEAR(lines[j].length, lengths[j], 1e-3f) << j;
    }

    // 12 lines a rose and 25 roses: 256 records, lines for the first 21 roses only.
    std::vector<std::array<float, 2>> roses(25, {{400, 200}});
    // Index 21 is the first rose to be dropped, since 21 * 12 = 252 and another 12 would pass 256.
    // Its odd position gives away a line drawn from it.
    roses[21] = {{1, 1}};
    const auto many = FOWCompass_Records(30.0f, 2.0f, rect, roses, {});
    EXPECT_EQ(many.size(), 21u * 12);
    for (const FOWCompassLine& l : many)
        EXPECT_NE(l.position[0], 1.0f);
    EXPECT_TRUE(FOWCompass_Records(30.0f, 2.0f, rect, {}, {}).empty()) << "no rose";
}

TEST(FOWCompass, SeparationsThatPlaceNoLines)
{
    const float rect[4] = {0, 0, 100, 100};
    const std::vector<std::array<float, 2>> rose = {{{50, 50}}};
    // 1.4 degrees would need 257 lines, one over the limit of 256, and 400 is more than a full
    // turn. 1.5 degrees needs 240, which fits.
    for (const float s : {0.0f, -30.0f, std::nanf(""), 1.4f, 400.0f})
        EXPECT_TRUE(FOWCompass_Records(s, 1.0f, rect, rose, {}).empty()) << s;
    EXPECT_EQ(FOWCompass_Records(1.5f, 1.0f, rect, rose, {}).size(), 240u);
}

TEST(FOWCompass, A45DegreeLineContinuesFromTheLeftEdgeOfAWrappingMap)
{
    const float rect[4] = {0, 0, 1000, 1000};
    // At 45 degrees the line meets the right edge 50 units on, at (1000, 150), and a wrapping map
    // continues it from x = 0. The length is set afterwards because FOWCompass_Ray takes the
    // line's own position.
    FOWCompassLine line{{950, 100}, 0.0f, 4.0f, 0.0f, 45.0f};
    line.length = FOWCompass_Ray(45.0f, rect, line.position);
    const auto flat = FOWCompass_Geometry({line}, rect, false, 1000);
    ASSERT_EQ(flat.size(), 1u);
    const auto wrapped = FOWCompass_Geometry({line}, rect, true, 1000);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_NEAR(wrapped[0].corners[2][0], 1000.0f, 1e-3f) << "cut at the right edge";
    EXPECT_LT(std::min(wrapped[1].corners[0][0], wrapped[1].corners[1][0]), 10.0f) << "starts again at the left edge";
}
