#include "App/Input/InputBindings.h"

#include "Platform/StandInTrace.h"

namespace App
{
bool KeyStateTracker::HandleEvent(const AppHost::HostEvent& event)
{
    (void)event;
    return false;
}

void KeyStateTracker::ClearDown()
{
    Platform::StandInTrace::Record("KeyStateTracker", "ClearDown");
}
} // namespace App
