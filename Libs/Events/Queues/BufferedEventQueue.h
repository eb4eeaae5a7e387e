#pragma once
// The Sequencer and NonSerial queue: two growable buffers. Posters append under the
// system's publish lock word. The publish swaps the buffers under the word, releases it and
// walks the swapped-out buffer under the system's re-entry guard, so a listener may post
// into its own system: the post goes to the new write buffer and is published next time.
// Whoever else holds the word (the application suspending publishing) still stops the
// publish.
#include <cstddef>
#include <cstdint>

#include "Events/Queues/QueueBuffer.h"
#include "Events/Queues/Reservation.h"

namespace Events
{

struct EventDescriptor;
struct WalkSlot;

struct BufferedEventQueue
{
    QueueBuffer m_aBuffers[2];
    uint32_t m_uSelector; // bit 0: write buffer; the publish increments the word
    uint32_t m_uLargest;

    // Takes the publish lock word (yielding between tries), appends a zeroed record with its
    // header and returns the payload; the reservation releases the word. Empty (and the word
    // released) when the buffer cannot grow.
    Reservation<void> Append(uint32_t& publishLock, uint32_t recordSize, uint32_t type);

    // Starts a publish: takes the word, swaps the buffers (the new write buffer is emptied),
    // marks the guard and releases the word. Null when the word is held elsewhere or this
    // system is already walking.
    QueueBuffer* BeginPublish(uint32_t& publishLock, WalkSlot& guard);
    void EndPublish(WalkSlot& guard);

    void Release();
};

static_assert(offsetof(BufferedEventQueue, m_uSelector) == 32 && offsetof(BufferedEventQueue, m_uLargest) == 36,
              "two buffers, selector, largest size");

// Plain publish: returns 1 when the publish could not start, else the walk's result.
uint32_t PublishBufferedSystem(BufferedEventQueue& queue, uint32_t& publishLock, WalkSlot& guard,
                               EventDescriptor* descriptors, uint32_t slots, const char* systemName);

// Drops the unpublished records; when the word is held elsewhere the next publish drops them.
void DiscardBufferedSystem(BufferedEventQueue& queue, uint32_t& publishLock, WalkSlot& guard);

} // namespace Events
