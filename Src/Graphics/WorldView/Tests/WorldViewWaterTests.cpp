// The water through the world view: made from the water plot map at create, its fades run
// by the "Water Update" job, its sets submitted in the frame, and released at shut-down.
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace WorldViewWaterTests
{
// Lakes on the rows from 3 down, land above; every plot seen.
class LakeHost : public FakeWorldViewHost
{
public:
    bool GetPlotInfo(int32_t, int32_t y, WorldViewPlotInfo& out) const override
    {
        out.terrain = 1;
        out.lake = y >= 3;
        return true;
    }
};

class WorldViewWaterTest : public WorldViewCoreTest
{
protected:
    void SetUp() override
    {
        WorldViewCoreTest::SetUp();
        m_Renderer.Start();
        Platform::JobManager::Init(2);
        m_Lakes.plotVisibility = 2;
        m_Settings.screenSpaceOverlayEnabled = true;
        WorldView_SetHost(&m_Lakes);
        ArtFixtures::AddDefaultTerrainEntries(m_Art.Blocks());
        ArtFixtures::AddDefaultWaterEntries(m_Art.Blocks());
        ASSERT_TRUE(m_Art.Load(ArtFixtures::DefaultWaterArt()));
    }
    void TearDown() override
    {
        WorldView_Unload();
        WaterLibrary::Get().ClearEntries();
        WaterContext::Get().SetBlockReader(nullptr);
        Graphics::SubmissionList::EndFrame();
        WorldViewCoreTest::TearDown();
        Platform::JobManager::Shutdown();
        m_Renderer.Stop();
    }
    // The art as the "Water" consumer's configure would hand it over.
    void ConfigureWater()
    {
        WaterLibrary::Get().Configure(m_Art.Set());
        WaterContext::Get().SetBlockReader(&m_Art);
    }
    std::map<std::string, uint32_t> Frame()
    {
        RenderView view;
        view.frameTime = 0.25f;
        // An orthographic view over the whole map.
        const WorldGrid& grid = State().createInfo.grid;
        const float x0 = grid.boundsMin.x, x1 = grid.boundsMax.x, y0 = grid.boundsMin.y, y1 = grid.boundsMax.y;
        view.projection.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
        view.projection.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
        view.projection.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
        view.projection.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.0f, 1.0f};
        WorldView_Render(0, view, WorldGrid{});
        const char* names[128] = {};
        uint32_t counts[128] = {};
        const uint32_t n = Graphics::Renderer::CountSubmittedSetNames(names, counts, 128);
        std::map<std::string, uint32_t> out;
        for (uint32_t i = 0; i < n && i < 128; ++i)
            out[names[i] ? names[i] : ""] = counts[i];
        m_Recorded = GraphicsTest::RecordedFrame::Read();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        return out;
    }
    static WorldViewCreateInfo WaterInfo()
    {
        WorldViewCreateInfo info = MakeCreateInfo(10, 8);
        info.waterHash = Platform::HashString("Standard");
        return info;
    }

    WorldViewTestRenderer m_Renderer;
    GraphicsTest::RecordedFrame m_Recorded;
    LakeHost m_Lakes;
    ArtFixtures::Fixture m_Art;
};

