// Border codes, river and water shapes, the edge rows outside the map and the art choice.
#include "Graphics/WorldView/StrategicView/Grid/Tests/StrategicViewGridFixture.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <set>

namespace SvClassify
{
using namespace SvGridTest;

// The cell every case classifies: (3, 3) has slots (3, 2), (2, 2) and (2, 3).
constexpr int32_t kCellX = 3, kCellY = 3;

struct Map
{
    TinyArt art;
    StrategicViewCellGrid grid;
    Map(int32_t width = 8, int32_t height = 8)
    {
        EXPECT_TRUE(grid.Resize(width, height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                SetCategory(grid, art, x, y, kCellCategoryNone);
    }
    uint64_t SlotPlot(int slot) const
    {
        const HexMath::OffsetPoint p = StrategicView_CellPlots(kCellX, kCellY).slot[slot];
        return MakePlotKey(int32_t(p.x), int32_t(p.y));
    }
    // A river on the plot's edge toward the direction: both plots' sides of it.
    void AddRiver(int32_t x, int32_t y, int32_t direction)
    {
        constexpr int32_t opposite[6] = {1, 0, 3, 2, 5, 4};
        const HexMath::OffsetPoint other = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, direction, x, y);
        grid.TogglePlotRivers(MakePlotKey(x, y), 1u << direction);
        grid.TogglePlotRivers(MakePlotKey(int32_t(other.x), int32_t(other.y)), 1u << opposite[direction]);
    }
    const StrategicViewCell& Updated()
    {
        grid.Update(0);
        return *grid.GetCell(kCellX, kCellY);
    }
};

TEST(StrategicViewClassifyBorders, OwnerLayerPatterns)
{
    struct Case
    {
        int32_t owners[3];
        uint64_t expected; // the owner layer's nine bits
    };
    const Case cases[] = {
        // Slot 2 alone, slots 0 and 1 together; they also turn at the south far corner (X2 unowned).
        {{2, 2, 5}, (1u << 2) | (1u << 5) | (1u << 7)},
        {{1, 2, 3}, 0x7},
        {{-1, -1, -1}, 0},
        {{4, 4, 4}, 0x1C0}, // one region among unowned plots: all three far corners turn
        {{4, -1, 4}, (1u << 4) | (1u << 6)},
        {{-1, 3, 3}, (1u << 3) | (1u << 8)},
    };
    for (const Case& c : cases)
    {
        Map map;
        for (int slot = 0; slot < 3; ++slot)
            map.grid.SetPlotOwner(map.SlotPlot(slot), c.owners[slot], {1, 1, 1, 1}, {1, 1, 1, 1});
        EXPECT_EQ(map.Updated().m_uBorderCode & 0x1FF, c.expected)
            << c.owners[0] << ", " << c.owners[1] << ", " << c.owners[2];
        EXPECT_EQ(map.Updated().m_uBorderCode >> 9, 0u) << "no other layer";
    }
}

TEST(StrategicViewClassifyBorders, VisibilityAndAreaLayers)
{
    {
        Map map;
        const int32_t visibility[3] = {1, 0, 2};
        for (int slot = 0; slot < 3; ++slot)
            map.grid.SetPlotVisibility(map.SlotPlot(slot), visibility[slot]);
        // Slot 2 alone is visible; the two unset slots form no pair.
        EXPECT_EQ(map.Updated().m_uBorderCode, 1ull << 11);
    }
    for (int32_t value : {-1, 0})
    {
        Map map;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                for (int32_t layer = 0; layer < 4; ++layer)
                    map.grid.SetPlotArea(layer, MakePlotKey(x, y), value);
        map.grid.Update(0);
        // Rows 0 and 1 see the slots below the map, which no plot writes.
        for (int32_t y = 2; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(map.grid.GetCell(x, y)->m_uBorderCode, 0u) << "area " << value << " at " << x << ", " << y;
    }
    {
        // Each area layer has its own nine bits: layer k + 2 of the code.
        Map map;
        for (int32_t layer = 0; layer < 4; ++layer)
            map.grid.SetPlotArea(layer, map.SlotPlot(0), 7);
        const uint64_t code = map.Updated().m_uBorderCode;
        for (int32_t layer = 0; layer < 4; ++layer)
            EXPECT_EQ((code >> (9 * (layer + 2))) & 0x1FF, 1u) << layer;
    }
}

TEST(StrategicViewClassifyTerrain, RiverShapes)
{
    // Cell (3, 3): north-east edge (3, 2) | (2, 3), south edge (2, 2) | (3, 2), north-west edge
    // (2, 2) | (2, 3); their far corners beyond (3, 2)'s north-east and south-west edges.
    enum Edge
    {
        kNE,
        kS,
        kNW,
        kFarNE,
        kFarS,
        kTurnNE,
    };
    struct Case
    {
        const char* name;
        std::vector<Edge> rivers;
        uint16_t expected;
    };
    const Case cases[] = {
        {"north-east edge ending in open land", {kNE}, 1u << 3},
        {"two edges meeting here, free far ends", {kNE, kS}, (1u << 3) | (1u << 4)},
        {"two edges joined at both ends", {kNE, kS, kFarNE, kFarS}, 0x3 | (1u << 9)},
        {"river turning at the far corner only", {kFarNE, kTurnNE}, 1u << 6},
        {"three edges, no far ends", {kNE, kS, kNW}, 0x38},
    };
    for (const Case& c : cases)
    {
        Map map;
        for (Edge edge : c.rivers)
            switch (edge)
            {
            case kNE:
                map.AddRiver(3, 2, HexMath::kNorthWest);
                break;
            case kS:
                map.AddRiver(2, 2, HexMath::kEast);
                break;
            case kNW:
                map.AddRiver(2, 2, HexMath::kNorthEast);
                break;
            case kFarNE:
                map.AddRiver(3, 2, HexMath::kNorthEast);
                break;
            case kFarS:
                map.AddRiver(3, 2, HexMath::kSouthWest);
                break;
            case kTurnNE:
                map.AddRiver(2, 3, HexMath::kEast);
                break;
            }
        EXPECT_EQ(map.Updated().m_uRiverShape, c.expected) << c.name;
    }
}

TEST(StrategicViewClassifyTerrain, WaterShapes)
{
    constexpr int32_t L = kCellCategoryNone, C = kCellCategoryCoast, O = kCellCategoryOcean;
    struct Case
    {
        const char* name;
        int32_t slots[3];
        int32_t x1; // the plot beyond the north-east edge, (3, 3)
        int32_t x2; // beyond the south edge, (2, 1)
        uint16_t water;
        uint16_t river;
    };
    const Case cases[] = {
        // The south edge's two water plots meet land at its far corner: bit 10.
        {"two oceans below land", {O, O, L}, L, L, (1u << 2) | (1u << 10), 0},
        {"coast instead of the land", {O, O, C}, L, L, 0xE00, 0},
        {"one land plot among water", {L, C, O}, L, L, (1u << 0) | (1u << 11), 0},
        {"one water plot, the far plots land", {L, L, O}, L, L, 1u << 5, 0},
        {"water only at the north-east far corner", {L, L, L}, O, L, 1u << 6, 0},
        {"all land", {L, L, L}, L, L, 0, 0},
        // Slot 0 land between coasts: the river-shape bit 9 and its water copy, bit 12.
        {"land between coasts", {L, C, L}, L, C, (1u << 4) | (1u << 12), 1u << 9},
    };
    for (const Case& c : cases)
    {
        Map map;
        for (int slot = 0; slot < 3; ++slot)
        {
            const uint64_t plot = map.SlotPlot(slot);
            SetCategory(map.grid, map.art, PlotKeyX(plot), PlotKeyY(plot), c.slots[slot]);
        }
        SetCategory(map.grid, map.art, 3, 3, c.x1);
        SetCategory(map.grid, map.art, 2, 1, c.x2);
        const StrategicViewCell& cell = map.Updated();
        EXPECT_EQ(cell.m_uWaterShape, c.water) << c.name;
        EXPECT_EQ(cell.m_uRiverShape, c.river) << c.name;
    }
}

TEST(StrategicViewClassifyTerrain, EdgeRowsTakeTheHigherCategory)
{
    constexpr int32_t W = 5, H = 4;
    TinyArt art;
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(W, H));
    const int32_t row[W] = {kCellCategoryOcean, kCellCategoryNone, kCellCategoryMountains, kCellCategoryCoast,
                            kCellCategoryHills};
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y : {0, H - 1})
            grid.SetPlotTerrain(MakePlotKey(x, y), 100 + row[x], x, &art.visibleSprite, &art.revealedSprite, row[x]);
    grid.Update(0);
    grid.FillEdgeRows();
    // Bottom: slot 0 from the east corner's north plot when higher, slot 1 from the west one.
    const int32_t bottom[W][2] = {{4, 4}, {2, 4}, {3, 2}, {3, 3}, {4, 3}};
    // Top (row H, above plot row H - 1, an odd row): slot 1 when at least slot 0, else slot 0.
    const int32_t top[W] = {4, 4, 2, 3, 3};
    for (int32_t x = 0; x < W; ++x)
    {
        const StrategicViewCell& low = *grid.GetCell(x, 0);
        EXPECT_EQ(low.m_nTerrainCategory[0], bottom[x][0]) << x;
        EXPECT_EQ(low.m_nTerrainCategory[1], bottom[x][1]) << x;
        EXPECT_EQ(low.m_nTerrainType[0], 100 + bottom[x][0]) << "the type goes with the category";
        EXPECT_EQ(low.m_pVisibleSprite[1], &art.visibleSprite);
        EXPECT_EQ(low.m_uDirty & 0x03u, 0x03u);
        const StrategicViewCell& high = *grid.GetCell(x, H);
        EXPECT_EQ(high.m_nTerrainCategory[2], top[x]) << x;
        EXPECT_EQ(high.m_uDirty & 0x03u, 0x03u);
    }
}

// The cells' art as a list, for comparing two runs.
std::vector<const void*> ArtOf(const StrategicViewCellGrid& grid)
{
    std::vector<const void*> out;
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            const StrategicViewCell* cell = grid.GetCell(x, y);
            out.insert(out.end(), {cell->m_pTerrainBlend, cell->m_pTerrainBlendCorners});
        }
    return out;
}

