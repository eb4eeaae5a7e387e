#pragma once
// The client's own settings of one statistic: the telemetry events raised when it is sent or
// reset, and whether the client made it for a name the group's definition lacks.
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class PlayerStatSettings : public IContainable {
public:
    PlayerStatSettings() = default;
    PlayerStatSettings(const PlayerStatSettings&) = default;
    PlayerStatSettings& operator=(const PlayerStatSettings&) = default;
    virtual ~PlayerStatSettings() = default;

    // Fields whose keys are missing or of another type keep their values; always true.
    bool fromContainer(Container& container) override;
    bool toContainer(Container& container) override;

    string clientEmitEventOnSet;
    string clientEmitEventOnReset;
    bool isUserDefined = false;
};

} // namespace tamber
