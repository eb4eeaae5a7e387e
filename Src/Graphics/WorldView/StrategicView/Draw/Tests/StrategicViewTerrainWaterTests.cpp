// Terrain rows (batches, textures, the seam columns) and water (batches, colours, bindings).
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"
#include "Graphics/ResourceList.h"

#include <algorithm>
#include <cmath>

namespace SvDrawTest
{
namespace
{
// Checks the recorded terrain and water draws: how cells are gathered into batches, which textures
// and weights they carry, and what happens at the map's sides. Terrain packs its hexagons into one
// draw's constants, and Instances unpacks them into sorted cells that the tests can index. Water
// is read straight from its blocks, where one record stands for several instances. In both, the
// grid is filled first, a frame is opened, the builder runs and the draws are read before the next
// frame.
class TerrainTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(terrain.Create(0));
    }
    void TearDown() override
    {
        terrain.Destroy();
        DrawTest::TearDown();
    }
    StrategicViewTerrain terrain;
};

// The instances of every terrain draw: (x, y) back from the cube centre, weights, textures.
struct Instance
{
    // The place where the hexagon is drawn, not its wrapped column, so x may be negative or past
    // the map's width.
    int32_t x, y;
    std::array<float, 3> weights;
    std::array<uint16_t, 4> textures;
};

// Undoes the packing of the terrain block. The result is sorted by row and then column, so tests
// can index it without relying on the order in which texture sets were drawn.
std::vector<Instance> Instances(const std::vector<Draw>& draws)
{
    std::vector<Instance> out;
    for (const Draw& draw : draws)
    {
        const auto block = draw.As<StrategicViewTerrainConstants>();
        // A terrain draw has no instance count to read, so the number of hexagons comes from its
        // triangles: 256 triangles at 4 each are 64 hexagons.
        const uint32_t n = draw.state.primitiveCount / kHexTriangles;
        for (uint32_t k = 0; k < n; ++k)
        {
            // A cell's centre lies at y - 2/3 and at x - ((y + 1) >> 1) + 1/3. A centre of (1/3,
            // 4/3) gives y = 2, then x = 0 + 1 = 1. Row y must be found first, since the shift in
            // x depends on it.
            const int32_t y = static_cast<int32_t>(std::lround(block.centre[k][1] + 2.0f / 3));
            const int32_t x = static_cast<int32_t>(std::lround(block.centre[k][0] - 1.0f / 3)) + ((y + 1) >> 1);
            int32_t index = -1;
            // The fourth weight carries the hexagon's index as raw integer bits, so it is copied
            // bit for bit; a float conversion would give another number.
            std::memcpy(&index, &block.weights[k][3], sizeof index);
            EXPECT_EQ(index, static_cast<int32_t>(k));
            out.push_back(
                {x,
                 y,
                 {block.weights[k][0], block.weights[k][1], block.weights[k][2]},
                 {draw.state.textures[0], draw.state.textures[1], draw.state.textures[2], draw.state.textures[3]}});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Instance& a, const Instance& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return out;
}

TEST_F(TerrainTest, SixtyFiveCellsOfOneTextureSetDrawAsSixtyFourAndOne)
{
    Start(65, 1);
    for (int32_t x = 0; x < 65; ++x)
        Reveal(x, 1);
    NextFrame(View());
    // The window's ends are exclusive. Row 0 lies inside it as well, but its cells were never
    // revealed, so the 65 cells of row 1 are what gets drawn.
    EXPECT_EQ(terrain.Render(grid, {0, 0, 65, 2}, 0, context, true), 2u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 2u);
    // A batch closes at 64 hexagons, 64 x 4 = 256 triangles, and the one cell left over makes a
    // second draw of 4.
    EXPECT_EQ(draws[0].state.primitiveCount, 256u);
    EXPECT_EQ(draws[1].state.primitiveCount, 4u);
    for (const Draw& draw : draws)
    {
        EXPECT_EQ(draw.set, "TerrainRow");
        EXPECT_EQ(draw.pass, kPassTerrain);
        ASSERT_EQ(draw.bindings.size(), 1u);
        EXPECT_EQ(draw.bindings[0], std::make_pair(kConstantSetView, context.m_hViewConstantsB));
        EXPECT_EQ(draw.state.shaderPackage, kProgramTerrain);
        EXPECT_EQ(draw.state.indexBuffer, terrain.m_hIndexBuffer);
        EXPECT_EQ(draw.state.textureCount, 4u);
        EXPECT_EQ(draw.state.textures[0], 40);
        // The program's instance over the context's view block, where the renderer makes one.
        const uint16_t instance = terrain.InstanceFor(context.m_hViewConstantsB);
        EXPECT_EQ(draw.record.shaderSet, instance ? instance : terrain.m_hResourceSet);
        const auto block = draw.As<StrategicViewTerrainConstants>();
        EXPECT_EQ(block.slices[0][0], 3u); // the blend texture's slice
    }
    EXPECT_EQ(Instances(draws).size(), 65u);
}

TEST_F(TerrainTest, TheProgramsInstanceLeavesTheContextsViewBlockAsItFoundIt)
{
    Start(2, 1);
    const uint16_t view = context.m_hViewConstantsB;
    const Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    // Taken before the first InstanceFor, which makes the instance and with it new references on
    // the view block.
    const uint32_t before = sets.GetRefCount(view);
    ASSERT_NE(before, 0u);
    if (terrain.InstanceFor(view) == 0)
        GTEST_SKIP() << "the renderer made no instance of the program";
    EXPECT_EQ(terrain.InstanceFor(view), terrain.InstanceFor(view)) << "one instance a view block";
    terrain.Destroy(); // releases the instance and, with it, each set it holds
    EXPECT_EQ(sets.GetRefCount(view), before);
}

TEST_F(TerrainTest, UnrevealedCellsAreSkippedAndRevealedOnlySlotsUseTheRevealedSprite)
{
    Start(3, 1);
    Reveal(0, 1);
    StrategicViewCell& fogged = Reveal(1, 1);
    fogged.m_bNotVisible[1] = 1;
    StrategicViewCell& hidden = Reveal(2, 1);
    hidden.m_fRevealed[0] = hidden.m_fRevealed[1] = hidden.m_fRevealed[2] = 0.0f;
    NextFrame(View());
    // The two drawn cells need different textures, so they cannot share a batch and two draws come
    // back.
    EXPECT_EQ(terrain.Render(grid, {0, 1, 3, 2}, 0, context, true), 2u);
    const std::vector<Instance> cells = Instances(ReadDraws());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].x, 0);
    EXPECT_EQ(cells[0].textures, (std::array<uint16_t, 4>{40, kVisibleSprite, kVisibleSprite, kVisibleSprite}));
    EXPECT_EQ(cells[1].x, 1);
    // Slot s binds at texture s + 1, so the flag on slot 1 changes the third entry and no other.
    EXPECT_EQ(cells[1].textures, (std::array<uint16_t, 4>{40, kVisibleSprite, kRevealedSprite, kVisibleSprite}));
}

