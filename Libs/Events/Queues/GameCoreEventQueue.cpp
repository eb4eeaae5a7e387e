/*
 * Builds GameCore records and answers questions about them: which must wait for which, whether
 * anything is queued, and where a sequence number sits. PostRecord assembles header, key and
 * payload in the write buffer, while FindBySequence walks the read buffer by record size. The
 * sequence number ties them together: it is stored in the header for lookup and in the payload's
 * first word for the poster, and another record's key can name it as prerequisite.
 */
#include "Events/Queues/GameCoreEventQueue.h"

#include "Events/Queues/EventRecord.h"

#include <atomic>
#include <cstring>

bool GameCoreKeysConflict(const GameCoreEventKey& c, const GameCoreEventKey& o, uint32_t earlierSequence)
{
    // The earlier record decides first: a barrier holds back everything, and one with neither
    // blocking flag returns below before any key field, even a prerequisite, is compared.
    if (o.m_uOrderFlags & GameCoreEventKey::ORDER_BARRIER)
        return true;
    if (!(o.m_uOrderFlags & GameCoreEventKey::ORDER_BLOCKS_MATCHING))
        return false;
    if (c.m_uOrderFlags & GameCoreEventKey::ORDER_BARRIER)
        return true;
    // Negative numbers are skipped, so two default keys do not match on -1. Either position
    // matches either: A = 3 here conflicts with B = 3 there.
    for (int32_t participant : {c.m_iParticipantA, c.m_iParticipantB})
    {
        if (participant >= 0 && (participant == o.m_iParticipantA || participant == o.m_iParticipantB))
            return true;
    }
    for (const GameCoreObjectRef& a : c.m_aObjects)
    {
        if (!a.IsSet())
            continue;
        for (const GameCoreObjectRef& b : o.m_aObjects)
        {
            if (b.IsSet() && a == b)
                return true;
        }
    }
    if (c.m_Location.IsSet() && o.m_Location.IsSet() && c.m_Location == o.m_Location)
        return true;
    return c.m_uPrerequisiteSequence != 0 && c.m_uPrerequisiteSequence == earlierSequence;
}

void* GameCoreEventQueue::PostRecord(uint32_t type, uint32_t recordSize, const void* payload,
                                     const GameCoreEventKey* key)
{
    // Posted unlocks whatever comes back, so the lock is taken ahead of the checks and stays held
    // on the null returns too.
    Lock();
    // 80 + 4 makes room for the sequence word; with the multiple-of-16 rule the smallest record is
    // 96 bytes.
    if (recordSize < kPayloadOffset + 4 || (recordSize & 15u))
        return nullptr;
    Events::QueueBuffer& buffer = WriteBuffer();
    // Header, key and payload cover the whole record, so only a post without a payload needs
    // the bytes zeroed first.
    uint8_t* record = payload ? buffer.AppendUninitialised(recordSize) : buffer.AppendZeroed(recordSize);
    if (!record)
        return nullptr;
    // Posts come in runs: ask for the lines a few records on, so their stores do not wait.
    if (uint64_t{buffer.m_uSize} + 512 < buffer.m_uCapacity)
        __builtin_prefetch(buffer.m_pData + buffer.m_uSize + 512, 1);
    // Counted only after the append succeeded, so a failed post uses up no number.
    const uint32_t sequence = std::atomic_ref<uint32_t>(m_uSequenceCounter).fetch_add(1, std::memory_order_relaxed) + 1;

    const Events::EventRecordHeader header{recordSize, type, sequence, 0};
    std::memcpy(record, &header, sizeof header);

    GameCoreEventKey written = key ? *key : GameCoreEventKey::Default();
    written.m_iHoldCount = 0;
    written.m_uReserved = 0;
    std::memcpy(record + kKeyOffset, &written, sizeof written);

    uint8_t* queued = record + kPayloadOffset;
    if (payload)
        std::memcpy(queued, payload, recordSize - kPayloadOffset);
    // Must follow the payload copy, which would otherwise overwrite the number.
    std::memcpy(queued, &sequence, sizeof sequence);
    return queued;
}

bool GameCoreEventQueue::HasPendingEvents(GameCoreEventQueue& queue)
{
    // The read half belongs to the publishing (main) thread; the write half is posted into
    // from the Game Core thread.
    if (queue.ReadBuffer().m_uSize != 0)
        return true;
    queue.Lock();
    const bool pending = queue.WriteBuffer().m_uSize != 0;
    queue.Unlock();
    return pending;
}

GameCoreEventKey* GameCoreEventQueue::FindBySequence(GameCoreEventQueue* queue, uint32_t sequence)
{
    if (!queue)
        return nullptr;
    Events::QueueBuffer& read = queue->ReadBuffer();
    for (uint32_t offset = 0; offset + kPayloadOffset <= read.m_uSize;)
    {
        Events::EventRecordHeader header;
        std::memcpy(&header, read.m_pData + offset, sizeof header);
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, read.m_uSize, kPayloadOffset))
            return nullptr;
        // The result points into the read buffer itself, so it lasts only until that buffer is
        // reallocated or its records move.
        if (header.m_uSequence == sequence)
            return reinterpret_cast<GameCoreEventKey*>(read.m_pData + offset + kKeyOffset);
        offset += header.m_uSize;
    }
    return nullptr;
}
