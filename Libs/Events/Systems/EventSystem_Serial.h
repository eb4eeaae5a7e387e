/*
 * Declares the Serial block, its registration front and the event types generated from a .def
 * list. Those types name SerialSystem as their system, which gives them the block, the
 * registration lock and the reservation of queue space. A reserved record waits in the queue until
 * Publish walks it to the listeners or Discard drops it.
 */
#pragma once
// The Serial system: presentation and interface events of this machine, in a lock-free
// queue, published after NonSerial and before LocalMachine.
#include <cstdint>
#include <type_traits>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/LockFreeEventQueue.h"
#include "Events/Systems/SerialPayloads.h"
#include "Events/Systems/SystemCommon.h"

struct EventSystem_Serial : Events::EventSystem<128, Events::WalkSlot, Events::LockFreeEventQueue>
{
    // Returns 1 when the publish lock word was already taken, else the walk's result.
    static uint32_t Publish();
    static void Discard();
};

extern EventSystem_Serial g_EventSystemSerial;
EVENTS_EXPORT EventSystem_Serial* EXP_GetEventSystemSerial();

struct SerialEventSystem
{
    static void RegisterEvents();
    static void RemoveListener(uint32_t number, Events::ListenerDelegate listener, EventSystem_Serial* block);
};

namespace Events
{
struct SerialSystem
{
    static constexpr const char* kBlockName = "g_EventSystemSerial";
    static EventSystem_Serial& Get() { return g_EventSystemSerial; }
    static uint32_t& RegistrationLock();
    // The result may be empty when the event was dropped, so test it before writing. Keep it
    // short-lived: its poster stays counted in the queue half until it commits or is destroyed.
    static Reservation<void> Reserve(uint32_t recordSize, uint32_t type)
    {
        return g_EventSystemSerial.m_Queue.Reserve(recordSize, type);
    }
};
} // namespace Events

namespace SerialEvent
{
using NoData = ::Events::NoData;
// The exposed and when arguments are pasted after k, so a list entry must use words for which
// Events has a matching constant. An entry named X gets the name "SerialEvent::X".
#define SERIAL_EVENT(number, name, bytes, exposed, when, data)                                                         \
    struct name : ::Events::EventTemplate<::Events::SerialSystem, number, bytes, data>                                 \
    {                                                                                                                  \
        static constexpr const char* kName = "SerialEvent::" #name;                                                    \
        static constexpr bool kExposed = ::Events::k##exposed;                                                         \
        static constexpr bool kImmediate = ::Events::k##when;                                                          \
    };
#include "Events/Systems/SerialEvents.def"
#undef SERIAL_EVENT
} // namespace SerialEvent
