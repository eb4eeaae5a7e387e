#include "App/Tuner/Tuner2Listener.h"

#include <atomic>
#include <cstdio>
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

void Tuner2Listener::AddTracker(const char* name, void* userData, TrackerCallback callback)
{
    Tracker tracker{};
    std::snprintf(tracker.name, sizeof tracker.name, "%s", name ? name : "");
    tracker.userData = userData;
    tracker.callback = callback;
    m_Trackers.push_back(tracker);
}

void Tuner2Listener::AfterRequests()
{
    // A copy: a callback may not change the list, but a lost peer must not cut the loop short.
    const std::vector<ActiveTracker> active = m_ActiveTrackers;
    for (const ActiveTracker& entry : active)
    {
        if (entry.index >= m_Trackers.size())
            continue;
        const Tracker& tracker = m_Trackers[entry.index];
        const std::string value = tracker.callback ? tracker.callback(tracker.userData) : std::string();
        Push().Reset(entry.tag, kReplyCapacity);
        Push().AppendString(value.c_str());
        SendPush();
    }
}
