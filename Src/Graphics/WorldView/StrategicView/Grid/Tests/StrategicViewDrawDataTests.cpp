// The cells' draw data: owner borders, layer blocks, terrain pieces and blends, cliff and route
// pieces and bridges, and what happens when the record has no room or the art no texture.
#include "Graphics/WorldView/StrategicView/Grid/Tests/StrategicViewGridFixture.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace SvDrawData
{
using namespace SvGridTest;

constexpr int32_t kX = 3, kY = 3; // slots (3, 2), (2, 2), (2, 3)

// Shared between the log callback and the test that installs it. It outlives a single test, so a
// user clears it before capturing.
std::vector<std::string> g_Lines;
void CaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Building a string compares the names by content, since comparing the two pointers would not.
    // The text is taken with its given length, so no terminating zero is relied on.
    if (std::u16string(name) == u"StrategicView.log")
        g_Lines.emplace_back(static_cast<const char*>(text), length);
}

// A ready 8 by 8 grid for one test or one table row. Tests either go through the plot operations
// and Update, or write a cell's fields by hand and call a single build step, which checks that
// step without the classification before it.
struct Grid
{
    // Declared before the grid so that it is destroyed after it: cells are handed pointers into
    // this art.
    TinyArt art;
    StrategicViewCellGrid grid;
    Grid()
    {
        EXPECT_TRUE(grid.Resize(8, 8));
        GiveEveryCellArt(grid, art);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                SetCategory(grid, art, x, y, kCellCategoryNone);
        // Works off the changes made by the setup, so a later Update in a test deals with that
        // test's own changes.
        grid.Update(0);
    }
    StrategicViewCell& Cell() { return *grid.GetCell(kX, kY); }
    uint64_t Slot(int slot) const
    {
        // Turns a slot of the tested cell into the key the plot operations take, so tests can name
        // plots by slot. Slot 0 gives the key of (3, 2).
        const HexMath::OffsetPoint p = StrategicView_CellPlots(kX, kY).slot[slot];
        return MakePlotKey(int32_t(p.x), int32_t(p.y));
    }
    // The terrain steps of the update on shapes set by hand.
    void Terrain(uint16_t river, uint16_t water, bool riverOnly = false)
    {
        // The shapes have to be in place before the build steps read them. The reset then drops
        // earlier pieces and restores the plain blend textures, and rivers go before water because
        // both append to the same limited piece list, where the earlier pieces win.
        Cell().m_uRiverShape = river;
        Cell().m_uWaterShape = water;
        grid.ResetTerrainPieces(kX, kY);
        grid.BuildRiverPieces(kX, kY);
        if (!riverOnly)
            grid.BuildWaterPieces(kX, kY);
    }
};

// Expected texture for index i of a cell's terrain blend list, while K does the same for the
// corner list. A piece using T(13) and T(17) therefore names entries 13 and 17 of the one list.
constexpr int32_t T(int32_t i)
{
    return kRiverBase + i;
}
constexpr int32_t K(int32_t i)
{
    return kCornerBase + i;
}

std::vector<int32_t> Textures(const StrategicViewCell& cell)
{
    // Reads just the pieces in use; entries past the count are not compared.
    return std::vector<int32_t>(cell.m_anPieceTexture, cell.m_anPieceTexture + cell.m_nPieceCount);
}
std::vector<int32_t> Blends(const StrategicViewCell& cell)
{
    // Blend textures have no count: the full set is filled even for a cell without pieces, so it
    // is compared whole.
    return std::vector<int32_t>(cell.m_anBlendTexture, cell.m_anBlendTexture + kCellBlendTextures);
}

