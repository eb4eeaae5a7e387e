#pragma once
// The LocalMachine system: events that concern this machine only, in a lock-free queue,
// published last in every update.
#include <cstdint>
#include <type_traits>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/LockFreeEventQueue.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/SystemCommon.h"

struct EventSystem_LocalMachine : Events::EventSystem<256, Events::WalkSlot, Events::LockFreeEventQueue>
{
    // Removes the first matching listener of the event (number) in the block.
    static void RemoveListener(uint32_t number, Events::ListenerDelegate listener, EventSystem_LocalMachine* block);
    // Publishes the queue; returns 1 when the publish lock word was taken, else the walk's
    // result (size of the last record, or the half's length when empty).
    static uint32_t Publish();
    // Drops the unpublished records.
    static void Discard();
};

extern EventSystem_LocalMachine g_EventSystemLocalMachine;
EVENTS_EXPORT EventSystem_LocalMachine* EXP_GetEventSystemLocalMachine();

struct LocalMachineEventSystem
{
    static void RegisterEvents();
};

namespace Events
{
struct LocalMachineSystem
{
    static constexpr const char* kBlockName = "g_EventSystemLocalMachine";
    static EventSystem_LocalMachine& Get() { return g_EventSystemLocalMachine; }
    static uint32_t& RegistrationLock();
    static Reservation<void> Reserve(uint32_t recordSize, uint32_t type)
    {
        return g_EventSystemLocalMachine.m_Queue.Reserve(recordSize, type);
    }
};
} // namespace Events

namespace LocalMachineEvent
{
using NoData = ::Events::NoData;
#define LOCALMACHINE_EVENT(number, name, bytes, exposed, when, data)                                                   \
    struct name : ::Events::EventTemplate<::Events::LocalMachineSystem, number, bytes, data>                           \
    {                                                                                                                  \
        static constexpr const char* kName = "LocalMachineEvent::" #name;                                              \
        static constexpr bool kExposed = ::Events::k##exposed;                                                         \
        static constexpr bool kImmediate = ::Events::k##when;                                                          \
    };
#include "Events/Systems/LocalMachineEvents.def"
#undef LOCALMACHINE_EVENT
} // namespace LocalMachineEvent
