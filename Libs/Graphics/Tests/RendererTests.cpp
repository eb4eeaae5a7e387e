#include "Graphics/Image.h"
#include "Graphics/Renderer.h"
#include "Graphics/TgaEncoder.h"

#include "D3D12/D3D12Test.h"
#include "Platform/StandInTrace.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(RendererStandInTest, StartRenderReadBackAndShutDown)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    int64_t live = D3D12Test::GetLiveObjectCount();
    Platform::StandInTrace::Enable();

    Graphics::RendererDescription description;
    description.window = window;
    description.width = 64;
    description.height = 48;
    Graphics::Renderer::Test::SetStartupRefusals(1);
    EXPECT_NE(Graphics::Renderer::Startup(description), 0);
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
    EXPECT_EQ(Graphics::Renderer::GetCapabilities().gpuNodeCount, 1u);
    EXPECT_STREQ(Graphics::Renderer::GetCapabilities().description, "Aurevant Software Device");
    EXPECT_FALSE(Graphics::Renderer::IsFullScreen());
    EXPECT_TRUE(Graphics::Renderer::LoadShaderPackage("."));

    Graphics::RenderTextureDesc color{.width = 64, .height = 48, .samples = 4, .format = 24};
    Graphics::TextureHandle primary = Graphics::Renderer::CreateRenderTexture(color, "PrimaryColor", 0);
    Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget({.width = 64, .height = 48, .samples = 4}, 1);
    Graphics::TextureHandle view = Graphics::Renderer::CreateTextureFromDepthTarget(depth, "PrimaryDepth");
    EXPECT_NE(primary, 0);
    EXPECT_NE(depth, 0);
    EXPECT_NE(view, 0);
    EXPECT_EQ(Graphics::Renderer::CreateTextureFromDepthTarget(primary, "NotADepthBuffer"), 0);
    EXPECT_EQ(Graphics::Renderer::CreateRenderTexture({.width = 0, .height = 48}, "Empty", 0), 0);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 3u);

    Graphics::Renderer::RenderFrame();
    Graphics::Image image;
    ASSERT_TRUE(Graphics::Renderer::ReadTexture(Graphics::Renderer::GetBackBuffer(), image));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    ASSERT_TRUE(Graphics::Renderer::ConvertImage(image, 28));
    EXPECT_EQ(image.pixels[3], 255); // cleared to opaque black
    EXPECT_FALSE(Graphics::Renderer::ReadTexture(primary, image)); // multisampled
    EXPECT_TRUE(Graphics::Renderer::Present());
    Graphics::Renderer::AdvanceFrame();
    EXPECT_EQ(Graphics::Renderer::GetFrameNumber(), 1u);
    EXPECT_TRUE(Graphics::Renderer::ResizeBackBuffer(32, 32));
    D3D12Test::SetFailure(D3D12Test::Failure::Present, true);
    EXPECT_FALSE(Graphics::Renderer::Present());
    D3D12Test::SetFailure(D3D12Test::Failure::Present, false);

    Graphics::Renderer::ReleaseTexture(view);
    Graphics::Renderer::ReleaseTexture(primary);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
    Graphics::Renderer::Shutdown();
    EXPECT_FALSE(Graphics::Renderer::IsStarted());
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);

    std::vector<std::string> trace = Platform::StandInTrace::Take();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "Renderer Startup 64x48 windowed=1");
    EXPECT_EQ(trace[1], "Renderer Startup refused");
    EXPECT_EQ(trace.back(), "Renderer Shutdown");
    Platform::StandInTrace::Disable();
    Window::ResetForTests();
}

TEST(RendererStandInTest, MsaaCountsAndQualities)
{
    struct Case
    {
        int32_t in;
        bool ok;
        int32_t out;
    };
    const Case counts[] = {{1, true, 1}, {2, true, 2}, {3, true, 2}, {4, true, 4}, {8, true, 8},
                           {16, true, 8}, {INT32_MAX, true, 8}, {0, false, 0}, {-1, false, -1}};
    for (const Case& c : counts)
    {
        int32_t count = c.in;
        EXPECT_EQ(Graphics::Renderer::ValidateMSAASampleCount(24, count), c.ok) << c.in;
        EXPECT_EQ(count, c.out) << c.in;
    }
    int32_t quality = 0;
    EXPECT_TRUE(Graphics::Renderer::ValidateMSAAQualityLevel(45, 4, quality));
    quality = 1;
    EXPECT_FALSE(Graphics::Renderer::ValidateMSAAQualityLevel(45, 4, quality));
    quality = -1;
    EXPECT_FALSE(Graphics::Renderer::ValidateMSAAQualityLevel(24, 1, quality));
    quality = 0;
    EXPECT_FALSE(Graphics::Renderer::ValidateMSAAQualityLevel(24, 3, quality));
}

