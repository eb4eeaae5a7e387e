#pragma once
// One mechanism for every event: an event is a type that names its system, number, record
// size and payload; registration, dispatch entry, subscription, immediate raise and (for the
// lock-free and buffered systems) queueing are generated from it.
//
// A system type provides:
//   static Block& Get();                         // the system's block
//   static uint32_t& RegistrationLock();         // its registration spin word
//   static Reservation<void> Reserve(uint32_t size, uint32_t type);   // queued systems only
#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Events/Core/Dispatch.h"
#include "Events/Core/DispatchClock.h"
#include "Events/Core/EventDescriptor.h"
#include "Events/Queues/Reservation.h"

namespace Events
{

// A payload with nothing in it.
struct NoData
{
};

template <typename System, uint32_t Number, uint32_t RecordSize, typename Payload> struct EventTemplate
{
    using SystemType = System;
    using Data = Payload;
    static constexpr uint32_t kNumber = Number;
    static constexpr uint32_t kRecordSize = RecordSize;
};

// Per-event statics: the profiler label (the registered name) and the hitch counter.
template <typename E> struct EventStatics
{
    static inline const char* s_pLabel = nullptr;
    static inline std::atomic<uint64_t> s_uHitches{0};
};

constexpr double kDispatchHitchSeconds = 0.005;

// Times the dispatch as a profiler scope named by the label would (see DispatchClock.h).
template <typename E> void DispatchThunk(void* payload, EventDescriptor* descriptor)
{
    const int64_t start = BeginDispatchSpan();
    DispatchEvent(payload, descriptor, E::SystemType::RegistrationLock());
    const char* label = EventStatics<E>::s_pLabel;
    EndDispatchSpan(start, label ? label : "Unknown", kDispatchHitchSeconds, &EventStatics<E>::s_uHitches);
}

template <typename E> EventDescriptor& DescriptorOf()
{
    return E::SystemType::Get().Descriptors()[E::kNumber];
}

// Registers the event under its number; name lives as long as the program.
template <typename E> void RegisterEvent(const char* name)
{
    EventStatics<E>::s_pLabel = name;
    RegisterDescriptor(DescriptorOf<E>(), &DispatchThunk<E>);
}

// Adds a listener; returns its slot index (ListenerList::END when the event has no list).
template <typename E> uint32_t Subscribe(ListenerDelegate listener)
{
    return AddListener(DescriptorOf<E>(), E::SystemType::RegistrationLock(), listener);
}

// Subscribe<E, &Widget::OnEvent>(widget)
template <typename E, auto Member, typename Object> uint32_t Subscribe(Object* object)
{
    return Subscribe<E>(ListenerDelegate::Bind<Member>(object));
}

template <typename E> void Unsubscribe(ListenerDelegate listener)
{
    RemoveListener(&DescriptorOf<E>(), E::SystemType::RegistrationLock(), listener);
}

// Dispatches at once on this thread with the caller's payload.
template <typename E> void Raise(typename E::Data& payload)
{
    EventDescriptor& descriptor = DescriptorOf<E>();
    if (descriptor.m_pfnDispatch)
        descriptor.m_pfnDispatch(&payload, &descriptor);
}

template <typename E> void Raise()
{
    typename E::Data payload{};
    Raise<E>(payload);
}

// Reserves a record of E in its system's queue; the payload is zeroed and constructed in
// place (so text fields point at their own characters). Empty when the queue is full.
template <typename E> Reservation<typename E::Data> Queue()
{
    static_assert(sizeof(typename E::Data) + 16 <= E::kRecordSize, "payload fits the record");
    Reservation<void> raw = E::SystemType::Reserve(E::kRecordSize, E::kNumber);
    // The reservation comes zeroed: a payload whose value-initialisation is all zeros is
    // ready as it is, without a second pass over its bytes.
    if constexpr (!std::is_trivially_default_constructible_v<typename E::Data>)
    {
        if (raw)
            ::new (raw.Get()) typename E::Data();
    }
    return std::move(raw).template Cast<typename E::Data>();
}

} // namespace Events
