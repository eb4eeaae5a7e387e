/*
 * Publishes queued game-core events in an order set by each record's key. Publish drops the
 * read-buffer records nobody holds, moves over the write-buffer records that nothing earlier
 * blocks, then dispatches just the moved ones. A listener can hold the current record by raising
 * the count in its key; the record then survives later publishes and may keep blocking others
 * until it is released by sequence number. The publish lock word admits one publish at a time,
 * while the queue lock covers the move out of the write buffer.
 */
#include "Events/EventSystem_GameCore.h"

#include "Events/Core/Dispatch.h"
#include "Events/Core/DispatchClock.h"
#include "Events/Core/SpinWord.h"
#include "Events/Queues/EventRecord.h"
#include "Platform/Log.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

// Constant-initialized, so the block is usable from the constructors of other globals whatever
// their order.
constinit EventSystem_GameCore g_EventSystemGameCore{};

static_assert(std::is_standard_layout_v<EventSystem_GameCore>);
// Pins the byte offsets of the shared block: m_Current starts at 8 and its key pointer 8 further,
// at 16, which leaves the queue at 24. Adding or reordering a member ahead of the publish lock
// fails the build here.
static_assert(offsetof(EventSystem_GameCore, m_Current) == 8 && offsetof(GameCoreCurrentEvent, m_pKey) == 8 &&
                  offsetof(EventSystem_GameCore, m_Queue) == 24 &&
                  offsetof(EventSystem_GameCore, m_aDescriptors) == 120 &&
                  offsetof(EventSystem_GameCore, m_uPublishLock) == 12416,
              "GameCore block layout");

EventSystem_GameCore* EXP_GetEventSystemGameCore()
{
    return &g_EventSystemGameCore;
}

