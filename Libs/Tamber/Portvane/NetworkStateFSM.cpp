#include "Tamber/Portvane/NetworkStateFSM.h"

#include "Tamber/Framework/APIManager.h"

namespace tamber {

void NetworkStateFSM::transition(int32_t oldState, int32_t newState)
{
    if (oldState == kNetworkNeverStarted)
        return;
    if (newState == kNetworkStarted)
        APIManager::GetInstance().retrieveServiceDefsAndNotify(3);
    else if (newState == kNetworkStopped)
        APIManager::GetInstance().notifyPortvaneOffline();
}

} // namespace tamber
