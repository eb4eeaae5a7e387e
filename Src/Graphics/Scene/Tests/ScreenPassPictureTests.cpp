// The blitter's and the sky's passes through the compiled shader package on the software
// device: the pixels they leave in their targets.
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/Sky.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ScreenPassPictureTests
{
constexpr uint32_t kSide = 8;

class ScreenPassPictureTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        Graphics::RenderTextureDesc desc;
        desc.width = desc.height = kSide;
        source = Graphics::Renderer::CreateRenderTexture(desc, "Source", 0);
        // Twice the source's size: the blit scales rather than copying rows.
        desc.width = desc.height = 2 * kSide;
        target = Graphics::Renderer::CreateRenderTexture(desc, "Target", 0);
        Graphics::CommandStreamDesc clearDesc = {};
        clearDesc.commandSets = 4;
        clears = Graphics::CommandStream::Create(clearDesc, 0);
        ASSERT_TRUE(source != 0 && target != 0 && clears != nullptr);
        ASSERT_TRUE(blitter.Create(4));
    }
    void TearDown() override
    {
        blitter.Destroy();
        Graphics::SubmissionList::EndFrame();
        if (clears)
            Graphics::CommandStream::Destroy(clears);
        Graphics::Renderer::ReleaseTexture(source);
        Graphics::Renderer::ReleaseTexture(target);
        WorldViewRendererTest::TearDown();
    }
    // The source cleared to `colour`, the target to black, then the pass; the target's texels.
    template <typename Pass> std::vector<uint32_t> Run(const float colour[4], Pass pass)
    {
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        D3D12Test::TakeDrawLog();
        clears->Submit(clears->ClearRT(source, colour));
        clears->Submit(clears->ClearRT(target, kBlack));
        pass();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        std::vector<uint32_t> texels;
        for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
            if (entry.targetCount == 1 && texels.empty())
            {
                texels.resize(4 * kSide * kSide);
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, texels.data(), texels.size() * 4));
            }
        return texels;
    }

    Blitter blitter;
    uint16_t source = 0, target = 0;
    Graphics::CommandStream* clears = nullptr;
};

TEST_F(ScreenPassPictureTest, TheFinalBlitCarriesTheSourceAtItsExposure)
{
    const float colour[4] = {1.0f, 0.4f, 0.2f, 1.0f};
    struct Case
    {
        const char* what;
        float exposure;
        uint32_t expected; // ABGR in memory order
    };
    const Case cases[] = {
        {"unit exposure", 1.0f, 0xFF3366FFu},
        {"half exposure", 0.5f, 0xFF1A3380u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> texels =
            Run(colour, [&] { blitter.ApplyColorKeys(target, source, 0, nullptr, nullptr, c.exposure); });
        ASSERT_EQ(texels.size(), size_t(4 * kSide * kSide)) << "the blit drew nothing";
        for (uint32_t texel : texels)
            EXPECT_EQ(texel, c.expected) << std::hex << texel;
    }
}
} // namespace ScreenPassPictureTests

namespace ScreenPassPictureTests
{
TEST_F(ScreenPassPictureTest, TheFinalBlitReachesTheBackBuffer)
{
    const uint16_t backBuffer = Graphics::Renderer::GetBackBuffer();
    ASSERT_NE(backBuffer, 0u);
    const float colour[4] = {1.0f, 0.4f, 0.2f, 1.0f};
    // The frame's own size: the rows are copied as they are.
    Graphics::RenderTextureDesc desc;
    desc.width = 64;
    desc.height = 48;
    const uint16_t frame = Graphics::Renderer::CreateRenderTexture(desc, "Frame", 0);
    ASSERT_NE(frame, 0u);
    D3D12Test::TakeDrawLog();
    clears->Submit(clears->ClearRT(frame, colour));
    blitter.ApplyColorKeys(backBuffer, frame, 0, nullptr, nullptr, 1.0f);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();
    std::vector<uint32_t> texels;
    for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
        if (entry.targetCount == 1 && texels.empty())
        {
            texels.resize(64 * 48);
            EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, texels.data(), texels.size() * 4));
        }
    ASSERT_FALSE(texels.empty());
    EXPECT_EQ(texels[0], 0xFF3366FFu) << std::hex << texels[0];
    EXPECT_EQ(texels[64 * 48 - 1], 0xFF3366FFu) << std::hex << texels[64 * 48 - 1];
    Graphics::Renderer::ReleaseTexture(frame);
}
} // namespace ScreenPassPictureTests