TEST(StrategicViewDrawData, OwnerBorderFromThreeOwners)
{
    Grid g;
    for (int slot = 0; slot < 3; ++slot)
        g.grid.SetPlotOwner(g.Slot(slot), 10 + slot, {1, 0, 0, 1}, {0, 0, 1, 1});
    g.grid.Update(0);
    // Three different owners set the code bits 0 to 2, and each bit yields one element, given as
    // matrix, row and column. The table below starts from the same code, 0x7, and shows how shapes
    // shift these elements.
    EXPECT_EQ(SetElements(g.Cell().m_aOwnerBorder), (std::vector<WeightAt>{{0, 0, 0}, {2, 0, 1}, {4, 0, 2}}));
    EXPECT_NE(g.Cell().m_uLayers & kLayerOwnerBorder, 0u);
    EXPECT_NE(g.Cell().m_uLayers & kLayerOwner, 0u);

    // The same code bits where coast and river blends carry the border.
    struct Case
    {
        uint64_t code;
        uint16_t river, water;
        std::vector<WeightAt> expected;
    };
    // A shape moves an element to another matrix and keeps its row and column. With code 0x7,
    // water bits 12 and 13 move (0, 0) from matrix 0 to 1 and (0, 1) from 2 to 3. With code 0x1C0
    // the three elements start in matrix 5; river 0x01 or water 0x200 sends (2, 0) to matrix 6,
    // river 0x02 or water 0x400 sends (1, 1), river 0x100 or water 0x800 sends (0, 2), and water
    // 0x1B sends all three. The last row shows that shapes without code bits add nothing.
    const std::vector<Case> cases = {
        {0x7, 0, 0x3000, {{1, 0, 0}, {3, 0, 1}, {4, 0, 2}}},  {0x38, 0, 0, {{0, 1, 1}, {2, 1, 2}, {4, 1, 0}}},
        {0x38, 0, 0x1000, {{1, 1, 1}, {2, 1, 2}, {4, 1, 0}}}, {0x1C0, 0, 0, {{5, 0, 2}, {5, 1, 1}, {5, 2, 0}}},
        {0x1C0, 0x01, 0, {{5, 0, 2}, {5, 1, 1}, {6, 2, 0}}},  {0x1C0, 0, 0x200, {{5, 0, 2}, {5, 1, 1}, {6, 2, 0}}},
        {0x1C0, 0, 0x400, {{5, 0, 2}, {5, 2, 0}, {6, 1, 1}}}, {0x1C0, 0x02, 0, {{5, 0, 2}, {5, 2, 0}, {6, 1, 1}}},
        {0x1C0, 0x100, 0, {{5, 1, 1}, {5, 2, 0}, {6, 0, 2}}}, {0x1C0, 0, 0x800, {{5, 1, 1}, {5, 2, 0}, {6, 0, 2}}},
        {0x1C0, 0, 0x1B, {{6, 0, 2}, {6, 1, 1}, {6, 2, 0}}},  {0, 0x1FF, 0x3FFF, {}},
    };
    for (const Case& c : cases)
    {
        StrategicViewCell& cell = g.Cell();
        cell.m_uBorderCode = c.code;
        cell.m_uRiverShape = c.river;
        cell.m_uWaterShape = c.water;
        // One cell serves all the rows, so its blocks are reset before each build to keep the
        // previous row's weights out of the comparison.
        g.grid.ResetLayerBlocks(kX, kY);
        g.grid.BuildOwnerBorder(kX, kY);
        auto got = SetElements(cell.m_aOwnerBorder);
        auto want = c.expected;
        // SetElements reports in matrix, row, column order; sorting the expectation the same way
        // lets a table row list its elements in any order.
        std::sort(want.begin(), want.end(), [](const WeightAt& a, const WeightAt& b) {
            return std::tie(a.matrix, a.row, a.column) < std::tie(b.matrix, b.row, b.column);
        });
        EXPECT_EQ(got, want) << "code " << c.code << " river " << c.river << " water " << c.water;
    }
}

