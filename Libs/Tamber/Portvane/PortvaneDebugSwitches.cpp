// The debug switches that make discovery meet a blocked answer: each change runs a discovery
// at once, so the application sees the forced state without waiting for a heartbeat.
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"

namespace tamber {

void PortvaneClient::switchDebugForce(bool& field, bool value, const char* caller, const char* onText,
                                      const char* offText)
{
    const bool was = field;
    field = value;
    Logger::log(0, "PortvaneClient::%s:: forcing the portvane %s", caller, value ? onText : offText);
    if (value && was)
        return;
    APIManager& manager = APIManager::GetInstance();
    if (value) {
        manager.notifyPortvaneOffline();
        manager.retrieveServiceDefsAndNotify(3);
        return;
    }
    resetServiceDefs(true);
    if (was)
        manager.retrieveServiceDefsAndNotify(3);
}

void PortvaneClient::setDebugForceAtCapacity(bool value)
{
    switchDebugForce(debugForceAtCapacity, value, "setDebugForceAtCapacity", "AT CAPACITY", "ALLOW CAPACITY");
}

void PortvaneClient::setDebugForceFailedWhiteList(bool value)
{
    switchDebugForce(debugForceFailedWhiteList, value, "setDebugForceFailedWhiteList", "FAIL WHITELIST",
                     "REMOVE WHITELIST");
}

void PortvaneClient::setDebugForceBanned(bool value)
{
    switchDebugForce(debugForceBanned, value, "setDebugForceBanned", "BANNED", "NOT BANNED");
}

} // namespace tamber
