/*
 * Tests the outputs that the software device's first adapter reports: their mode lists, their
 * description and the closest match to a wanted mode. The fixture resets the shared test state and
 * opens a factory and an adapter, from which each test enumerates the outputs it needs. Monitors
 * and output lists are set through free functions in Window and D3D12Test rather than through the
 * adapter, so a test sets them before the EnumOutputs call that should see them. A test releases
 * each output it is given, because the fixture compares live-object counts at the end.
 */
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Doubles as a leak check: TearDown expects the live-object count to be back at the value SetUp
// stored in m_live, so an output or device that a test forgets to release fails that test.
class OutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        D3D12Test::ResetAll();
        // Counted after the reset and before the factory exists, so the factory and adapter are
        // not part of the baseline and must be gone again when TearDown compares.
        m_live = D3D12Test::GetLiveObjectCount();
        ASSERT_EQ(CreateDXGIFactory2(0, &m_factory), S_OK);
        ASSERT_EQ(m_factory->EnumAdapters1(0, &m_adapter), S_OK);
    }
    void TearDown() override
    {
        m_adapter->Release();
        m_factory->Release();
        D3D12Test::ResetAll();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
    }

    // Count, then fill.
    std::vector<DXGI_MODE_DESC> Modes(IDXGIOutput* output, DXGI_FORMAT format)
    {
        // With a null array the call reports how many modes there are. In the second call count
        // goes in as the room available and comes back as the number written. A format without
        // modes gives S_OK and zero both times, so the result is an empty vector.
        UINT count = 0;
        EXPECT_EQ(output->GetDisplayModeList(format, 0, &count, nullptr), S_OK);
        std::vector<DXGI_MODE_DESC> modes(count);
        EXPECT_EQ(output->GetDisplayModeList(format, 0, &count, modes.data()), S_OK);
        EXPECT_EQ(count, modes.size());
        return modes;
    }

    IDXGIFactory4* m_factory = nullptr;
    IDXGIAdapter1* m_adapter = nullptr;
    int64_t m_live = 0;
};

// The defaults let a caller name only what matters to its case: Mode(1280, 720, 60, 1, format) is
// a progressive 60/1 Hz mode with unspecified scaling.
DXGI_MODE_DESC Mode(UINT width, UINT height, UINT numerator, UINT denominator, DXGI_FORMAT format,
                    DXGI_MODE_SCANLINE_ORDER order = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                    DXGI_MODE_SCALING scaling = DXGI_MODE_SCALING_UNSPECIFIED)
{
    return {width, height, {numerator, denominator}, format, order, scaling};
}

