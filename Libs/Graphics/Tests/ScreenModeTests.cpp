// Display modes, mode matching, MSAA validation and the screen-mode check, over the software
// device's outputs (D3D12Test::SetOutputs) and quality-level table.
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/D3D12/ScreenModes.h"
#include "Graphics/Renderer.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The tables below write these two formats as plain numbers: 28 is RGBA8 and 87 is BGRA8.
constexpr DXGI_FORMAT kRgba = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr DXGI_FORMAT kBgra = DXGI_FORMAT_B8G8R8A8_UNORM;

// Builds one output mode. The refresh rate is a fraction, so 60 and 1 mean 60 Hz, while 120000 and
// 1001 mean about 119.88 Hz. The defaults describe a progressive RGBA8 mode with no stated
// scaling, so a table row names only what matters to it.
DXGI_MODE_DESC Mode(UINT width, UINT height, UINT numerator, UINT denominator, DXGI_FORMAT format = kRgba,
                    DXGI_MODE_SCANLINE_ORDER order = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                    DXGI_MODE_SCALING scaling = DXGI_MODE_SCALING_UNSPECIFIED)
{
    return {width, height, {numerator, denominator}, format, order, scaling};
}

// Runs each test against a started renderer whose outputs and multisample levels the test may
// change. Those settings belong to the software device and not to the fixture, so they outlive a
// test unless they are reset.
class ScreenModeTest : public StartedRendererTest
{
protected:
    // Screen modes of an adapter that draws multisampled targets, from the renderer's start.
    const D3D12Test::MultisampledAdapter m_Multisampled;
    void TearDown() override
    {
        // The base class finishes with the renderer first; only then do the outputs and quality
        // levels go back to their defaults.
        StartedRendererTest::TearDown();
        D3D12Test::ResetOutputs();
        D3D12Test::ResetMultisampleQualityLevels();
    }
    // Replaces the whole set of outputs with a single one that has these modes.
    static void SetOneOutput(std::vector<DXGI_MODE_DESC> modes)
    {
        D3D12Test::OutputSetup output{u"Test", std::move(modes)};
        D3D12Test::SetOutputs(&output, 1);
    }
};

