/*
 * Reads and writes a statistic's client settings as plain keys in the container that holds the
 * statistic itself.
 */
#include "Tamber/API/PlayerStats/PlayerStatSettings.h"

#include "Tamber/Framework/Container.h"

namespace tamber {

bool PlayerStatSettings::fromContainer(Container& container)
{
    // These keys must match the ones toContainer writes. readStat passes freshly made settings, so
    // there a missing key means an empty event name or a stat that is not user-defined.
    container.findString(staticstring::literal("clientEmitEventOnSet"), clientEmitEventOnSet);
    container.findString(staticstring::literal("clientEmitEventOnReset"), clientEmitEventOnReset);
    container.findBool(staticstring::literal("isUserDefined"), isUserDefined);
    return true;
}

bool PlayerStatSettings::toContainer(Container& container)
{
    container.insertString(staticstring::literal("clientEmitEventOnSet"), clientEmitEventOnSet.c_str());
    container.insertString(staticstring::literal("clientEmitEventOnReset"), clientEmitEventOnReset.c_str());
    container.insertBool(staticstring::literal("isUserDefined"), isUserDefined);
    return true;
}

} // namespace tamber
