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

// The terrain measures its cells' distances from the view's eye: the camera's position, read
// back from its view matrix; a view with no inverse leaves the eye at the origin.
TEST(SceneStandInTest, RenderViewTakesTheEyeFromTheCameraView)
{
    struct Case
    {
        ZhqVector3 eye, target;
    };
    const Case cases[] = {{{100.0f, -250.0f, 900.0f}, {100.0f, 0.0f, 0.0f}}, {{-3.0f, 4.0f, 12.0f}, {0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        RenderView::CameraInputs camera{};
        ZhqMatrixRow::LookAt(camera.view, c.eye, c.target, ZhqVector3{0.0f, 0.0f, 1.0f});
        camera.projection = ZhqMatrixRow::Identity();
        RenderView view;
        RenderView::Build(view, 64, 48, camera, 0.0, 0.0f, WorldGrid{}, ZhqVector3{0.0f, 0.0f, 1.0f}, 0);
        EXPECT_NEAR(view.eyePosition.x, c.eye.x, 1e-2f);
        EXPECT_NEAR(view.eyePosition.y, c.eye.y, 1e-2f);
        EXPECT_NEAR(view.eyePosition.z, c.eye.z, 1e-2f);
    }
    RenderView::CameraInputs flat{};
    flat.view.mRow0 = flat.view.mRow1 = flat.view.mRow2 = flat.view.mRow3 = ZhqVector4{0.0f, 0.0f, 0.0f, 0.0f};
    RenderView view;
    RenderView::Build(view, 64, 48, flat, 0.0, 0.0f, WorldGrid{}, ZhqVector3{0.0f, 0.0f, 1.0f}, 0);
    EXPECT_EQ(view.eyePosition.x, 0.0f);
    EXPECT_EQ(view.eyePosition.z, 0.0f);
}
