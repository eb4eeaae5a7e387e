// The overlay: kinds per mode, their buckets and variants, the late pass and the dirty flip.
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"
#include "Graphics/ResourceList.h"

namespace SvDrawTest
{
namespace
{
constexpr uint32_t kAllLayers = 0x1FF;

// Adds an overlay and cells with every layer filled. The overlay is created before the test
// chooses a mode with Start, and it is destroyed before the base class tears down the context.
// Tests vary the mode through the context and the layers through the cell's bits.
class OverlayTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(overlay.Create(0));
        // Each colour has its own red value, such as 0.3 at index 2, so the first component alone
        // shows which one a draw took.
        for (uint32_t i = 0; i < 6; ++i)
            overlay.m_aColors[i] = {0.1f * (i + 1), 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override
    {
        overlay.Destroy();
        DrawTest::TearDown();
    }
    // Fills a revealed cell with values that tell their source: blend texture t is handle 300 + t
    // in slice 5, and texture t of layer block b is 400 + 10 b + t, so 421 is texture 1 of block
    // 2. The two matrix elements set below mark one owner border and one weight matrix in the same
    // way.
    StrategicViewCell& Layered(int32_t x, int32_t y, uint32_t layers)
    {
        StrategicViewCell& cell = Reveal(x, y);
        cell.m_uLayers = layers;
        for (int s = 0; s < 3; ++s)
        {
            cell.m_vOwnerColor[s] = {0.5f, 0.25f, 0.0f, 1.0f};
            cell.m_vOwnerColor2[s] = {0.0f, 0.0f, 0.75f, 1.0f};
            cell.m_vHighlight[s] = {0.0f, 1.0f, 0.0f, 1.0f};
        }
        for (int t = 0; t < kCellBlendTextures; ++t)
            cell.m_anBlendTexture[t] = static_cast<int32_t>(MakePackedTexture(static_cast<uint16_t>(300 + t), 5));
        for (int b = 0; b < kCellLayerBlocks; ++b)
            for (int t = 0; t < 4; ++t)
                cell.m_aLayer[b].m_anTexture[t] = 400 + 10 * b + t;
        cell.m_aOwnerBorder[6].m[3][3] = 6.0f;
        cell.m_aLayer[2].m_aWeights[3].m[3][3] = 2.0f;
        return cell;
    }
    // (pass, variant) of every draw in submission order.
    static std::vector<std::pair<uint16_t, uint16_t>> PassesAndVariants(const std::vector<Draw>& draws)
    {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const Draw& draw : draws)
            out.emplace_back(draw.pass, draw.record.method);
        return out;
    }
    StrategicViewOverlay overlay;
};

TEST_F(OverlayTest, AllNineBitsInTheGameViewGiveEightDrawsInBucketOrder)
{
    Start(2, 1, 0);
    Layered(1, 1, kAllLayers);
    const RenderView view = View(2);
    NextFrame(view);
    // The result counts the draws collected for one copy, seven in pass 78 and one in pass 79. The
    // two copies of the view make 16 recorded draws of them.
    EXPECT_EQ(overlay.Render(grid, view, context, true), 8u);
    const std::vector<Draw> draws = ReadDraws();
    // Pass 78 per copy over buckets 5, 7, 6, 9, 10, 11, 12 (grid, borders, fog, four lenses),
    // then pass 79 (the highlight) per copy after all of them.
    const std::vector<std::pair<uint16_t, uint16_t>> once = {{78, 0}, {78, 1}, {78, 3}, {78, 4},
                                                             {78, 4}, {78, 4}, {78, 4}};
    std::vector<std::pair<uint16_t, uint16_t>> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back({79, 2});
    expected.push_back({79, 2});
    EXPECT_EQ(PassesAndVariants(draws), expected);
    // The lens draws come from buckets 9 to 12 in turn: layer blocks 1 to 4.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(draws[3 + b].state.textures[1], 400 + 10 * (b + 1)) << b;
    for (const Draw& draw : draws)
    {
        EXPECT_EQ(draw.set, "Strategic View Overlay");
        EXPECT_EQ(draw.state.shaderPackage, kProgramOverlay);
        EXPECT_EQ(draw.state.textureCount, 8u);
        EXPECT_EQ(draw.state.textures[0], 40);
    }
    const auto grid0 = draws[0].As<StrategicViewOverlayConstants>();
    EXPECT_EQ(grid0.colours[2][0], overlay.m_aColors[kColourHexGrid].x);
    const auto border = draws[1].As<StrategicViewOverlayConstants>();
    // Slot 0 is taken by the terrain blend's texture, so the cell's own textures start at slot 1
    // and slot 7 holds 300 + 6. The slices checked below follow the same split: 3 from the blend,
    // 5 from the cell.
    EXPECT_EQ(draws[1].state.textures[7], 306);
    EXPECT_EQ(border.weights[6][15], 6.0f);
    EXPECT_EQ(border.colours2[0][2], 0.75f);
    EXPECT_EQ(border.slices[0], 3u);
    EXPECT_EQ(border.slices[7], 5u);
    // Draw 4 is the second lens and reads layer block 2, where Layered put 2.0 into the last
    // element of matrix 3. That element is float 15 of the matrix.
    const auto attack = draws[4].As<StrategicViewOverlayConstants>();
    EXPECT_EQ(attack.weights[3][15], 2.0f);
    // Four matrices of 64 bytes make up those 256, so the fifth must stay zero.
    EXPECT_EQ(attack.weights[4][15], 0.0f); // only 256 bytes of a layer block
    EXPECT_EQ(attack.colours[1][0], overlay.m_aColors[kColourAttackRange].x);
    const auto highlight = draws.back().As<StrategicViewOverlayConstants>();
    EXPECT_EQ(highlight.colours[0][1], 1.0f);
}

// The cell has the same nine bits as in the game view, and the overlay is the one SetUp created
// with 0. Only the context is in mode 1, and that alone takes away the grid and the lenses.
TEST_F(OverlayTest, TheMinimapDrawsOnlyBordersFillsAndFogLines)
{
    Start(2, 1, 1);
    Layered(1, 1, kAllLayers);
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(overlay.Render(grid, view, context, true), 3u);
    const std::vector<Draw> draws = ReadDraws();
    EXPECT_EQ(PassesAndVariants(draws), (std::vector<std::pair<uint16_t, uint16_t>>{{78, 1}, {78, 3}, {79, 2}}));
    const auto fill = draws[2].As<StrategicViewOverlayConstants>();
    // The highlight colour has 0 in this component, so 0.5 can only come from the owner.
    EXPECT_EQ(fill.colours[0][0], 0.5f); // the owner colour, not the highlight
}

// Being visited and being drawn are separate: the hidden cell has a blend and is visited, but with
// nothing revealed it gives no draw. Its dirty bits are flipped all the same, from 0 to the
// borders bit in the first frame and back to 0 in the second. The other cell never went through
// Reveal and keeps its 0.
TEST_F(OverlayTest, UnrevealedCellsDrawNothingAndEveryVisitedCellIsFlipped)
{
    Start(2, 1, 0);
    StrategicViewCell& hidden = Layered(0, 1, kAllLayers);
    hidden.m_fRevealed[0] = hidden.m_fRevealed[1] = hidden.m_fRevealed[2] = 0.0f;
    hidden.m_uDirty = 0;
    StrategicViewCell& unset = *grid.GetCell(1, 0); // no blend: not visited
    unset.m_uDirty = 0;
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(overlay.Render(grid, view, context, true), 0u);
    EXPECT_TRUE(ReadSets().empty());
    // The states of draws that never happened are not kept for later frames.
    EXPECT_EQ(context.m_apBuckets[kBucketHexGrid]->GetSlot(0).stream->GetStateCount(), 0u);
    EXPECT_EQ(hidden.m_uDirty, kDirtyBorders);
    EXPECT_EQ(unset.m_uDirty, 0u);
    NextFrame(view);
    overlay.Render(grid, view, context, true);
    EXPECT_EQ(hidden.m_uDirty, 0u); // flipped back
}
// Every kind draws with the program's instance over the context's view block, which the
// device's overlay reads; the instance leaves the block as it found it.
TEST_F(OverlayTest, DrawsWithTheProgramsInstanceOverTheViewBlock)
{
    Start(2, 1, 0);
    Layered(1, 1, kAllLayers);
    const uint16_t view = context.m_hViewConstantsB;
    const Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    // The count is taken before the first Render, so references added by the overlay's instances
    // show up as a difference at the end.
    const uint32_t viewRefs = sets.GetRefCount(view);
    ASSERT_NE(viewRefs, 0u);
    const RenderView frame = View();
    NextFrame(frame);
    EXPECT_EQ(overlay.Render(grid, frame, context, true), 8u);
    const std::vector<Draw> draws = ReadDraws();
    ASSERT_EQ(draws.size(), 8u);
    for (const Draw& draw : draws)
    {
        uint32_t package = 0, count = 0;
        uint16_t held[4] = {};
        // This has to be an ASSERT, because package, held and count mean something only if the
        // lookup succeeded.
        ASSERT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(draw.record.shaderSet, package, held, count))
            << "variant " << draw.record.method << " draws with a plain handle set";
        EXPECT_EQ(package, kProgramOverlay);
        // The instance holds the view's constant set in two places, so both entries are the same
        // handle.
        EXPECT_EQ((std::vector<uint16_t>(held, held + count)), (std::vector<uint16_t>{view, view}));
    }
    // The instances are released by hand before the count is compared, since TearDown destroys the
    // overlay only after the test body. Each reference they took on the view's set must be gone by
    // then.
    overlay.m_Instances.Release();
    EXPECT_EQ(sets.GetRefCount(view), viewRefs);
}
} // namespace
} // namespace SvDrawTest
