#pragma once
// The GameCore queue: records posted under a recursive mutex into a growable write buffer,
// numbered by a sequence counter and carrying a sequencing key. The publish moves the records
// that the ordering rule lets through into the read buffer and dispatches them; a record held
// by presentation code stays in the read buffer, keeping related later records back, until
// it is released.
//
// A post returns the queued payload with the queue lock still held; the caller completes the
// payload in place and must then Unlock. Posted<E> does both in one scope.
#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "Events/Queues/GameCoreEventKey.h"
#include "Events/Queues/QueueBuffer.h"
#include "Events/Systems/GameCoreEvents.h"

struct GameCoreEventQueue
{
    static constexpr uint32_t kPayloadOffset = 80;
    static constexpr uint32_t kKeyOffset = 16;

    Events::QueueBuffer m_aBuffers[2];
    uint32_t m_uFlags; // bit 0 selects the write buffer
    uint32_t m_uLargest;
    uint32_t m_uSequenceCounter; // records posted so far; the next record gets counter + 1
    uint32_t m_uPublishedUpTo;   // read-buffer offset up to which records were dispatched
    uint8_t m_bOrdering = 1;     // while set, the move applies the ordering rule
    pthread_mutex_t m_Lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

    Events::QueueBuffer& WriteBuffer() { return m_aBuffers[m_uFlags & 1u]; }
    Events::QueueBuffer& ReadBuffer() { return m_aBuffers[(m_uFlags & 1u) ^ 1u]; }

    void Lock() { pthread_mutex_lock(&m_Lock); }
    void Unlock() { pthread_mutex_unlock(&m_Lock); }

    // Enters the lock, appends the record {header, key or the default key, payload with its
    // first word set to the sequence number} and returns the queued payload with the lock
    // held. Null (lock still held) when the buffer cannot grow.
    void* PostRecord(uint32_t type, uint32_t recordSize, const void* payload, const GameCoreEventKey* key);

    template <typename E> typename E::Data* Post(const typename E::Data& payload, const GameCoreEventKey* key = nullptr)
    {
        return static_cast<typename E::Data*>(PostRecord(E::kNumber, E::kRecordSize, &payload, key));
    }

    // Post<E> that leaves the lock when it goes out of scope.
    template <typename E> class Posted
    {
    public:
        Posted(GameCoreEventQueue& queue, const typename E::Data& payload, const GameCoreEventKey* key = nullptr)
            : m_rQueue(queue), m_pPayload(queue.Post<E>(payload, key))
        {
        }
        ~Posted() { m_rQueue.Unlock(); }
        Posted(const Posted&) = delete;
        Posted& operator=(const Posted&) = delete;

        explicit operator bool() const { return m_pPayload != nullptr; }
        typename E::Data* operator->() const { return m_pPayload; }
        typename E::Data* Get() const { return m_pPayload; }

    private:
        GameCoreEventQueue& m_rQueue;
        typename E::Data* m_pPayload;
    };

    // One post per event (key-less twins for the keyed ones), all forwarding to Post<E>.
#define GAMECORE_POST_Post_Keyed(name)                                                                                 \
    GameCoreEvent::name::Data* Post##name(const GameCoreEvent::name::Data& payload, const GameCoreEventKey* key)       \
    {                                                                                                                  \
        return Post<GameCoreEvent::name>(payload, key);                                                                \
    }                                                                                                                  \
    GameCoreEvent::name::Data* Post##name(const GameCoreEvent::name::Data& payload)                                    \
    {                                                                                                                  \
        return Post<GameCoreEvent::name>(payload, nullptr);                                                            \
    }
#define GAMECORE_POST_Post_NoKey(name)                                                                                 \
    GameCoreEvent::name::Data* Post##name(const GameCoreEvent::name::Data& payload)                                    \
    {                                                                                                                  \
        return Post<GameCoreEvent::name>(payload, nullptr);                                                            \
    }
#define GAMECORE_POST_NoPost_Keyed(name)
#define GAMECORE_POST_NoPost_NoKey(name)
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields) GAMECORE_POST_##post##_##key(name)
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
#undef GAMECORE_POST_Post_Keyed
#undef GAMECORE_POST_Post_NoKey
#undef GAMECORE_POST_NoPost_Keyed
#undef GAMECORE_POST_NoPost_NoKey

    // Records wait in the read half, or (read under the lock) in the write half.
    static bool HasPendingEvents(GameCoreEventQueue& queue);

    // The key of the read-buffer record with this header sequence, or null.
    static GameCoreEventKey* FindBySequence(GameCoreEventQueue* queue, uint32_t sequence);
};

static_assert(offsetof(GameCoreEventQueue, m_uFlags) == 32 && offsetof(GameCoreEventQueue, m_uSequenceCounter) == 40 &&
                  offsetof(GameCoreEventQueue, m_uPublishedUpTo) == 44 &&
                  offsetof(GameCoreEventQueue, m_bOrdering) == 48 && offsetof(GameCoreEventQueue, m_Lock) == 56,
              "GameCore queue layout");
static_assert(sizeof(pthread_mutex_t) == 40, "the queue lock is a plain 40-byte pthread mutex");
