// A movie through the compiled shader package on the software device: the conversion of its
// planes and the fitted blit leave the clip's BT.601 colours on the back buffer, with black bars.
#include "D3D12/D3D12Test.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Movie/MovieBlitter.h"
#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 64, kHeight = 48;

struct Bar
{
    float rgb[3];
};

// The limited-range bars of bars8.y4m, left to right, from the script's BT.601 table.
std::vector<Bar> LimitedBars()
{
    std::ifstream table(std::string(MOVIE_TEST_MOVIES_DIR) + "/bars.txt");
    std::vector<Bar> bars;
    std::string range;
    int y = 0, cr = 0, cb = 0;
    Bar bar{};
    while (table >> range >> y >> cr >> cb >> bar.rgb[0] >> bar.rgb[1] >> bar.rgb[2])
        if (range == "limited")
            bars.push_back(bar);
    return bars;
}

class MoviePictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("MoviePicture", &Window::DefWindowProc));
        Graphics::Renderer::StartupParams description;
        description.windowed = 1;
        description.width = kWidth;
        description.height = kHeight;
        description.window = Window::CreateWindowEx(0, "MoviePicture", u"t", Window::WS_POPUP, 0, 0, kWidth, kHeight);
        ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(MOVIE_SHADER_PACKAGE_DIR));
        MovieCodec::SetStepMode(true);
        Movie_Init();
    }
    void TearDown() override
    {
        Movie_Shutdown();
        MovieCodec::SetStepMode(false);
        Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
    }
};

TEST_F(MoviePictureTest, TheFittedFrameShowsTheClipsColoursBetweenBlackBars)
{
    const std::vector<Bar> bars = LimitedBars();
    ASSERT_EQ(bars.size(), 4u);
    MovieInfo info;
    MovieHandle* movie =
        Movie_Open(info, Platform::Utf8ToUtf16(std::string(MOVIE_TEST_MOVIES_DIR) + "/bars8.y4m").c_str(), nullptr, 0);
    ASSERT_NE(movie, nullptr);
    MovieBlitter blitter;
    blitter.Init(1, 0);
    D3D12Test::TakeDrawLog();
    Movie_Tick();
    blitter.Blit(0, info.texture, MovieBlitter::kFit);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();
    const std::vector<D3D12Test::DrawLogEntry> draws = D3D12Test::TakeDrawLog();
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << "device error: " << error;
    ASSERT_EQ(draws.size(), 2u) << "the conversion, then the blit";
    std::vector<uint32_t> texels(kWidth * kHeight);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(draws[1].targets[0], 0, texels.data(), texels.size() * 4));
    const auto channel = [](uint32_t texel, int i) { return float((texel >> (8 * i)) & 0xFF); };
    // 64 x 36 on 64 x 48: six rows of black above and below the picture; its first, middle and
    // last rows (the last row of each plane is uploaded too) hold the bars.
    for (uint32_t y : {0u, 5u, 42u, 47u})
        EXPECT_EQ(texels[y * kWidth + 8] & 0xFFFFFFu, 0u) << "row " << y;
    for (uint32_t y : {6u, 24u, 41u})
        for (uint32_t b = 0; b < 4; ++b)
        {
            const uint32_t x = 16 * b + 8;
            const uint32_t texel = texels[y * kWidth + x];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(channel(texel, i), std::clamp(bars[b].rgb[i], 0.0f, 255.0f), 2.0f)
                    << "bar " << b << " row " << y << " channel " << i << std::hex << " texel " << texel;
        }
    blitter.Release();
    Movie_Close(movie);
    Movie_Tick();
    Graphics::Renderer::IncFrame();
}
} // namespace
