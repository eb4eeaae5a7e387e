/*
 * Checks how a frame picks its overlays and what a culture border overlay records. The first tests
 * need no device: counting overlays go into an OverlayTexture, an OverlayRenderer opens streams
 * for those its own mask allows, and the caller's mask then decides which of them render for each
 * map copy. The later tests use a started renderer, where an overlay is created on a small map,
 * flushed, recorded into a stream, submitted and read back as a frame. The streams must stay alive
 * until their state records have been read, and the overlay is shut down before the shared border
 * resources go.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using BorderTestFixture::Map;
using GraphicsTest::RecordedFrame;

// An overlay that only counts what the frame asks of it.
class CountingOverlay final : public Overlay
{
public:
    const char* GetName() const override { return "Counting"; }
    Graphics::CommandStream* CreateCommandStream() override
    {
        ++streams;
        // The overlay's own address serves as a stream that is not null, so the renderer takes the
        // overlay as having one. It must never be used as a real stream.
        return reinterpret_cast<Graphics::CommandStream*>(this);
    }
    uint32_t Render(const OverlayRenderContext& context) override
    {
        // The left edge alone is kept, because the map copies in this test differ only in x. After
        // a frame it holds the value of the last copy rendered.
        lastRect[0] = context.viewRect[0];
        ++renders;
        return 0;
    }
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override { ++configured; }
    int streams = 0, renders = 0, configured = 0;
    float lastRect[1] = {0.0f};
};

// The caller's mask has one bit for each of the thirteen overlays, 0x1FFF in full. A clear grid
// flag removes bit 1, giving 0x1FFD, and a movie leaves bits 3, 4, 5, 10 and 12, giving 0x1438.
// The visible mask is then combined with the result.
TEST(OverlayFrameTest, CallerMaskFollowsTheGridFlagTheMovieAndTheVisibleMask)
{
    EXPECT_EQ(OverlayCallerMask(false, false, 0xFFFFFFFFu), 0x1FFDu);
    EXPECT_EQ(OverlayCallerMask(true, false, 0xFFFFFFFFu), 0x1FFFu);
    EXPECT_EQ(OverlayCallerMask(true, true, 0xFFFFFFFFu), 0x1438u);
    EXPECT_EQ(OverlayCallerMask(true, false, OverlayDrawMask::kInitial), OverlayDrawMask::kInitial);
    EXPECT_EQ(OverlayCallerMask(false, false, OverlayDrawMask::kInitial) & OverlayDrawMask::kHexGrid, 0u);
}

TEST(OverlayFrameTest, BorderLineIndicesAlternateTheirDiagonal)
{
    // 1530 indices are 255 quads of two triangles each. Quad k uses the vertices 2k to 2k + 3, so
    // the last one, 254, ends at vertex 511.
    uint16_t indices[1530];
    BuildBorderLineIndices(indices);
    // The first quad is split along 1 to 2 and the second along 2 to 5. Swapping the diagonal from
    // quad to quad is what these twelve values pin down.
    const uint16_t first[12] = {0, 2, 1, 1, 2, 3, 2, 4, 5, 2, 5, 3};
    EXPECT_EQ(std::memcmp(indices, first, sizeof first), 0);
    EXPECT_EQ(indices[1529], 511);
}

// The frame's list, masks and per-copy rendering without a device: the counting overlays'
// streams are never touched.
TEST(OverlayFrameTest, OnlyOverlaysOfBothMasksRenderOncePerCopy)
{
    CountingOverlay overlays[13];
    Overlay* list[13];
    // The position in the list is the overlay's bit in both masks, so overlay 1 answers to bit 1,
    // and the order here matters.
    for (int i = 0; i < 13; ++i)
        list[i] = &overlays[i];
    OverlayTexture texture;
    texture.Register(list, 13);
    OverlayRenderer renderer;
    // 8191 sets the thirteen overlay bits, and bit 3 is taken out. Overlay 3 therefore gets no
    // stream and cannot render, whatever the caller's mask says.
    renderer.Init(&texture, 8191 & ~0x8u, 0);
    // Without constants the views still record; the counting streams are fakes.
    renderer.AddViews(3);
    EXPECT_EQ(overlays[3].streams, 0);
    EXPECT_EQ(overlays[2].streams, 3);
    // One offset for each map copy. The view rectangle is moved against the offset, so for the
    // copy at 100 the left edge 10 becomes -90, the value checked after the render.
    const float offsets[3][2] = {{-100.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 0.0f}};
    const float rect[4] = {10.0f, 0.0f, 50.0f, 50.0f};
    renderer.Render(0, {64, 64, 1}, ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(), 3, offsets,
                    ZhqMatrixRow::Identity(), rect, OverlayCallerMask(false, false, OverlayDrawMask::kInitial), 0.0f);
    EXPECT_EQ(overlays[2].renders, 3);
    EXPECT_FLOAT_EQ(overlays[2].lastRect[0], 10.0f - 100.0f);
    EXPECT_EQ(overlays[1].renders, 0); // grid flag clear
    EXPECT_EQ(overlays[3].renders, 0); // no stream
    EXPECT_EQ(overlays[6].renders, 0); // hidden at start
}

// Neither a null collection nor one without elements may reach the overlays. Passing either on
// would raise the counter and let missing art replace what an overlay already has.
TEST(OverlayFrameTest, AnEmptyOverlaysCollectionKeepsTheArt)
{
    CountingOverlay overlay;
    Overlay* list[1] = {&overlay};
    OverlayTexture texture;
    texture.Register(list, 1);
    texture.ConfigureCollection(nullptr);
    AssetObjects::ArtDefCollection empty;
    texture.ConfigureCollection(&empty);
    EXPECT_EQ(overlay.configured, 0);
}

TEST(OverlayFrameTest, TheListIsTheTextureSourceOfTheOverlayTarget)
{
    RenderResourceRegistry* registry = RenderResourceRegistry::Create();
    OverlayTexture texture;
    // Registering also enters the texture in the registry under its name, and this happens even
    // for a null list of no overlays.
    texture.Register(nullptr, 0);
    EXPECT_EQ(registry->Find("OverlayTexture"), &texture);
    RenderResourceRegistry::Destroy();
}

// The shared border resources, and an overlay built and recorded over the whole world.
class CultureBordersRenderTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        // The renderer has to be running before the border resources can be built, and TearDown
        // undoes the two steps in the opposite order.
        WorldViewRendererTest::SetUp();
        BuildBorderDrawResources(m_Resources);
    }
    void TearDown() override
    {
        ReleaseBorderDrawResources(m_Resources);
        WorldViewRendererTest::TearDown();
    }
    void Build(Map& map, CultureBordersOverlay& overlay)
    {
        map.CreateOn(overlay, m_Resources);
        // Flush finishes the geometry right away, so the overlay can be recorded without waiting
        // for an update.
        overlay.Flush(0);
    }
    static void RecordEverything(CultureBordersOverlay& overlay, Graphics::CommandStream* stream)
    {
        OverlayRenderContext context;
        context.stream = stream;
        context.target = 1;
        // Covers the map on each side, so no chunk is culled.
        const float everything[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
        std::memcpy(context.viewRect, everything, sizeof everything);
        overlay.Render(context);
    }
    BorderDrawResources m_Resources;
};

TEST_F(CultureBordersRenderTest, RecordsOneCulledSetWithTheBorderConstants)
{
    Map map({"....", ".0..", "...."}, false);
    // One row of four floats for each of 64 owners. The map's single plot has owner 0, so row 0 is
    // the one that ends up in the constants.
    float primary[64][4] = {}, secondary[64][4] = {};
    primary[0][0] = 0.25f;
    primary[0][3] = 1.0f;
    secondary[0][1] = 0.75f;
    map.params.primaryColours = &primary[0][0];
    map.params.secondaryColours = &secondary[0][0];
    CultureBordersOverlay overlay;
    Build(map, overlay);
    // One command set a stream: the culled view records into a second one.
    Graphics::CommandStream* stream = overlay.CreateCommandStream();
    Graphics::CommandStream* culledStream = overlay.CreateCommandStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(culledStream, nullptr);
    RecordEverything(overlay, stream);
    OverlayRenderContext context;
    context.target = 1;
    // Lies far from the small map, so each chunk falls outside this view.
    const float elsewhere[4] = {5000.0f, 5000.0f, 6000.0f, 6000.0f};
    std::memcpy(context.viewRect, elsewhere, sizeof elsewhere);
    context.stream = culledStream;
    overlay.Render(context);
    stream->SubmitAll();
    culledStream->SubmitAll();
    const RecordedFrame frame = RecordedFrame::Read();
    // The culled view still records its set. It is the draws inside it that are missing, as the
    // end of the test shows.
    ASSERT_EQ(frame.sets.size(), 2u);
    EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, 33), std::vector<uint16_t>{})
        << "the draws name an instance of the program";
    EXPECT_EQ(frame.sets[0].name, "WorldView CultureBorders");
    EXPECT_EQ(frame.sets[0].record.surface.pipelineTemplate, 46);
    ASSERT_EQ(frame.sets[0].ranges.size(), 1u);
    // 193 pairs of one loop: two chunks of at most 256 vertices.
    ASSERT_EQ(frame.sets[0].ranges[0].draws.size(), 2u);
    const GraphicsTest::RecordedDraw& draw = frame.sets[0].ranges[0].draws[0];
    ASSERT_EQ(draw.constants.size(), 64u);
    float block[16];
    std::memcpy(block, draw.constants.data(), sizeof block);
    EXPECT_FLOAT_EQ(block[0], 0.25f);
    // Slot 5 is the second component of the secondary colour, which starts at slot 4, so 0.75 here
    // proves that the two tables are not mixed up.
    EXPECT_FLOAT_EQ(block[5], 0.75f);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(block[i], 0.0f);
    // This test sets no style, and the two style numbers are then 0.5 and 1.
    EXPECT_FLOAT_EQ(block[12], 0.5f);
    EXPECT_FLOAT_EQ(block[13], 1.0f);
    const Graphics::DrawState& state = static_cast<Graphics::CommandStreamD3D12*>(stream)
                                           ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
    EXPECT_EQ(state.shaderPackage, 33);
    EXPECT_EQ(state.textureCount, 2u);
    // Culled: the second set holds no draw.
    size_t culledDraws = 0;
    // The draws are counted over the ranges, so the check holds whether the culled set has no
    // range or an empty one.
    for (const auto& range : frame.sets[1].ranges)
        culledDraws += range.draws.size();
    EXPECT_EQ(culledDraws, 0u);
    Graphics::SubmissionList::EndFrame();
    Graphics::CommandStream::Destroy(stream);
    Graphics::CommandStream::Destroy(culledStream);
    overlay.Shutdown(0);
}

TEST_F(CultureBordersRenderTest, FillsDrawFirstWithTheirColourAsTheThirdColour)
{
    Map map({"...", ".0.", "..."}, false);
    map.params.showFill = 1;
    float primary[64][4] = {};
    primary[0][0] = 0.5f;
    primary[0][3] = 0.8f;
    // Both tables are the same, so the zeros expected in the first two colours of a fill cannot
    // come from an empty secondary table.
    map.params.primaryColours = &primary[0][0];
    map.params.secondaryColours = &primary[0][0];
    CultureBordersOverlay overlay;
    Build(map, overlay);
    Graphics::CommandStream* stream = overlay.CreateCommandStream();
    ASSERT_NE(stream, nullptr);
    RecordEverything(overlay, stream);
    stream->SubmitAll();
    const RecordedFrame frame = RecordedFrame::Read();
    ASSERT_EQ(frame.sets.size(), 1u);
    ASSERT_EQ(frame.sets[0].ranges.size(), 1u);
    // 193 triangles: one fill chunk of 127 and one of 66, then the band's two line chunks.
    const auto& draws = frame.sets[0].ranges[0].draws;
    ASSERT_EQ(draws.size(), 4u);
    // This is a reference into the stream, so it may be used only until the stream is destroyed
    // below.
    const auto& states = static_cast<Graphics::CommandStreamD3D12*>(stream)->GetStateRecords();
    const uint32_t fills[2] = {states[draws[0].record.state & ~Graphics::kStreamStateBit].primitiveCount,
                               states[draws[1].record.state & ~Graphics::kStreamStateBit].primitiveCount};
    // The two fill chunks may come in either order, so the sizes are compared as smallest and
    // largest: 66 + 127 = 193 triangles.
    EXPECT_EQ(std::min(fills[0], fills[1]), 66u);
    EXPECT_EQ(std::max(fills[0], fills[1]), 127u);
    float block[16];
    std::memcpy(block, draws[0].constants.data(), sizeof block);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(block[8], 0.5f);
    // The fill takes half the opacity of the primary colour: 0.8 becomes 0.4, while the colour
    // itself stays at 0.5.
    EXPECT_FLOAT_EQ(block[11], 0.4f);
    EXPECT_FLOAT_EQ(block[12], 0.5f);
    EXPECT_FLOAT_EQ(block[13], 1.0f);
    Graphics::SubmissionList::EndFrame();
    Graphics::CommandStream::Destroy(stream);
    overlay.Shutdown(0);
}
} // namespace