TEST_F(TerrainTest, SeamColumnsOfBothKindsOfMap)
{
    // Three rows of plots give four rows of cells, which is where the 4 in the counts below comes
    // from.
    Start(4, 3);
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            Reveal(x, y);
    // Column 0's slot 2 weight differs, so the seam copy shows whose data it carries.
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        grid.GetCell(0, y)->m_fRevealed[2] = 0.5f;

    // Not wrapping: columns 0..4, the window cut there; column 4 is column 0 under its mask.
    NextFrame(View());
    terrain.Render(grid, {-3, 0, 9, 4}, 0, context, false);
    std::vector<Instance> cells = Instances(ReadDraws());
    // Five columns, the seam column included, on four rows; the window's columns -3 to -1 and 5 to
    // 8 are cut off.
    ASSERT_EQ(cells.size(), 5u * 4u);
    for (const Instance& cell : cells)
    {
        ASSERT_GE(cell.x, 0);
        ASSERT_LE(cell.x, 4);
        if (cell.x != 4)
            continue;
        // The seam hexagon combines both sources: the mask belongs to column 4, while the 0.5 in
        // slot 2 is column 0's own weight.
        const auto mask = StrategicView_CellEdgeMask(4, cell.y, 4, 4, false);
        EXPECT_EQ(cell.weights, (std::array<float, 3>{mask[0], mask[1], mask[2] * 0.5f})) << cell.y;
    }
    // Sorted by row, entries 0 to 4 are row 0, so entry 4 is the seam hexagon of the top row. It
    // is recorded even though its weights are all zero.
    EXPECT_EQ(cells[4].weights, (std::array<float, 3>{0.0f, 0.0f, 0.0f})); // (4, 0): odd mask parts
    // Wrapping: columns -2..5 draw the wrapped cells where they lie, unmasked at the sides.
    NextFrame(View());
    terrain.Render(grid, {-2, 2, 6, 3}, 0, context, true);
    cells = Instances(ReadDraws());
    ASSERT_EQ(cells.size(), 8u);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(cells[i].x, i - 2);
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // remainder: -2 gives 2. Columns 0 and 4 are the ones that show column 0.
        const bool columnZero = ((cells[i].x % 4) + 4) % 4 == 0;
        EXPECT_EQ(cells[i].weights, (std::array<float, 3>{1.0f, 1.0f, columnZero ? 0.5f : 1.0f})) << cells[i].x;
    }
}

