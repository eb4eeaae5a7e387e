// The depth resolves through the compiled shader package on the software device: the resolved
// depth read back against the view distance a perspective projection stores, worked out here
// from the clip range alone.
#include "Graphics/Scene/Lighting/DepthResolver.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace DepthResolvePictureTests
{
constexpr uint32_t kWidth = 8, kHeight = 4;
constexpr uint32_t kDepthMax = 0xFFFFFF;

// The view distance over the far clip distance of a stored depth d in [0, 1], for a projection
// that stores near at 0 and far at 1: z = near far / (far - d (far - near)).
double ViewDistanceOverFar(double d, double nearClip, double farClip)
{
    return nearClip / (farClip - d * (farClip - nearClip));
}

class DepthResolvePictureTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        Graphics::DepthTargetDesc depth;
        depth.width = kWidth;
        depth.height = kHeight;
        for (uint16_t* target : {&first, &source, &resolved})
            *target = Graphics::Renderer::CreateDepthTarget(depth, 0);
        firstTexture = Graphics::Renderer::CreateTextureFromDepthTarget(first, "First");
        sourceTexture = Graphics::Renderer::CreateTextureFromDepthTarget(source, "Source");
        Graphics::RenderTextureDesc colourDesc;
        colourDesc.width = kWidth;
        colourDesc.height = kHeight;
        colour = Graphics::Renderer::CreateRenderTexture(colourDesc, "Refraction", 0);
        Graphics::CommandStreamDesc clearDesc = {};
        clearDesc.commandSets = 4;
        clears = Graphics::CommandStream::Create(clearDesc, 0);
        ASSERT_TRUE(first && source && resolved && firstTexture && sourceTexture && colour && clears);
        ASSERT_TRUE(resolver.Create(4));
        undrawn = D3D12Test::GetUndrawnReferenceCount();
        WriteSourceDepths();
    }
    void TearDown() override
    {
        resolver.Destroy();
        Graphics::SubmissionList::EndFrame();
        if (clears)
            Graphics::CommandStream::Destroy(clears);
        for (uint16_t texture : {firstTexture, sourceTexture, colour})
            Graphics::Renderer::ReleaseTexture(texture);
        for (uint16_t target : {first, source, resolved})
            Graphics::Renderer::ReleaseDepthTarget(target);
        WorldViewRendererTest::TearDown();
    }

    // The frame's draws after the clears and the pass.
    template <typename Pass> std::vector<D3D12Test::DrawLogEntry> Run(Pass pass)
    {
        static constexpr float kColour[4] = {0.2f, 0.4f, 0.6f, 0.0f};
        D3D12Test::TakeDrawLog();
        clears->Submit(clears->ClearDS(resolved, 0.5f, 0));
        clears->Submit(clears->ClearRT(colour, kColour));
        pass();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        return D3D12Test::TakeDrawLog();
    }

    // The source's depths vary across it: a plain resolve of a cleared target finds the source's
    // resource in the draw log, whose texels are then written directly (0 at the top-left
    // corner, the far plane in the last column).
    void WriteSourceDepths()
    {
        const std::vector<D3D12Test::DrawLogEntry> log = Run([&] {
            clears->Submit(clears->ClearDS(first, 1.0f, 0));
            resolver.ResolveDepth(source, firstTexture, 1);
        });
        ASSERT_EQ(log.size(), 1u) << "the plain resolve draws";
        ASSERT_NE(log[0].depth, nullptr);
        std::vector<uint32_t> texels(kWidth * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                depths.push_back(x + 1 == kWidth ? 1.0 : double(y * kWidth + x) / (kWidth * kHeight));
                texels[y * kWidth + x] = 0x5A000000u | uint32_t(std::lround(depths.back() * kDepthMax));
            }
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(log[0].depth, 0, texels.data(), texels.size() * 4));
    }

    // The resolved target's 24-bit depths after the draw.
    std::vector<uint32_t> ReadDepths(const D3D12Test::DrawLogEntry& entry)
    {
        std::vector<uint32_t> texels(kWidth * kHeight);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.depth, 0, texels.data(), texels.size() * 4));
        for (uint32_t& texel : texels)
            texel &= kDepthMax;
        return texels;
    }

    Lighting::DepthResolver resolver;
    uint16_t first = 0, source = 0, resolved = 0, firstTexture = 0, sourceTexture = 0, colour = 0;
    Graphics::CommandStream* clears = nullptr;
    std::vector<double> depths; // the source's, row by row
    uint64_t undrawn = 0;
};

