#include "App/Tuner/Tuner2Listener.h"

#include <atomic>
#include <cstring>

#include "Platform/StandInTrace.h"

namespace
{
constinit std::atomic<bool> s_bTunerActive{false};
}

Tuner2Listener::Tuner2Listener() : TunerListenerBase("Tuner")
{
}

Tuner2Listener* Tuner2Listener::Get()
{
    // Never destroyed: shut down explicitly while the network layer is still up.
    static Tuner2Listener* const listener = new Tuner2Listener;
    return listener;
}

void Tuner2Listener::Prepare()
{
    Platform::StandInTrace::Record("Tuner2Listener", "Prepare");
}

void Tuner2Listener::InstallLuaCallbacks()
{
    Platform::StandInTrace::Record("Tuner2Listener", "InstallLuaCallbacks");
}

bool Tuner2Listener::IsPeerConnected()
{
    return Get()->TunerListenerBase::IsPeerConnected();
}

void Tuner2Listener::SetTunerActive(bool active)
{
    s_bTunerActive.store(active, std::memory_order_relaxed);
}

bool Tuner2Listener::IsTunerActive()
{
    return s_bTunerActive.load(std::memory_order_relaxed);
}

bool Tuner2Listener::HandleRequest(TunerMessage& request, TunerMessage&)
{
    const char* text = reinterpret_cast<const char*>(request.GetPayload());
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return true;
    SetTunerActive(true);
    if (colon - text == 5 && std::strncmp(text, "CLOSE", 5) == 0)
    {
        CloseByRequest();
        return false;
    }
    return true;
}
