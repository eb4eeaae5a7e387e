#include "Graphics/WorldView/FogOfWar/FOWCoastMesh.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/FogOfWar/FOWMask.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"

#include <gtest/gtest.h>

namespace
{
struct MaskMap
{
    explicit MaskMap(int32_t w, int32_t h, bool wraps = false)
    {
        WorldGrid::Init(grid, {w, h}, wraps, 64);
        map.Init(grid);
        source.map = &map;
        source.wraps = wraps;
        source.hexToWorld = grid.hexToWorld;
    }
    WorldGrid grid;
    PlotVisibilityMap map;
    FOWMaskSource source;
};
} // namespace

TEST(FOWMask, VisibleLandIsUniformAndEdgesAreMixed)
{
    MaskMap m(12, 10);
    m.map.SetAll(2);
    FOWMaskFrame frame;
    FOWMask_Build(m.source, {3, 3, 7, 7}, frame);
    ASSERT_EQ(frame.batches.size(), 1u);
    EXPECT_TRUE(frame.batches[0].uniform);
    EXPECT_EQ(frame.batches[0].hexCount, 16u);
    const FOWMaskEntry clear = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (uint32_t h = 0; h < 16; ++h)
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(frame.weights[6 * h + v], clear[static_cast<size_t>(v)]);

    // The top row's upward neighbours and hexes left of column 0 are off the map.
    const FOWMaskEntry off = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(FOWMask_Entry(m.source, 0, 10), off);
    EXPECT_EQ(FOWMask_Entry(m.source, -1, 4), off);
    FOWMask_Build(m.source, {4, 9, 5, 10}, frame);
    ASSERT_EQ(frame.batches.size(), 1u);
    EXPECT_FALSE(frame.batches[0].uniform);
    EXPECT_EQ(frame.batches[0].hexCount, 1u);
    // The world centre of the hex (4, 9).
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(m.grid, 4, 9);
    EXPECT_FLOAT_EQ(frame.batches[0].centres[0], centre.x);
    EXPECT_FLOAT_EQ(frame.batches[0].centres[1], centre.y);
}

// Entry 4 is the seen plot without bit 6 of its flag byte; the other bits and the other
// entries do not follow the flag.
TEST(FOWMask, TheFlagGridsBitSixClearsEntryFour)
{
    const struct
    {
        const char* name;
        uint8_t visibility;
        uint8_t flag;
        float entry3, entry4;
    } cases[] = {
        {"visible, no flag", 2, 0x00, 1.0f, 1.0f},    {"visible, bit 6", 2, 0x40, 1.0f, 0.0f},
        {"revealed, bit 6", 1, 0x40, 1.0f, 0.0f},     {"visible, neighbour bits only", 2, 0x3F, 1.0f, 1.0f},
        {"unrevealed, no flag", 0, 0x00, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        MaskMap m(6, 4);
        m.map.SetAll(c.visibility);
        std::vector<uint8_t> flags(6 * 4, 0);
        flags[2 + 1 * 6] = c.flag;
        m.source.flagGrid = flags.data();
        const FOWMaskEntry entry = FOWMask_Entry(m.source, 2, 1);
        EXPECT_EQ(entry[3], c.entry3) << c.name;
        EXPECT_EQ(entry[4], c.entry4) << c.name;
        // Its neighbour reads its own byte.
        EXPECT_EQ(FOWMask_Entry(m.source, 3, 1)[4], c.visibility != 0 ? 1.0f : 0.0f) << c.name;
    }
}

TEST(FOWMask, BatchesHoldAtMost250HexesAndStayInsideTheBuffer)
{
    MaskMap m(64, 64);
    m.map.SetAll(0);
    // A checker of revealed plots makes every hex mixed: 4,096 hexes of 36 floats each.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            m.map.GetStates()[x + 64 * y] = static_cast<uint8_t>((x + y) & 1);
    FOWMaskFrame frame;
    FOWMask_Build(m.source, {0, 0, 64, 64}, frame);
    uint32_t hexes = 0;
    for (const FOWMaskBatch& b : frame.batches)
    {
        EXPECT_LE(b.hexCount, FOWMaskFrame::kBatchHexes);
        EXPECT_LE(b.offset + b.hexCount * FOWMaskFrame::kMixedFloats, FOWMaskFrame::kWeightFloats);
        hexes += b.hexCount;
    }
    // Eight full batches fill the buffer; the ninth is dropped and the writes start over.
    EXPECT_EQ(frame.dropped, 1u);
    EXPECT_EQ(hexes, 4096u - 250u);
    EXPECT_EQ(frame.batches[8].offset, 0u);
    EXPECT_EQ(frame.weights.size(), FOWMaskFrame::kWeightFloats);
}

TEST(FOWCoast, KeptPointsOfALine)
{
    const struct
    {
        uint32_t n;
        std::vector<uint32_t> kept;
    } cases[] = {{3, {}}, {4, {0, 1, 2, 3}}, {10, {0, 1, 2, 7, 8, 9}}, {13, {0, 1, 2, 7, 11, 12}}};
    for (const auto& c : cases)
        EXPECT_EQ(FOWCoast_KeptPoints(c.n), c.kept) << c.n;
}

TEST(FOWCoast, OnlyCoastLinesOfFourPointsOrMoreMakeSegmentsAndJoins)
{
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(1024));
    const auto add = [&](uint8_t kind, int points) {
        lines.BeginLine(kind, 0);
        for (int i = 0; i < points; ++i)
        {
            const float p[5] = {static_cast<float>(i), 0.5f * static_cast<float>(i), 0, 0, 0};
            lines.AddPoint(p, Engine::TerrainFeaturelineDatabase::FloatsPerPoint(kind));
        }
    };
    add(1, 4);
    add(2, 10); // not a coast
    add(1, 3);  // too short
    add(1, 10);
    const FOWCoastGeometry g = FOWCoast_Build(Engine::SplineSet(&lines));
    ASSERT_EQ(g.points.size(), 2u * (4 + 6));
    EXPECT_EQ(g.points[2 * 7], 7.0f) << "the second line's fourth kept point is its point 7";
    // 3 + 5 segments, 2 + 4 joins; the second line's indices start past the first's points.
    ASSERT_EQ(g.segmentIndices.size(), 6u * 8);
    ASSERT_EQ(g.joinIndices.size(), 6u * 6);
    EXPECT_EQ(g.segmentIndices[6 * 3], 16u);
    EXPECT_EQ(g.joinIndices[6 * 2], 32u);
}

TEST(FOWCoast, CoastHexesNextToMidFog)
{
    MaskMap m(6, 4);
    uint8_t* s = m.map.GetStates();
    // Columns 0-2 water, 3-5 land; everything revealed but row 0.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            s[x + 6 * y] = static_cast<uint8_t>((x < 3 ? PlotVisibilityMap::kShallowWater : 0) | (y == 0 ? 2 : 1));
    const std::vector<FOWCoastHex> hexes = FOWCoast_SelectHexes(m.map, {0, 0, 6, 4}, false);
    for (const FOWCoastHex& h : hexes)
        EXPECT_TRUE(h.x != 1 && h.x != 4) << h.x << "," << h.y << " lies on no coast"; // 0 and 5 meet across the seam
    EXPECT_FALSE(hexes.empty());
}
