// The blitter's and the sky's passes through the compiled shader package on the software
// device: the pixels they leave in their targets, read back from the draw's target.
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

namespace ScreenPassPictureTests
{
// A camera straight above a 60 x 40 map: the sky's frame covers what lies round the projected
// map and leaves the map's own pixels alone; a camera over empty space gets the full screen.
// The sky's renderer and a 64 x 48 scene colour and depth target for it to draw into.
struct SkyScene
{
    static constexpr uint32_t kWidth = 64, kHeight = 48;
    SkyRenderer sky;
    uint16_t colour = 0, depth = 0;
    ZhqMatrixRow projection;

    SkyScene()
    {
        EXPECT_TRUE(sky.Create(2));
        Graphics::RenderTextureDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        colour = Graphics::Renderer::CreateRenderTexture(desc, "Scene", 0);
        Graphics::DepthTargetDesc depthDesc;
        depthDesc.width = kWidth;
        depthDesc.height = kHeight;
        depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
        ZhqMatrixRow::PerspectiveFov(projection, 1.0f, 64.0f / 48.0f, 1.0f, 10000.0f);
    }
    ~SkyScene()
    {
        sky.Release();
        Graphics::Renderer::ReleaseTexture(colour);
        Graphics::Renderer::ReleaseDepthTarget(depth);
    }
};

TEST_F(ScreenPassPictureTest, TheSkyFillsWhatTheMapLeavesUncovered)
{
    SkyScene scene;
    SkyRenderer& sky = scene.sky;
    const uint16_t colour = scene.colour, depth = scene.depth;
    ASSERT_TRUE(colour != 0 && depth != 0);
    const float skyColour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    static constexpr float kBlack[4] = {0, 0, 0, 1};

    ZhqMatrixRow view;
    const ZhqMatrixRow& projection = scene.projection;
    const float centre[3] = {0.0f, 0.0f, 0.0f}, size[2] = {60.0f, 40.0f};
    struct Case
    {
        const char* what;
        float cameraX;
        bool centreIsSky;
    };
    const Case cases[] = {{"over the map", 0.0f, false}, {"far beside the map", 5000.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZhqMatrixRow::LookAt(view, ZhqVector3{c.cameraX, 0.0f, 150.0f}, ZhqVector3{c.cameraX, 0.0f, 0.0f},
                             ZhqVector3{0.0f, 1.0f, 0.0f});
        D3D12Test::TakeDrawLog();
        clears->Submit(clears->ClearRT(source, skyColour));
        clears->Submit(clears->ClearRT(colour, kBlack));
        clears->Submit(clears->ClearDS(depth, 1.0f, 0)); // as the world frame clears it before the sky
        sky.Draw(view, projection, centre, size, colour, depth, source, 0, Sky::kDrawKeyBase);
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
        ASSERT_FALSE(texels.empty()) << "the sky drew nothing";
        constexpr uint32_t kSky = 0xFFFF9933u, kClear = 0xFF000000u;
        EXPECT_EQ(texels[0], kSky) << std::hex << texels[0];
        EXPECT_EQ(texels[64 * 48 - 1], kSky) << std::hex << texels[64 * 48 - 1];
        EXPECT_EQ(texels[24 * 64 + 32], c.centreIsSky ? kSky : kClear) << std::hex << texels[24 * 64 + 32];
    }
}

// The sky lies at the far plane and its pipeline tests depth: where something nearer stands (a
// model past the map's edge against the sky), the sky leaves its pixels, in both of its forms.
TEST_F(ScreenPassPictureTest, TheSkyIsHiddenByWhatStandsNearer)
{
    SkyScene scene;
    SkyRenderer& sky = scene.sky;
    const uint16_t colour = scene.colour, depth = scene.depth;
    ASSERT_TRUE(colour != 0 && depth != 0);
    constexpr uint32_t kWidth = SkyScene::kWidth, kHeight = SkyScene::kHeight;
    const float skyColour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    ZhqMatrixRow view;
    const ZhqMatrixRow& projection = scene.projection;
    // Far beside the map: the sky's frame covers the whole view.
    ZhqMatrixRow::LookAt(view, ZhqVector3{5000.0f, 0.0f, 150.0f}, ZhqVector3{5000.0f, 0.0f, 0.0f},
                         ZhqVector3{0.0f, 1.0f, 0.0f});
    const float centre[3] = {0.0f, 0.0f, 0.0f}, size[2] = {60.0f, 40.0f};
    // The nearer thing: a block of depth 0.5 (24-bit depth, stencil 0).
    constexpr uint32_t kBlock[4] = {20, 10, 40, 30}; // x0, y0, x1, y1
    constexpr uint32_t kNearer = 0x7FFFFFu, kFar = 0xFFFFFFu;
    const auto inBlock = [&](uint32_t x, uint32_t y) {
        return x >= kBlock[0] && x < kBlock[2] && y >= kBlock[1] && y < kBlock[3];
    };
    struct Case
    {
        const char* what;
        bool fullScreen;
    };
    for (const Case& c : {Case{"the frame round the map", false}, Case{"the full-screen form", true}})
    {
        SCOPED_TRACE(c.what);
        // Each frame: the colour cleared, the depth cleared to the far plane, then the sky.
        // The second frame writes the block into the cleared depth before the sky draws.
        ID3D12Resource* depthResource = nullptr;
        std::vector<uint32_t> texels(kWidth * kHeight), depths(kWidth * kHeight);
        for (int frame = 0; frame < 2; ++frame)
        {
            D3D12Test::TakeDrawLog();
            clears->Submit(clears->ClearRT(source, skyColour));
            clears->Submit(clears->ClearRT(colour, kBlack));
            clears->Submit(clears->ClearDS(depth, 1.0f, 0));
            if (frame == 1)
            {
                // The clears run before the block is written.
                Graphics::Renderer::SubmitFrame();
                Graphics::Renderer::IncFrame();
                D3D12Test::FlushQueues();
                ASSERT_NE(depthResource, nullptr);
                std::vector<uint32_t> block(kWidth * kHeight);
                for (uint32_t y = 0; y < kHeight; ++y)
                    for (uint32_t x = 0; x < kWidth; ++x)
                        block[y * kWidth + x] = inBlock(x, y) ? kNearer : kFar;
                ASSERT_TRUE(D3D12Test::WriteResourceBytes(depthResource, 0, block.data(), block.size() * 4));
                D3D12Test::TakeDrawLog();
            }
            if (c.fullScreen)
                sky.DrawFullScreen(view, projection, colour, depth, source, 0, Sky::kDrawKeyBase);
            else
                sky.Draw(view, projection, centre, size, colour, depth, source, 0, Sky::kDrawKeyBase);
            Graphics::Renderer::SubmitFrame();
            Graphics::Renderer::IncFrame();
            D3D12Test::FlushQueues();
            bool drawn = false;
            for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
                if (entry.targetCount == 1 && entry.depth != nullptr && !drawn)
                {
                    drawn = true;
                    depthResource = entry.depth;
                    EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, texels.data(), texels.size() * 4));
                    EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.depth, 0, depths.data(), depths.size() * 4));
                }
            ASSERT_TRUE(drawn) << "the sky drew nothing with the depth target";
        }
        constexpr uint32_t kSky = 0xFFFF9933u, kClear = 0xFF000000u;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const uint32_t i = y * kWidth + x;
                ASSERT_EQ(texels[i], inBlock(x, y) ? kClear : kSky) << std::hex << "at " << x << ", " << y;
                ASSERT_EQ(depths[i] & 0xFFFFFFu, inBlock(x, y) ? kNearer : kFar) << std::hex << "at " << x << ", " << y;
            }
    }
}
} // namespace ScreenPassPictureTests

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/BLPEntryResolver.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "Graphics/Scene/Tests/Fixtures/SkyArtPackage.h"

