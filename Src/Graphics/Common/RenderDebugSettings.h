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
    // The wireframe draw state's value while wireframe is on.
    static constexpr uint32_t kWireframeOn = 32;

    std::vector<TimeOfDayConfig> timeOfDayConfigs;
    bool shadowDepthShown = false;
    uint32_t wireframeStates[3] = {0, 0, 0};
    // The texture of the colour key the console chose ("colorkey <name>"); 0 when none is.
    uint16_t activeColorKey = 0;
    float fogSaturation = 0.0f;
    float extraExposure = 0.0f;
    bool bloomOnly = false;

    // The configuration with the hash, or null.
    const TimeOfDayConfig* FindTimeOfDayConfig(uint32_t hash) const;
};

RenderDebugSettings& GetRenderDebugSettings();