// A map narrower than the window: each unwrapped position is drawn once with its column's data,
// so every column shows once per copy the window spans. Windows past five widths (more than any
// view's copies and margins) stop there, and positions stay within 16 bits.
TEST_F(TerrainTest, AMapNarrowerThanTheWindowDrawsEachColumnOncePerCopy)
{
    // The window's x1 is exclusive while last is inclusive, so a case that expects nothing is
    // written as first 0 and last -1, which makes a count of zero.
    struct Case
    {
        const char* name;
        bool wrap;
        int32_t x0, x1;      // the window
        int32_t first, last; // the positions expected, ends included
    };
    // For a map 4 wide, five widths are 20 positions: the window from -3 to 1000 ends at -3 + 20 -
    // 1 = 16. The window at 32760 is cut by the 16-bit limit instead and keeps 8 positions.
    const Case cases[] = {
        {"three copies, off the copy edges", true, -3, 9, -3, 8},
        {"four copies and the margins", true, -1, 18, -1, 17},
        {"far wider than any view", true, -3, 1000, -3, 16},
        {"corners past 16 bits: nothing", true, -2000000000, 2000000000, 0, -1},
        {"at the top of 16 bits", true, 32760, 40000, 32760, 32767},
        {"not wrapping: the grid and the seam column", false, -3, 9, 0, 4},
    };
    Start(4, 3);
    // Columns 0 to 3 get 0.125, 0.25, 0.375 and 0.5. Binary floats hold these exactly, so the
    // weights can be compared for equality below.
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            Reveal(x, y).m_fRevealed[2] = float(x + 1) / 8.0f; // which column a hexagon shows
    for (const Case& c : cases)
    {
        NextFrame(View());
        terrain.Render(grid, {c.x0, 2, c.x1, 3}, 0, context, c.wrap);
        const std::vector<Instance> cells = Instances(ReadDraws());
        // A wrong count ends the test here, because the loop below takes entry i to be position
        // first + i.
        ASSERT_EQ(cells.size(), size_t(c.last - c.first + 1)) << c.name;
        std::array<int32_t, 4> timesDrawn{};
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const int32_t x = c.first + static_cast<int32_t>(i);
            const int32_t column = ((x % 4) + 4) % 4;
            ++timesDrawn[size_t(column)];
            EXPECT_EQ(cells[i].x, x) << c.name;
            EXPECT_EQ(cells[i].y, 2) << c.name;
            // The seam column of a map that does not wrap is left out: its edge mask changes the
            // weight, so it no longer names the column.
            if (c.wrap || x < 4)
            {
                EXPECT_EQ(cells[i].weights[2], float(column + 1) / 8.0f) << c.name << " at " << x;
            }
        }
        const int32_t span = c.last - c.first + 1;
        for (int32_t column = 0; column < 4; ++column)
        {
            // Whole copies, plus one for a column that falls in the part left over. From -1 to 17
            // the span is 19, so 4 whole copies and 3 more positions: column 3 starts the span and
            // shows 5 times, column 2 is the one left out and shows 4 times.
            const int32_t copies = span / 4 + (((column - c.first) % 4 + 4) % 4 < span % 4 ? 1 : 0);
            // Without wrapping, column 0 shows at 0 and again at 4, and the other columns once.
            EXPECT_EQ(timesDrawn[size_t(column)], c.wrap ? copies : (column == 0 ? 2 : 1))
                << c.name << " column " << column;
        }
    }
}

class WaterTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(water.Create(0));
    }
    void TearDown() override
    {
        water.Destroy();
        DrawTest::TearDown();
    }
    // Piece p gets handle 100 + p and slice 7 packed into one value, so a block or a state read
    // back tells which piece it holds. The tests then take away single parts of this complete
    // cell.
    StrategicViewCell& Coast(int32_t x, int32_t y)
    {
        StrategicViewCell& cell = Reveal(x, y);
        cell.m_uWaterShape = 1;
        for (int p = 0; p < kCellTerrainPieces; ++p)
            cell.m_anPieceTexture[p] = static_cast<int32_t>(MakePackedTexture(static_cast<uint16_t>(100 + p), 7));
        return cell;
    }
    StrategicViewWater water;
};

TEST_F(WaterTest, NineCellsOverTheWholeGridDrawAsEightAndOne)
{
    Start(3, 2); // 3 x 3 cells: every one far from any window
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            Coast(x, y);
    const RenderView view = View(2);
    NextFrame(view);
    // The builder reports the draws of one copy; with two copies, twice as many are recorded.
    EXPECT_EQ(water.Render(grid, view, context, true), 2u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 4u); // two draws, two copies
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Draw& draw = draws[i];
        EXPECT_EQ(draw.set, "Strategic View Water");
        EXPECT_EQ(draw.pass, kPassWater);
        // The records run copy by copy: i / 2 is the copy and i % 2 the batch, so the counts read
        // 8, 1, 8, 1.
        EXPECT_EQ(draw.record.instanceCount, i % 2 == 0 ? 8u : 1u);
        // Unlike terrain, the hexagon's 4 triangles are counted once and the cells come from the
        // instance count.
        EXPECT_EQ(draw.state.primitiveCount, 4u);
        EXPECT_EQ(draw.state.shaderPackage, kProgramWater);
        EXPECT_EQ(draw.state.textureCount, 6u);
        EXPECT_EQ(draw.state.textures[0], 40);
        EXPECT_EQ(draw.state.textures[5], 104);
        // The two copies differ only in the view block they bind; the colours are the same block
        // for both.
        const std::vector<std::pair<uint16_t, uint16_t>> bindings = {
            {kConstantSetView, context.m_ahCopyConstants[kCopyView][i / 2]}, {kConstantSetWater, water.m_hConstants}};
        EXPECT_EQ(draw.bindings, bindings);
        const auto block = draw.As<StrategicViewWaterConstants>();
        EXPECT_EQ(block.pieceSlices[0][0], 7u);
        // The fifth piece's slice does not fit with the first four, so it sits here, with the
        // blend texture's slice 3 behind it.
        EXPECT_EQ(block.lastSlices[0][0], 7u);
        EXPECT_EQ(block.lastSlices[0][1], 3u);
    }
}

