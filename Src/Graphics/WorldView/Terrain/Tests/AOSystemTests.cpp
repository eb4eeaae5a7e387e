/*
 * Checks AOSystem in two stages. Plain tests cover tuning, constants, clamping and tile choice
 * without a renderer, and the tests on the renderer fixture go through Init, Render and Shutdown.
 * The latter judge the recorded command stream and not pixels: set names, dispatch methods and
 * group counts. One AOSystem and its stream serve several paths in turn, so the switches are set
 * before a render and the stream is reset after it.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/Tests/CoveringView.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> SetNames(const Graphics::CommandStream& stream)
{
    std::vector<std::string> names;
    // A set may have no name. Building a std::string from a null pointer is undefined, so such a
    // set is listed as an empty string and keeps its place in the order.
    for (uint32_t i = 0; i < stream.GetSetCount(); ++i)
        names.push_back(stream.GetSets()[i].name ? stream.GetSets()[i].name : "");
    return names;
}

TEST(AOSystem, TweaksLastElementWinsAndMissingFieldsReadZero)
{
    AOSystem ao;
    EXPECT_EQ(ao.GetTuning().power, 12.0f);
    EXPECT_EQ(ao.GetTuning().min, 0.101f);
    // "A" sets every field to 3, then "B" only "Power" to 5.
    const TranslateFixture::FixtureArt art({"AOTweaks.artdef"});
    ASSERT_TRUE(art.Read());
    ao.Configure(static_cast<const AssetObjects::ArtDefSet&>(art));
    // The 3s from "A" do not survive "B": the last element replaces the whole tuning, and the
    // fields it lacks read 0, not the default (min was 0.101).
    EXPECT_EQ(ao.GetTuning().power, 5.0f);
    EXPECT_EQ(ao.GetTuning().scale, 0.0f);
    EXPECT_EQ(ao.GetTuning().bias, 0.0f);
    EXPECT_EQ(ao.GetTuning().min, 0.0f);
    EXPECT_EQ(ao.GetTuning().directLightingInfluence, 0.0f);
    // Without the collection nothing changes.
    AOSystem untouched;
    untouched.Configure(static_cast<const AssetObjects::ArtDefSet&>(TranslateFixture::FixtureArt{}));
    EXPECT_EQ(untouched.GetTuning().bias, 0.2f);
}

// The camera and both constant blocks against the Python model.
TEST(AOSystem, CameraAndConstantBlocksMatchTheReferenceModel)
{
    AOSystem ao;
    ao.SetResolutions(512, 256);
    const float rect[4] = {-300.0f, 100.0f, 900.0f, 700.0f};
    ao.SetBounds(-20.0f, 180.0f, rect);
    AOConstantsA a;
    AOConstantsB b;
    ao.FillConstants(a, b);
    int status = 0;
    // The script gets the rectangle, the height bounds, the first resolution and then the tuning
    // numbers. Those must match the defaults of a fresh AOSystem, so a changed default has to be
    // changed here too.
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("math") + " " SCENE_GRAPHICS_FIXTURES_DIR
                                            "/ao_reference.py -300 100 900 700 -20 180 512 12 1 0.2 0.101",
        status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream lines(output);
    std::vector<double> expected;
    for (double value; lines >> value;)
        expected.push_back(value);
    ASSERT_EQ(expected.size(), 20u + 28u + 16u);
    // The blocks are read as plain float arrays, 80 bytes of a and 112 of b. The order a, b,
    // matrix must be the order in which the script prints; a field added to a block shifts all
    // that follows.
    std::vector<float> ours(reinterpret_cast<const float*>(&a), reinterpret_cast<const float*>(&a) + 20);
    ours.insert(ours.end(), reinterpret_cast<const float*>(&b), reinterpret_cast<const float*>(&b) + 28);
    const float* bias = &ao.GetTextureViewProjection().mRow0.x;
    ours.insert(ours.end(), bias, bias + 16);
    // The tolerance grows with the value: an expected 200 allows 0.00001 + 0.002 = 0.00201. The
    // size check above keeps both indices inside 64 values.
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], expected[i], 1e-5 + 1e-5 * std::fabs(expected[i])) << "value " << i;
    // The fourth value is the height span of the bounds: 180 - (-20) = 200.
    const AOParams params = ao.GetParams();
    EXPECT_FLOAT_EQ(params.values[3], 200.0f);
}

TEST(AOSystem, ResolutionsAreClampedToOneTo4096)
{
    AOSystem ao;
    const struct
    {
        int32_t asked;
        uint32_t kept;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {512, 512}, {4096, 4096}, {10000, 4096}};
    // The clamp has to see the signed number. Converted to unsigned first, -5 would become
    // 4294967291 and end at 4096, not at the 1 expected here.
    for (const auto& c : cases)
    {
        ao.SetResolutions(c.asked, c.asked);
        EXPECT_EQ(ao.GetDepthResolution(), c.kept) << c.asked;
        EXPECT_EQ(ao.GetRenderResolution(), c.kept) << c.asked;
    }
}

TEST(AOSystem, TilesCoverTheRectangleInSixteenTexelSquares)
{
    AOSystem ao;
    // With a rectangle 1000 units wide, one unit is one texel, and 1000 / 16 = 62.5 leaves 62
    // whole tiles a side.
    ao.SetResolutions(1000, 1000);
    ao.SetHeightRange(0.0f, 100.0f);
    const float rect[4] = {0.0f, 0.0f, 1000.0f, 1000.0f};
    ao.SetBounds(0.0f, 100.0f, rect);
    AOTileSelection selection;
    ao.SelectTiles(CoveringView(), selection);
    EXPECT_FALSE(selection.split);
    EXPECT_EQ(selection.nearMask, 0x3u);
    ASSERT_EQ(selection.tiles.size(), 62u * 62u); // the last 8 texels are not covered
    // Groups of 8 x 8, rows of groups outer; rows counted from the far edge.
    EXPECT_EQ(selection.tiles[0].column, 0u);
    EXPECT_EQ(selection.tiles[0].row, 61u);
    // Tile 8 starts the second row of the first group, and tile 64 starts the next group, 8
    // columns further on.
    EXPECT_EQ(selection.tiles[8].column, 0u);
    EXPECT_EQ(selection.tiles[8].row, 60u);
    EXPECT_EQ(selection.tiles[64].column, 8u);

    // A view over the left half only lists the tiles it touches.
    RenderView half;
    // 490 / 16 = 30.625, so the view ends inside column 30: columns 0 to 30 are listed, 31 of
    // them, over all 62 rows.
    ZhqMatrixRow::OrthoOffCenter(half.viewProjection, 0.0f, 490.0f, -1.0e4f, 1.0e4f, 1.0e4f, -1.0e4f);
    ao.SelectTiles(half, selection);
    for (const AOTile& tile : selection.tiles)
        ASSERT_LT(tile.column, 31u);
    EXPECT_EQ(selection.tiles.size(), 31u * 62u);
}

class AOSystemRenderTest : public WorldViewRendererTest
{
};

TEST_F(AOSystemRenderTest, OffAtLoadGivesOneTexelTargetsAndRecordsNothing)
{
    GraphicsOptions options;
    options.aoEnabled = false;
    AOSystem ao;
    ao.Init(options);
    // With AO off the targets still exist as tiny textures, so their ids can be looked up and
    // bound like the full-size ones.
    for (const uint16_t texture : {ao.GetReceiverTarget(), ao.GetFilter1(), ao.GetFilter2(), ao.GetOccluderDepthView()})
    {
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record)) << texture;
        EXPECT_EQ(record.width, 1u);
        EXPECT_EQ(record.height, 1u);
    }
    EXPECT_NE(ao.GetRandomNormals(), 0);
    ao.Render(0, CoveringView());
    ASSERT_NE(ao.GetCommandStream(), nullptr);
    EXPECT_EQ(ao.GetCommandStream()->GetSetCount(), 0u);
    ao.Shutdown();
    EXPECT_EQ(ao.GetCommandStream(), nullptr);
    EXPECT_EQ(ao.GetFilter1(), 0);
}

// The three generation paths and the filter, by their sets and dispatch sizes.
TEST_F(AOSystemRenderTest, PathsRecordTheirPassesAndDispatchSizes)
{
    GraphicsOptions options;
    options.aoEnabled = true;
    options.aoDepthResolution = 64;
    options.aoRenderResolution = 1000;
    AOSystem ao;
    ao.Init(options);
    const float rect[4] = {0.0f, 0.0f, 1000.0f, 1000.0f};
    ao.SetBounds(0.0f, 100.0f, rect);
    Graphics::TextureRecord filter;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(ao.GetFilter1(), filter));
    EXPECT_EQ(filter.width, 1000u);
    EXPECT_EQ(filter.format, AOSystem::kFilterFormat);
    // Shutdown drops the stream, so this reference and the lambda that captures it are good only
    // until then.
    Graphics::CommandStream& stream = *ao.GetCommandStream();
    const auto groups = [&stream](uint32_t dispatch) {
        // The low 15 bits of dispatchDesc are the index into the descriptor table; the top bit has
        // to be masked off first.
        const Graphics::DispatchDesc& desc =
            stream.GetDispatchDescs()[stream.GetDispatches()[dispatch].dispatchDesc & 0x7FFF];
        return std::vector<uint32_t>{desc.groups[0], desc.groups[1]};
    };

    // Pixel path with the filter: three "AO Generation" sets.
    ao.SetCompute(false);
    ao.Render(0, CoveringView());
    EXPECT_EQ(SetNames(stream), (std::vector<std::string>{"AO Generation", "AO Generation", "AO Generation"}));
    stream.Reset();
    ao.SetFilter(false);
    ao.Render(0, CoveringView());
    EXPECT_EQ(stream.GetSetCount(), 1u);
    stream.Reset();

    // Compute without blocks: 63 x 63 groups; the filter's two passes 17 x 1000.
    ao.SetCompute(true);
    ao.SetBlocks(false);
    ao.SetFilter(true);
    ao.Render(0, CoveringView());
    EXPECT_EQ(SetNames(stream), (std::vector<std::string>{"AO Generation", "AO Filter"}));
    ASSERT_EQ(stream.GetDispatchCount(), 3u);
    // This path rounds 62.5 up to 63 groups, so the last 8 texels are covered here, unlike in the
    // tile path.
    EXPECT_EQ(groups(0), (std::vector<uint32_t>{63, 63}));
    EXPECT_EQ(groups(1), (std::vector<uint32_t>{17, 1000}));
    // Dispatch 0 is the generation; 1 and 2 are the filter's passes, told apart by their method.
    EXPECT_EQ(stream.GetDispatches()[1].method, 2);
    EXPECT_EQ(stream.GetDispatches()[2].method, 3);
    stream.Reset();

    // Blocks: 3,844 tiles, 256 to a constant block: 15 full dispatches and one of 4.
    ao.SetBlocks(true);
    ao.SetFilter(false);
    ao.Render(0, CoveringView());
    EXPECT_EQ(SetNames(stream), (std::vector<std::string>{"AO Generation"}));
    ASSERT_EQ(stream.GetDispatchCount(), 16u);
    for (uint32_t d = 0; d < 15; ++d)
        EXPECT_EQ(groups(d)[0], 256u) << d;
    EXPECT_EQ(groups(15)[0], 4u);
    EXPECT_EQ(stream.GetDispatches()[0].method, 3); // one pass for near and far together
    // 256 entries of four floats are 256 x 16 = 4096 bytes, a full block.
    EXPECT_EQ(stream.GetDispatches()[0].constantSize, 4096);
    // The last block's entries: (column x 16, row x 16, 0, 0).
    const float* last = reinterpret_cast<const float*>(stream.GetDispatches()[15].constants);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[2], 0.0f);
    EXPECT_EQ(std::fmod(last[0], 16.0f), 0.0f);
    EXPECT_EQ(std::fmod(last[1], 16.0f), 0.0f);
    stream.Reset();
    ao.Shutdown();
}
} // namespace
