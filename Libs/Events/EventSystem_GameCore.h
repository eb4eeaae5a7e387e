#pragma once
// The GameCore system: the game-core events that the gameplay library reports, posted into
// the GameCore queue with a sequencing key and published on the main thread.
#include <cstdint>
#include <type_traits>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "Events/Systems/GameCoreEvents.h"
#include "Events/Systems/SystemCommon.h"

// The record being dispatched by the GameCore walk (key null outside a dispatch).
struct GameCoreCurrentEvent
{
    uint32_t m_uSequence;
    GameCoreEventKey* m_pKey;
};

struct EventSystem_GameCore : Events::EventSystem<256, GameCoreCurrentEvent, GameCoreEventQueue>
{
    static void RemoveListener(uint32_t number, Events::ListenerDelegate listener, EventSystem_GameCore* block);
    // Drops released records, moves what the ordering rule lets through and dispatches it.
    // Returns 1 when the publish lock word was taken, else the size of the last record walked
    // (the read buffer's size when nothing was walked).
    static uint32_t Publish();
    // Drops every record not yet moved, under the queue lock; each dropped record's
    // post-dispatch callback runs (its listeners do not), so what the payload owns is released.
    static void Discard();

    static void SetEventLog(bool on);
    static void SetEventLogDetail(bool on);
    static bool IsEventLogOn();
    static bool IsEventLogDetailOn();
};

extern EventSystem_GameCore g_EventSystemGameCore;
EVENTS_EXPORT EventSystem_GameCore* EXP_GetEventSystemGameCore();

struct GameCoreEventSystem
{
    static void RegisterEvents();
    // Installs or replaces the post-dispatch cell of the event type under the GameCore lock.
    static void SetPostDispatchCallback(uint32_t type, Events::EventCallback callback, EventSystem_GameCore* block);
    static void ClearPostDispatchCallback(uint32_t type, EventSystem_GameCore* block);
    // The registered name of an event number (null for free numbers and before registration).
    static const char* GetEventName(uint32_t number);
};

namespace Events
{

struct GameCoreSystem
{
    static constexpr const char* kBlockName = "g_EventSystemGameCore";
    static EventSystem_GameCore& Get() { return g_EventSystemGameCore; }
    static uint32_t& RegistrationLock();
};

// Holds the record being dispatched (while the GameCore publish runs): its hold count + 1.
// Returns its sequence number, or 0 when no GameCore record is being dispatched.
uint32_t HoldCurrentGameCoreEvent();
// Holds the read-buffer record with this sequence number (its hold count + 1, atomically), so
// it stays queued until released. False, and nothing held, for an unknown number.
bool HoldGameCoreEvent(uint32_t sequence);
// Releases one hold of the read-buffer record with this sequence number. A count already at
// 0 stays 0 (logged); an unknown number does nothing.
void ReleaseGameCoreEvent(uint32_t sequence);

// Publishes a record held this many publishes is reported once to "Engine.log".
constexpr uint32_t kLongHoldPublishes = 600;

} // namespace Events
