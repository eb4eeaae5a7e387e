/*
 * Finds a time-of-day configuration by linear search, the first match winning, and holds the one
 * settings object callers share.
 */
#include "Graphics/Common/RenderDebugSettings.h"

const RenderDebugSettings::TimeOfDayConfig* RenderDebugSettings::FindTimeOfDayConfig(uint32_t hash) const
{
    for (const TimeOfDayConfig& config : timeOfDayConfigs)
        if (config.hash == hash)
            return &config;
    return nullptr;
}

RenderDebugSettings& GetRenderDebugSettings()
{
    static RenderDebugSettings settings;
    return settings;
}
