/*
 * Publishes the Sequencer and NonSerial blocks from their buffered queues, and lets a recorder
 * attached to the Sequencer capture or check what is dispatched. Recording appends the taken
 * buffer to a stream of blocks before walking it. Verifying pairs live records with the current
 * recorded block and, once the block is fully paired, dispatches a copy of it instead of the live
 * records. A stream must be rewound before verifying, since that loads the first block's frame.
 */
#include "Events/Systems/EventSystem_Sequence.h"

#include "Events/Core/Dispatch.h"
#include "Events/Core/SpinWord.h"
#include "Events/Queues/EventRecord.h"

#include <cstring>
#include <vector>

EventSystem_Sequence g_EventSystemSequencer;
EventSystem_NonSerial g_EventSystemNonSerial;

static_assert(std::is_standard_layout_v<EventSystem_Sequence> && std::is_standard_layout_v<EventSystem_NonSerial>);
// Both lock words lie at multiples of 64 from the block's start (25 * 64 and 97 * 64). This fits
// 48-byte descriptors: 56 + 32 * 48 = 1592, rounded up to 1600.
static_assert(offsetof(EventSystem_Sequence, m_Queue) == 16 && offsetof(EventSystem_Sequence, m_aDescriptors) == 56 &&
                  offsetof(EventSystem_Sequence, m_uPublishLock) == 1600 &&
                  offsetof(EventSystem_NonSerial, m_aDescriptors) == 56 &&
                  offsetof(EventSystem_NonSerial, m_uPublishLock) == 6208,
              "Sequencer and NonSerial block layout");

EventSystem_Sequence* EXP_GetEventSystemSequencer()
{
    return &g_EventSystemSequencer;
}

EventSystem_NonSerial* EXP_GetEventSystemNonSerial()
{
    return &g_EventSystemNonSerial;
}

namespace Events
{

uint32_t& SequencerSystem::RegistrationLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}

bool SequenceRecorder::AppendBlock(int64_t frame, const uint8_t* records, uint32_t size)
{
    // Taken before the append changes the size, because the header stores the next block's offset
    // from the start of the stream. With a 16-byte header, 64 bytes of records in an empty stream
    // give a next offset of 80.
    const uint32_t start = m_Stream.m_uSize;
    uint8_t* bytes = m_Stream.AppendZeroed(sizeof(BlockHeader) + size);
    if (!bytes)
        return false;
    const BlockHeader header{frame, size, start + static_cast<uint32_t>(sizeof(BlockHeader)) + size};
    // Copied rather than written through a cast pointer, since the preceding records need not
    // leave this position aligned for a 64-bit field.
    std::memcpy(bytes, &header, sizeof header);
    if (size)
        std::memcpy(bytes + sizeof header, records, size);
    return true;
}

void SequenceRecorder::Rewind()
{
    m_uReadOffset = 0;
    // A stream too short for one header keeps this -1, which makes VerifyAndPublish return before
    // it touches the queue.
    m_iFrame = -1;
    if (m_Stream.m_uSize >= sizeof(BlockHeader))
    {
        BlockHeader header;
        std::memcpy(&header, m_Stream.m_pData, sizeof header);
        m_iFrame = header.m_iFrame;
    }
}

} // namespace Events