namespace
{

using Events::EventRecordHeader;
using Events::QueueBuffer;

constexpr uint32_t kPayloadOffset = GameCoreEventQueue::kPayloadOffset;

// Indexed by event number; a static array starts out null, so a number never registered has no
// name.
const char* s_apEventNames[Events::kGameCoreNameTableSize];
std::atomic<bool> s_bEventLog{false};
std::atomic<bool> s_bEventLogDetail{false};

// A small open-addressing set of 64-bit values, kept across publishes.
class ValueSet
{
public:
    void Clear()
    {
        // The slots keep their size for the next publish; a set that took no values skips the
        // fill.
        if (m_uCount)
            std::fill(m_aSlots.begin(), m_aSlots.end(), kEmpty);
        m_uCount = 0;
        m_bHasEmpty = false;
    }
    void Insert(uint64_t value)
    {
        // The all-ones value marks a free slot, so it cannot be stored in one and is remembered in
        // a flag instead.
        if (value == kEmpty)
        {
            m_bHasEmpty = true;
            return;
        }
        // At most half the slots are ever used, which guarantees a free slot to end each probe.
        // The 33rd value in 64 slots gives 33 * 2 = 66 > 64 and grows the table to 128.
        if ((m_uCount + 1) * 2 > m_aSlots.size())
            Grow();
        size_t i = Index(value);
        while (m_aSlots[i] != kEmpty && m_aSlots[i] != value)
            i = (i + 1) & (m_aSlots.size() - 1);
        if (m_aSlots[i] == kEmpty)
        {
            m_aSlots[i] = value;
            ++m_uCount;
        }
    }
    bool Contains(uint64_t value) const
    {
        if (value == kEmpty)
            return m_bHasEmpty;
        // Also covers a set that has never grown: without slots, the mask in Index would wrap and
        // the probe would read outside the vector.
        if (m_uCount == 0)
            return false;
        for (size_t i = Index(value);; i = (i + 1) & (m_aSlots.size() - 1))
        {
            if (m_aSlots[i] == value)
                return true;
            if (m_aSlots[i] == kEmpty)
                return false;
        }
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    // The mask works as a modulo only because the slot count is a power of two: 64 at first, then
    // doubled.
    size_t Index(uint64_t value) const { return size_t((value * 0x9E3779B97F4A7C15ull) >> 32) & (m_aSlots.size() - 1); }
    void Grow()
    {
        std::vector<uint64_t> old;
        old.swap(m_aSlots);
        m_aSlots.assign(old.empty() ? 64 : old.size() * 2, kEmpty);
        m_uCount = 0;
        // Positions depend on the table size, so every value is inserted afresh. The doubled table
        // is at most a quarter full afterwards, so these inserts cannot grow it again.
        for (uint64_t value : old)
        {
            if (value != kEmpty)
                Insert(value);
        }
    }

    std::vector<uint64_t> m_aSlots;
    size_t m_uCount = 0;
    bool m_bHasEmpty = false;
};

// Turns the reference's bytes into one integer for the sets; memcpy avoids alignment and aliasing
// trouble.
uint64_t RefValue(const GameCoreObjectRef& ref)
{
    uint64_t value;
    std::memcpy(&value, &ref, sizeof value);
    return value;
}

// The earlier records that can hold a candidate back: those with ORDER_BARRIER or
// ORDER_BLOCKS_MATCHING. A candidate is tested against all of them at once through sets of
// their participants, object references, locations and sequence numbers.
class Blockers
{
public:
    void Clear()
    {
        m_bBarrier = false;
        m_bAny = false;
        m_Participants.Clear();
        m_Objects.Clear();
        m_Locations.Clear();
        m_Sequences.Clear();
    }
    void Add(const GameCoreEventKey& key, uint32_t sequence)
    {
        if (key.m_uOrderFlags & GameCoreEventKey::ORDER_BARRIER)
        {
            // A barrier conflicts with every later candidate, so its participants and references
            // need not be stored.
            m_bBarrier = true;
            m_bAny = true;
            return;
        }
        if (!(key.m_uOrderFlags & GameCoreEventKey::ORDER_BLOCKS_MATCHING))
            return;
        m_bAny = true;
        // Both participants share one set, so an earlier A matches a later B. A blocker with A = 5
        // holds back a candidate with B = 5; negative numbers mean no participant and are skipped.
        for (int32_t participant : {key.m_iParticipantA, key.m_iParticipantB})
        {
            if (participant >= 0)
                m_Participants.Insert(uint32_t(participant));
        }
        for (const GameCoreObjectRef& ref : key.m_aObjects)
        {
            if (ref.IsSet())
                m_Objects.Insert(RefValue(ref));
        }
        if (key.m_Location.IsSet())
            m_Locations.Insert(RefValue(key.m_Location));
        m_Sequences.Insert(sequence);
    }
    // Tells whether a candidate must wait for an earlier record. With no blockers nothing waits,
    // not even a barrier; with at least one, a barrier candidate always does. Otherwise a single
    // shared participant, object, location or a prerequisite among the blockers is enough.
    bool Conflict(const GameCoreEventKey& candidate) const
    {
        if (!m_bAny)
            return false;
        if (m_bBarrier || (candidate.m_uOrderFlags & GameCoreEventKey::ORDER_BARRIER))
            return true;
        for (int32_t participant : {candidate.m_iParticipantA, candidate.m_iParticipantB})
        {
            if (participant >= 0 && m_Participants.Contains(uint32_t(participant)))
                return true;
        }
        for (const GameCoreObjectRef& ref : candidate.m_aObjects)
        {
            if (ref.IsSet() && m_Objects.Contains(RefValue(ref)))
                return true;
        }
        if (candidate.m_Location.IsSet() && m_Locations.Contains(RefValue(candidate.m_Location)))
            return true;
        // Just the sequence numbers of blocking records are in the set, so a prerequisite that is
        // gone, or that carries no blocking flag, does not hold the candidate back.
        return candidate.m_uPrerequisiteSequence != 0 && m_Sequences.Contains(candidate.m_uPrerequisiteSequence);
    }

private:
    bool m_bBarrier = false;
    bool m_bAny = false;
    ValueSet m_Participants, m_Objects, m_Locations, m_Sequences;
};

// Returns a copy, so the size and type stay readable after a memmove has overwritten the record's
// old place.
EventRecordHeader HeaderAt(const uint8_t* record)
{
    EventRecordHeader header;
    std::memcpy(&header, record, sizeof header);
    return header;
}

// Refers to the key inside the queue, so changes to the hold count or the spare word stay with the
// record.
GameCoreEventKey& KeyAt(uint8_t* record)
{
    return *reinterpret_cast<GameCoreEventKey*>(record + GameCoreEventQueue::kKeyOffset);
}

// The acquire load pairs with the atomic updates in the hold and release functions, which may run
// on other threads.
int32_t LoadHoldCount(GameCoreEventKey& key)
{
    return std::atomic_ref<int32_t>(key.m_iHoldCount).load(std::memory_order_acquire);
}

// Keeps, in order, the read-buffer records that are still held.
void DropReleased(GameCoreEventQueue& queue)
{
    QueueBuffer& read = queue.ReadBuffer();
    uint32_t kept = 0;
    // The loop condition makes sure a whole header and key lie inside the buffer before either is
    // read.
    for (uint32_t offset = 0; offset + kPayloadOffset <= read.m_uSize;)
    {
        uint8_t* record = read.m_pData + offset;
        const EventRecordHeader header = HeaderAt(record);
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, read.m_uSize, kPayloadOffset))
            break;
        GameCoreEventKey& key = KeyAt(record);
        if (LoadHoldCount(key) != 0)
        {
            // The key's spare word counts the publishes the record has been held through.
            if (++key.m_uReserved == Events::kLongHoldPublishes + 1)
                Platform::LogLinePrintf(u"Engine.log",
                                        " g_EventSystemGameCore: event type %u (sequence %u) held for more than %u "
                                        "publishes\r\n",
                                        header.m_uType, header.m_uSequence, Events::kLongHoldPublishes);
            if (kept != offset)
                std::memmove(read.m_pData + kept, record, header.m_uSize);
            kept += header.m_uSize;
        }
        offset += header.m_uSize;
    }
    read.m_uSize = kept;
    // What is kept was dispatched by an earlier publish; the walk starts behind it so listeners do
    // not get it twice.
    queue.m_uPublishedUpTo = kept;
}

