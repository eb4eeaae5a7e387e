#pragma once
// Stand-in for the render globals' debug values that the world view's console changes,
// replaced by scene rendering support: the time-of-day configurations, the shadow-depth
// display, the wireframe draw states, the colour keys, fog saturation, extra exposure and the
// bloom-only display. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct RenderDebugSettings
{
    // A named time-of-day configuration; looked up by the name's hash.
    struct TimeOfDayConfig
    {
        uint32_t hash = 0;
        std::string name;
    };
    static constexpr uint16_t kColorKeyCount = 7;
    // What FindColorKey answers for a name that is not a key.
    static constexpr uint16_t kNoColorKey = 7;
    // The wireframe draw state's value while wireframe is on.
    static constexpr uint32_t kWireframeOn = 32;

    std::vector<TimeOfDayConfig> timeOfDayConfigs;
    bool shadowDepthShown = false;
    uint32_t wireframeStates[3] = {0, 0, 0};
    // The name hashes of keys 0 to 6 (0: the key has no name yet).
    uint32_t colorKeyHashes[kColorKeyCount] = {};
    uint16_t activeColorKey = 0;
    float fogSaturation = 0.0f;
    float extraExposure = 0.0f;
    bool bloomOnly = false;

    // The configuration with the hash, or null.
    const TimeOfDayConfig* FindTimeOfDayConfig(uint32_t hash) const;
    // Key 0 to 6, or kNoColorKey.
    uint16_t FindColorKey(uint32_t hash) const;
};

RenderDebugSettings& GetRenderDebugSettings();
