#pragma once
// The statistics API's own settings from the client configuration: the refresh tolerance of
// the groups and the flood control of flushes.
#include <cstdint>

#include "Tamber/Cache/ObjectCache.h"

namespace tamber::playerstats {

class Settings : public IContainable {
public:
    virtual ~Settings() = default;
    // Every field back to its default first, so a key dropped from a later configuration
    // returns to it; then the keys present with the right type. Always true.
    bool fromContainer(Container& container) override;
    // The settings have no stored form of their own.
    bool toContainer(Container&) override { return false; }

    int64_t groupRefreshToleranceInSeconds = 1;
    bool statsFlushSettingsUseFloodControl = true;
    int64_t statsFlushSettingsFloodControlMaxTime = 10;
    int64_t statsFlushSettingsFloodControlMinTime = 3;
};

} // namespace tamber::playerstats