namespace
{

using Events::EventRecordHeader;
using Events::QueueBuffer;
using Events::SequenceRecorder;

uint32_t Walk(EventSystem_Sequence& block, uint8_t* data, uint32_t size)
{
    return Events::WalkRecords(data, size, Events::kRecordHeaderSize, block.Descriptors(),
                               EventSystem_Sequence::kSlotsPerInstance, Events::SequencerSystem::kBlockName);
}

// Offsets of the well-formed records in a run.
std::vector<uint32_t> RecordOffsets(const uint8_t* data, uint32_t size)
{
    std::vector<uint32_t> offsets;
    for (uint32_t offset = 0; offset + Events::kRecordHeaderSize <= size;)
    {
        EventRecordHeader header;
        std::memcpy(&header, data + offset, sizeof header);
        // The next offset comes from this size, so a rejected size ends the scan and the records
        // behind it are left out.
        if (!Events::IsRecordSizeValid(header.m_uSize, offset, size, Events::kRecordHeaderSize))
            break;
        offsets.push_back(offset);
        offset += header.m_uSize;
    }
    return offsets;
}

// Verification borrows this header word as its "already paired" mark. The word lies inside the
// bytes being compared, so two records are compared only while both marks are zero.
uint32_t& MarkWord(uint8_t* record)
{
    return reinterpret_cast<EventRecordHeader*>(record)->m_uZero;
}

uint32_t RecordAndPublish(EventSystem_Sequence& block, SequenceRecorder& recorder)
{
    QueueBuffer* read = block.m_Queue.BeginPublish(block.m_uPublishLock, block.m_Current);
    if (!read)
        return 1;
    // Stored before the walk, so the stream gets the records as they were queued, before any
    // listener has run.
    recorder.AppendBlock(static_cast<int64_t>(block.m_Extra.m_uCurrentTick), read->m_pData, read->m_uSize);
    const uint32_t result = Walk(block, read->m_pData, read->m_uSize);
    block.m_Queue.EndPublish(block.m_Current);
    return result;
}

// Marks on recorded records stay in the stream, so a block can be completed over several
// publishes. If it holds A and B, a publish with only A marks A and dispatches nothing; a later
// one with B completes the block and replays A, then B. Returning ahead of the frame leaves the
// live records queued.
uint32_t VerifyAndPublish(EventSystem_Sequence& block, SequenceRecorder& recorder)
{
    // The recorded block is awaited until the program has reached its frame.
    if (recorder.m_iFrame < 0 || static_cast<int64_t>(block.m_Extra.m_uCurrentTick) < recorder.m_iFrame)
        return 0;
    QueueBuffer* live = block.m_Queue.BeginPublish(block.m_uPublishLock, block.m_Current);
    if (!live)
        return 1;

    uint32_t result = 0;
    QueueBuffer& stream = recorder.m_Stream;
    SequenceRecorder::BlockHeader header{};
    // Added in 64 bits, so an offset near the top of the 32-bit range cannot wrap and pass the
    // check.
    const bool haveHeader = uint64_t{recorder.m_uReadOffset} + sizeof header <= stream.m_uSize;
    if (haveHeader)
        std::memcpy(&header, stream.m_pData + recorder.m_uReadOffset, sizeof header);
    const uint32_t recordsAt = recorder.m_uReadOffset + static_cast<uint32_t>(sizeof header);
    const bool complete = haveHeader && uint64_t{recordsAt} + header.m_uSize <= stream.m_uSize;
    if (!complete)
    {
        // Not enough of the stream has been read yet.
        block.m_Queue.EndPublish(block.m_Current);
        return 0;
    }

    uint8_t* recorded = stream.m_pData + recordsAt;
    const std::vector<uint32_t> recordedOffsets = RecordOffsets(recorded, header.m_uSize);
    const std::vector<uint32_t> liveOffsets = RecordOffsets(live->m_pData, live->m_uSize);
    // Starts true, so a block without records counts as matched.
    bool allMatched = true;
    for (uint32_t r : recordedOffsets)
    {
        uint8_t* wanted = recorded + r;
        // Paired during an earlier publish.
        if (MarkWord(wanted))
            continue;
        for (uint32_t l : liveOffsets)
        {
            uint8_t* candidate = live->m_pData + l;
            const uint32_t size = reinterpret_cast<EventRecordHeader*>(wanted)->m_uSize;
            // A marked candidate is skipped, so one live record cannot satisfy two equal recorded
            // ones: two identical records in the block need two live ones.
            if (!MarkWord(candidate) && reinterpret_cast<EventRecordHeader*>(candidate)->m_uSize == size &&
                std::memcmp(wanted, candidate, size) == 0)
            {
                MarkWord(candidate) = 1;
                MarkWord(wanted) = 1;
                break;
            }
        }
        allMatched = allMatched && MarkWord(wanted) != 0;
    }

    if (allMatched)
    {
        // Dispatch runs on a copy whose marks are cleared again, so the walk sees the headers as
        // recorded. If the copy cannot be allocated, the read offset stays put and the next
        // publish finds the block fully marked and tries again.
        QueueBuffer& replay = block.m_Extra.m_Replay;
        replay.m_uSize = 0;
        if (uint8_t* copy = replay.AppendZeroed(header.m_uSize))
        {
            std::memcpy(copy, recorded, header.m_uSize);
            for (uint32_t r : recordedOffsets)
                MarkWord(copy + r) = 0;
            result = Walk(block, replay.m_pData, replay.m_uSize);
            replay.m_uSize = 0;
            ++block.m_Extra.m_uBlocksReplayed;
            recorder.m_uReadOffset = header.m_uNext;
            // Assumes the end of the stream; the frame is replaced only if another whole header
            // follows.
            recorder.m_iFrame = -1;
            if (uint64_t{recorder.m_uReadOffset} + sizeof header <= stream.m_uSize)
            {
                SequenceRecorder::BlockHeader next;
                std::memcpy(&next, stream.m_pData + recorder.m_uReadOffset, sizeof next);
                recorder.m_iFrame = next.m_iFrame;
            }
        }
    }
    // The live buffer is given back whether or not the block matched, so unpaired live records are
    // not dispatched later.
    block.m_Queue.EndPublish(block.m_Current);
    return result;
}

} // namespace