// Moves into the read buffer the write-buffer records that the ordering rule lets through.
void MoveRecords(GameCoreEventQueue& queue)
{
    // Kept per thread so that the sets reuse their storage from one publish to the next.
    static thread_local Blockers s_Blockers;
    Blockers& blockers = s_Blockers;
    blockers.Clear();

    QueueBuffer& read = queue.ReadBuffer();
    QueueBuffer& write = queue.WriteBuffer();
    const bool ordering = queue.m_bOrdering != 0;
    if (ordering)
    {
        // Held records count as earlier ones and go in first. DropReleased has just checked their
        // sizes, so this loop steps by them directly.
        for (uint32_t offset = 0; offset < read.m_uSize;)
        {
            uint8_t* record = read.m_pData + offset;
            blockers.Add(KeyAt(record), HeaderAt(record).m_uSequence);
            offset += HeaderAt(record).m_uSize;
        }
    }

    uint32_t staying = 0;
    // Set only by a conflict. ORDER_STAY_BEHIND and ORDER_STOP_BEHIND have no effect until then,
    // and with ordering off every record is let through.
    bool waiting = false;
    bool stopped = false;
    uint32_t offset = 0;
    // While the read buffer is empty and no record has stayed, the moving records are the
    // front of the write buffer and are not copied yet: when they all move, the two buffers
    // exchange their storage instead.
    bool deferring = read.m_uSize == 0;
    uint32_t deferred = 0;
    while (offset + kPayloadOffset <= write.m_uSize)
    {
        uint8_t* record = write.m_pData + offset;
        const EventRecordHeader header = HeaderAt(record);
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, write.m_uSize, kPayloadOffset))
        {
            Events::ReportWalkFault(Events::GameCoreSystem::kBlockName, Events::WalkFault::BadSize, header.m_uType,
                                    header.m_uSize, offset);
            break;
        }
        const GameCoreEventKey& key = KeyAt(record);
        const uint32_t flags = key.m_uOrderFlags;
        bool stays = stopped;
        if (!stays && ordering && blockers.Conflict(key))
        {
            stays = true;
            waiting = true;
            // A barrier that has to wait also keeps back everything behind it, whatever those
            // records' keys say.
            stopped = (flags & GameCoreEventKey::ORDER_BARRIER) != 0;
        }
        else if (!stays && waiting && (flags & GameCoreEventKey::ORDER_STAY_BEHIND))
        {
            stays = true;
        }
        else if (!stays && waiting && (flags & GameCoreEventKey::ORDER_STOP_BEHIND))
        {
            stays = true;
            stopped = true;
        }

        if (stays && deferring)
        {
            // The front moves now; if the read buffer cannot take it, it stays where it is.
            deferring = false;
            // When the very first record stays, deferred is 0: there is no front to copy, and
            // staying remains 0.
            if (deferred != 0 && read.Reserve(deferred))
            {
                std::memcpy(read.m_pData, write.m_pData, deferred);
                read.m_uSize = deferred;
            }
            else
            {
                staying = deferred;
            }
        }
        if (!stays && deferring)
        {
            // While deferring there are no gaps, so the end of this record is the length of the
            // whole moving front.
            deferred = offset + header.m_uSize;
        }
        else if (!stays)
        {
            // The sum is formed in 64 bits so that it cannot wrap before Reserve sees it.
            if (read.Reserve(uint64_t{read.m_uSize} + header.m_uSize))
            {
                std::memcpy(read.m_pData + read.m_uSize, record, header.m_uSize);
                read.m_uSize += header.m_uSize;
            }
            else
            {
                stays = true;
            }
        }
        if (stays)
        {
            if (staying != offset)
                std::memmove(write.m_pData + staying, record, header.m_uSize);
            staying += header.m_uSize;
        }
        if (ordering && !stopped)
            blockers.Add(key, header.m_uSequence);
        offset += header.m_uSize;
    }
    if (deferring)
    {
        // The read buffer is empty here, so exchanging the storage moves every record without a
        // copy and hands the old read storage to the next posts. An empty write buffer takes this
        // path too.
        std::swap(read, write);
        read.m_uSize = deferred;
        write.m_uSize = 0;
        return;
    }
    write.m_uSize = staying;
}