TEST(StrategicViewDrawData, LayerBlocksFromVisibilityAndAreas)
{
    Grid g;
    g.grid.SetPlotVisibility(g.Slot(0), 1);
    g.grid.SetPlotVisibility(g.Slot(1), 0);
    g.grid.SetPlotVisibility(g.Slot(2), 2);
    g.grid.Update(0);
    const StrategicViewCell& cell = g.Cell();
    // Three different visibility values leave a single element, whereas three different owners
    // gave three, so visibility is not compared value by value as owners are.
    EXPECT_EQ(SetElements(cell.m_aLayer[0].m_aWeights), (std::vector<WeightAt>{{2, 0, 2}}));
    EXPECT_NE(cell.m_uLayers & kLayerVisibility, 0u);
    for (int block = 0; block < kCellLayerBlocks; ++block)
    {
        // Each block gets the same plain textures, including those without weights.
        EXPECT_EQ(std::vector<int32_t>(cell.m_aLayer[block].m_anTexture, cell.m_aLayer[block].m_anTexture + 4),
                  (std::vector<int32_t>{T(1), T(2), T(3), K(0)}));
        if (block > 0)
        {
            EXPECT_TRUE(SetElements(cell.m_aLayer[block].m_aWeights).empty());
        }
    }

    // Every code bit of an area layer, each to its element.
    StrategicViewCell& poked = g.Cell();
    // Overwrites the whole code, leaving just bits 45 to 53 set: nine bits per layer, with the
    // owner border in the lowest nine, so block 4 starts at 9 * 5.
    poked.m_uBorderCode = uint64_t(0x1FF) << (9 * 5); // area layer 3, block 4
    g.grid.ResetLayerBlocks(kX, kY);
    g.grid.BuildLayerWeights(4, kX, kY);
    EXPECT_EQ(SetElements(poked.m_aLayer[4].m_aWeights),
              (std::vector<WeightAt>{
                  {0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 2}, {2, 1, 0}, {3, 0, 2}, {3, 1, 1}, {3, 2, 0}}));
    EXPECT_NE(poked.m_uLayers & kLayerArea3, 0u);
}

// One row of the river and water tables. The textures and elements lists run in parallel, one
// entry per piece, and an empty inner list stands for a piece that is present but has no weights.
struct TerrainCase
{
    const char* name;
    uint16_t river, water;
    std::vector<int32_t> textures;
    std::vector<std::vector<WeightAt>> elements; // per piece, matrix index 0
    std::vector<int32_t> blends;
};

void CheckTerrain(Grid& g, const TerrainCase& c, bool riverOnly)
{
    g.Terrain(c.river, c.water, riverOnly);
    const StrategicViewCell& cell = g.Cell();
    EXPECT_EQ(Textures(cell), c.textures) << c.name;
    // Stops before the loop would index past the expected elements. Being a fatal check inside a
    // helper, it leaves only this function, and the caller goes on with its next case.
    ASSERT_EQ(size_t(cell.m_nPieceCount), c.elements.size()) << c.name;
    for (int32_t i = 0; i < cell.m_nPieceCount; ++i)
    {
        // SetElements takes an array of matrices, so the piece is wrapped in an array of one; that
        // is why the expected elements have matrix index 0.
        const StrategicViewWeights one[1] = {cell.m_aPieceWeights[i]};
        EXPECT_EQ(SetElements(one), c.elements[i]) << c.name << " piece " << i;
    }
    EXPECT_EQ(Blends(cell), c.blends) << c.name;
}

