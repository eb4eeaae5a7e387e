#include "Events/Systems/EventSystem_Telemetry.h"

#include <cstring>

#include "Events/Core/Dispatch.h"
#include "Platform/ProfileScope.h"

EventSystem_Telemetry g_EventSystemTelemetry;

static_assert(std::is_standard_layout_v<EventSystem_Telemetry>);
static_assert(offsetof(EventSystem_Telemetry, m_Queue) == 16, "telemetry block layout");

EventSystem_Telemetry* EXP_GetTelemetryEventSystem()
{
    return &g_EventSystemTelemetry;
}

namespace Events
{
uint32_t& TelemetrySystem::RegistrationLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}
} // namespace Events

namespace Telemetry
{
namespace
{
constexpr double kDispatchThresholdSeconds = 0.005;

Events::EventDescriptor& RecordDescriptor()
{
    return Events::DescriptorOf<TelemetryEvent::Record>();
}

bool IsPrepared()
{
    return std::atomic_ref<Events::DispatchFunction>(RecordDescriptor().m_pfnDispatch)
               .load(std::memory_order_acquire) != nullptr;
}
} // namespace

void InitializeEventSystem(const char* label)
{
    EventSystem_Telemetry& block = g_EventSystemTelemetry;
    block.m_Extra.m_pLabel = label;
    // Prepared again (a client made anew): the listener list and its listeners stay, where a
    // fresh list would leak the old one and silence everyone listening.
    if (!IsPrepared())
    {
        Events::PrepareDescriptorTable(block.Descriptors(), EventSystem_Telemetry::kSlotsPerInstance);
        Events::EventStatics<TelemetryEvent::Record>::s_pLabel = TelemetryEvent::Record::kName;
        Events::RegisterDescriptor(RecordDescriptor(), &DispatchProfiled);
    }
    // Both halves empty; the write half is whichever the selector names.
    block.m_Queue.PublishHalf(nullptr, 0, nullptr, false);
    block.m_Queue.PublishHalf(nullptr, 0, nullptr, false);
}

bool PushRecord(const EventRecord& record)
{
    if (!IsPrepared())
        return false;
    // The whole payload is copied over, so the reservation need not zero it first.
    Events::Reservation<void> reservation =
        g_EventSystemTelemetry.m_Queue.Reserve(TelemetryEvent::kRecordSize, TelemetryEvent::Record::kNumber, false);
    if (!reservation)
        return false;
    std::memcpy(reservation.Get(), &record, sizeof record);
    return true;
}

uint32_t FlushEvents()
{
    EventSystem_Telemetry& block = g_EventSystemTelemetry;
    std::atomic_ref<uint32_t> flushing(block.m_Extra.m_uFlushing);
    uint32_t expected = 0;
    if (!flushing.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return expected;
    // The walk waits until no push is still copying into the half it takes.
    const uint32_t result = block.m_Queue.PublishHalf(block.Descriptors(), EventSystem_Telemetry::kSlotsPerInstance,
                                                      Events::TelemetrySystem::kBlockName, true);
    flushing.store(0, std::memory_order_release);
    return result;
}

void DispatchProfiled(void* payload, Events::EventDescriptor* descriptor)
{
    static std::atomic<uint64_t> s_uSlowDispatches{0};
    const char* label = g_EventSystemTelemetry.m_Extra.m_pLabel;
    Platform::ProfileScope scope(label ? label : "Unknown", kDispatchThresholdSeconds, &s_uSlowDispatches);
    Events::DispatchEvent(payload, descriptor, Events::TelemetrySystem::RegistrationLock());
}

uint32_t Subscribe(Events::ListenerDelegate listener)
{
    return Events::Subscribe<TelemetryEvent::Record>(listener);
}

void Unsubscribe(Events::ListenerDelegate listener)
{
    Events::Unsubscribe<TelemetryEvent::Record>(listener);
}
} // namespace Telemetry