TEST_F(DepthResolvePictureTest, TheLinearResolvesWriteTheViewDistanceOverTheFarClipDistance)
{
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float size[2] = {float(kWidth), float(kHeight)};
    struct Case
    {
        const char* name;
        bool refract;
        float nearClip, farClip;
    };
    for (const Case& c :
         {Case{"linear, near 1 far 101", false, 1.0f, 101.0f}, Case{"linear, near 10 far 5000", false, 10.0f, 5000.0f},
          Case{"refraction, near 2 far 40", true, 2.0f, 40.0f}})
    {
        SCOPED_TRACE(c.name);
        const std::vector<D3D12Test::DrawLogEntry> log = Run([&] {
            if (c.refract)
                resolver.ResolveLinearDepthRefract(resolved, colour, sourceTexture, size, c.nearClip, c.farClip, 1,
                                                   matrix);
            else
                resolver.ResolveLinearDepth(resolved, sourceTexture, c.nearClip, c.farClip, 1);
        });
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].targetCount, c.refract ? 1u : 0u);
        const std::vector<uint32_t> texels = ReadDepths(log[0]);
        for (uint32_t i = 0; i < texels.size(); ++i)
        {
            const double expected = ViewDistanceOverFar(depths[i], c.nearClip, c.farClip) * kDepthMax;
            EXPECT_NEAR(double(texels[i]), expected, 2.0) << "texel " << i << " of depth " << depths[i];
        }
        // The near plane's texel: near over far; the far plane's: 1.
        EXPECT_NEAR(double(texels[0]) / kDepthMax, c.nearClip / c.farClip, 1e-6);
        EXPECT_EQ(texels[kWidth - 1], kDepthMax);
        if (!c.refract)
            continue;
        // The refraction mask in alpha, the colour under it kept.
        std::vector<uint32_t> rgba(kWidth * kHeight);
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(log[0].targets[0], 0, rgba.data(), rgba.size() * 4));
        for (uint32_t i = 0; i < rgba.size(); ++i)
        {
            const uint32_t alpha = depths[i] < 1.0 ? 0xFFu : 0u;
            EXPECT_EQ(rgba[i], (alpha << 24) | 0x996633u) << std::hex << "texel " << i << ": " << rgba[i];
        }
    }
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

// A multisampled source (shader set 9): each pass of it, here at 4 samples all cleared alike,
// resolves as the single-sampled one does.
TEST_F(DepthResolvePictureTest, AMultisampledSourceResolvesThroughTheMultisampledSet)
{
    const D3D12Test::MultisampledAdapter multisampled;
    Graphics::DepthTargetDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.samples = 4;
    const uint16_t msDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
    const uint16_t msTexture = msDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(msDepth, "Samples") : 0;
    ASSERT_TRUE(msDepth && msTexture);
    constexpr float kStored = 0.75f, kNear = 1.0f, kFar = 101.0f;
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float size[2] = {float(kWidth), float(kHeight)};
    const double linear = ViewDistanceOverFar(kStored, kNear, kFar);
    const struct
    {
        const char* name;
        std::function<void()> pass;
        double expected;
    } cases[] = {
        {"linear", [&] { resolver.ResolveLinearDepth(resolved, msTexture, kNear, kFar, 4); }, linear},
        {"plain", [&] { resolver.ResolveDepth(resolved, msTexture, 4); }, kStored},
        {"refraction",
         [&] { resolver.ResolveLinearDepthRefract(resolved, colour, msTexture, size, kNear, kFar, 4, matrix); },
         linear},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<D3D12Test::DrawLogEntry> log = Run([&] {
            clears->Submit(clears->ClearDS(msDepth, kStored, 0));
            c.pass();
        });
        ASSERT_EQ(log.size(), 1u);
        for (uint32_t texel : ReadDepths(log[0]))
            EXPECT_NEAR(double(texel), c.expected * kDepthMax, 2.0);
    }
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
    Graphics::Renderer::ReleaseTexture(msTexture);
    Graphics::Renderer::ReleaseDepthTarget(msDepth);
}

// The plain resolve copies the stored depth, whatever the target held.
TEST_F(DepthResolvePictureTest, ThePlainResolveCopiesTheSourceDepth)
{
    const std::vector<D3D12Test::DrawLogEntry> log = Run([&] { resolver.ResolveDepth(resolved, sourceTexture, 0); });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].targetCount, 0u);
    const std::vector<uint32_t> texels = ReadDepths(log[0]);
    for (uint32_t i = 0; i < texels.size(); ++i)
        EXPECT_EQ(texels[i], uint32_t(std::lround(depths[i] * kDepthMax))) << "texel " << i;
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
}
} // namespace DepthResolvePictureTests
