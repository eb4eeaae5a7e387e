#pragma once
// The block of one event system, shared with the gameplay library by layout: header, the
// system's own members, its queue, the descriptor table and the publish lock word on the
// first 64-byte boundary after the table. Every block holds exactly one instance, so the
// current instance is 0 whenever an operation runs. Blocks are zero at load (constant
// initialisation, no constructor runs before main).
#include <cstddef>
#include <cstdint>

#include "Events/Core/EventDescriptor.h"

namespace Events
{

// The 8-byte member that the lock-free and buffered systems keep between header and queue.
// The publish uses it as its re-entry guard.
struct WalkSlot
{
    uint32_t m_uWalking;        // non-zero while this system's publish walks its records
    uint32_t m_uDiscardPending; // a discard asked for during the walk, carried out after it
};

struct NoExtraMembers
{
};

template <uint32_t SlotsPerInstance, typename Current, typename Queue, typename Extra = NoExtraMembers>
struct EventSystem
{
    static constexpr uint32_t kSlotsPerInstance = SlotsPerInstance;
    using QueueType = Queue;

    uint32_t m_uSystemId;
    uint32_t m_uCurrentInstance;
    Current m_Current;
    Queue m_Queue;
    EventDescriptor m_aDescriptors[SlotsPerInstance];
    alignas(64) uint32_t m_uPublishLock;
    Extra m_Extra;

    // One instance per block: the table is the current instance's whatever the word says.
    EventDescriptor* Descriptors() { return m_aDescriptors; }
    EventDescriptor* Descriptor(uint32_t number)
    {
        return number < SlotsPerInstance ? &Descriptors()[number] : nullptr;
    }
    Queue& CurrentQueue() { return m_Queue; }
};

} // namespace Events