// Covers two queries over the same mode list: the default scanline order of a format, and the mode
// nearest to a request. The nearest mode need not match in size: with 1920x1080 as the sole mode,
// a request for 1280x720 gets that one.
TEST_F(ScreenModeTest, ScanlineOrderAndNearestModeFollowTheOutput)
{
    using Order = DXGI_MODE_SCANLINE_ORDER;
    constexpr Order kProgressive = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE;
    constexpr Order kUpper = DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST;
    constexpr Order kLower = DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST;
    struct Case
    {
        const char* what;
        std::vector<DXGI_MODE_DESC> modes;
        // The DXGI value: 0 unspecified, 1 progressive, 2 upper field first, 3 lower field first.
        // A mixture gives 0, and a format with no modes gives 1.
        uint32_t scanline;  // of format 28
        uint32_t askFormat; // the nearest-mode request (1280x720 at 60 Hz)
        bool found;
        uint32_t foundFormat;
        UINT foundWidth;
        // The log line expected exactly once, or null when the case checks none.
        const char* line;
    };
    const Case cases[] = {
        {"no modes of the format", {Mode(1280, 720, 60, 1, kBgra)}, 1, 87, true, 87, 1280, nullptr},
        {"all progressive", {Mode(1280, 720, 60, 1), Mode(800, 600, 60, 1)}, 1, 28, true, 28, 1280, nullptr},
        {"progressive and interlaced",
         {Mode(1280, 720, 60, 1, kRgba, kProgressive), Mode(1920, 1080, 60, 1, kRgba, kUpper)},
         0,
         28,
         true,
         28,
         1280,
         nullptr},
        {"all upper field first", {Mode(1920, 1080, 60, 1, kRgba, kUpper)}, 2, 28, true, 28, 1920, nullptr},
        {"all lower field first", {Mode(1920, 1080, 60, 1, kRgba, kLower)}, 3, 28, true, 28, 1920, nullptr},
        {"format without modes tries RGBA8 once",
         {Mode(1280, 720, 60, 1)},
         1,
         87,
         true,
         28,
         1280,
         "No display mode found for specified pixel format. Trying RGBA8 ..."},
        {"no mode in RGBA8 either",
         {Mode(1280, 720, 60, 1, DXGI_FORMAT_R10G10B10A2_UNORM)},
         1,
         87,
         false,
         0,
         0,
         "Renderer::GetNearestDXGIModeDesc(): Failed to get nearest DXGI mode!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetOneOutput(c.modes);
        EXPECT_EQ(Graphics::Internal::GetDefaultDXGIScanlineOrder(28), c.scanline);
        // Opened after the scanline query, so it holds just what the nearest-mode search writes.
        GraphicsTest::RendererLogCapture log;
        // Zeroed because the failing case expects format 0 and width 0 afterwards.
        DXGI_MODE_DESC found{};
        EXPECT_EQ(Graphics::Internal::GetNearestDXGIModeDesc(1280, 720, 60, c.askFormat, &found), c.found);
        EXPECT_EQ(uint32_t(found.Format), c.foundFormat);
        EXPECT_EQ(found.Width, c.foundWidth);
        // Asked in another format and not answered in it: one fall-back to RGBA8.
        EXPECT_EQ(log.CountContaining("Trying RGBA8"), c.askFormat != 28 && c.foundFormat != c.askFormat ? 1u : 0u);
        if (c.line)
        {
            EXPECT_EQ(log.CountContaining(c.line), 1u);
        }
    }
    // With nowhere to write the result the search reports failure, even though the output is still
    // there.
    EXPECT_FALSE(Graphics::Internal::GetNearestDXGIModeDesc(1280, 720, 60, 28, nullptr));
    D3D12Test::SetOutputs(nullptr, 0);
    // No output at all gives 0, unlike an output without modes of the format, which gives 1.
    EXPECT_EQ(Graphics::Internal::GetDefaultDXGIScanlineOrder(28), 0u) << "no output";
}

TEST_F(ScreenModeTest, EnumeratedModesCoverEveryOutputAndCountPastTheRoom)
{
    // Four modes on two outputs, but the BGRA8 one is not listed, which leaves the 3 expected
    // below.
    D3D12Test::OutputSetup outputs[2] = {
        {u"First", {Mode(1280, 720, 60, 1), Mode(1280, 720, 50, 1, kBgra)}},
        {u"Second",
         {Mode(2560, 1440, 120000, 1001, kRgba, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_CENTERED),
          Mode(1024, 768, 75, 0, kRgba, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_STRETCHED)}}};
    D3D12Test::SetOutputs(outputs, 2);
    EXPECT_EQ(Graphics::Renderer::EnumerateDisplayModes(nullptr, 0), 3u);
    // A null array means "just count", whatever room is claimed.
    EXPECT_EQ(Graphics::Renderer::EnumerateDisplayModes(nullptr, 8), 3u);
    Graphics::DisplayModeInfo modes[4] = {};
    // The return value is the total and not the number written: with room for 2 it is still 3, so
    // a caller can tell that its array was too small.
    EXPECT_EQ(Graphics::Renderer::EnumerateDisplayModes(modes, 2), 3u);
    EXPECT_EQ(modes[2].width, 0u) << "nothing past the room";
    ASSERT_EQ(Graphics::Renderer::EnumerateDisplayModes(modes, 4), 3u);
    struct Expected
    {
        uint32_t width, height, hertz, scaling, output, numerator, denominator;
    };
    // Rates are cut down to whole hertz: 120000 / 1001 is 119.88 and becomes 119, while the exact
    // fraction is kept beside it. The scaling numbers are not DXGI's own: centred is reported as 2
    // and stretched as 1, the reverse of the DXGI values.
    const Expected expected[] = {{1280, 720, 60, 0, 0, 60, 1},
                                 {2560, 1440, 119, 2, 1, 120000, 1001},
                                 {1024, 768, 0, 1, 1, 75, 0}}; // no denominator: 0 Hz, still listed
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(modes[i].width, expected[i].width);
        EXPECT_EQ(modes[i].height, expected[i].height);
        EXPECT_EQ(modes[i].refreshRate, expected[i].hertz);
        EXPECT_EQ(modes[i].scaling, expected[i].scaling);
        EXPECT_EQ(modes[i].outputIndex, expected[i].output);
        EXPECT_EQ(modes[i].reserved, 0u);
        EXPECT_EQ(modes[i].refreshNumerator, expected[i].numerator);
        EXPECT_EQ(modes[i].refreshDenominator, expected[i].denominator);
    }
}