TEST(StrategicViewDrawData, RiverPieces)
{
    // The blends of a cell without terrain pieces. A piece set replaces the first five: with T(13)
    // and T(17) they become 13+1, 17+1, 13+2, 17+2 and 13+3, and a set with a single piece such as
    // T(29) repeats itself as 30, 30, 31, 31, 32. The two corner entries stay.
    const std::vector<int32_t> plain = {T(1), T(1), T(2), T(2), T(3), K(0), K(3)};
    // The low six bits select the piece set, and bit 9 moves one element to the partner piece, or
    // with three joined edges swaps T(13) for T(17). Bits 6 to 8 are the far-corner turns; two
    // turns at once, as in 0x180, still share one K(1) and K(2) pair, each piece gaining a second
    // element. A low value outside the known ones, such as 9, gives no pieces and plain blends.
    const TerrainCase cases[] = {
        {"north-east and south joined",
         3,
         0,
         {T(13), T(17)},
         {{{0, 0, 0}, {0, 1, 1}, {0, 2, 3}}, {}},
         {T(14), T(18), T(15), T(19), T(16), K(0), K(3)}},
        {"joined, bit 9 moves (1, 1)",
         3 | 0x200,
         0,
         {T(13), T(17)},
         {{{0, 0, 0}, {0, 2, 3}}, {{0, 1, 1}}},
         {T(14), T(18), T(15), T(19), T(16), K(0), K(3)}},
        {"group B, bit 9 moves (0, 0)",
         6 | 0x200,
         0,
         {T(21), T(25)},
         {{{0, 1, 1}, {0, 2, 3}}, {{0, 0, 0}}},
         {T(22), T(26), T(23), T(27), T(24), K(0), K(3)}},
        {"three joined edges",
         7 | 0x200,
         0,
         {T(17), T(21), T(29)},
         {{{0, 1, 0}, {0, 2, 3}}, {{0, 1, 1}, {0, 2, 3}}, {{0, 1, 2}, {0, 2, 3}}},
         {T(14), T(18), T(23), T(27), T(32), K(0), K(3)}},
        {"single", 5, 0, {T(29)}, {{{0, 0, 0}, {0, 1, 1}, {0, 2, 3}}}, {T(30), T(30), T(31), T(31), T(32), K(0), K(3)}},
        {"free end left to the water", 8, 0x10, {}, {}, plain},
        {"free end",
         8,
         0,
         {T(33)},
         {{{0, 0, 0}, {0, 1, 1}, {0, 2, 3}}},
         {T(34), T(34), T(35), T(35), T(36), K(0), K(3)}},
        {"turn at the north-east far corner",
         0x40,
         0,
         {K(1), K(2)},
         {{{0, 2, 2}}, {{0, 2, 3}}},
         {T(4), T(4), T(2), T(2), T(10), K(0), K(3)}},
        {"turns at the other far corners",
         0x180,
         0,
         {K(1), K(2)},
         {{{0, 0, 2}, {0, 1, 2}}, {{0, 0, 3}, {0, 1, 3}}},
         {T(5), T(5), T(7), T(7), T(11), K(0), K(3)}},
        {"no such shape", 9, 0, {}, {}, plain},
    };
    for (const TerrainCase& c : cases)
    {
        // A fresh grid for each case, so nothing built for one shape can carry over to the next.
        Grid g;
        CheckTerrain(g, c, true);
    }
}

TEST(StrategicViewDrawData, WaterPieces)
{
    // Both steps run here, so a row with a free river end also checks that the river step leaves
    // that end alone: river bit 5 with water 8 gives just the T(73) and T(77) pair, with no river
    // piece before it. Bit 12 puts (1, 1) in the second piece, bit 13 puts (0, 0) there.
    const TerrainCase cases[] = {
        {"slot 0 the only land, bit 12",
         0,
         1 | 0x1000,
         {T(13), T(17)},
         {{{0, 2, 3}}, {{0, 1, 1}}},
         {T(14), T(18), T(15), T(19), T(16), K(0), K(3)}},
        {"slot 2 the only land",
         0,
         4,
         {T(29)},
         {{{0, 1, 1}, {0, 2, 3}}},
         {T(30), T(30), T(31), T(31), T(32), K(0), K(3)}},
        {"slot 0 the only water beside a free river end",
         1u << 5,
         8,
         {T(73), T(77)},
         {{{0, 0, 0}, {0, 2, 3}}, {}},
         {T(74), T(78), T(75), T(79), T(76), K(0), K(3)}},
        {"slot 0 the only water, bit 13",
         0,
         8 | 0x2000,
         {T(13), T(17)},
         {{{0, 2, 3}}, {{0, 0, 0}}},
         {T(14), T(18), T(15), T(19), T(16), K(0), K(3)}},
        {"slot 2 the only water beside a free south end",
         1u << 4,
         32,
         {T(113)},
         {{{0, 0, 0}, {0, 2, 3}}},
         {T(114), T(114), T(115), T(115), T(116), K(0), K(3)}},
        {"land at the north-east far corner",
         0,
         0x200,
         {K(2)},
         {{{0, 2, 3}}},
         {T(4), T(4), T(2), T(2), T(10), K(0), K(3)}},
        {"water at the south far corner",
         0,
         0x80,
         {K(1), K(2)},
         {{{0, 1, 2}}, {{0, 1, 3}}},
         {T(5), T(5), T(8), T(8), T(3), K(0), K(3)}},
    };
    for (const TerrainCase& c : cases)
    {
        Grid g;
        CheckTerrain(g, c, false);
    }
}

