/*
 * Queues one event per callback from the input bindings, carrying the action id or the recorded
 * gesture's index as its integer value.
 */
#include "App/Input/AppInputListener.h"

#include "Events/Events_Base.h"

namespace App
{
void AppInputListener::OnActionTriggered(int32_t actionId)
{
    if (auto event = Events::Queue<LocalMachineEvent::InputActionTriggered>())
        event->m_iValue = actionId;
}

void AppInputListener::OnGestureRecorded(uint32_t index)
{
    if (auto event = Events::Queue<LocalMachineEvent::InputGestureRecorded>())
        event->m_iValue = static_cast<int32_t>(index);
}
} // namespace App