// Dispatches the records behind m_uPublishedUpTo. With 200 bytes kept and 300 moved in, it walks
// offsets 200 to 500 and returns the size of the last record there.
uint32_t WalkMoved(EventSystem_GameCore& block)
{
    GameCoreEventQueue& queue = block.m_Queue;
    QueueBuffer& read = queue.ReadBuffer();
    const uint32_t end = read.m_uSize;
    uint32_t last = end;
    bool skipped = false;
    const Events::DispatchWalk walk;
    for (uint32_t offset = queue.m_uPublishedUpTo; offset + kPayloadOffset <= end;)
    {
        // Listeners post into the write buffer only, so the read buffer stays where it is.
        uint8_t* record = read.m_pData + offset;
        const EventRecordHeader header = HeaderAt(record);
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, end, kPayloadOffset))
        {
            Events::ReportWalkFault(Events::GameCoreSystem::kBlockName, Events::WalkFault::BadSize, header.m_uType,
                                    header.m_uSize, offset);
            break;
        }
        last = header.m_uSize;
        Events::EventDescriptor* descriptor = block.Descriptor(header.m_uType);
        if (descriptor && descriptor->m_pfnDispatch)
        {
            // Set before the call so that a listener can hold this very record through
            // HoldCurrentGameCoreEvent; the key is cleared afterwards because there is no current
            // record between dispatches.
            block.m_Current.m_uSequence = header.m_uSequence;
            block.m_Current.m_pKey = &KeyAt(record);
            descriptor->m_pfnDispatch(record + kPayloadOffset, descriptor);
            block.m_Current.m_pKey = nullptr;
        }
        else if (!std::exchange(skipped, true))
        {
            Events::ReportWalkFault(Events::GameCoreSystem::kBlockName, Events::WalkFault::UnknownType, header.m_uType,
                                    header.m_uSize, offset);
        }
        offset += header.m_uSize;
    }
    return last;
}

} // namespace

namespace Events
{

uint32_t& GameCoreSystem::RegistrationLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}

// Works from inside a listener, while WalkMoved has the current key set. The application may also
// take the publish lock word to suspend publishing, so a taken word alone does not mean a record
// is current; the key is tested too.
uint32_t HoldCurrentGameCoreEvent()
{
    EventSystem_GameCore& block = g_EventSystemGameCore;
    if (!IsSpinWordTaken(block.m_uPublishLock) || !block.m_Current.m_pKey)
        return 0;
    // The next DropReleased sees the nonzero count and keeps the record.
    std::atomic_ref<int32_t>(block.m_Current.m_pKey->m_iHoldCount).fetch_add(1, std::memory_order_acq_rel);
    return block.m_Current.m_uSequence;
}