uint32_t EventSystem_Sequence::RemoveListener(uint32_t number, Events::ListenerDelegate listener,
                                              EventSystem_Sequence* block)
{
    if (!block)
        return 0;
    return Events::RemoveListener(block->Descriptor(number), Events::SequencerSystem::RegistrationLock(), listener);
}

uint32_t EventSystem_Sequence::Publish()
{
    EventSystem_Sequence& block = g_EventSystemSequencer;
    SequenceRecorder* recorder = block.m_Extra.m_pRecorder;
    // The ACTIVE bit decides whether the recorder counts at all: flags 3 record, 2 verifies, and 1
    // alone publishes plainly.
    if (recorder && (recorder->m_uFlags & SequenceRecorder::ACTIVE))
    {
        if (recorder->m_uFlags & SequenceRecorder::RECORD)
            return RecordAndPublish(block, *recorder);
        return VerifyAndPublish(block, *recorder);
    }
    return Events::PublishBufferedSystem(block.m_Queue, block.m_uPublishLock, block.m_Current, block.Descriptors(),
                                         kSlotsPerInstance, Events::SequencerSystem::kBlockName);
}

void EventSystem_Sequence::Discard()
{
    // Takes the publish lock word, unlike the lock-free discard, because posters to a buffered
    // queue hold that word while they write.
    Events::DiscardBufferedSystem(g_EventSystemSequencer.m_Queue, g_EventSystemSequencer.m_uPublishLock,
                                  g_EventSystemSequencer.m_Current);
}

uint32_t EventSystem_NonSerial::Publish()
{
    EventSystem_NonSerial& block = g_EventSystemNonSerial;
    return Events::PublishBufferedSystem(block.m_Queue, block.m_uPublishLock, block.m_Current, block.Descriptors(),
                                         kSlotsPerInstance, "g_EventSystemNonSerial");
}

void EventSystem_NonSerial::Discard()
{
    Events::DiscardBufferedSystem(g_EventSystemNonSerial.m_Queue, g_EventSystemNonSerial.m_uPublishLock,
                                  g_EventSystemNonSerial.m_Current);
}

void SequenceEventSystem::RegisterEvents()
{
    Events::PrepareDescriptorTable(g_EventSystemSequencer.Descriptors(), EventSystem_Sequence::kSlotsPerInstance);
    // NonSerial registers no events here, but its Publish still passes this table to the walk.
    Events::PrepareDescriptorTable(g_EventSystemNonSerial.Descriptors(), EventSystem_NonSerial::kSlotsPerInstance);
#define SEQUENCE_EVENT(number, name, bytes, exposed, when, data)                                                       \
    Events::RegisterEvent<SequenceEvent::name>(SequenceEvent::name::kName);
#include "Events/Systems/SequenceEvents.def"
#undef SEQUENCE_EVENT
}
