#pragma once
// Counts the network game's leave reports while it lives.
#include "Events/Events_Base.h"

#include <cstdint>

struct LeaveReports
{
    LeaveReports() { Events::Subscribe<LocalMachineEvent::LeaveGameComplete, &LeaveReports::On>(this); }
    ~LeaveReports()
    {
        Events::Unsubscribe<LocalMachineEvent::LeaveGameComplete>(
            Events::ListenerDelegate::Bind<&LeaveReports::On>(this));
    }
    void On(const void*) { ++count; }
    int32_t count = 0;
};