TEST(StrategicViewDrawData, JoinedRiversThroughTheUpdate)
{
    Grid g;
    // North-east edge (3, 2) | (2, 3) and south edge (2, 2) | (3, 2), each continued at its far
    // corner by a river on (3, 2)'s north-east and south-west edges.
    auto river = [&](int32_t x, int32_t y, int32_t direction) {
        // An edge belongs to two plots, so its bit is toggled on both, seen from opposite
        // directions: north-west, 3, on one plot is south-east, 2, on its neighbour.
        constexpr int32_t opposite[6] = {1, 0, 3, 2, 5, 4};
        const auto other = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, direction, x, y);
        g.grid.TogglePlotRivers(MakePlotKey(x, y), 1u << direction);
        g.grid.TogglePlotRivers(MakePlotKey(int32_t(other.x), int32_t(other.y)), 1u << opposite[direction]);
    };
    river(3, 2, HexMath::kNorthWest);
    river(2, 2, HexMath::kEast);
    river(3, 2, HexMath::kNorthEast);
    river(3, 2, HexMath::kSouthWest);
    g.grid.Update(0);
    const StrategicViewCell& cell = g.Cell();
    // Masked because the higher bits hold the far corners and the element choice, which this test
    // does not pin down. The low value 3 must then give the same textures as the first row of the
    // river table.
    EXPECT_EQ(cell.m_uRiverShape & 0x3F, 3);
    EXPECT_EQ(Textures(cell), (std::vector<int32_t>{T(13), T(17)}));
    EXPECT_EQ(Blends(cell), (std::vector<int32_t>{T(14), T(18), T(15), T(19), T(16), K(0), K(3)}));
}

TEST(StrategicViewDrawData, PiecesPastTheRoomAreDroppedFirstKept)
{
    Grid g;
    // Three river pieces and two far-corner ones fill the room; the water asks for five more.
    g.Terrain(7 | 0x1C0, 8 | 0x40);
    const StrategicViewCell& cell = g.Cell();
    EXPECT_EQ(cell.m_nPieceCount, kCellTerrainPieces);
    EXPECT_EQ(Textures(cell), (std::vector<int32_t>{T(13), T(21), T(29), K(1), K(2)}));
    // Counts what the direct build calls above could not store.
    EXPECT_EQ(g.grid.GetDroppedPieces(), 5u);

    // Six cliff sides: the first two in visiting order (4, then 0) are kept; one log line.
    g_Lines.clear();
    // Installed after the terrain calls, so just the updates below are captured. The previous
    // callback is put back before the fatal check on the line count, which would otherwise leave
    // this one installed on failure.
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureLog);
    for (int slot = 0; slot < 3; ++slot)
    {
        g.grid.TogglePlotCliffs(g.Slot(slot), 0x3F);
        g.grid.SetPlotCliffArt(g.Slot(slot), &g.art.cliff);
    }
    g.grid.Update(0);
    EXPECT_EQ(g.Cell().m_nCliffPieceCount, kCellCliffPieces);
    EXPECT_EQ(g.Cell().m_aCliffSide[0][0], 0);
    EXPECT_EQ(g.Cell().m_aCliffUse[0][1], 1);
    // Side 1 on slot 0 identifies mask bit 0; bit 1 would give side 4, as the visiting order test
    // shows.
    EXPECT_EQ(g.Cell().m_aCliffSide[1][0], 1);
    // A lower bound, since this cell alone drops four of its six sides and neighbouring cells
    // touched by the same plots may drop more.
    EXPECT_GE(g.grid.GetDroppedPieces(), 4u);
    g.grid.Update(0);
    // The count starts again with each Update, and unchanged cells are not rebuilt.
    EXPECT_EQ(g.grid.GetDroppedPieces(), 0u) << "nothing rebuilt, nothing dropped";
    EXP_SetLogEventCallback(previous);
    ASSERT_EQ(g_Lines.size(), 1u);
    EXPECT_NE(g_Lines[0].find("dropped"), std::string::npos);
}