TEST_F(ScreenModeTest, MsaaCountsAndQualitiesFollowTheDevice)
{
    // Format 28 has 3 quality levels at 4 samples; format 61 has no multisampling at all.
    D3D12Test::SetMultisampleQualityLevels(kRgba, 4, 3);
    // Format 61 is R8_UNORM. Even a count of 1 gets no levels here, which shows that single
    // sampling is accepted without asking for them.
    for (UINT count : {1u, 2u, 4u, 8u})
        D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R8_UNORM, count, 0);
    struct CountCase
    {
        uint32_t format;
        int32_t in;
        bool ok;
        int32_t out;
    };
    // A count of 0 becomes 1, and -1 becomes the highest count the format supports: 8 for format
    // 28, but 0 for format 61, which has none. A refused count is left as it was, and an unknown
    // format is refused even for one sample.
    const CountCase counts[] = {
        {28, 0, true, 1},  {28, 1, true, 1},  {28, 2, true, 2},    {28, 4, true, 4},  {28, 8, true, 8},
        {28, 3, false, 3}, {28, 6, false, 6}, {28, 16, false, 16}, {28, -1, true, 8}, {28, -7, false, -7},
        {61, 1, true, 1},  {61, 2, false, 2}, {61, -1, true, 0},   {0, 1, false, 1},  {1000, 4, false, 4},
    };
    for (const CountCase& c : counts)
    {
        SCOPED_TRACE(std::to_string(c.format) + " count " + std::to_string(c.in));
        int32_t count = c.in;
        EXPECT_EQ(Graphics::Renderer::ValidateMSAASampleCount(c.format, count), c.ok);
        EXPECT_EQ(count, c.out);
    }
    EXPECT_TRUE(Graphics::Renderer::IsValidMSAASampleCount(61, 1)) << "one sample needs no multisampling";
    EXPECT_EQ(Graphics::Renderer::GetMaxMSAASampleCount(61), 0u);
    EXPECT_EQ(Graphics::Renderer::GetMSAAQualityLevels(28, 4), 3u);

    struct QualityCase
    {
        uint32_t format;
        int32_t count;
        int32_t in;
        bool ok;
        int32_t out;
    };
    // A quality of -1 asks for the highest level, which is the number of levels minus one: 3
    // levels give 2. One sample forces quality 0 whatever was asked, so 5 becomes 0. A refused
    // quality is left unchanged.
    const QualityCase qualities[] = {
        {28, 4, -1, true, 2},                                                // the highest valid level
        {28, 4, 2, true, 2},    {28, 4, 3, false, 3},                        // a quality equal to the number of levels
        {28, 1, 5, true, 0},    {28, 0, -1, true, 0},                        // one sample: always quality 0
        {28, 2, -1, true, 0},   {28, 2, 1, false, 1}, {28, -1, -1, true, 0}, // -1: the highest count, 8
        {61, 2, -1, true, 0},                                                // no levels at all: 0
        {1000, 1, 0, false, 0},
    };
    for (const QualityCase& c : qualities)
    {
        SCOPED_TRACE(std::to_string(c.format) + " count " + std::to_string(c.count) + " quality " +
                     std::to_string(c.in));
        int32_t quality = c.in;
        // The sample count goes in as it stands, including 0 and -1, so this call has to resolve
        // those by itself before it looks up the levels.
        EXPECT_EQ(Graphics::Renderer::ValidateMSAAQualityLevel(c.format, c.count, quality), c.ok);
        EXPECT_EQ(quality, c.out);
    }
}