namespace ScreenPassPictureTests
{
// The art's "SkyBox" entry resolves in the sky's own registry after the sky art package of the
// run tree loaded there; the sky makes the entry's texture itself (the package does not) and
// draws it over the whole viewport.
TEST_F(ScreenPassPictureTest, TheSkyDrawsTheTextureOfItsPackageEntry)
{
    Sky& sky = Sky::Get();
    sky.Setup();
    ASSERT_EQ(AssetLibraryRegistry::Get().FindLibrary("SkyBoxTexture"), &sky.GetLibrary());
    LoaderTest::TempFolder folder;
    LoaderTest::WriteBytes(folder.File("sky.blp"), SkyArt::PackageFile());
    const std::u16string path = folder.Wide("sky.blp");
    const char16_t* list[] = {path.c_str()};
    BLP::PackageLoader loader;
    loader.LoadPackages(&sky.GetLibrary(), list, 1);
    loader.WaitForLoads();
    loader.CloseFiles();

    AssetObjects::ArtDefSet art;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument(
            "SkyBox",
            ArtTest::CollectionXml(
                "SkyBox", ArtTest::ElementXml("SkyPlane", "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName "
                                                          "text=\"SKY_PLAIN\"/><m_XLPClass text=\"SkyBoxTexture\"/>"
                                                          "<m_BLPPackage text=\"sky\"/><m_ParamName "
                                                          "text=\"SkyBoxTexture\"/></Element>")))},
        art));
    RegistryEntryResolver resolver(AssetLibraryRegistry::Get());
    AssetObjects::ResolvePackageEntries(art, resolver);
    sky.OnArtLoaded(art);
    ASSERT_NE(sky.GetTexture(), 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(sky.GetTexture(), record));
    EXPECT_EQ(record.width, 4u);

    // The sky's pipeline draws with the world's depth target, cleared to the far plane.
    Graphics::DepthTargetDesc depthDesc;
    depthDesc.width = depthDesc.height = 2 * kSide;
    const Graphics::DepthTargetHandle depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
    ASSERT_NE(depth, 0);
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const ZhqMatrixRow identity = ZhqMatrixRow::Identity();
    const std::vector<uint32_t> texels = Run(colour, [&] {
        clears->Submit(clears->ClearDS(depth, 1.0f, 0));
        sky.GetRenderer().DrawFullScreen(identity, identity, target, depth, sky.GetTexture(), 0, Sky::kDrawKeyBase);
    });
    Graphics::Renderer::ReleaseDepthTarget(depth);
    ASSERT_EQ(texels.size(), size_t(4 * kSide * kSide)) << "the sky drew nothing";
    const uint32_t expected =
        0xFF000000u | uint32_t(SkyArt::kColour[2]) << 16 | uint32_t(SkyArt::kColour[1]) << 8 | SkyArt::kColour[0];
    for (uint32_t texel : texels)
        EXPECT_EQ(texel, expected) << std::hex << texel;
    sky.Shutdown();
    loader.Shutdown();
    sky.GetLibrary().Clear();
}
} // namespace ScreenPassPictureTests