TEST_F(WaterTest, ZeroPieceTexturesBindTwoAndColoursFollowVisibility)
{
    Start(2, 1);
    StrategicViewCell& cell = Coast(0, 1);
    cell.m_anPieceTexture[1] = 0;
    cell.m_anPieceTexture[3] = 0;
    cell.m_nVisibility[0] = 1; // revealed only
    cell.m_nVisibility[2] = 1;
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(water.Render(grid, view, context, true), 1u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& t = draws[0].state.textures;
    // Pieces 1 and 3 have no texture, so places 2 and 4 hold 2 while their neighbours keep their
    // own handles and do not move up.
    EXPECT_EQ((std::array<uint16_t, 6>{t[0], t[1], t[2], t[3], t[4], t[5]}),
              (std::array<uint16_t, 6>{40, 100, 2, 102, 2, 104}));
    const auto block = draws[0].As<StrategicViewWaterConstants>();
    // A slot that is revealed only takes bank colour 1 and a visible one takes 0. The water
    // colours use the same choice two entries on, 3 and 2.
    EXPECT_EQ((std::array<uint32_t, 3>{block.bankColour[0][0], block.bankColour[0][1], block.bankColour[0][2]}),
              (std::array<uint32_t, 3>{1, 0, 1}));
    EXPECT_EQ((std::array<uint32_t, 3>{block.waterColour[0][0], block.waterColour[0][1], block.waterColour[0][2]}),
              (std::array<uint32_t, 3>{3, 2, 3}));
    EXPECT_EQ(block.revealed[0][3], 1.0f);
}

// The water draws with its program's instance, over its colours and the context's view block,
// and names each cell's water plots, so the device can draw the coasts; the instance leaves both
// blocks as it found them.
TEST_F(WaterTest, DrawsWithTheProgramsInstanceOverItsColoursAndTheViewBlock)
{
    Start(2, 1);
    StrategicViewCell& cell = Coast(0, 1);
    // Ocean and coast count as water and hills do not, so slots 0 and 2 set their bits and the
    // mask reads 0b101.
    cell.m_nTerrainCategory[0] = kCellCategoryOcean;
    cell.m_nTerrainCategory[1] = kCellCategoryHills;
    cell.m_nTerrainCategory[2] = kCellCategoryCoast;
    const uint16_t view = context.m_hViewConstantsB;
    const Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    // Both counts are read after the builder exists and before it draws, so what is compared is
    // the instance's share alone.
    const uint32_t viewRefs = sets.GetRefCount(view), colourRefs = sets.GetRefCount(water.m_hConstants);
    ASSERT_NE(viewRefs, 0u);
    const RenderView frame = View();
    NextFrame(frame);
    EXPECT_EQ(water.Render(grid, frame, context, true), 1u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    uint32_t package = 0, count = 0;
    uint16_t held[4] = {};
    ASSERT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(draws[0].record.shaderSet, package, held, count))
        << "the water draws with a plain handle set";
    EXPECT_EQ(package, kProgramWater);
    // The order matters: the colours fill the first place of the instance and the view block the
    // second.
    EXPECT_EQ((std::vector<uint16_t>(held, held + count)), (std::vector<uint16_t>{water.m_hConstants, view}));
    EXPECT_EQ(draws[0].As<StrategicViewWaterConstants>().bankColour[0][3], 0b101u) << "the water slots";
    water.m_Instances.Release();
    EXPECT_EQ(sets.GetRefCount(view), viewRefs);
    EXPECT_EQ(sets.GetRefCount(water.m_hConstants), colourRefs);
}

// Each cell starts as a complete coast and loses one thing. No shape or no blend art leaves a cell
// out, while a river shape is enough by itself.
TEST_F(WaterTest, CellsWithoutShapesOrArtAreNotDrawn)
{
    Start(3, 1);
    Coast(0, 1).m_uWaterShape = 0; // no shape left
    Coast(1, 1).m_pTerrainBlendCorners = nullptr;
    StrategicViewCell& river = Coast(2, 1);
    river.m_uWaterShape = 0;
    river.m_uRiverShape = 3;
    const RenderView view = View();
    NextFrame(view);
    // Column 0 has no shape, so its repeat at the seam is left out too and a single instance
    // remains.
    EXPECT_EQ(water.Render(grid, view, context, false), 1u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].record.instanceCount, 1u);
}
TEST_F(WaterTest, TheExtraColumnOfAMapThatDoesNotWrapRepeatsColumnZero)
{
    Start(3, 1);
    Coast(0, 1);
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(water.Render(grid, view, context, false), 1u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The cell and its repeat fit in one batch, so they are two instances of one draw.
    ASSERT_EQ(draws[0].record.instanceCount, 2u);
    const auto block = draws[0].As<StrategicViewWaterConstants>();
    // Sorted because the test does not rely on which of the two instances comes first.
    std::array<float, 2> columns = {block.world[0][12], block.world[1][12]};
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns[0], StrategicView_CellCentre(0, 1).x);
    EXPECT_EQ(columns[1], StrategicView_CellCentre(3, 1).x);
    for (int k = 0; k < 2; ++k)
    {
        // The instance's own x tells which side it is on, again without relying on their order.
        const bool east = block.world[k][12] > 1.0f;
        // Both instances carry the data of column 0, fully revealed, so their weights are the
        // masks of the columns where they are drawn.
        const auto mask = StrategicView_CellEdgeMask(east ? 3 : 0, 1, 3, 2, false);
        EXPECT_EQ((std::array<float, 3>{block.revealed[k][0], block.revealed[k][1], block.revealed[k][2]}), mask);
    }
}
} // namespace
} // namespace SvDrawTest
