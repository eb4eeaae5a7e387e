#pragma once
// Stand-in for the graphics settings in effect, replaced by scene rendering support: MSAA
// count and quality, vsync and refresh rate, kept in "GraphicsOptions.txt" (version 10,
// section "Video": "MSAA", "MSAAQuality", "VSync", "RefreshRateInHz"; section "Bloom":
// "EnableBloom"). The detail levels, resolutions and switches below are not stored yet: they
// hold the low profile's values.
#include <cstdint>

namespace AppHost
{
class Config;
}
namespace Graphics
{
struct DeviceCapabilities;
}

struct RenderSettings
{
    static constexpr uint32_t kOptionsVersion = 10;
    static constexpr uint32_t kColorFormat = 24; // the application's render-target format

    int32_t performanceLevel = 0;
    int32_t memoryLevel = 0;
    int32_t msaaSamples = 1;
    int32_t msaaQuality = 0;
    bool vsync = false;
    int32_t refreshRateInHz = 60;
    // A renderer feature switch: -1 lets the adapter decide.
    int32_t featureSwitch = -1;
    bool enableBloom = false;

    // Low-profile detail settings (not in the options file yet).
    // 0 disables the world view for the run (only the strategic view draws).
    int32_t viewMode = 1;
    // The configured time of day in hours, used while it does not animate.
    float timeOfDaySetting = 12.0f;
    bool animatedTimeOfDay = false;
    bool reducedAssetTextures = true;
    int32_t vfxDetailLevel = 0;
    bool aoEnabled = false;
    int32_t aoDepthResolution = 512;
    int32_t aoRenderResolution = 512;
    bool bloomEnabled = false;
    bool dynamicLightingEnabled = false;
    bool shadowsEnabled = false;
    int32_t shadowmapResolution = 1024;
    int32_t overlayResolution = 1024;
    bool screenSpaceOverlayEnabled = false;
    int32_t fowMaskResolution = 512;
    int32_t terrainQuality = 0;
    int32_t terrainSynthesisDetailLevel = 0;
    bool reducedTerrainMaterials = true;
    bool lowQualityTerrainShading = true;
    int32_t clutterDetailLevel = 0;
    bool useLowResWater = true;
    bool lowQualityWaterShading = true;
    int32_t ssReflectPasses = 0;
    int32_t leaderQuality = 0;

    // Defaults for the device's performance level (low: no MSAA, no vsync, 60 Hz).
    void SetDefaultsForDevice(const Graphics::DeviceCapabilities& capabilities);
    // Sets the store's version and adds the entries with these values as defaults.
    void RegisterOptions(AppHost::Config& store) const;
    void ReadOptions(const AppHost::Config& store, const Graphics::DeviceCapabilities& capabilities);
};

// Clamps the entries to what the device can do: an MSAA count lowered to one the renderer
// has (1 when none), a quality it rejects becomes 0, vsync 0 or 1, refresh rate within
// 24..500 (60 outside).
void ValidateGraphicsOptions(AppHost::Config& store, const Graphics::DeviceCapabilities& capabilities);
