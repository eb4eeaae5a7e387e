// Routes (textures per slot, pieces, the revealed switch) and clutter (cliff art, bridges,
// unrevealed corners, the seam column).
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"
#include "Graphics/ResourceList.h"

namespace SvDrawTest
{
namespace
{
// Checks the draws that routes and clutter record for hand-filled cells. Each fixture creates its
// builder after the shared set-up and destroys it before the shared tear-down. The helpers write
// numbered values into a cell's pieces, so a constant block read back shows which piece it came
// from. A test fills the grid, opens a frame, runs the builder and then reads the draws, and it
// opens another frame before it builds again.
class RouteTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(routes.Create(0));
    }
    void TearDown() override
    {
        routes.Destroy();
        DrawTest::TearDown();
    }
    // Piece k holds 10k + s for slot s in its third value, so piece 3 gives 31 for slot 1. The art
    // goes into the one slot asked for, which leaves the other two slots without any.
    StrategicViewCell& Road(int32_t x, int32_t y, int slot, int32_t pieces)
    {
        StrategicViewCell& cell = Reveal(x, y);
        cell.m_uRoutes[slot] = 0x11;
        cell.m_pRouteArt[slot] = &road;
        cell.m_nRoutePieceCount = pieces;
        for (int32_t k = 0; k < pieces; ++k)
            for (int s = 0; s < 3; ++s)
                cell.m_aRoutePiece[k][s][2] = 10 * k + s;
        return cell;
    }
    StrategicViewRoutes routes;
};

TEST_F(RouteTest, SlotTexturesPiecesAndOneSharedState)
{
    Start(3, 1);
    // Five pieces and art in slot 1 only, on row 1 of the two rows of cells that one row of plots
    // gives.
    Road(0, 1, 1, 5);
    Road(1, 1, 0, 0); // route words but no pieces
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(routes.Render(grid, view, context, true), 5u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 5u);
    for (size_t k = 0; k < draws.size(); ++k)
    {
        const Draw& draw = draws[k];
        // The pieces of a cell differ in their constants and not in their textures, so one state
        // serves all five draws.
        EXPECT_EQ(draw.record.state, draws[0].record.state);
        EXPECT_EQ(draw.state.shaderPackage, kProgramRoutes);
        EXPECT_EQ(draw.state.textureCount, 4u);
        // The blend texture comes first, then one texture per slot. Slots 0 and 2 have no art and
        // bind 2; slot 1 binds the road's visible texture, 70.
        EXPECT_EQ((std::array<uint16_t, 4>{draw.state.textures[0], draw.state.textures[1], draw.state.textures[2],
                                           draw.state.textures[3]}),
                  (std::array<uint16_t, 4>{40, 2, 70, 2}));
        const auto block = draw.As<StrategicViewRouteConstants>();
        EXPECT_EQ(block.piece[1][2], static_cast<int32_t>(10 * k + 1));
        EXPECT_EQ(block.blendSlice, 3u);
        EXPECT_EQ(block.world[12], StrategicView_CellCentre(0, 1).x); // the translation row, identity layout
    }
}

TEST_F(RouteTest, ARevealedOnlySlotSwitchesTextureNextFrame)
{
    Start(2, 1);
    // Slot 2 lands at texture 3, one past its own number, because the blend texture takes place 0.
    StrategicViewCell& cell = Road(1, 1, 2, 1);
    const RenderView view = View();
    NextFrame(view);
    routes.Render(grid, view, context, true);
    std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].state.textures[3], 70);
    // The cell is changed between two frames with no other notice to the builder, so the next
    // Render has to read the flag afresh.
    cell.m_bNotVisible[2] = 1;
    NextFrame(view);
    routes.Render(grid, view, context, true);
    draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].state.textures[3], 71);
    // A missing revealed handle reads as 2.
    road.m_hRevealed = 0;
    NextFrame(view);
    routes.Render(grid, view, context, true);
    draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].state.textures[3], 2);
}

class ClutterTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(clutter.Create(0));
    }
    void TearDown() override
    {
        clutter.Destroy();
        DrawTest::TearDown();
    }
    // Side values read 100 + 10k + s, so piece 1 starts at 110. Piece k uses slot k alone, which
    // lets a test give art to one piece and withhold it from the other.
    void Cliffs(StrategicViewCell& cell, uint32_t edges, int32_t pieces)
    {
        cell.m_uCliffs = edges;
        cell.m_nCliffPieceCount = pieces;
        for (int32_t k = 0; k < pieces; ++k)
            for (int s = 0; s < 3; ++s)
            {
                cell.m_aCliffSide[k][s] = 100 + 10 * k + s;
                cell.m_aCliffUse[k][s] = s == k ? 1 : 0;
            }
    }
    // The first side value is 200 + k, well apart from the cliffs' values, so a draw can be told
    // as a bridge.
    void Bridges(StrategicViewCell& cell, int32_t count)
    {
        cell.m_pBridgeArt = &bridge;
        cell.m_nBridgeCount = count;
        for (int32_t k = 0; k < count; ++k)
            cell.m_aBridgeSide[k][0] = 200 + k;
    }
    StrategicViewClutter clutter;
};