TEST_F(WorldViewWaterTest, TheMapsWaterIsCreatedDrawnFadedAndReleased)
{
    Load();
    ConfigureWater();
    // The game view sizes the visibility map before the creation.
    PlotVisibilityMap::Get().Create(10, 8);
    ASSERT_TRUE(WorldView_Create(WaterInfo()));
    const ::WaterContext& water = State().water.Context();
    ASSERT_TRUE(water.IsCreated());
    EXPECT_EQ(water.GetMaterialCounts(), (std::vector<uint32_t>{50})) << "the five lake rows";
    EXPECT_EQ(water.GetPlotMaterial(4, 2), -1);
    EXPECT_EQ(water.GetPlotMaterial(4, 3), 0);
    EXPECT_EQ(water.GetSurface().GetCells().Find(4, 5)->visible, 1) << "the plots the player sees";

    // The first frame regenerates the noise and masks, the next draws the water.
    std::map<std::string, uint32_t> first = Frame();
    EXPECT_EQ(first["CurlNoise"], 1u);
    EXPECT_EQ(first["MaskGeneration"], 1u);
    EXPECT_EQ(first.count("Water"), 0u);
    std::map<std::string, uint32_t> second = Frame();
    EXPECT_EQ(second.count("CurlNoise"), 0u);
    EXPECT_EQ(second["Water"], 2u) << "the lakes' bucket and the overlay's all-water list";
    // The surface binds the frame's lighting: the render globals' lighting view as L0 to L3
    // (the fixture's sets name no textures) and the environment view as L4.
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    const uint16_t lightingView = own.derived[WorldViewRenderTargets::kLightingView];
    const uint16_t environmentView = own.derived[WorldViewRenderTargets::kEnvironmentView];
    ASSERT_NE(lightingView, 0);
    ASSERT_NE(environmentView, 0);
    size_t surfaceDraws = 0;
    for (const GraphicsTest::RecordedSet& set : m_Recorded.sets)
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
                if (set.name == "Water" && set.stream == water.GetMainStream())
                {
                    ASSERT_NE(draw.record.state & Graphics::kStreamStateBit, 0u) << "the stream's own state";
                    const Graphics::DrawState& state =
                        static_cast<const Graphics::CommandStreamD3D12*>(set.stream)
                            ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                    // Slots 13 and 14 are L0 and L1, 8 is L3, 21 is L4.
                    EXPECT_EQ(state.textures[13], lightingView);
                    EXPECT_EQ(state.textures[14], lightingView);
                    EXPECT_EQ(state.textures[8], lightingView);
                    EXPECT_EQ(state.textures[21], environmentView);
                    EXPECT_EQ(state.textures[0], own.derived[0]) << "S0";
                    ++surfaceDraws;
                }
    EXPECT_EQ(surfaceDraws, 1u);

    // A plot leaving sight fades on the water job for half a second.
    State().water.SetPlotVisible(4, 5, false, 0.5f, 0.0f);
    RenderView view;
    view.frameTime = 0.3f;
    WorldView_Update(0, view);
    EXPECT_EQ(water.GetSurface().GetCells().Find(4, 5)->visible, 1);
    WorldView_Update(0, view);
    EXPECT_EQ(water.GetSurface().GetCells().Find(4, 5)->visible, 0);

    WorldView_Shutdown();
    EXPECT_FALSE(water.IsCreated());
    EXPECT_EQ(water.GetNoiseTexture(), 0);
    EXPECT_EQ(water.GetMaskTexture(), 0);
    EXPECT_EQ(water.GetSettingsHash(), 0u);
}

// The water samples the overlay target through its texture source: the world view's overlay
// list, registered as "OverlayTexture" in the render-resource registry; without the source it
// samples nothing.
TEST_F(WorldViewWaterTest, TheWaterFindsTheOverlayTargetThroughItsTextureSource)
{
    for (const bool registered : {true, false})
    {
        SCOPED_TRACE(registered);
        if (registered)
            RenderResourceRegistry::Create();
        Load();
        ConfigureWater();
        PlotVisibilityMap::Get().Create(10, 8);
        ASSERT_TRUE(WorldView_Create(WaterInfo()));
        const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
        ASSERT_NE(own.primaryOverlay, 0);
        const RenderResourceRegistry* registry = RenderResourceRegistry::Get();
        EXPECT_EQ(registry ? registry->Find("OverlayTexture") : nullptr, registered ? &State().overlayList : nullptr);
        Frame();
        Frame();
        size_t surfaceDraws = 0;
        for (const GraphicsTest::RecordedSet& set : m_Recorded.sets)
            for (const GraphicsTest::RecordedRange& range : set.ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    if (set.name == "Water" && set.stream == State().water.Context().GetMainStream())
                    {
                        const Graphics::DrawState& state =
                            static_cast<const Graphics::CommandStreamD3D12*>(set.stream)
                                ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                        EXPECT_EQ(state.textures[9], registered ? own.primaryOverlay : 0);
                        ++surfaceDraws;
                    }
        EXPECT_EQ(surfaceDraws, 1u);
        WorldView_Unload();
        RenderResourceRegistry::Destroy();
    }
}

TEST_F(WorldViewWaterTest, AMapWithoutItsWaterSettingsStaysDry)
{
    Load();
    ASSERT_TRUE(WorldView_Create(WaterInfo()));
    EXPECT_FALSE(State().water.Context().IsCreated());
    std::map<std::string, uint32_t> frame = Frame();
    EXPECT_EQ(frame.count("CurlNoise") + frame.count("MaskGeneration") + frame.count("Water"), 0u);
}
} // namespace WorldViewWaterTests