// The window layer's monitor (the headless display) is a mode too, in order of size, so full
// screen on a small display makes frames of its size.
TEST_F(OutputTest, DefaultOutputListsTheMonitorsSizeAmongItsModes)
{
    // The standard sizes are 1280 x 720 and 1920 x 1080, and the monitor's own size joins them in
    // order: 1600 x 900 lands between the two, 3840 x 2160 after them. A 1280 x 720 monitor adds
    // nothing, as a size is not listed twice.
    const struct
    {
        int32_t width, height;
        std::vector<std::pair<UINT, UINT>> sizes;
    } cases[] = {
        {320, 180, {{320, 180}, {1280, 720}, {1920, 1080}}},
        {1600, 900, {{1280, 720}, {1600, 900}, {1920, 1080}}},
        {3840, 2160, {{1280, 720}, {1920, 1080}, {3840, 2160}}},
        {1280, 720, {{1280, 720}, {1920, 1080}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Window::MonitorInfo monitor{
            {0, 0, c.width, c.height}, {0, 0, c.width, c.height}, Window::MONITORINFOF_PRIMARY};
        // Set before the output is enumerated, and a new output is taken for each case, so the
        // test does not depend on an output already held noticing a changed monitor.
        Window::SetMonitors(&monitor, 1);
        IDXGIOutput* output = nullptr;
        ASSERT_EQ(m_adapter->EnumOutputs(0, &output), S_OK);
        std::vector<std::pair<UINT, UINT>> listed;
        for (const DXGI_MODE_DESC& mode : Modes(output, DXGI_FORMAT_B8G8R8A8_UNORM))
            listed.emplace_back(mode.Width, mode.Height);
        EXPECT_EQ(listed, c.sizes);
        output->Release();
    }
    // Later tests expect the default 1920 x 1080 display, not the last case's monitor.
    Window::ResetForTests();
}

TEST_F(OutputTest, DefaultOutputListsTwoProgressiveModesPerFormat)
{
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(m_adapter->EnumOutputs(0, &output), S_OK);
    // Starts as a non-null dummy, never dereferenced, so the null check below proves that the
    // failing call cleared it.
    IDXGIOutput* none = reinterpret_cast<IDXGIOutput*>(1);
    EXPECT_EQ(m_adapter->EnumOutputs(1, &none), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(none, nullptr);

    for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM})
    {
        const std::vector<DXGI_MODE_DESC> modes = Modes(output, format);
        ASSERT_EQ(modes.size(), 2u) << format;
        EXPECT_EQ(modes[0].Width, 1280u);
        EXPECT_EQ(modes[0].Height, 720u);
        EXPECT_EQ(modes[1].Width, 1920u);
        EXPECT_EQ(modes[1].Height, 1080u);
        for (const DXGI_MODE_DESC& mode : modes)
        {
            EXPECT_EQ(mode.RefreshRate.Numerator, 60u);
            EXPECT_EQ(mode.RefreshRate.Denominator, 1u);
            EXPECT_EQ(mode.ScanlineOrdering, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE);
            EXPECT_EQ(mode.Format, format);
        }
    }
    // A format that can't be shown is no error: Modes expects S_OK and gets an empty list.
    EXPECT_TRUE(Modes(output, DXGI_FORMAT_R16G16B16A16_FLOAT).empty());

    // Short room: filled, and the call says there is more.
    DXGI_MODE_DESC one[2] = {};
    // The array has two entries but the call is told of one, so the zeroed second entry would
    // reveal a write past the stated room.
    UINT count = 1;
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, one), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(one[0].Width, 1280u);
    EXPECT_EQ(one[1].Width, 0u);
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, nullptr, nullptr), DXGI_ERROR_INVALID_CALL);

    DXGI_OUTPUT_DESC desc{};
    ASSERT_EQ(output->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.DesktopCoordinates.right, 1920);
    EXPECT_EQ(desc.DesktopCoordinates.bottom, 1080);
    EXPECT_EQ(desc.AttachedToDesktop, 1);
    EXPECT_EQ(std::u16string(desc.DeviceName), u"SoftwareOutput0");
    output->Release();
}

TEST_F(OutputTest, OutputListsAreSetByTests)
{
    // The second output has no modes at all: it still enumerates, and its list comes back empty.
    D3D12Test::OutputSetup setups[2] = {{u"Left", {Mode(800, 600, 75, 1, DXGI_FORMAT_R8G8B8A8_UNORM)}}, {u"Right", {}}};
    D3D12Test::SetOutputs(setups, 2);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(m_adapter->EnumOutputs(1, &output), S_OK);
    EXPECT_TRUE(Modes(output, DXGI_FORMAT_R8G8B8A8_UNORM).empty());
    output->Release();
    EXPECT_EQ(m_adapter->EnumOutputs(2, &output), DXGI_ERROR_NOT_FOUND);
    ASSERT_EQ(m_adapter->EnumOutputs(0, &output), S_OK);
    const std::vector<DXGI_MODE_DESC> modes = Modes(output, DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].RefreshRate.Numerator, 75u);
    output->Release();

    // An empty setup means no outputs, so even index 0 is not found; it does not bring back the
    // default one, which takes ResetOutputs.
    D3D12Test::SetOutputs(nullptr, 0);
    EXPECT_EQ(m_adapter->EnumOutputs(0, &output), DXGI_ERROR_NOT_FOUND);
    D3D12Test::ResetOutputs();
    ASSERT_EQ(m_adapter->EnumOutputs(0, &output), S_OK);
    output->Release();
}

