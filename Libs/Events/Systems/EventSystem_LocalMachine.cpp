/*
 * Owns the global LocalMachine block and forwards its publish, discard and listener removal to the
 * shared dispatch helpers. RegisterEvents prepares the descriptor table and then registers the
 * events of the .def list into it. Removal works under a registration lock word kept apart from
 * the block's publish lock word. The payload setter at the end fills a fixed-size text field.
 */
#include "Events/Systems/EventSystem_LocalMachine.h"

#include "Events/Core/Dispatch.h"

#include <cstring>

EventSystem_LocalMachine g_EventSystemLocalMachine;

static_assert(std::is_standard_layout_v<EventSystem_LocalMachine>);
// The publish lock word must sit at the end of the 256 descriptors rounded up to a multiple of 64:
// an end at 100 would give (100 + 63) / 64 * 64 = 128.
static_assert(
    offsetof(EventSystem_LocalMachine, m_Current) == 8 && offsetof(EventSystem_LocalMachine, m_Queue) == 16 &&
        offsetof(EventSystem_LocalMachine, m_aDescriptors) == 16 + sizeof(Events::LockFreeEventQueue) &&
        offsetof(EventSystem_LocalMachine, m_uPublishLock) ==
            (offsetof(EventSystem_LocalMachine, m_aDescriptors) + 256 * sizeof(Events::EventDescriptor) + 63) / 64 * 64,
    "LocalMachine block layout");

EventSystem_LocalMachine* EXP_GetEventSystemLocalMachine()
{
    return &g_EventSystemLocalMachine;
}

namespace Events
{
uint32_t& LocalMachineSystem::RegistrationLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}
} // namespace Events

void EventSystem_LocalMachine::RemoveListener(uint32_t number, Events::ListenerDelegate listener,
                                              EventSystem_LocalMachine* block)
{
    if (block)
        Events::RemoveListener(block->Descriptor(number), Events::LocalMachineSystem::RegistrationLock(), listener);
}

uint32_t EventSystem_LocalMachine::Publish()
{
    EventSystem_LocalMachine& block = g_EventSystemLocalMachine;
    return Events::PublishLockFreeSystem(block.m_Queue, block.m_uPublishLock, block.m_Current, block.Descriptors(),
                                         kSlotsPerInstance, Events::LocalMachineSystem::kBlockName);
}

void EventSystem_LocalMachine::Discard()
{
    Events::DiscardLockFreeSystem(g_EventSystemLocalMachine.m_Queue, g_EventSystemLocalMachine.m_Current);
}

void LocalMachineEventSystem::RegisterEvents()
{
    // Prepared before the registrations below, which fill in descriptors of this same table.
    Events::PrepareDescriptorTable(g_EventSystemLocalMachine.Descriptors(),
                                   EventSystem_LocalMachine::kSlotsPerInstance);
#define LOCALMACHINE_EVENT(number, name, bytes, exposed, when, data)                                                   \
    Events::RegisterEvent<LocalMachineEvent::name>(LocalMachineEvent::name::kName);
#include "Events/Systems/LocalMachineEvents.def"
#undef LOCALMACHINE_EVENT
}

namespace LocalMachineEvent
{
bool ShowLeaderScreenData::SetLeader(const char* leader)
{
    // A null leader counts as empty text: the field is cleared and the call returns true.
    const size_t length = leader ? std::strlen(leader) : 0;
    const size_t kept = length > kMaxLeaderLength ? kMaxLeaderLength : length;
    if (kept)
        std::memcpy(m_szLeader, leader, kept);
    // Clears the whole tail so that no bytes of an earlier, longer name stay in the payload.
    // kMaxLeaderLength must not exceed the field's size, or this unsigned subtraction would wrap.
    std::memset(m_szLeader + kept, 0, sizeof m_szLeader - kept);
    // False means the text was cut to kMaxLeaderLength bytes; the shortened text is stored all the
    // same.
    return kept == length;
}
} // namespace LocalMachineEvent
