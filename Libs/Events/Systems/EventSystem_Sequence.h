#pragma once
// The Sequencer system (view-state sequencing, 32-byte records in a buffered queue, published
// first in every update) and the NonSerial system (a block, a buffered queue and a publish,
// but no events).
#include <cstdint>
#include <type_traits>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/BufferedEventQueue.h"
#include "Events/Systems/SerialPayloads.h"
#include "Events/Systems/SystemCommon.h"

namespace Events
{

// A recorded stream of Sequencer events that the Sequencer publish can record into or verify
// the live events against. Nothing in the program installs one.
//
// The stream is a run of blocks: {int64 frame, u32 size, u32 offset of the next block}, then
// size bytes of records. A block whose frame is -1 (or the end of the stream) ends it.
struct SequenceRecorder
{
    enum : uint32_t
    {
        RECORD = 1, // record-and-publish; without it, verify-and-publish
        ACTIVE = 2,
    };
    struct BlockHeader
    {
        int64_t m_iFrame;
        uint32_t m_uSize;
        uint32_t m_uNext;
    };

    uint32_t m_uFlags;
    uint32_t m_uReadOffset; // the current block while verifying
    int64_t m_iFrame;       // the current block's frame; -1 once the stream has ended
    QueueBuffer m_Stream;

    // Appends a block; false when the stream cannot grow.
    bool AppendBlock(int64_t frame, const uint8_t* records, uint32_t size);
    // Points the reader at the first block.
    void Rewind();
    void Release() { m_Stream.Release(); }
};

struct SequencerMembers
{
    SequenceRecorder* m_pRecorder; // null unless a recorder is attached
    QueueBuffer m_Replay;          // a verified block being dispatched
    uint32_t m_uBlocksReplayed;
    uint32_t m_uUnused;
    uint64_t m_uCurrentTick; // the host's tick, stored by the application every update
};

} // namespace Events

struct EventSystem_Sequence
    : Events::EventSystem<32, Events::WalkSlot, Events::BufferedEventQueue, Events::SequencerMembers>
{
    // Returns the slot index when the removal waits for the end of a running dispatch, else 0.
    static uint32_t RemoveListener(uint32_t number, Events::ListenerDelegate listener, EventSystem_Sequence* block);
    // Publishes in one of three modes: plain; record-and-publish or verify-and-publish while
    // an active recorder is attached. Returns 1 when the publish could not start, else the
    // walk's result (0 when verify mode dispatched nothing).
    static uint32_t Publish();
    static void Discard();
};

struct EventSystem_NonSerial : Events::EventSystem<128, Events::WalkSlot, Events::BufferedEventQueue>
{
    static uint32_t Publish();
    static void Discard();
};

extern EventSystem_Sequence g_EventSystemSequencer;
extern EventSystem_NonSerial g_EventSystemNonSerial;
EVENTS_EXPORT EventSystem_Sequence* EXP_GetEventSystemSequencer();
EVENTS_EXPORT EventSystem_NonSerial* EXP_GetEventSystemNonSerial();

struct SequenceEventSystem
{
    static void RegisterEvents();
};

namespace Events
{
struct SequencerSystem
{
    static constexpr const char* kBlockName = "g_EventSystemSequencer";
    static EventSystem_Sequence& Get() { return g_EventSystemSequencer; }
    static uint32_t& RegistrationLock();
    // Takes the publish lock word until the reservation ends.
    static Reservation<void> Reserve(uint32_t recordSize, uint32_t type)
    {
        return g_EventSystemSequencer.m_Queue.Append(g_EventSystemSequencer.m_uPublishLock, recordSize, type);
    }
};
} // namespace Events

namespace SequenceEvent
{
using NoData = ::Events::NoData;
#define SEQUENCE_EVENT(number, name, bytes, exposed, when, data)                                                       \
    struct name : ::Events::EventTemplate<::Events::SequencerSystem, number, bytes, data>                              \
    {                                                                                                                  \
        static constexpr const char* kName = "SequenceEvent::" #name;                                                  \
        static constexpr bool kExposed = ::Events::k##exposed;                                                         \
        static constexpr bool kImmediate = ::Events::k##when;                                                          \
    };
#include "Events/Systems/SequenceEvents.def"
#undef SEQUENCE_EVENT
} // namespace SequenceEvent