TEST_F(OutputTest, ClosestModeMatchesFormatThenSizeRefreshScanlineAndScaling)
{
    constexpr DXGI_FORMAT kRgba = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Entries come in near pairs so that one criterion decides each case: 1280 x 720 differs only
    // in rate, 1920 x 1080 in scanline order and scaling. The 2560 x 1440 mode has a zero
    // denominator, and 640 x 480 is the one mode in the other format.
    D3D12Test::OutputSetup setup{
        u"Mixed",
        {Mode(1280, 720, 60, 1, kRgba), Mode(1280, 720, 144, 1, kRgba),
         Mode(1920, 1080, 60, 1, kRgba, DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST),
         Mode(1920, 1080, 60, 1, kRgba, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_STRETCHED),
         Mode(2560, 1440, 50, 0, kRgba), Mode(640, 480, 60, 1, DXGI_FORMAT_B8G8R8A8_UNORM)}};
    D3D12Test::SetOutputs(&setup, 1);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(m_adapter->EnumOutputs(0, &output), S_OK);
    struct Case
    {
        const char* what;
        DXGI_MODE_DESC wanted;
        HRESULT result;
        // The refresh is compared by numerator alone, so the 50/0 mode can be checked without
        // dividing.
        UINT width, height, refresh;
        DXGI_MODE_SCANLINE_ORDER order;
        DXGI_MODE_SCALING scaling;
    };
    // For the nearest rate, 120 is 24 away from 144 but 60 away from 60, so 144 wins. For the
    // nearest size, 1300 x 700 is 20 off 1280 x 720 each way, and its 60 Hz then picks between the
    // two rates.
    const Case cases[] = {
        {"exact", Mode(1280, 720, 144, 1, kRgba), S_OK, 1280, 720, 144, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
         DXGI_MODE_SCALING_UNSPECIFIED},
        {"nearest refresh", Mode(1280, 720, 120, 1, kRgba), S_OK, 1280, 720, 144, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
         DXGI_MODE_SCALING_UNSPECIFIED},
        {"nearest size", Mode(1300, 700, 60, 1, kRgba), S_OK, 1280, 720, 60, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
         DXGI_MODE_SCALING_UNSPECIFIED},
        {"scanline asked", Mode(1920, 1080, 60, 1, kRgba, DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST), S_OK, 1920, 1080,
         60, DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST, DXGI_MODE_SCALING_UNSPECIFIED},
        {"scaling asked",
         Mode(1920, 1080, 0, 0, kRgba, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED, DXGI_MODE_SCALING_STRETCHED), S_OK, 1920,
         1080, 60, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_STRETCHED},
        {"rate without denominator", Mode(2560, 1440, 60, 1, kRgba), S_OK, 2560, 1440, 50,
         DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_UNSPECIFIED},
        {"format without modes", Mode(1280, 720, 60, 1, DXGI_FORMAT_R10G10B10A2_UNORM), DXGI_ERROR_NOT_FOUND, 0, 0, 0,
         DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED, DXGI_MODE_SCALING_UNSPECIFIED},
        {"unknown format, no device", Mode(1280, 720, 60, 1, DXGI_FORMAT_UNKNOWN), DXGI_ERROR_INVALID_CALL, 0, 0, 0,
         DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED, DXGI_MODE_SCALING_UNSPECIFIED},
    };
    for (const Case& c : cases)
    {
        // Zeroed for each case, since the failing cases expect every field to read zero or
        // unspecified afterwards.
        DXGI_MODE_DESC found{};
        EXPECT_EQ(output->FindClosestMatchingMode(&c.wanted, &found, nullptr), c.result) << c.what;
        EXPECT_EQ(found.Width, c.width) << c.what;
        EXPECT_EQ(found.Height, c.height) << c.what;
        EXPECT_EQ(found.RefreshRate.Numerator, c.refresh) << c.what;
        EXPECT_EQ(found.ScanlineOrdering, c.order) << c.what;
        EXPECT_EQ(found.Scaling, c.scaling) << c.what;
    }
    // Any format once a device is concerned.
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(m_adapter, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    // The same unknown format is refused above without a device. Only the B8G8R8A8 entry is 640 x
    // 480, so getting that format back shows the search went beyond the R8G8B8A8 modes.
    DXGI_MODE_DESC wanted = Mode(640, 480, 0, 0, DXGI_FORMAT_UNKNOWN);
    DXGI_MODE_DESC found{};
    EXPECT_EQ(output->FindClosestMatchingMode(&wanted, &found, device), S_OK);
    EXPECT_EQ(found.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    device->Release();
    output->Release();
}
} // namespace
