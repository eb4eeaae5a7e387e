/*
 * Posters and the publish share one lock word but hold it for different spans: a poster keeps it
 * until its reservation ends, a publish only for the swap. The walk then runs without the word,
 * and the guard's walking flag keeps the buffer being walked from being swapped back in for
 * writing. A successful BeginPublish must therefore be followed by EndPublish, as
 * PublishBufferedSystem does.
 */
#include "Events/Queues/BufferedEventQueue.h"

#include "Events/Core/EventSystem.h"
#include "Events/Core/SpinWord.h"
#include "Events/Queues/EventRecord.h"

#include <atomic>
#include <cstring>

namespace Events
{

namespace
{

void ReleaseWord(uint32_t* word)
{
    ReleaseSpinWord(*word);
}

void AcquireYielding(uint32_t& word)
{
    while (!TryAcquireSpinWord(word))
        YieldThread();
}

} // namespace

Reservation<void> BufferedEventQueue::Append(uint32_t& publishLock, uint32_t recordSize, uint32_t type)
{
    if (recordSize < kRecordHeaderSize)
        return {};
    AcquireYielding(publishLock);
    QueueBuffer& buffer = m_aBuffers[m_uSelector & 1u];
    uint8_t* record = buffer.AppendZeroed(recordSize);
    if (!record)
    {
        ReleaseSpinWord(publishLock);
        return {};
    }
    const EventRecordHeader header{recordSize, type, 0, 0};
    std::memcpy(record, &header, sizeof header);
    // The word stays held on this path, so the buffer can neither move by growing nor be swapped
    // while the caller fills the payload.
    return Reservation<void>(record + kRecordHeaderSize, &publishLock, &ReleaseWord);
}

QueueBuffer* BufferedEventQueue::BeginPublish(uint32_t& publishLock, WalkSlot& guard)
{
    if (!TryAcquireSpinWord(publishLock))
        return nullptr;
    std::atomic_ref<uint32_t> walking(guard.m_uWalking);
    if (walking.load(std::memory_order_acquire))
    {
        ReleaseSpinWord(publishLock);
        return nullptr;
    }
    std::atomic_ref<uint32_t> discard(guard.m_uDiscardPending);
    if (discard.load(std::memory_order_relaxed))
    {
        // Emptied before the swap, so that the buffer handed to the walk holds none of the
        // discarded records.
        m_aBuffers[m_uSelector & 1u].m_uSize = 0;
        discard.store(0, std::memory_order_relaxed);
    }
    QueueBuffer& read = m_aBuffers[m_uSelector & 1u];
    ++m_uSelector;
    // If the selector was 6, buffer 0 is now read and the increment to 7 sends posts to buffer 1,
    // whose old records the previous walk has finished with.
    m_aBuffers[m_uSelector & 1u].m_uSize = 0;
    if (read.m_uSize > m_uLargest)
        m_uLargest = read.m_uSize;
    // Set while the word is still held, so no other publish can slip in between the swap and the
    // mark.
    walking.store(1, std::memory_order_relaxed);
    ReleaseSpinWord(publishLock);
    return &read;
}

void BufferedEventQueue::EndPublish(WalkSlot& guard)
{
    std::atomic_ref<uint32_t>(guard.m_uWalking).store(0, std::memory_order_release);
}

void BufferedEventQueue::Release()
{
    m_aBuffers[0].Release();
    m_aBuffers[1].Release();
}

uint32_t PublishBufferedSystem(BufferedEventQueue& queue, uint32_t& publishLock, WalkSlot& guard,
                               EventDescriptor* descriptors, uint32_t slots, const char* systemName)
{
    QueueBuffer* read = queue.BeginPublish(publishLock, guard);
    if (!read)
        return 1;
    const uint32_t result =
        WalkRecords(read->m_pData, read->m_uSize, kRecordHeaderSize, descriptors, slots, systemName);
    queue.EndPublish(guard);
    return result;
}

void DiscardBufferedSystem(BufferedEventQueue& queue, uint32_t& publishLock, WalkSlot& guard)
{
    if (!TryAcquireSpinWord(publishLock))
    {
        std::atomic_ref<uint32_t>(guard.m_uDiscardPending).store(1, std::memory_order_relaxed);
        return;
    }
    queue.m_aBuffers[queue.m_uSelector & 1u].m_uSize = 0;
    ReleaseSpinWord(publishLock);
}

} // namespace Events
