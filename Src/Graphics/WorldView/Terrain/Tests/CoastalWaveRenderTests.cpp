#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"

#include "Graphics/Common/Tests/StartedRenderer.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstring>

namespace CoastalWaveRenderTests
{
using namespace CoastalWaves;

class CoastalWaveRenderTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(lines.Initialize(4096));
        // Chunk 0: 64 waves near the origin (four coasts of 15 and one of 4); chunk 1: 45
        // waves on three coasts 100,000 units east.
        for (int k = 0; k < 4; ++k)
            AddCoast(3000.0f * static_cast<float>(k), 15);
        AddCoast(12000.0f, 4);
        for (int k = 0; k < 3; ++k)
            AddCoast(100000.0f + 3000.0f * static_cast<float>(k), 15);
        WaveSettingsEntry s;
        s.waveLength = 160.0f;
        s.waveWidth = 8.0f;
        s.cycleTimeMin = s.cycleTimeMax = 4.0f;
        s.crestPagesU = s.crestPagesV = 1;
        s.crestPagesInUse = 1;
        s.atlasTexture = 31;
        s.auxTexture = 32;
        waves.SetSettings({s});
        ASSERT_TRUE(waves.Load());
        waves.Create(&lines, nullptr, nullptr, nullptr, 7, {-1.0e9f, 1.0e9f, 1.0e9f});
    }
    void TearDown() override
    {
        Graphics::SubmissionList::EndFrame();
        waves.Shutdown();
        waves.Init();
        WorldViewRendererTest::TearDown();
    }
    void AddCoast(float x0, int waveCount)
    {
        lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
        for (int i = 0; i < waveCount * 16 + 3; ++i)
        {
            const float p[2] = {x0 + 10.0f * static_cast<float>(i), 0.0f};
            lines.AddPoint(p, 2);
        }
    }
    std::vector<GraphicsTest::RecordedSet> Frame(float minX, float maxX)
    {
        Graphics::SubmissionList::EndFrame();
        view.visibleRegion = {minX, -100.0f, maxX, 100.0f};
        waves.CreateDrawStates(41, 42);
        const uint16_t constants[4] = {11, 12, 13, 14};
        waves.Render(view, constants);
        std::vector<GraphicsTest::RecordedSet> own;
        for (GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
            if (set.stream == waves.GetStream())
                own.push_back(std::move(set));
        // The frame step gives the submitted streams their sets back.
        Graphics::Renderer::IncFrame();
        return own;
    }
    static size_t Draws(const GraphicsTest::RecordedSet& set)
    {
        size_t n = 0;
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            n += range.draws.size();
        return n;
    }

    Engine::TerrainFeaturelineDatabase lines;
    CoastalWaveSystem waves;
    RenderView view;
};
} // namespace CoastalWaveRenderTests

using namespace CoastalWaveRenderTests;

TEST_F(CoastalWaveRenderTest, EachViewCopyDrawsTheChunksItSees)
{
    ASSERT_EQ(waves.GetWaveCount(), 109u);
    ASSERT_EQ(waves.GetChunkCount(), 2u);
    // Near the first coast: chunk 0 only, with its 64 wave states as the draw's constants.
    std::vector<GraphicsTest::RecordedSet> sets = Frame(0.0f, 500.0f);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "Waves");
    EXPECT_EQ(sets[0].bindings[1], std::make_pair(uint16_t{1}, uint16_t{11}));
    ASSERT_EQ(Draws(sets[0]), 1u);
    const GraphicsTest::RecordedDraw& draw = sets[0].ranges[0].draws[0];
    ASSERT_GE(draw.constants.size(), 64 * sizeof(WaveState));
    EXPECT_EQ(std::memcmp(draw.constants.data(), waves.GetStates().data(), 64 * sizeof(WaveState)), 0);
    Graphics::DrawState state{};
    ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(draw.record.state, state));
    EXPECT_EQ(state.primitiveCount, 32u * 64u);
    EXPECT_EQ(state.textureCount, 5u);
    const uint16_t textures[5] = {42, 31, 32, 7, 41};
    EXPECT_EQ(std::memcmp(state.textures, textures, sizeof textures), 0);

    // Far from every coast, in the view and in both its copies: nothing drawn.
    view.wrapWidth = 50000.0f;
    view.lastCopy = 1;
    sets = Frame(200000.0f, 210000.0f);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Draws(sets[0]) + Draws(sets[1]), 0u);
    // Each copy sees its own: the first, a wrap width of 100,000 units west, sees the far
    // coasts; the second, at the map's own place, the near one.
    view.wrapWidth = 100000.0f;
    view.firstCopy = -1;
    view.lastCopy = 0;
    sets = Frame(0.0f, 500.0f);
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(Draws(sets[0]), 1u);
    ASSERT_EQ(Draws(sets[1]), 1u);
    EXPECT_EQ(sets[1].bindings[1], std::make_pair(uint16_t{1}, uint16_t{12}));
    Graphics::DrawState far{};
    ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(sets[0].ranges[0].draws[0].record.state, far));
    EXPECT_EQ(far.primitiveCount, 32u * 45u);
    EXPECT_EQ(
        std::memcmp(sets[0].ranges[0].draws[0].constants.data(), waves.GetStates().data() + 64, 45 * sizeof(WaveState)),
        0);
}

