#include "App/Tuner/TunerListeners.h"

#include <atomic>

#include "Platform/StandInTrace.h"

#include <string>

namespace
{
std::atomic<bool>& TunerActiveFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

bool Tuner2Listener::IsTunerActive()
{
    return TunerActiveFlag().load();
}

void Tuner2Listener::SetTunerActive(bool active)
{
    TunerActiveFlag().store(active);
}

Tuner2Listener* Tuner2Listener::Get()
{
    static Tuner2Listener listener;
    return &listener;
}

void Tuner2Listener::Prepare()
{
    Platform::StandInTrace::Record("Tuner2Listener", "Prepare");
}

void Tuner2Listener::InstallLuaCallbacks()
{
    Platform::StandInTrace::Record("Tuner2Listener", "InstallLuaCallbacks");
}

bool Tuner2Listener::Start(const char* address)
{
    Platform::StandInTrace::Record("Tuner2Listener", (std::string("Start ") + (address ? address : "")).c_str());
    m_started = true;
    return true;
}

void Tuner2Listener::Shutdown()
{
    Platform::StandInTrace::Record("Tuner2Listener", "Shutdown");
    m_started = false;
}

KitvaultListener* KitvaultListener::Get()
{
    static KitvaultListener listener;
    return &listener;
}

bool KitvaultListener::Start(const char* address)
{
    Platform::StandInTrace::Record("KitvaultListener", (std::string("Start ") + (address ? address : "")).c_str());
    m_started = true;
    return true;
}

void KitvaultListener::Shutdown()
{
    Platform::StandInTrace::Record("KitvaultListener", "Shutdown");
    m_started = false;
}