TEST(StrategicViewDrawData, CliffPiecesInVisitingOrder)
{
    Grid g;
    // Cell mask bit 4 is slot 1's north-east side, bit 1 slot 0's west side.
    g.grid.TogglePlotCliffs(g.Slot(1), 0x10);
    g.grid.TogglePlotCliffs(g.Slot(0), 0x02);
    g.grid.Update(0);
    EXPECT_EQ(g.Cell().m_nCliffPieceCount, 0) << "no cliff art, no pieces";
    // Art on slot 2 is enough, although the cliffs were set on slots 1 and 0: the cell takes cliff
    // art from any of its plots. Setting it also makes the next Update rebuild the cell without
    // another cliff change.
    g.grid.SetPlotCliffArt(g.Slot(2), &g.art.cliff);
    g.grid.Update(0);
    const StrategicViewCell& cell = g.Cell();
    ASSERT_EQ(cell.m_nCliffPieceCount, 2);
    // Indexed by piece, then slot. Bit 4 is visited before bit 1, so the piece between slots 1 and
    // 2 comes first. A side of 0 is also a real direction, so the use flags tell which slots take
    // part.
    const int32_t side[2][3] = {{0, 0, 0}, {4, 4, 0}};
    const int32_t use[2][3] = {{0, 1, 1}, {1, 1, 0}};
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ(cell.m_aCliffSide[p][s], side[p][s]) << p << ", " << s;
            EXPECT_EQ(cell.m_aCliffUse[p][s], use[p][s]) << p << ", " << s;
        }
    g.grid.TogglePlotCliffs(g.Slot(1), 0x10);
    g.grid.Update(0);
    // The second toggle takes the first cliff away, and the remaining one moves up to entry 0.
    EXPECT_EQ(cell.m_nCliffPieceCount, 1);
    EXPECT_EQ(cell.m_aCliffSide[1][0], 0) << "the old second piece is cleared";
}

// One connection of the route word, from edge a to edge b.
constexpr uint32_t Conn(uint32_t a, uint32_t b)
{
    return 1u << (5 * a + (b < a ? b : b - 1));
}