// The check works on the caller's pointers but must not write the resolved values back: a count of
// 0 stays 0 and a quality of -1 stays -1, where the validators above would replace them.
TEST_F(ScreenModeTest, CheckScreenModeLeavesTheValuesAlone)
{
    uint32_t width = 1280, height = 720, refresh = 60;
    int32_t count = 0, quality = -1;
    const uint64_t window = m_params.window;
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool fullScreen;
        uint64_t window;
        int32_t count;
        // 0 means the mode is acceptable and 4 that the sample count is not; further down, 1
        // stands for a null argument and 2 for a missing device.
        int32_t result;
        const char* line;
    };
    // The last two cases set up the same device and differ only in the window. Without one, 2
    // samples are checked against the 10-bit format and refused; with one, they are checked
    // against the back-buffer format and pass.
    const Case cases[] = {
        {"windowed", [] {}, false, window, 0, 0, nullptr},
        {"fullscreen on the output", [] {}, true, window, 4, 0, nullptr},
        {"fullscreen with no output", [] { D3D12Test::SetOutputs(nullptr, 0); }, true, window, 1, 0, nullptr},
        {"count the back buffer lacks", [] {}, false, window, 3, 4,
         "Renderer::SetScreenMode(): Invalid MSAA sample count!"},
        // Neither fullscreen nor a window: the 10-bit format decides (no multisampling here).
        {"no window, 10-bit format",
         [] {
             for (UINT samples : {2u, 4u, 8u})
                 D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R10G10B10A2_UNORM, samples, 0);
         },
         false, 0, 2, 4, "Renderer::SetScreenMode(): Invalid MSAA sample count!"},
        {"a window: the back-buffer format decides",
         [] {
             for (UINT samples : {2u, 4u, 8u})
                 D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R10G10B10A2_UNORM, samples, 0);
         },
         false, window, 2, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to run before the check, as it changes the outputs or quality levels the check will
        // see.
        c.arrange();
        GraphicsTest::RendererLogCapture log;
        // Set anew for each case, while width, height, refresh and quality are shared by the whole
        // loop.
        count = c.count;
        EXPECT_EQ(
            Graphics::Renderer::CheckScreenMode(&width, &height, &count, &quality, &refresh, c.fullScreen, c.window),
            c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(quality, -1);
        // The check logs under the name of SetScreenMode, so the expected lines carry that name.
        EXPECT_EQ(log.CountContaining("Renderer::SetScreenMode(): Called with"), 1u);
        if (c.line)
        {
            EXPECT_EQ(log.CountContaining(c.line), 1u);
        }
        // Undoes what arrange did; otherwise the case with no output would leave the later ones
        // without one too.
        D3D12Test::ResetOutputs();
        D3D12Test::ResetMultisampleQualityLevels();
    }
    EXPECT_EQ(Graphics::Renderer::CheckScreenMode(&width, nullptr, &count, &quality, &refresh, false, window), 1);
}

