// The renderer started with the package compiled from our own shader sources (Data/Shaders): it
// is accepted, every pipeline of every method is created on the software device, and no device
// error is left (the fixture checks at tear-down).
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/Pipelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace
{
class CompiledShaderPackageTest : public StartedRendererTest
{
};

// The same on an adapter that draws multisampled targets from the renderer's start.
class MultisampledCompiledShaderPackageTest : public StartedRendererTest
{
protected:
    const D3D12Test::MultisampledAdapter m_Multisampled;
};

// The shipped package loaded again under a log capture: every pipeline numbered within the
// table (no refused index), each created, at the sample counts the device makes its targets
// with; the room left is recorded with the test's result.
void ExpectTheShippedPackageFitsThePipelineTable(uint8_t mostSamples)
{
    using namespace Graphics::Internal;
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));
    EXPECT_EQ(log.CountContaining("more than"), 0u);
    // The counter hands out indices below capacity - 1; the next one to hand out is the count.
    const uint32_t count = GetGraphicsPipelineCount();
    ASSERT_LT(count, kMaxGraphicsPipelines - 1);
    uint8_t most = 0;
    for (uint32_t index = 1; index < count; ++index)
    {
        ASSERT_NE(GetGraphicsPipeline(index), nullptr) << index;
        most = std::max(most, uint8_t(GetPipelineKey(index) >> 48));
    }
    EXPECT_EQ(most, mostSamples);
    ::testing::Test::RecordProperty("pipelines", int(count - 1));
    ::testing::Test::RecordProperty("room", int(kMaxGraphicsPipelines - 1 - count));
}

TEST_F(CompiledShaderPackageTest, TheShippedPackageFitsThePipelineTableWithSingleSampledPipelinesOnly)
{
    ExpectTheShippedPackageFitsThePipelineTable(1);
}

TEST_F(MultisampledCompiledShaderPackageTest, TheShippedPackageFitsThePipelineTableWithEverySampleCount)
{
    ExpectTheShippedPackageFitsThePipelineTable(8);
    // The quad's method: the plain configuration at each of the four sample counts, the frame's
    // 10-bit one single-sampled only.
    const Graphics::Internal::MethodPipelineRange& quad = Graphics::Internal::GetMethodPipelineRange(0, 0);
    EXPECT_EQ(quad.last - quad.first + 1, 5u);
}

TEST_F(CompiledShaderPackageTest, EveryMethodGetsItsPipelines)
{
    // The quad's method: one template, its plain and 10-bit configurations; the software device
    // makes its targets single-sampled only, so one sample count each.
    const Graphics::Internal::MethodPipelineRange& quad = Graphics::Internal::GetMethodPipelineRange(0, 0);
    EXPECT_EQ(quad.last - quad.first + 1, 2u);
    // Every package the registry numbers has its methods (the menu's 23, the font's 5, ...).
    EXPECT_EQ(Graphics::Internal::GetShaderPackageMethodCount(73), 23u);
    EXPECT_EQ(Graphics::Internal::GetShaderPackageMethodCount(69), 5u);
    EXPECT_EQ(Graphics::Internal::GetShaderPackageMethodCount(74), 4u);
    EXPECT_EQ(Graphics::Internal::GetShaderPackageMethodCount(72), 6u);
    for (uint32_t package = 0; package < 78; ++package)
        EXPECT_GE(Graphics::Internal::GetShaderPackageMethodCount(package), 1u) << package;
    for (uint32_t index = 1; index < Graphics::Internal::GetGraphicsPipelineCount(); ++index)
        EXPECT_NE(Graphics::Internal::GetGraphicsPipeline(index), nullptr) << index;
}
// The UI line package (74) draws without a vertex buffer: the line control's points (method 2,
// point list), the line renderer's joints (method 1, line list) and segments (method 2, patches).
TEST_F(CompiledShaderPackageTest, UILineMethodsHaveTheTopologiesTheirDrawsUse)
{
    const auto has = [](uint32_t method, uint8_t topologyType) {
        const Graphics::Internal::MethodPipelineRange& range = Graphics::Internal::GetMethodPipelineRange(74, method);
        for (uint32_t index = range.first; index <= range.last; ++index)
        {
            const uint64_t key = Graphics::Internal::GetPipelineKey(index);
            if ((key & 0x3FF) == 74 && (key >> 10 & 0x3F) == method && (key >> 32 & 0xFF) == topologyType &&
                (key >> 56) == Graphics::Internal::kNoVertexFormat)
                return true;
        }
        return false;
    };
    const struct
    {
        uint32_t method;
        uint8_t topologyType; // 1 points, 2 lines, 3 triangles, 4 patches
    } kDraws[] = {{2, 1}, {1, 2}, {2, 4}, {3, 1}};
    for (const auto& draw : kDraws)
        EXPECT_TRUE(has(draw.method, draw.topologyType)) << draw.method << " " << int(draw.topologyType);
}

