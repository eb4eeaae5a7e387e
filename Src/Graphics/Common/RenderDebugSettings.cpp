#include "Graphics/Common/RenderDebugSettings.h"

const RenderDebugSettings::TimeOfDayConfig* RenderDebugSettings::FindTimeOfDayConfig(uint32_t hash) const
{
    for (const TimeOfDayConfig& config : timeOfDayConfigs)
        if (config.hash == hash)
            return &config;
    return nullptr;
}

uint16_t RenderDebugSettings::FindColorKey(uint32_t hash) const
{
    // A key without a name answers to no name, not to the hash 0.
    for (uint16_t key = 0; key < kColorKeyCount; ++key)
        if (colorKeyHashes[key] != 0 && colorKeyHashes[key] == hash)
            return key;
    return kNoColorKey;
}

RenderDebugSettings& GetRenderDebugSettings()
{
    static RenderDebugSettings settings;
    return settings;
}