bool HoldGameCoreEvent(uint32_t sequence)
{
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
    if (!key)
        return false;
    std::atomic_ref<int32_t>(key->m_iHoldCount).fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void ReleaseGameCoreEvent(uint32_t sequence)
{
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
    if (!key)
        return;
    std::atomic_ref<int32_t> hold(key->m_iHoldCount);
    int32_t count = hold.load(std::memory_order_acquire);
    // A swap loop rather than a plain subtraction keeps the count from going below 0. If two
    // threads release a count of 1, one swaps in 0; the other's swap fails, reloads 0 and ends the
    // loop.
    while (count > 0 && !hold.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
    {
    }
    // After a successful swap, count still has the old, positive value, so this logs only when
    // there was nothing to release.
    if (count <= 0)
        Platform::LogLinePrintf(u"Engine.log",
                                " g_EventSystemGameCore: release of event sequence %u without a hold\r\n", sequence);
}

} // namespace Events

void EventSystem_GameCore::RemoveListener(uint32_t number, Events::ListenerDelegate listener,
                                          EventSystem_GameCore* block)
{
    if (block)
        Events::RemoveListener(block->Descriptor(number), Events::GameCoreSystem::RegistrationLock(), listener);
}

// The order matters: released records go first so they no longer block, then the move fills the
// read buffer, then the walk runs. The queue lock is given up before the walk, so listeners run
// without it.
uint32_t EventSystem_GameCore::Publish()
{
    EventSystem_GameCore& block = g_EventSystemGameCore;
    // A second publish, including one called from a listener, returns at once instead of waiting
    // for the word.
    if (!Events::TryAcquireSpinWord(block.m_uPublishLock))
        return 1;
    GameCoreEventQueue& queue = block.m_Queue;
    DropReleased(queue);
    queue.Lock();
    MoveRecords(queue);
    queue.Unlock();
    QueueBuffer& read = queue.ReadBuffer();
    if (read.m_uSize > queue.m_uLargest)
        queue.m_uLargest = read.m_uSize;
    const uint32_t result = WalkMoved(block);
    // Everything in the read buffer now counts as published, whether or not a descriptor took it.
    queue.m_uPublishedUpTo = read.m_uSize;
    Events::ReleaseSpinWord(block.m_uPublishLock);
    return result;
}

// Touches the write buffer only; records already in the read buffer, held ones included, stay.
void EventSystem_GameCore::Discard()
{
    EventSystem_GameCore& block = g_EventSystemGameCore;
    GameCoreEventQueue& queue = block.m_Queue;
    queue.Lock();
    QueueBuffer& write = queue.WriteBuffer();
    // Work on a copy: a callback may post, which appends to the emptied write buffer.
    std::vector<uint8_t> dropped(write.m_pData, write.m_pData + write.m_uSize);
    // Emptied before the callbacks run, so that a record posted by one of them is not wiped out
    // afterwards.
    write.m_uSize = 0;
    for (uint32_t offset = 0; offset + kPayloadOffset <= dropped.size();)
    {
        uint8_t* record = dropped.data() + offset;
        const EventRecordHeader header = HeaderAt(record);
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, uint32_t(dropped.size()), kPayloadOffset))
            break;
        Events::EventDescriptor* descriptor = block.Descriptor(header.m_uType);
        if (descriptor && descriptor->m_pPostDispatch)
            descriptor->m_pPostDispatch->m_pfnFunction(descriptor->m_pPostDispatch->m_pUserData,
                                                       record + kPayloadOffset);
        offset += header.m_uSize;
    }
    queue.Unlock();
}

void EventSystem_GameCore::SetEventLog(bool on)
{
    s_bEventLog = on;
}

void EventSystem_GameCore::SetEventLogDetail(bool on)
{
    s_bEventLogDetail = on;
}

bool EventSystem_GameCore::IsEventLogOn()
{
    return s_bEventLog;
}

bool EventSystem_GameCore::IsEventLogDetailOn()
{
    return s_bEventLogDetail;
}

// Prepares the descriptor table first, then expands the event list so that each entry registers
// its type and stores its name under its number.
void GameCoreEventSystem::RegisterEvents()
{
    Events::PrepareDescriptorTable(g_EventSystemGameCore.Descriptors(), EventSystem_GameCore::kSlotsPerInstance);
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields)                                                  \
    Events::RegisterEvent<GameCoreEvent::name>(GameCoreEvent::name::kName);                                            \
    s_apEventNames[number] = GameCoreEvent::name::kName;
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
}

void GameCoreEventSystem::SetPostDispatchCallback(uint32_t type, Events::EventCallback callback,
                                                  EventSystem_GameCore* block)
{
    // A null block and a type without a descriptor both end here, with nothing changed.
    if (Events::EventDescriptor* descriptor = block ? block->Descriptor(type) : nullptr)
        Events::SetPostDispatchCallback(*descriptor, Events::GameCoreSystem::RegistrationLock(), callback);
}

void GameCoreEventSystem::ClearPostDispatchCallback(uint32_t type, EventSystem_GameCore* block)
{
    if (Events::EventDescriptor* descriptor = block ? block->Descriptor(type) : nullptr)
        Events::ClearPostDispatchCallback(*descriptor, Events::GameCoreSystem::RegistrationLock());
}

const char* GameCoreEventSystem::GetEventName(uint32_t number)
{
    // The bound is checked first, so any number may be passed in.
    return number < Events::kGameCoreNameTableSize ? s_apEventNames[number] : nullptr;
}