TEST(StrategicViewDrawData, RouteWordBits)
{
    struct Case
    {
        uint32_t a, b, bits;
    };
    // Target 6 stands for all edges: from edge 4 it sets that edge's five bits, 20 to 24, plus bit
    // 30. An edge paired with itself, a source of 6 or a target of 7 gives no bits.
    const Case cases[] = {
        {0, 1, 1u << 0},  {1, 0, 1u << 5}, {3, 4, 1u << 18},
        {5, 4, 1u << 29}, {2, 2, 0},       {4, 6, (0x1Fu << 20) | (1u << 30)},
        {6, 1, 0},        {0, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrategicView_RouteConnectionBits(c.a, c.b), c.bits) << c.a << " to " << c.b;
    EXPECT_EQ(StrategicView_RouteConnectionBits(3, 4), Conn(3, 4));
    // Bit 31 is the bridge flag, beyond the connection bits, so setting or clearing it leaves the
    // connections as they were.
    EXPECT_EQ(StrategicView_SetRouteBridgeFlag(0x5u, true), 0x80000005u);
    EXPECT_EQ(StrategicView_SetRouteBridgeFlag(0x80000005u, false), 0x5u);
}

TEST(StrategicViewDrawData, RoutePieces)
{
    using Record = std::vector<int32_t>;
    struct Case
    {
        const char* name;
        int slot;
        uint32_t word;
        std::vector<Record> records;
    };
    // Edges: 0 east, 1 west, 2 south-east, 3 north-west, 4 north-east, 5 south-west.
    const Case cases[] = {
        {"first edge onward, second edge onward", 0, Conn(3, 0) | Conn(1, 4), {{0, 0, 2, 1}, {0, 0, 3, 1}}},
        {"first edge to the near north-east only", 0, Conn(3, 4), {{0, 0, 0, 1}}},
        {"both near edges with the second edge onward",
         0,
         Conn(3, 4) | Conn(3, 1) | Conn(1, 2),
         {{0, 0, 2, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}},
        {"second edge to the south-west only", 0, Conn(1, 5), {{1, 1, 1, 1}}},
        {"first edge onward, second to the south-west", 0, Conn(3, 2) | Conn(1, 5), {{0, 0, 2, 1}, {0, 0, 3, 1}}},
        {"every edge from the first", 0, (0x1Fu << 15) | (1u << 30), {{0, 0, 2, 1}}},
        {"slot 1 first edge onward", 1, Conn(4, 5), {{1, 0, 2, 1}}},
        {"slot 1 first edge to the near east", 1, Conn(4, 0), {{0, 0, 1, 1}}},
        {"slot 2 second edge onward", 2, Conn(5, 3), {{0, 1, 2, 1}}},
        {"slot 2 second edge to the west", 2, Conn(5, 1), {{1, 1, 1, 1}}},
        {"no connections at this corner", 1, Conn(2, 3), {}},
    };
    for (const Case& c : cases)
    {
        Grid g;
        StrategicViewCell& cell = g.Cell();
        cell.m_uRoutes[c.slot] = c.word;
        g.grid.BuildRoutePieces(kX, kY);
        EXPECT_EQ(cell.m_nRoutePieceCount, int32_t(c.records.size())) << c.name;
        for (size_t i = 0; i < c.records.size() && i < size_t(kCellRoutePieces); ++i)
            EXPECT_EQ(Record(cell.m_aRoutePiece[i][c.slot], cell.m_aRoutePiece[i][c.slot] + 4), c.records[i])
                << c.name << " record " << i;
        for (int other = 0; other < 3; ++other)
        {
            if (other == c.slot)
                continue;
            // With parentheses this is a vector of four zeros, not the pair 4 and 0: slots without
            // a route stay zero in the record.
            EXPECT_EQ(Record(cell.m_aRoutePiece[0][other], cell.m_aRoutePiece[0][other] + 4), Record(4, 0)) << c.name;
        }
    }

    // Through the plot operations and the update: the plot is slot 0 of this cell.
    Grid g;
    // The same word as the first table row, so the second record again has 3 as its third number,
    // this time reached through the plot's own data.
    g.grid.AddPlotRoute(g.Slot(0), &g.art.road, &g.art.bridge, Conn(3, 0) | Conn(1, 4));
    g.grid.Update(0);
    EXPECT_EQ(g.Cell().m_nRoutePieceCount, 2);
    EXPECT_EQ(g.Cell().m_aRoutePiece[1][0][2], 3);
    g.grid.ClearPlotRoute(g.Slot(0));
    g.grid.Update(0);
    EXPECT_EQ(g.Cell().m_nRoutePieceCount, 0);
    // Clearing the route must also wipe the old record, not merely lower the count.
    EXPECT_EQ(g.Cell().m_aRoutePiece[1][0][2], 0);
}

TEST(StrategicViewDrawData, BridgesNeedTheFlagRoutesAndTheRiver)
{
    constexpr uint32_t kBridge = 1u << 31;
    struct Case
    {
        const char* name;
        uint32_t words[3];
        uint32_t rivers;
        int32_t bridges;
        int32_t side[3], use[3];
    };
    // A bridge needs the flag on both plots that share the crossed edge, and river bits on that
    // edge: 0x03 for the south edge, 0x0C for the north-east and 0x30 for the north-west. 0x3C
    // therefore has rivers on the other two edges and none under the south crossing. The last two
    // lists hold, per slot, the side and whether the slot takes part.
    const Case cases[] = {
        {"across the south edge", {kBridge | Conn(1, 4), kBridge | Conn(0, 2), 0}, 0x03, 1, {4, 1, 0}, {1, 1, 0}},
        {"no river bits on the crossed edge", {kBridge | Conn(1, 4), kBridge | Conn(0, 2), 0}, 0x3C, 0, {}, {}},
        {"one side without the flag", {kBridge | Conn(1, 4), Conn(0, 2), 0}, 0x03, 0, {}, {}},
        {"across the north-west edge", {0, kBridge | Conn(4, 1), kBridge | Conn(5, 0)}, 0x30, 1, {0, 0, 3}, {0, 1, 1}},
        {"across the north-east edge", {kBridge | Conn(3, 5), 0, kBridge | Conn(2, 4)}, 0x0C, 1, {5, 0, 2}, {1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Grid g;
        StrategicViewCell& cell = g.Cell();
        for (int s = 0; s < 3; ++s)
            cell.m_uRoutes[s] = c.words[s];
        cell.m_uRivers = c.rivers;
        g.grid.BuildRoutePieces(kX, kY);
        ASSERT_EQ(cell.m_nBridgeCount, c.bridges) << c.name;
        // Rows that expect no bridge leave their side and use lists empty, so the comparison is
        // skipped for them.
        for (int s = 0; s < 3 && c.bridges; ++s)
        {
            EXPECT_EQ(cell.m_aBridgeSide[0][s], c.side[s]) << c.name;
            EXPECT_EQ(cell.m_aBridgeUse[0][s], c.use[s]) << c.name;
        }
    }
}

TEST(StrategicViewDrawData, MissingTexturesAndMissingArt)
{
    Grid g;
    // Four entries cover indices 0 to 3. River shape 3 asks for entries 13 and up, so its pieces
    // and first five blends fall back to texture 2, while the corner blends come from the other
    // list and are unaffected. The layer texture uses index 1, which exists, and gets 12.
    uint32_t few[4] = {11, 12, 13, 14};
    BlendEntry shortBlend;
    shortBlend.m_pTextures = few;
    shortBlend.m_nCount = shortBlend.m_nCapacity = 4;
    shortBlend.m_eBlendType = 7;
    g.Cell().m_pTerrainBlend = &shortBlend;
    g.Terrain(3, 0);
    EXPECT_EQ(Textures(g.Cell()), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(Blends(g.Cell()), (std::vector<int32_t>{2, 2, 2, 2, 2, K(0), K(3)}));
    g.grid.ResetLayerBlocks(kX, kY);
    EXPECT_EQ(g.Cell().m_aLayer[2].m_anTexture[0], 12);

    // A cell without its blend references gets no draw data, though it is still classified.
    Grid bare;
    // A single missing reference is enough. Owners, cliffs with art and a river shape are set as
    // well, so that the empty results below are not simply for want of input.
    bare.Cell().m_pTerrainBlendCorners = nullptr;
    for (int slot = 0; slot < 3; ++slot)
        bare.grid.SetPlotOwner(bare.Slot(slot), slot, {1, 1, 1, 1}, {1, 1, 1, 1});
    bare.grid.TogglePlotCliffs(bare.Slot(0), 0x3F);
    bare.grid.SetPlotCliffArt(bare.Slot(0), &bare.art.cliff);
    bare.Cell().m_uRiverShape = 3;
    bare.grid.Update(0);
    const StrategicViewCell& cell = bare.Cell();
    // The owners here are 0, 1 and 2, so 0 counts as an owner like the others and the three border
    // bits are set.
    EXPECT_EQ(cell.m_uBorderCode & 0x7, 0x7u);
    EXPECT_TRUE(SetElements(cell.m_aOwnerBorder).empty());
    EXPECT_EQ(cell.m_nCliffPieceCount, 0);
    EXPECT_EQ(cell.m_nPieceCount, 0);
    EXPECT_EQ(cell.m_uLayers & kLayerOwnerBorder, 0u);
}
} // namespace SvDrawData
