#pragma once
// The LocalMachine and Serial queue: two fixed halves of 2 MiB. Posters on any thread
// reserve a record in the write half by compare-and-swap; the main thread's publish flips
// the selector and walks the other half.
//
// A poster counts itself into its half's in-flight word (kept in the half's header padding)
// and checks the selector again before it reserves; it counts itself out once its payload is
// written (Reservation). The publish flips, waits until the old half has no poster in
// flight, walks it and only then empties it, so no record is walked half-written or lost and
// the next write half is always already empty.
#include <cstddef>
#include <cstdint>

#include "Events/Queues/Reservation.h"

namespace Events
{

struct EventDescriptor;
struct WalkSlot;

struct LockFreeHalf
{
    static constexpr uint32_t kAreaSize = 0x200000; // 2 MiB

    uint32_t m_uUsed;
    uint32_t m_uInFlight; // posters between counting in and committing
    uint8_t m_aPadding[120];
    alignas(16) uint8_t m_aArea[kAreaSize];
};

struct LockFreeEventQueue
{
    LockFreeHalf m_aHalves[2];
    uint32_t m_uSelector; // bit 0: write half; the publish increments the word
    uint32_t m_uLargest;  // largest used count of a published half

    // Reserves a record of recordSize bytes (header included) for the event type; the header
    // is written and the payload zeroed, unless the caller overwrites all of it anyway.
    // Empty when the write half is full.
    Reservation<void> Reserve(uint32_t recordSize, uint32_t type, bool zeroPayload = true);

    // Flips, waits for the old half's posters, walks it through the descriptors and empties
    // it. Returns the size field of the last record walked (the half's length when empty).
    uint32_t PublishHalf(EventDescriptor* descriptors, uint32_t slots, const char* systemName, bool walk);
};

static_assert(offsetof(LockFreeHalf, m_aArea) == 128 && sizeof(LockFreeHalf) == 0x200080,
              "half: used count padded to 128 bytes, then 2 MiB");
static_assert(offsetof(LockFreeEventQueue, m_uSelector) == 2 * 0x200080 &&
                  offsetof(LockFreeEventQueue, m_uLargest) == 2 * 0x200080 + 4,
              "selector and largest half");

// The publish of a lock-free system (publish lock word, re-entry guard, deferred discard).
// Returns the lock word's earlier value when the publish could not start, else the walk's
// result.
uint32_t PublishLockFreeSystem(LockFreeEventQueue& queue, uint32_t& publishLock, WalkSlot& guard,
                               EventDescriptor* descriptors, uint32_t slots, const char* systemName);

// Drops every unpublished record (a publish that walks nothing). Called on the main thread;
// inside this system's own walk it is carried out when the walk ends.
void DiscardLockFreeSystem(LockFreeEventQueue& queue, WalkSlot& guard);

} // namespace Events