TEST(TgaEncoderTest, HeaderAndTexelOrder)
{
    Graphics::Image image;
    image.width = 2;
    image.height = 1;
    image.format = 28;
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> out;
    ASSERT_TRUE(Graphics::EncodeTGA(image, 0, out));
    const std::vector<uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28,
                                           3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(out, expected);

    image.pixels.pop_back(); // lying size
    EXPECT_FALSE(Graphics::EncodeTGA(image, 0, out));
    image.pixels.push_back(0);
    image.format = 24;
    EXPECT_FALSE(Graphics::EncodeTGA(image, 0, out));
    image.format = 28;
    image.width = 70000;
    EXPECT_FALSE(Graphics::EncodeTGA(image, 0, out));
}
} // namespace

namespace
{
TEST(RendererStandInTest, RenderTexturesResolveMipsSamplesAndViews)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    Graphics::RendererDescription description;
    description.window = window;
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);

    struct Case
    {
        uint32_t width, height, mips, samples, quality, flags;
        uint32_t wantMips, wantSamples, wantQuality;
        bool unorderedAccess;
    };
    constexpr uint32_t kHighest = Graphics::kHighestSupported;
    const Case cases[] = {
        {1024, 512, 0, 0, 0, 0, 11, 1, 0, true}, // full chain, one sample
        {256, 256, 1, 1, 0, 0, 1, 1, 0, false},  // one mip, no unordered access
        {256, 256, 2, 1, 0, 0, 2, 1, 0, true},   // mips are written by compute passes
        {256, 256, 1, 1, 0, 2, 1, 1, 0, true},   // flag bit 1 asks for it
        {64, 64, 1, kHighest, kHighest, 0, 1, 8, 0, false},
        {64, 64, 1, 4, kHighest, 0, 1, 4, 0, false},
        {64, 64, 1, 1, 3, 0, 1, 1, 0, false}, // quality only with several samples
    };
    std::vector<Graphics::TextureHandle> made;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " mips " << test.mips
                                        << " samples " << test.samples << " flags " << test.flags);
        Graphics::RenderTextureDesc desc{.width = test.width,
                                         .height = test.height,
                                         .mipCount = test.mips,
                                         .samples = test.samples,
                                         .quality = test.quality};
        const Graphics::TextureHandle texture =
            Graphics::Renderer::CreateRenderTexture(desc, "Target", test.flags);
        ASSERT_NE(texture, 0);
        made.push_back(texture);
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record));
        EXPECT_EQ(record.mipCount, test.wantMips);
        EXPECT_EQ(record.sampleCount, test.wantSamples);
        EXPECT_EQ(record.sampleQuality, test.wantQuality);
        EXPECT_EQ(record.unorderedAccess, test.unorderedAccess);
        EXPECT_EQ(record.writable, 1);
    }
    // More mips than the size has are refused.
    EXPECT_EQ(Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4, .mipCount = 4}, "Deep", 0),
              0);

    // A view of mip 2 of a 256x256 chain records 64x64 and the mips below it.
    Graphics::RenderTextureDesc chain{.width = 256, .height = 256, .mipCount = 0, .arraySize = 2};
    const Graphics::TextureHandle source = Graphics::Renderer::CreateRenderTexture(chain, "Chain", 0);
    ASSERT_NE(source, 0);
    const Graphics::TextureHandle view =
        Graphics::Renderer::CreateTextureView(source, {.firstSlice = 1, .sliceCount = 1, .firstMip = 2});
    ASSERT_NE(view, 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    EXPECT_EQ(record.width, 64u);
    EXPECT_EQ(record.height, 64u);
    EXPECT_EQ(record.mipCount, 7u);
    EXPECT_EQ(record.arrayLayers, 1u);
    struct Bad
    {
        Graphics::TextureViewDesc desc;
        const char* what;
    };
    const Bad bad[] = {{{.firstMip = 9}, "mip past the chain"},
                       {{.firstSlice = 2}, "slice past the array"},
                       {{.firstSlice = 1, .sliceCount = 2}, "slices past the array"},
                       {{.sliceCount = 0}, "no slice"},
                       {{.firstMip = 2, .mipCount = 8}, "mips past the chain"}};
    for (const Bad& test : bad)
        EXPECT_EQ(Graphics::Renderer::CreateTextureView(source, test.desc), 0) << test.what;
    EXPECT_EQ(Graphics::Renderer::CreateTextureView(0, {}), 0);
    // A texture over a depth target records the target's format, size, samples and layers.
    const Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget({.width = 32, .height = 16, .arraySize = 0, .samples = 4}, 1);
    const Graphics::TextureHandle depthView =
        Graphics::Renderer::CreateTextureFromDepthTarget(depth, "Depth");
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(depthView, record));
    EXPECT_EQ(record.format, 45u);
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(record.height, 16u);
    EXPECT_EQ(record.sampleCount, 4u);
    EXPECT_EQ(record.arrayLayers, 1u);
    EXPECT_EQ(record.writable, 1);
    Graphics::Renderer::ReleaseTexture(depthView);
    Graphics::Renderer::ReleaseDepthTarget(depth);

    // The view keeps the shared resource alive after the source goes.
    Graphics::Renderer::ReleaseTexture(source);
    EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    Graphics::Renderer::ReleaseTexture(view);
    for (Graphics::TextureHandle texture : made)
        Graphics::Renderer::ReleaseTexture(texture);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
    Graphics::Renderer::Shutdown();
    Window::ResetForTests();
}
} // namespace