TEST(StrategicViewAssignCellArt, SameSeedSameArtAndRangesEndAtStraightBlends)
{
    Map map(9, 7);
    map.AddRiver(3, 2, HexMath::kNorthWest);
    Math::TinyMT random;
    map.grid.AssignCellArt(map.art.blends, map.art.cornerList, random, 42);
    const auto first = ArtOf(map.grid);
    random.Seed(7); // a generator left anywhere starts over from the seed
    map.grid.AssignCellArt(map.art.blends, map.art.cornerList, random, 42);
    EXPECT_EQ(ArtOf(map.grid), first);
    // Plain corners draw from both blends (both have bit 1) and both corner sets.
    const std::set<const void*> used(first.begin(), first.end());
    EXPECT_EQ(used, (std::set<const void*>{&map.art.plain, &map.art.river, &map.art.corners[0], &map.art.corners[1]}));
    // The river corner needs bits 1 and 2 (a joined river needs 3, a free end 7): only the river blend.
    EXPECT_EQ(map.grid.GetCell(kCellX, kCellY)->m_pTerrainBlend, &map.art.river);

    // A straight blend (bit 16) ends the plain range: plain corners now only get the plain blend.
    BlendEntry straight = map.art.plain;
    straight.m_eBlendType = 1 | 16;
    const std::vector<StrategicViewTerrainBlendArt> ranged = {
        map.art.blends[0], {3, &straight, {}, {}}, map.art.blends[1]};
    map.grid.AssignCellArt(ranged, map.art.cornerList, random, 42);
    for (int32_t y = 0; y < map.grid.GetHeight(); ++y)
        for (int32_t x = 0; x < map.grid.GetWidth(); ++x)
        {
            const StrategicViewCell* cell = map.grid.GetCell(x, y);
            const bool plainCorner = cell->m_uRiverShape == 0 && (cell->m_uWaterShape & 0xFFF) == 0;
            EXPECT_EQ(cell->m_pTerrainBlend, plainCorner ? &map.art.plain : &map.art.river) << x << ", " << y;
        }
}