// Each particle pipeline has a configuration for what its steps bind: a set whose targets match
// none draws nothing. The shadow views draw into the opacity shadow map alone (no depth).
TEST_F(CompiledShaderPackageTest, TheParticlePipelinesMatchTheTargetsTheirStepsBind)
{
    constexpr uint32_t kRgba8 = 28, kTenBit = 24, kSrgb = 29, kOneChannel = 61, kD24S8 = 45;
    const struct
    {
        const char* what;
        uint32_t pipeline;
        uint32_t colour;
        uint32_t depth;
    } kSteps[] = {
        {"camera views, plain colour", 2, kRgba8, kD24S8},
        {"camera views, the frame's 10-bit colour", 16, kTenBit, kD24S8},
        {"overlay views", 3, kSrgb, 0},
        {"shadow views into the opacity shadow map", 18, kOneChannel, 0},
    };
    for (const auto& step : kSteps)
    {
        const Graphics::Internal::PipelineTemplate* pipeline = Graphics::Internal::GetPipelineTemplate(step.pipeline);
        ASSERT_NE(pipeline, nullptr) << step.what;
        EXPECT_GE(Graphics::FindFormatConfig(*pipeline, 1, &step.colour, step.depth, 1), 0) << step.what;
    }
}

// The flat overlays, the minimap and the depth resolves have configurations for what their sets
// bind: the overlays draw into their sRGB textures and the minimap into the UI's 10-bit frame
// target, none with depth; the plain and linear resolves into a depth target alone, the
// refraction resolve with the frame's resolved colour beside it.
// What a pass's sets bind: one colour target of the format, or none (kNoColour), and the depth
// format (0: no depth target).
constexpr uint32_t kNoColour = 0;
struct BoundTargets
{
    const char* what;
    uint32_t pipeline;
    uint32_t colour;
    uint32_t depth;
};
void ExpectEachPipelineMatchesItsSetsTargets(std::initializer_list<BoundTargets> sets)
{
    for (const BoundTargets& set : sets)
    {
        const Graphics::Internal::PipelineTemplate* pipeline = Graphics::Internal::GetPipelineTemplate(set.pipeline);
        ASSERT_NE(pipeline, nullptr) << set.what;
        EXPECT_GE(Graphics::FindFormatConfig(*pipeline, set.colour == kNoColour ? 0 : 1, &set.colour, set.depth, 1), 0)
            << set.what;
    }
}

TEST_F(CompiledShaderPackageTest, TheOverlayMinimapAndResolvePipelinesMatchTheTargetsTheirSetsBind)
{
    constexpr uint32_t kTenBit = 24, kSrgb = 29, kD24S8 = 45, kNone = kNoColour;
    ExpectEachPipelineMatchesItsSetsTargets({
        {"the minimap's frustum", 38, kTenBit, 0},
        {"the culture borders", 46, kSrgb, 0},
        {"the hex grid", 47, kSrgb, 0},
        {"the terrain's screen-space overlay", 51, kSrgb, 0},
        {"the plain and linear depth resolves", 21, kNone, kD24S8},
        {"the refraction depth resolve", 100, kTenBit, kD24S8},
    });
}
// The depth and opacity passes of the terrain and the models have configurations for what their
// sets bind: the terrain's shadow and ambient-occlusion depth and the models' (their 32-bit float
// depth targets), the blended models' depth pre-pass (the frame's main depth), each without a
// colour target; the models' opacity shadow map (one channel) without depth.
TEST_F(CompiledShaderPackageTest, TheDepthAndOpacityPipelinesMatchTheTargetsTheirSetsBind)
{
    constexpr uint32_t kOneChannel = 61, kD32 = 40, kD24S8 = 45, kNone = kNoColour;
    ExpectEachPipelineMatchesItsSetsTargets({
        {"the terrain's shadow pass", 66, kNone, kD32},
        {"the terrain's ambient-occlusion depth pass", 67, kNone, kD32},
        {"the models' ambient-occlusion depth and shadow passes", 69, kNone, kD32},
        {"the blended models' depth pre-pass", 69, kNone, kD24S8},
        {"the models' opacity shadow map", 71, kOneChannel, 0},
    });
}
} // namespace