TEST_F(ClutterTest, CliffArtChoiceAndBridges)
{
    Start(3, 1);
    // Cell 0: cliffs with no art, two bridges: only the bridges draw.
    StrategicViewCell& bare = Reveal(0, 1);
    Cliffs(bare, 0x0A, 2);
    Bridges(bare, 2);
    // Cell 1: piece 0 uses slot 0 (art, edges 0x0A present), piece 1 uses slot 1 whose art is
    // missing: drawn with textures 2 and 2.
    StrategicViewCell& art = Reveal(1, 1);
    Cliffs(art, 0x0A, 2);
    art.m_pCliffArt[0] = &cliff;
    // Cell 2: unrevealed with everything: nothing, and not counted.
    StrategicViewCell& hidden = Reveal(2, 1);
    Cliffs(hidden, 0x3F, 2);
    hidden.m_pCliffArt[0] = &cliff;
    Bridges(hidden, 3);
    // A cell counts as unrevealed here once all three of its corner weights are zero.
    hidden.m_fRevealed[0] = hidden.m_fRevealed[1] = hidden.m_fRevealed[2] = 0.0f;

    const RenderView view = View();
    NextFrame(view);
    // Two bridges from cell 0 and two cliff pieces from cell 1; the five pieces of the hidden cell
    // add nothing to the count.
    EXPECT_EQ(clutter.Build(grid, view, context, true), 4u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 4u);
    // In draw order: the bridges of cell 0, then the cliff pieces of cell 1, whose second piece
    // falls back to texture 2 for both sprites.
    struct Expected
    {
        uint16_t visible, revealed;
        int32_t side0;
    } expected[] = {{80, 81, 200}, {80, 81, 201}, {90, 91, 100}, {2, 2, 110}};
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const Draw& draw = draws[i];
        EXPECT_EQ(draw.set, "Strategic View Clutter");
        EXPECT_EQ(draw.pass, kPassClutter);
        EXPECT_EQ(draw.state.shaderPackage, kProgramClutter);
        EXPECT_EQ(draw.state.unused0, kClutterStateMode) << "the mode word";
        EXPECT_EQ(draw.state.primitiveType, 0u) << "an indexed triangle list";
        EXPECT_EQ(draw.state.textureCount, 3u);
        EXPECT_EQ(draw.state.textures[0], 40);
        EXPECT_EQ(draw.state.textures[1], expected[i].visible) << i;
        EXPECT_EQ(draw.state.textures[2], expected[i].revealed) << i;
        const auto block = draw.As<StrategicViewClutterConstants>();
        EXPECT_EQ(block.side[0], expected[i].side0) << i;
        EXPECT_EQ(block.blendSlice, 3u);
    }
    EXPECT_EQ(draws[0].record.state, draws[1].record.state); // one state per cell's bridges
}

// Without wrapping, column 0 is also drawn at column 3, one past the last, to close the east side.
TEST_F(ClutterTest, ColumnZeroDrawsTwiceOnAMapThatDoesNotWrap)
{
    Start(3, 2);
    StrategicViewCell& cell = Reveal(0, 1);
    Bridges(cell, 1);
    cell.m_bNotVisible[1] = 1;
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(clutter.Build(grid, view, context, false), 2u);
    std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 2u);
    const auto west = draws[0].As<StrategicViewClutterConstants>();
    const auto east = draws[1].As<StrategicViewClutterConstants>();
    EXPECT_EQ(west.world[12], StrategicView_CellCentre(0, 1).x);
    EXPECT_EQ(east.world[12], StrategicView_CellCentre(3, 1).x);
    // The cell is fully revealed, so the weights in the block are the edge masks themselves. The
    // two masks must differ, or the test could not tell whether the east copy was given its own.
    const auto westMask = StrategicView_CellEdgeMask(0, 1, 3, 3, false);
    const auto eastMask = StrategicView_CellEdgeMask(3, 1, 3, 3, false);
    EXPECT_NE(westMask, eastMask);
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_EQ(west.revealed[s], westMask[s]);
        EXPECT_EQ(east.revealed[s], eastMask[s]);
        // The flag follows the cell's data, not its place, so slot 1 alone reads 1 in the west
        // draw.
        EXPECT_EQ(west.notVisible[s], s == 1 ? 1.0f : 0.0f);
    }
    // Wrapping: once.
    NextFrame(view);
    EXPECT_EQ(clutter.Build(grid, view, context, true), 1u);
    EXPECT_EQ(ReadDraws().size(), 1u);
}
// The clutter draws with its program's instance over the context's view block, which the
// device's clutter reads; the instance leaves the block as it found it.
TEST_F(ClutterTest, DrawsWithTheProgramsInstanceOverTheViewBlock)
{
    Start(2, 1);
    Bridges(Reveal(1, 1), 1);
    const uint16_t view = context.m_hViewConstantsB;
    const Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    // Counted before Build, because the instance made there holds references of its own on the
    // view block.
    const uint32_t viewRefs = sets.GetRefCount(view);
    ASSERT_NE(viewRefs, 0u);
    const RenderView frame = View();
    NextFrame(frame);
    EXPECT_EQ(clutter.Build(grid, frame, context, true), 1u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 1u);
    uint32_t package = 0, count = 0;
    uint16_t held[4] = {};
    // This succeeds for a shader package instance and fails for a plain set of handles, so it
    // proves which of the two was recorded.
    ASSERT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(draws[0].record.shaderSet, package, held, count))
        << "the clutter draws with a plain handle set";
    EXPECT_EQ(package, kProgramClutter);
    // The view block fills both places of the instance.
    EXPECT_EQ((std::vector<uint16_t>(held, held + count)), (std::vector<uint16_t>{view, view}));
    // The instance keeps its references until it is released, so the count can match only after
    // this call.
    clutter.m_Instances.Release();
    EXPECT_EQ(sets.GetRefCount(view), viewRefs);
}
} // namespace
} // namespace SvDrawTest
