/*
 * Owns the global Serial block and connects it to the shared lock-free publish, discard and
 * listener helpers. Publishing hands over the queue, the lock word, the current-record field and
 * the descriptor table together, so all of them must come from the same block. RegisterEvents
 * prepares that table before it registers the .def events.
 */
#include "Events/Systems/EventSystem_Serial.h"

#include "Events/Core/Dispatch.h"

EventSystem_Serial g_EventSystemSerial;

static_assert(std::is_standard_layout_v<EventSystem_Serial>);
// The end of the 128 descriptors is rounded up to a multiple of 64 for the lock word; an end
// already on a multiple stays as it is.
static_assert(offsetof(EventSystem_Serial, m_Queue) == 16 &&
                  offsetof(EventSystem_Serial, m_aDescriptors) == 16 + sizeof(Events::LockFreeEventQueue) &&
                  offsetof(EventSystem_Serial, m_uPublishLock) ==
                      (offsetof(EventSystem_Serial, m_aDescriptors) + 128 * sizeof(Events::EventDescriptor) + 63) / 64 *
                          64,
              "Serial block layout");

EventSystem_Serial* EXP_GetEventSystemSerial()
{
    return &g_EventSystemSerial;
}

namespace Events
{
uint32_t& SerialSystem::RegistrationLock()
{
    // One word shared by all callers, separate from the publish lock word in the block.
    static uint32_t s_uLock = 0;
    return s_uLock;
}
} // namespace Events

void SerialEventSystem::RemoveListener(uint32_t number, Events::ListenerDelegate listener, EventSystem_Serial* block)
{
    // A null block makes this a no-op.
    if (block)
        Events::RemoveListener(block->Descriptor(number), Events::SerialSystem::RegistrationLock(), listener);
}

uint32_t EventSystem_Serial::Publish()
{
    EventSystem_Serial& block = g_EventSystemSerial;
    return Events::PublishLockFreeSystem(block.m_Queue, block.m_uPublishLock, block.m_Current, block.Descriptors(),
                                         kSlotsPerInstance, Events::SerialSystem::kBlockName);
}

void EventSystem_Serial::Discard()
{
    Events::DiscardLockFreeSystem(g_EventSystemSerial.m_Queue, g_EventSystemSerial.m_Current);
}

void SerialEventSystem::RegisterEvents()
{
    Events::PrepareDescriptorTable(g_EventSystemSerial.Descriptors(), EventSystem_Serial::kSlotsPerInstance);
#define SERIAL_EVENT(number, name, bytes, exposed, when, data)                                                         \
    Events::RegisterEvent<SerialEvent::name>(SerialEvent::name::kName);
#include "Events/Systems/SerialEvents.def"
#undef SERIAL_EVENT
}
