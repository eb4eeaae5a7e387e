/*
 * Lets posters append without a lock while a publish takes over a whole half at a time. Reserve
 * and FlipAndSettle form a handshake over the selector and the half's in-flight count, and the
 * used count hands out the space. PublishHalf runs flip, settle, optional walk and emptying in
 * that order; a discard is the same run without the walk. The two system functions add the guard,
 * which postpones a discard requested during a walk.
 */
#include "Events/Queues/LockFreeEventQueue.h"

#include "Events/Core/EventSystem.h"
#include "Events/Core/SpinWord.h"
#include "Events/Queues/EventRecord.h"

#include <atomic>
#include <cstring>

namespace Events
{

namespace
{

void CountOut(uint32_t* inFlight)
{
    std::atomic_ref<uint32_t>(*inFlight).fetch_sub(1, std::memory_order_release);
}

// Flips the selector and waits until no poster is still writing into the old half.
LockFreeHalf& FlipAndSettle(LockFreeEventQueue& queue)
{
    std::atomic_ref<uint32_t> selector(queue.m_uSelector);
    const uint32_t old = selector.fetch_add(1, std::memory_order_seq_cst) & 1u;
    LockFreeHalf& half = queue.m_aHalves[old];
    std::atomic_ref<uint32_t> inFlight(half.m_uInFlight);
    int spins = 0;
    // The load that sees zero acquires every poster's release of its count, so their writes
    // into this half are visible without a separate fence (ThreadSanitizer cannot model one).
    while (inFlight.load(std::memory_order_seq_cst) != 0)
    {
        if (++spins > 64)
            YieldThread();
    }
    return half;
}

void Empty(LockFreeHalf& half)
{
    std::atomic_ref<uint32_t>(half.m_uUsed).store(0, std::memory_order_release);
}

} // namespace

Reservation<void> LockFreeEventQueue::Reserve(uint32_t recordSize, uint32_t type, bool zeroPayload)
{
    if (recordSize < kRecordHeaderSize || recordSize > LockFreeHalf::kAreaSize)
        return {};
    std::atomic_ref<uint32_t> selector(m_uSelector);
    for (;;)
    {
        const uint32_t seen = selector.load(std::memory_order_seq_cst);
        LockFreeHalf& half = m_aHalves[seen & 1u];
        std::atomic_ref<uint32_t> inFlight(half.m_uInFlight);
        // Counting in before the second selector load closes the gap: in the sequentially
        // consistent order, either the publish sees this count and waits, or the poster sees the
        // flip and retries.
        inFlight.fetch_add(1, std::memory_order_seq_cst);
        if (selector.load(std::memory_order_seq_cst) != seen)
        {
            // The publish flipped meanwhile; it may be waiting on this count.
            inFlight.fetch_sub(1, std::memory_order_release);
            continue;
        }

        std::atomic_ref<uint32_t> used(half.m_uUsed);
        uint32_t offset = used.load(std::memory_order_relaxed);
        do
        {
            // A failed exchange reloads offset, so the bound is tested anew on each try. At offset
            // 2097120 a 48-byte record would end at 2097168, past 2097152, and is refused.
            if (uint64_t{offset} + recordSize > LockFreeHalf::kAreaSize)
            {
                inFlight.fetch_sub(1, std::memory_order_release);
                return {};
            }
        } while (!used.compare_exchange_weak(offset, offset + recordSize, std::memory_order_relaxed));

        uint8_t* record = half.m_aArea + offset;
        const EventRecordHeader header{recordSize, type, 0, 0};
        std::memcpy(record, &header, sizeof header);
        if (zeroPayload)
            std::memset(record + kRecordHeaderSize, 0, recordSize - kRecordHeaderSize);
        return Reservation<void>(record + kRecordHeaderSize, &half.m_uInFlight, &CountOut);
    }
}

uint32_t LockFreeEventQueue::PublishHalf(EventDescriptor* descriptors, uint32_t slots, const char* systemName,
                                         bool walk)
{
    LockFreeHalf& half = FlipAndSettle(*this);
    const uint32_t used = std::atomic_ref<uint32_t>(half.m_uUsed).load(std::memory_order_acquire);
    if (used > m_uLargest)
        m_uLargest = used;
    uint32_t result = used;
    if (walk)
        result = WalkRecords(half.m_aArea, used, kRecordHeaderSize, descriptors, slots, systemName);
    // Comes after the walk and before the next flip, so posters find the count at 0 when this
    // becomes the write half again.
    Empty(half);
    return result;
}

uint32_t PublishLockFreeSystem(LockFreeEventQueue& queue, uint32_t& publishLock, WalkSlot& guard,
                               EventDescriptor* descriptors, uint32_t slots, const char* systemName)
{
    // The word stays held through the walk, so a publish of the same system from one of its
    // listeners returns 1 here.
    if (!TryAcquireSpinWord(publishLock))
        return 1;
    guard.m_uWalking = 1;
    const uint32_t result = queue.PublishHalf(descriptors, slots, systemName, true);
    guard.m_uWalking = 0;
    if (guard.m_uDiscardPending)
    {
        guard.m_uDiscardPending = 0;
        // This second flip drops what was posted since the first one, including posts by listeners
        // during the walk.
        queue.PublishHalf(descriptors, slots, systemName, false);
    }
    ReleaseSpinWord(publishLock);
    return result;
}

void DiscardLockFreeSystem(LockFreeEventQueue& queue, WalkSlot& guard)
{
    // Flipping inside the walk would make the half being walked the write half again, and the
    // outer publish would then empty it together with the new posts.
    if (guard.m_uWalking)
    {
        guard.m_uDiscardPending = 1;
        return;
    }
    queue.PublishHalf(nullptr, 0, nullptr, false);
}

} // namespace Events