// The world view's number (64) is not a set flag: it would discard the waves' depth target.
TEST_F(CoastalWaveRenderTest, TheViewsNumberLeavesTheSetsTargetsAlone)
{
    constexpr uint32_t kTargetBits = Graphics::kSetClearDepth | Graphics::kSetClearTargets |
                                     Graphics::kSetClearStencil | Graphics::kSetDiscardDepth |
                                     Graphics::kSetDiscardTargets;
    view.viewId = 64;
    const std::vector<GraphicsTest::RecordedSet> sets = Frame(0.0f, 500.0f);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].flags & kTargetBits, 0u);
}

TEST_F(CoastalWaveRenderTest, NothingIsDrawnWhileOffOrBeforeTheDrawStates)
{
    view.visibleRegion = {0.0f, -100.0f, 500.0f, 100.0f};
    const uint16_t constants[4] = {11, 12, 13, 14};
    EXPECT_EQ(waves.Render(view, constants), 0u) << "no draw states yet";
    waves.CreateDrawStates(41, 42);
    EXPECT_EQ(waves.Render(view, constants), 1u);
    waves.ClearDrawStates();
    EXPECT_EQ(waves.Render(view, constants), 0u) << "an options change makes them again first";
    waves.SetEnabled(false);
    waves.CreateDrawStates(41, 42);
    EXPECT_EQ(waves.Render(view, constants), 0u);
}

TEST_F(CoastalWaveRenderTest, TheDeviceDrawsEachVisibleChunkWithTheWavesPipeline)
{
    // As at start-up: the registry's vertex formats, then the package; the waves made again.
    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
    waves.Shutdown();
    waves.Init();
    // A spare instance and technique set first: the waves' instance and set then have
    // different numbers, as in the program, and a draw carrying the set's number would read
    // another package's instance.
    const uint16_t spare = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 8);
    const uint16_t spareSet = Graphics::Renderer::CreateHandleSet(8, spare, nullptr, 0);
    ASSERT_NE(spareSet, 0);
    ASSERT_TRUE(waves.Load());
    waves.Create(&lines, nullptr, nullptr, nullptr, 7, {-1.0e9f, 1.0e9f, 1.0e9f});
    Graphics::RenderTextureDesc color;
    color.width = 64;
    color.height = 48;
    view.target.colorTarget = Graphics::Renderer::CreateRenderTexture(color, "Test Main", 0);
    Graphics::DepthTargetDesc depth;
    depth.width = 64;
    depth.height = 48;
    view.target.depthTarget = Graphics::Renderer::CreateDepthTarget(depth, 0);
    ASSERT_NE(view.target.colorTarget, 0);
    ASSERT_NE(view.target.depthTarget, 0);
    D3D12Test::TakeDrawLog();
    Graphics::SubmissionList::EndFrame();
    view.visibleRegion = {0.0f, -100.0f, 500.0f, 100.0f};
    waves.CreateDrawStates(41, 42);
    const uint16_t constants[4] = {11, 12, 13, 14};
    ASSERT_EQ(waves.Render(view, constants), 1u);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();

    // Chunk 0's 64 strips of 32 triangles, drawn through a pipeline the package made.
    size_t waveDraws = 0;
    for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
        if (entry.kind == D3D12Test::DrawLogEntry::DrawIndexed && entry.count == 3u * 32u * 64u)
        {
            ++waveDraws;
            EXPECT_NE(entry.pipeline, nullptr);
            EXPECT_EQ(entry.targetCount, 1u);
            EXPECT_NE(entry.depth, nullptr);
            EXPECT_EQ(entry.vertexBuffer.StrideInBytes, sizeof(WaveVertex));
        }
    EXPECT_EQ(waveDraws, 1u);
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
    Graphics::SubmissionList::EndFrame();
    Graphics::Renderer::ReleaseTexture(view.target.colorTarget);
    Graphics::Renderer::ReleaseDepthTarget(view.target.depthTarget);
    Graphics::Renderer::ReleaseHandleSet(spareSet);
    Graphics::Renderer::ReleaseShaderPackageInstance(spare);
}