TEST(StrategicViewAssignCellArt, SkippedCellsKeepTheirArtAndCliffsNeedArt)
{
    Map map(6, 6);
    map.AddRiver(3, 2, HexMath::kNorthWest);
    map.grid.TogglePlotCliffs(MakePlotKey(2, 2), 0x10); // slot 1's north-east side of cell (3, 3)
    Math::TinyMT random;
    // Only the plain blend: the river corner has no candidate and stays without art.
    const std::vector<StrategicViewTerrainBlendArt> plainOnly = {map.art.blends[0]};
    map.grid.AssignCellArt(plainOnly, map.art.cornerList, random, 42);
    EXPECT_EQ(map.grid.GetCell(kCellX, kCellY)->m_pTerrainBlend, nullptr);
    EXPECT_EQ(map.grid.GetCell(0, 3)->m_pTerrainBlend, &map.art.plain);

    map.grid.AssignCellArt(map.art.blends, map.art.cornerList, random, 42);
    const StrategicViewCell& cell = *map.grid.GetCell(kCellX, kCellY);
    EXPECT_EQ(cell.m_pTerrainBlend, &map.art.river);
    for (const RouteEntry* cliff : cell.m_pCliffArt)
        EXPECT_EQ(cliff, &map.art.cliff);

    // Cliffs whose blend has no cliff art are dropped.
    Map bare(6, 6);
    bare.grid.TogglePlotCliffs(MakePlotKey(2, 2), 0x10);
    std::vector<StrategicViewTerrainBlendArt> noCliffArt = bare.art.blends;
    noCliffArt[0].cliffs.clear();
    noCliffArt[1].cliffs.clear();
    bare.grid.AssignCellArt(noCliffArt, bare.art.cornerList, random, 42);
    EXPECT_EQ(bare.grid.GetCell(kCellX, kCellY)->m_uCliffs, 0u);
    EXPECT_NE(bare.grid.GetCell(kCellX, kCellY)->m_pTerrainBlend, nullptr);

    // No corner art: the blend is taken, the corners stay as they were.
    Map cornerless(4, 4);
    cornerless.grid.AssignCellArt(cornerless.art.blends, {}, random, 42);
    EXPECT_NE(cornerless.grid.GetCell(1, 1)->m_pTerrainBlend, nullptr);
    EXPECT_EQ(cornerless.grid.GetCell(1, 1)->m_pTerrainBlendCorners, nullptr);
}
} // namespace SvClassify

