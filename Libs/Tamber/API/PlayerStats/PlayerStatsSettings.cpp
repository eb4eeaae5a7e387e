/*
 * Loads the statistics settings from a configuration container, over a freshly defaulted object,
 * so nothing from an earlier load lingers.
 */
#include "Tamber/API/PlayerStats/PlayerStatsSettings.h"

#include "Tamber/Framework/Container.h"

namespace tamber::playerstats {

bool Settings::fromContainer(Container& container)
{
    *this = Settings();
    // The find results go unchecked because a missing key is allowed: with an empty container this
    // one stays 1.
    container.findI64(staticstring::literal("groupRefreshToleranceInSeconds"), groupRefreshToleranceInSeconds);
    container.findBool(staticstring::literal("statsFlushSettingsUseFloodControl"), statsFlushSettingsUseFloodControl);
    container.findI64(staticstring::literal("statsFlushSettingsFloodControlMinTime"),
                      statsFlushSettingsFloodControlMinTime);
    container.findI64(staticstring::literal("statsFlushSettingsFloodControlMaxTime"),
                      statsFlushSettingsFloodControlMaxTime);
    return true;
}

} // namespace tamber::playerstats
