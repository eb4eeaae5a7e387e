#include "App/Tuner/Kitvault_Listener.h"

#include <cstring>

KitvaultListener::KitvaultListener() : TunerListenerBase("Kitvault")
{
}

KitvaultListener* KitvaultListener::Get()
{
    // Never destroyed: shut down explicitly while the network layer is still up.
    static KitvaultListener* const listener = new KitvaultListener;
    return listener;
}

bool KitvaultListener::HandleRequest(TunerMessage& request, TunerMessage&)
{
    const char* text = reinterpret_cast<const char*>(request.GetPayload());
    if (std::strncmp(text, "CLOSE:", 6) == 0)
    {
        CloseByRequest();
        return false;
    }
    return true; // hot-load requests are not served yet: an empty reply
}
