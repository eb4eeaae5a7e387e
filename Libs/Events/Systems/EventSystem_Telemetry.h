#pragma once
// The telemetry event system: one event (number 1) whose payload is a whole telemetry record,
// queued in a lock-free queue of two 2 MiB halves. Any thread queues through the platform's
// telemetry front (Telemetry::QueueEvent); the online-service client prepares the system
// when it is created and flushes it from its update, on its own thread.
#include <atomic>
#include <cstdint>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/LockFreeEventQueue.h"
#include "Events/Systems/SystemCommon.h"
#include "Platform/Telemetry/EventRecord.h"

namespace Events
{
struct TelemetryMembers
{
    const char* m_pLabel; // profiler label of the dispatch; null until prepared
    uint32_t m_uFlushing; // a flush is running (a second one returns at once)
    uint32_t m_uUnused;
};
} // namespace Events

struct EventSystem_Telemetry
    : Events::EventSystem<2, Events::WalkSlot, Events::LockFreeEventQueue, Events::TelemetryMembers>
{
};

extern EventSystem_Telemetry g_EventSystemTelemetry;
EVENTS_EXPORT EventSystem_Telemetry* EXP_GetTelemetryEventSystem();

namespace Events
{
struct TelemetrySystem
{
    static constexpr const char* kBlockName = "g_EventSystemTelemetry";
    static EventSystem_Telemetry& Get() { return g_EventSystemTelemetry; }
    static uint32_t& RegistrationLock();
};
} // namespace Events

namespace TelemetryEvent
{
// A queued record: 16-byte header, then the 14,576-byte telemetry record.
constexpr uint32_t kRecordSize = 0x3900;
struct Record : ::Events::EventTemplate<::Events::TelemetrySystem, 1, kRecordSize, Telemetry::EventRecord>
{
    static constexpr const char* kName = "TelemetryEvent::Record";
};
static_assert(kRecordSize == 16 + sizeof(Telemetry::EventRecord), "header and record");
} // namespace TelemetryEvent

namespace Telemetry
{
// Stores the label (which must outlive the system), registers the event with an empty
// listener list and DispatchProfiled as its dispatch (once: preparing again keeps the list),
// and empties both halves.
void InitializeEventSystem(const char* label);
// Copies the record into the half being written; false when it has no room or the system
// was never prepared.
bool PushRecord(const EventRecord& record);
// Dispatches every record queued so far, in order. A flush that finds another one running
// returns at once with that one's busy value (1); otherwise it returns the walk's result.
uint32_t FlushEvents();
// Dispatches one record to the listeners inside a profiler scope named by the label.
void DispatchProfiled(void* payload, Events::EventDescriptor* descriptor);
// Listeners of the one event; a record reaches each of them once per flush.
uint32_t Subscribe(Events::ListenerDelegate listener);
void Unsubscribe(Events::ListenerDelegate listener);
} // namespace Telemetry