// Before start-up there is no device: every query says so and nothing is valid.
TEST(ScreenModeWithoutDeviceTest, QueriesRefuseWithoutADevice)
{
    // This test does not use the fixture, so no renderer has been started when the queries run.
    GraphicsTest::RendererLogCapture log;
    int32_t count = 4;
    EXPECT_FALSE(Graphics::Renderer::ValidateMSAASampleCount(28, count));
    EXPECT_FALSE(Graphics::Renderer::IsValidMSAAQualityLevel(28, 4, 0));
    EXPECT_EQ(Graphics::Renderer::GetMSAAQualityLevels(28, 1), 0u);
    EXPECT_EQ(Graphics::Renderer::GetMaxMSAASampleCount(28), 0u);
    EXPECT_EQ(Graphics::Renderer::EnumerateDisplayModes(nullptr, 0), 0u);
    EXPECT_EQ(Graphics::Internal::GetCurrentDXGIOutput(), nullptr);
    uint32_t width = 640, height = 480, refresh = 60;
    int32_t quality = 0;
    // The result is 2 although the arguments are complete: the missing device is reported before
    // the sample count is looked at.
    EXPECT_EQ(Graphics::Renderer::CheckScreenMode(&width, &height, &count, &quality, &refresh, false, 1), 2);
    // Exactly one line, from the first query. A second would mean that CheckScreenMode had gone on
    // to validate the sample count without a device.
    EXPECT_EQ(log.CountContaining("Renderer::IsValidMSAASampleCount(): No Direct3D device set!"), 1u);
    EXPECT_EQ(log.CountContaining("Renderer::IsValidMSAAQualityLevel(): No Direct3D device set!"), 1u);
    EXPECT_EQ(log.CountContaining("Renderer::GetCurrentDXGIOutput(): No Direct3D device set!"), 1u);
    EXPECT_EQ(log.CountContaining("Renderer::SetScreenMode(): No Direct3D device set!"), 1u);
}

// Start-up in fullscreen takes the output's nearest mode for the swap chain.
TEST(ScreenModeStartupTest, FullscreenStartTakesTheNearestModeOrFails)
{
    Window::ResetForTests();
    // The class has to be registered before a window can be created from it.
    ASSERT_TRUE(Window::RegisterClass("ScreenModeStartupTest", &Window::DefWindowProc));
    const Window::Handle window =
        Window::CreateWindowEx(0, "ScreenModeStartupTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    // The baseline is taken before the first start, so an object left over by a start, failed or
    // not, shows up as a difference.
    const int64_t live = D3D12Test::GetLiveObjectCount();
    struct Case
    {
        const char* what;
        std::vector<DXGI_MODE_DESC> modes;
        bool output;
        uint32_t backBufferFormat;
        int32_t result;
        const char* line;
    };
    // The request is 1200x700, so 1280x720 wins over 800x600. A back-buffer format without modes
    // still starts through the RGBA8 fall-back, but an output with no modes, or no output, makes
    // the start fail with 4.
    const Case cases[] = {
        {"nearest mode",
         {Mode(800, 600, 60, 1), Mode(1280, 720, 60, 1)},
         true,
         28,
         0,
         "Picking mode with Resolution = (1280 x 720) RefreshRate = (60 / 1)"},
        {"back-buffer format without modes", {Mode(800, 600, 60, 1)}, true, 87, 0, "Trying RGBA8 ..."},
        {"no mode at all", {}, true, 28, 4, "Renderer::SetScreenMode(): Unable to find correct DXGI mode!"},
        {"no output", {}, false, 28, 4, "Renderer::Startup(): Failed to set screen mode!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        D3D12Test::OutputSetup output{u"Test", c.modes};
        // A count of 0 takes the output away, whatever the pointer holds.
        D3D12Test::SetOutputs(&output, c.output ? 1 : 0);
        Graphics::Renderer::StartupParams params;
        params.window = window;
        params.width = 1200;
        params.height = 700;
        // Asks for fullscreen, the path on which start-up looks for an output mode.
        params.windowed = 0;
        params.backBufferFormat = c.backBufferFormat;
        GraphicsTest::RendererLogCapture log;
        EXPECT_EQ(Graphics::Renderer::Startup(params), c.result);
        EXPECT_EQ(log.CountContaining(c.line), 1u);
        // Called after failed starts as well, which must also give back what they had created.
        Graphics::Renderer::Shutdown();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    }
    // There is no fixture to clean up here, so the outputs and the window state are reset by hand.
    D3D12Test::ResetOutputs();
    D3D12Test::TakeDeviceErrors();
    Window::ResetForTests();
}
} // namespace
