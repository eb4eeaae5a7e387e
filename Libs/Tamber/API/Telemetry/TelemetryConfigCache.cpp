// Stand-in: the configuration cache comes with delivery. Nothing is loaded; a save stores
// nothing and succeeds.
#include "Tamber/API/Telemetry/Telemetry.h"

namespace tamber {

bool Telemetry::_saveConfigsToCache(Container&)
{
    return true;
}

bool Telemetry::_loadConfigsFromCache(Container&)
{
    return false;
}

} // namespace tamber