namespace SvClassify
{
// The last column and row are the seam's copies of column 0 and row 0 (the map wraps there):
// each takes its source cell's blend and corners, and keeps them when its own pick is skipped
// (here every seam cell has cliffs and the list no blend for them); a seam cell that has
// candidates of its own takes its own pick over the copy.
TEST(StrategicViewAssignCellArt, TheSeamCellsCopyColumnAndRowZeroUntilTheirOwnPick)
{
    for (const auto& [width, height] : {std::pair{6, 6}, std::pair{7, 5}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Map map(width, height);
        const int32_t w = map.grid.GetWidth(), h = map.grid.GetHeight();
        for (int32_t y = 0; y < h; ++y)
            map.grid.GetCell(w - 1, y)->m_uCliffs = 1;
        for (int32_t x = 0; x < w; ++x)
            map.grid.GetCell(x, h - 1)->m_uCliffs = 1;
        const std::vector<StrategicViewTerrainBlendArt> plainOnly = {map.art.blends[0]};
        Math::TinyMT random;
        map.grid.AssignCellArt(plainOnly, map.art.cornerList, random, 42);
        const auto same = [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
            const StrategicViewCell& copy = *map.grid.GetCell(x, y);
            const StrategicViewCell& source = *map.grid.GetCell(sx, sy);
            ASSERT_NE(source.m_pTerrainBlend, nullptr) << sx << ", " << sy;
            EXPECT_EQ(copy.m_pTerrainBlend, source.m_pTerrainBlend) << x << ", " << y;
            EXPECT_EQ(copy.m_pTerrainBlendCorners, source.m_pTerrainBlendCorners) << x << ", " << y;
        };
        for (int32_t y = 0; y < h - 1; ++y)
            same(w - 1, y, 0, y);
        for (int32_t x = 0; x < w - 1; ++x)
            same(x, h - 1, x, 0);
        same(w - 1, h - 1, 0, 0);
        // Without the cliffs every seam cell picks its own, over the copy: with the seed's draws
        // some of them differ from their source cell.
        Map own(width, height);
        own.grid.AssignCellArt(own.art.blends, own.art.cornerList, random, 42);
        int32_t differing = 0;
        for (int32_t y = 0; y < h - 1; ++y)
        {
            const StrategicViewCell& seam = *own.grid.GetCell(w - 1, y);
            const StrategicViewCell& source = *own.grid.GetCell(0, y);
            EXPECT_NE(seam.m_pTerrainBlend, nullptr) << y;
            differing += seam.m_pTerrainBlend != source.m_pTerrainBlend ||
                                 seam.m_pTerrainBlendCorners != source.m_pTerrainBlendCorners
                             ? 1
                             : 0;
        }
        EXPECT_GT(differing, 0);
    }
}
} // namespace SvClassify
