/*
 * Checks the render globals through their public calls: the settings line written to the renderer
 * log, the handles and shadow switch taken from the current lighting, and the time-of-day table
 * filled from its keyframes. Each test installs a lighting of its own and drives PerFrame by hand
 * where frames matter. The lighting and the debug settings are process-wide, so the fixture puts
 * them back after each test.
 */
#include "Graphics/Common/RenderGlobals.h"

#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/Tests/RendererLogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A lighting whose keyframes the test sets.
class ListedLighting final : public RenderGlobalsLighting
{
public:
    // Five different values, so a handle returned in the wrong field shows up in the test.
    RenderGlobalsLightingHandles GetLightingHandles() const override { return {1, 2, 3, 4, 5}; }
    bool AreShadowsEnabled() const override { return shadows; }
    uint32_t GetKeyframeGeneration() const override { return generation; }
    std::vector<RenderDebugSettings::TimeOfDayConfig> ListKeyframes() const override
    {
        ++lists;
        return keyframes;
    }

    bool shadows = false;
    uint32_t generation = 0;
    std::vector<RenderDebugSettings::TimeOfDayConfig> keyframes;
    // Counts the calls of ListKeyframes, which is const, hence mutable.
    mutable int lists = 0;
};

class RenderGlobalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLighting = RenderGlobals::GetLighting();
        m_log = std::make_unique<CommonTest::RendererLogLines>();
    }
    // A test's lighting is a local of its body and is already gone here, so the global pointer has
    // to go back to the earlier one before anything uses it again.
    void TearDown() override
    {
        m_log.reset();
        RenderGlobals::SetLighting(m_previousLighting);
        GetRenderDebugSettings() = RenderDebugSettings{};
    }
    std::vector<std::string> LogLines() const { return m_log->Lines(); }

    RenderGlobalsLighting* m_previousLighting = nullptr;
    std::unique_ptr<CommonTest::RendererLogLines> m_log;
};

TEST_F(RenderGlobalsTest, TheSettingsLineReportsTheSettingsInEffect)
{
    GraphicsOptions settings = GraphicsOptions::LowProfile();
    settings.performanceImpact = 3;
    settings.memoryImpact = 1;
    settings.shadowsEnabled = true;
    settings.shadowmapResolution = 2048;
    settings.overlayResolution = 1024;
    settings.aoEnabled = false;
    settings.leaderQuality = 2;
    RenderGlobals::ReportSettings(settings);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The search text stops before the fog mask value, and the next one before the AO size: the
    // test does not set these, so it does not pin them.
    EXPECT_NE(lines[0].find("\t Render settings: PerformanceImpact 3, MemoryImpact 1, MSAA 1/0, shadows 1 at 2048, "
                            "overlay 1024, fog mask "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(", AO 0 at "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(", leaders 2\r\n"), std::string::npos) << lines[0];
    EXPECT_EQ(RenderGlobals::GetSettings().shadowmapResolution, 2048);
    EXPECT_EQ(RenderGlobals::GetSettings().leaderQuality, 2);
}

TEST_F(RenderGlobalsTest, TheLightingsHandlesAndShadowSwitchAreTheRenderGlobals)
{
    RenderGlobals::SetLighting(nullptr);
    const RenderGlobalsLightingHandles none = RenderGlobals::GetLightingHandles();
    EXPECT_EQ(none.shadowMap + none.opacityShadowMap + none.beckmanLUT + none.ggxLUT + none.shadowDepthTarget, 0);
    EXPECT_FALSE(RenderGlobals::AreShadowsOn());

    ListedLighting lighting;
    RenderGlobals::SetLighting(&lighting);
    const RenderGlobalsLightingHandles handles = RenderGlobals::GetLightingHandles();
    EXPECT_EQ(handles.shadowMap, 1);
    EXPECT_EQ(handles.opacityShadowMap, 2);
    EXPECT_EQ(handles.beckmanLUT, 3);
    EXPECT_EQ(handles.ggxLUT, 4);
    EXPECT_EQ(handles.shadowDepthTarget, 5);
    EXPECT_FALSE(RenderGlobals::AreShadowsOn());
    // Changed after SetLighting with no further call, so the switch must be read from the lighting
    // on each query, not copied when it is set.
    lighting.shadows = true;
    EXPECT_TRUE(RenderGlobals::AreShadowsOn());
}

TEST_F(RenderGlobalsTest, TheTimeOfDayConfigurationsFollowTheKeyframesOncePerReload)
{
    ListedLighting lighting;
    lighting.keyframes = {{11, "Dawn"}, {22, "Dusk"}};
    RenderGlobals::SetLighting(&lighting);
    RenderGlobals::PerFrame();
    // A reference, so the later checks see what each PerFrame does to the same table.
    const RenderDebugSettings& settings = GetRenderDebugSettings();
    ASSERT_EQ(settings.timeOfDayConfigs.size(), 2u);
    EXPECT_EQ(settings.timeOfDayConfigs[1].name, "Dusk");
    ASSERT_NE(settings.FindTimeOfDayConfig(22), nullptr);
    EXPECT_EQ(settings.FindTimeOfDayConfig(22)->name, "Dusk");
    EXPECT_EQ(settings.FindTimeOfDayConfig(33), nullptr);
    // No reload: the frames leave the table alone.
    const int lists = lighting.lists;
    // Compared with the count after the first frame rather than with 1, so the test does not fix
    // how often that frame lists.
    RenderGlobals::PerFrame();
    RenderGlobals::PerFrame();
    EXPECT_EQ(lighting.lists, lists);
    // A reload: the next frame lists again.
    lighting.keyframes = {{33, "Noon"}};
    // The generation, here going from 0 to 1, is what announces a reload; new keyframes alone
    // would go unnoticed, since unchanged frames never call ListKeyframes.
    ++lighting.generation;
    RenderGlobals::PerFrame();
    // One entry, not three: a reload replaces the table instead of adding to it.
    ASSERT_EQ(settings.timeOfDayConfigs.size(), 1u);
    EXPECT_EQ(settings.timeOfDayConfigs[0].hash, 33u);
    // Without a lighting there is nothing to list.
    RenderGlobals::SetLighting(nullptr);
    RenderGlobals::PerFrame();
    EXPECT_TRUE(settings.timeOfDayConfigs.empty());
}
} // namespace
