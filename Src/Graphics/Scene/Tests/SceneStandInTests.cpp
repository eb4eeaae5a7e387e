#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/Common/RenderSettings.h"

#include "AppHost/Config.h"
#include "D3D12/D3D12Test.h"
#include "Graphics/Renderer.h"
#include "Platform/StandInTrace.h"

#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
DXGI_ADAPTER_DESC1 Adapter(UINT device, UINT flags)
{
    DXGI_ADAPTER_DESC1 desc{};
    desc.Description[0] = u'A';
    desc.DeviceId = device;
    desc.Flags = flags;
    return desc;
}

TEST(SceneStandInTest, AdapterListKeepsFlagsAndSkipsSoftware)
{
    const DXGI_ADAPTER_DESC1 list[] = {Adapter(1, 0x80), Adapter(2, DXGI_ADAPTER_FLAG_SOFTWARE), Adapter(3, 0x300)};
    D3D12Test::SetAdapters(list, 3);
    std::vector<AdapterRecord> adapters;
    RenderGlobals::GetAdapterList(false, adapters);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].deviceId, 1u);
    EXPECT_EQ(adapters[0].flags, 0x80u);
    EXPECT_EQ(adapters[1].deviceId, 3u);
    EXPECT_EQ(adapters[1].enumerationIndex, 2u);
    RenderGlobals::GetAdapterList(true, adapters);
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[1].flags, 0u);
    D3D12Test::ResetAdapters();
    RenderGlobals::GetAdapterList(false, adapters);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].enumerationIndex, 0u);
}

TEST(SceneStandInTest, GraphicsOptionsRegisterReadAndClamp)
{
    Graphics::DeviceCapabilities capabilities;
    RenderSettings defaults;
    defaults.SetDefaultsForDevice(capabilities);
    AppHost::Config store;
    defaults.RegisterOptions(store);
    EXPECT_EQ(store.version, 10u);
    EXPECT_EQ(store.GetEntryCount(), 7u); // four "Video" entries, "EnableBloom", "AvailableViews", "UIOnlyRendering"
    const uint32_t video = AppHost::Config::SectionId("Video");
    struct Case
    {
        int32_t msaa, quality, vsync, refresh;
        int32_t msaaOut, qualityOut, vsyncOut, refreshOut;
    };
    const Case cases[] = {
        {4, 0, 1, 144, 4, 0, 1, 144},
        {3, 2, 7, 0, 2, 0, 0, 60},
        {-1, -1, 0, 100000, 1, 0, 0, 60},
        {16, 0, 1, 24, 8, 0, 1, 24},
    };
    for (const Case& c : cases)
    {
        store.SetInt(video, AppHost::Config::KeyId("MSAA"), c.msaa);
        store.SetInt(video, AppHost::Config::KeyId("MSAAQuality"), c.quality);
        store.SetInt(video, AppHost::Config::KeyId("VSync"), c.vsync);
        store.SetInt(video, AppHost::Config::KeyId("RefreshRateInHz"), c.refresh);
        ValidateGraphicsOptions(store, capabilities);
        RenderSettings settings;
        settings.ReadOptions(store, capabilities);
        EXPECT_EQ(settings.msaaSamples, c.msaaOut) << c.msaa;
        EXPECT_EQ(settings.msaaQuality, c.qualityOut) << c.quality;
        EXPECT_EQ(settings.vsync, c.vsyncOut == 1) << c.vsync;
        EXPECT_EQ(settings.refreshRateInHz, c.refreshOut) << c.refresh;
        EXPECT_FALSE(settings.enableBloom);
    }
    store.SetInt(AppHost::Config::SectionId("Bloom"), AppHost::Config::KeyId("EnableBloom"), 1);
    RenderSettings bloom;
    bloom.ReadOptions(store, capabilities);
    EXPECT_TRUE(bloom.enableBloom);
}

TEST(SceneStandInTest, RegistryIsTraced)
{
    Platform::StandInTrace::Enable();
    RenderResourceRegistry* registry = RenderResourceRegistry::Create();
    ASSERT_EQ(RenderResourceRegistry::Get(), registry);
    int texture = 0;
    EXPECT_TRUE(registry->Register("UITexture", &texture));
    EXPECT_FALSE(registry->Register("", &texture));
    EXPECT_EQ(registry->Find("UITexture"), &texture);
    RenderResourceRegistry::Destroy();
    EXPECT_EQ(RenderResourceRegistry::Get(), nullptr);

    std::vector<std::string> trace = Platform::StandInTrace::Take();
    const std::vector<std::string> expected = {
        "RenderResourceRegistry Create",  "RenderResourceRegistry Register UITexture",
        "RenderResourceRegistry Destroy",
    };
    EXPECT_EQ(trace, expected);
    Platform::StandInTrace::Disable();
}
} // namespace
