// Stand-in: the network stop and start of the sign-on API as far as the pre-cache mode uses
// them. Discovery is not run; its network state says whether the network is up.
#include "Tamber/Framework/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

void SSO_API::stopNetwork()
{
    ++networkStops;
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance())
        discovery->networkState = 0;
}

int32_t SSO_API::startNetwork(int32_t command, uint32_t, Container*, void*)
{
    ++networkStarts;
    lastStartCommand = command;
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance())
        discovery->networkState = 1;
    return 0;
}

} // namespace tamber
