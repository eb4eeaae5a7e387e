// The lock-free and buffered queues through the registered systems.
#include "EventsTestSupport.h"

#include "Events/Systems/SerialBatching.h"
#include "Platform/TextHash.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Copies the start of each payload, because the tests look at the bytes after the publish, when
// the record is no longer theirs to read.
struct Recorder
{
    std::vector<std::vector<uint8_t>> m_Payloads;
    // How many bytes are copied per event. It must not exceed the payload size of the subscribed
    // event.
    size_t m_uBytes = 0;
    void OnEvent(const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        m_Payloads.emplace_back(bytes, bytes + m_uBytes);
    }
};

// Keeps a recorder subscribed for as long as the object lives. The delegate holds the address of
// `m_Recorder`, so the object has to stay where it was built, and the destructor removes the
// listener with an equal delegate.
template <typename E> struct Subscription
{
    Recorder m_Recorder;
    explicit Subscription(size_t bytes = 16)
    {
        // Must come before the subscription, which needs the event's descriptor to be registered.
        EventsTest::EnsureRegistered();
        m_Recorder.m_uBytes = bytes;
        Events::Subscribe<E, &Recorder::OnEvent>(&m_Recorder);
    }
    ~Subscription() { Events::Unsubscribe<E>(Events::ListenerDelegate::Bind<&Recorder::OnEvent>(&m_Recorder)); }
    size_t Count() const { return m_Recorder.m_Payloads.size(); }
};

} // namespace

TEST(LockFreeQueue, ReservationsUpToTheEndOfTheHalf)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    Subscription<LocalMachineEvent::AppUpdate> updates;
    Events::LockFreeEventQueue& queue = g_EventSystemLocalMachine.m_Queue;
    constexpr uint32_t kRecords = Events::LockFreeHalf::kAreaSize / 128;
    // Leaves exactly one 128-byte record free. The records are temporaries that are committed as
    // they go out of scope, without a call to `Commit`.
    for (uint32_t i = 0; i < kRecords - 1; ++i)
        ASSERT_TRUE(Events::Queue<LocalMachineEvent::AppUpdate>());
    // 16 bytes left over 128: a 384-byte record does not fit, the last 128-byte one ends exactly at 2 MiB.
    EXPECT_FALSE(Events::Queue<LocalMachineEvent::ScreenShotRequested>());
    // `Reserve` takes the whole record size including the header, so 128 bytes fill the area to
    // its last byte and even 16 more are refused.
    EXPECT_TRUE(queue.Reserve(128, LocalMachineEvent::AppUpdate::kNumber));
    EXPECT_FALSE(queue.Reserve(16, LocalMachineEvent::AppUpdate::kNumber));
    EventSystem_LocalMachine::Publish();
    // The refused reservations left no gap and did not stop the walk: the queued records and the
    // one reserved by hand are delivered.
    EXPECT_EQ(updates.Count(), kRecords);
    EXPECT_EQ(queue.m_uLargest, Events::LockFreeHalf::kAreaSize);
}

TEST(LockFreeQueue, SmallerEventStillFitsAfterALargeOneFailed)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    Events::LockFreeEventQueue& queue = g_EventSystemSerial.m_Queue;
    // Leaves 1024 bytes free. The 2,176-byte record is refused, and the refusal must not use up
    // the rest, because the 640-byte one has to fit afterwards.
    const uint32_t fill = Events::LockFreeHalf::kAreaSize - 1024;
    ASSERT_TRUE(queue.Reserve(fill, 0x7F));                          // no such event: skipped by the walk
    EXPECT_FALSE(Events::Queue<SerialEvent::HexHighlightChanged>()); // 2,176 bytes
    EXPECT_TRUE(Events::Queue<SerialEvent::LensClear>());            // 640 bytes
    EventsTest::LogCapture log(u"Engine.log");
    EventSystem_Serial::Discard();
    // A walk would have logged the unregistered number 0x7F, so an empty log shows that the
    // records were dropped unread.
    EXPECT_EQ(log.Lines().size(), 0u); // a discard walks nothing
}

// The self-pointing text field is set up in place.
TEST(LockFreeQueue, QueuedTextPointsIntoTheRecord)
{
    EventsTest::EnsureRegistered();
    // 384 bytes of record less the 16-byte header.
    Subscription<LocalMachineEvent::ScreenShotRequested> shots(368);
    {
        // The inner scope ends the record's life, and so commits it, before the publish below.
        auto record = Events::Queue<LocalMachineEvent::ScreenShotRequested>();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_Name.c_str(),
                  reinterpret_cast<const char16_t*>(reinterpret_cast<uint8_t*>(record.Get()) + 24));
        EXPECT_EQ(record->m_Name.Length(), 0u);
        record->m_bHideUI = 1;
        record->m_Name.Assign(u"shot");
    }
    EventSystem_LocalMachine::Publish();
    ASSERT_EQ(shots.Count(), 1u);
    // These are copied bytes, so the name inside them still points into the queue's record. Only
    // the flag and the length are compared.
    const auto* data =
        reinterpret_cast<const LocalMachineEvent::ScreenShotRequestedData*>(shots.m_Recorder.m_Payloads[0].data());
    EXPECT_EQ(data->m_bHideUI, 1);
    EXPECT_EQ(data->m_Name.Length(), 4u);
}

TEST(LockFreeQueue, LeaderTextNeverReachesTheFlag)
{
    LocalMachineEvent::ShowLeaderScreenData data{};
    data.m_bFlag = 7;
    const std::string longName(300, 'x');
    // The text is cut to 255 characters and the result is false, while the flag keeps its 7. A
    // name that fits gives true.
    EXPECT_FALSE(data.SetLeader(longName.c_str()));
    EXPECT_EQ(std::strlen(data.m_szLeader), 255u);
    EXPECT_EQ(data.m_bFlag, 7);
    EXPECT_TRUE(data.SetLeader("LEADER_X"));
    EXPECT_STREQ(data.m_szLeader, "LEADER_X");
}

// Four producers post checksummed records while the main thread publishes: every record
// arrives exactly once and complete.
TEST(LockFreeQueue, ProducersAndPublisher)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    constexpr uint32_t kProducers = 4;
    // Four producers write 400,000 records of 128 bytes, about 51 MB, through an area of 2 MiB.
    // The queue must be emptied many times while they run, and producers will meet it full.
    constexpr uint32_t kPerProducer = 100000;
    // The payload of a 128-byte record in 32-bit words: 28, with the checksum in the last one.
    constexpr size_t kWords = 112 / 4;

    struct Checker
    {
        std::vector<std::vector<uint8_t>> m_Seen =
            std::vector<std::vector<uint8_t>>(kProducers, std::vector<uint8_t>(kPerProducer));
        // Plain counters are enough because the listener runs inside `Publish`, which only the
        // main thread calls here.
        uint32_t m_uBad = 0, m_uTotal = 0;
        void OnEvent(const void* payload)
        {
            const auto* words = static_cast<const uint32_t*>(payload);
            uint32_t sum = 0;
            for (size_t i = 0; i + 1 < kWords; ++i)
                sum = sum * 31 + words[i];
            const uint32_t producer = words[0], index = words[1];
            // The producer and index come from the record itself, so they are checked before they
            // are used to index `m_Seen`. A torn record is counted as bad and does not write
            // outside the table.
            if (sum != words[kWords - 1] || producer >= kProducers || index >= kPerProducer)
            {
                ++m_uBad;
                return;
            }
            ++m_Seen[producer][index];
            ++m_uTotal;
        }
    } checker;
    Events::Subscribe<LocalMachineEvent::AppUpdate, &Checker::OnEvent>(&checker);

    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p)
    {
        producers.emplace_back([p, &finished] {
            // The index advances only after a record has been written, so a refused reservation is
            // tried again with the same index and no record is lost.
            for (uint32_t i = 0; i < kPerProducer;)
            {
                auto record = Events::Queue<LocalMachineEvent::AppUpdate>();
                if (!record)
                {
                    // Gives the publishing thread a chance to empty the queue before the next
                    // attempt.
                    Events::YieldThread();
                    continue;
                }
                auto* words = reinterpret_cast<uint32_t*>(record.Get());
                words[0] = p;
                words[1] = i;
                uint32_t sum = 0;
                // The filler depends on producer, index and word position, so a record mixed from
                // two writers would not match its checksum.
                for (size_t w = 2; w + 1 < kWords; ++w)
                    words[w] = p * 7919u + i * 31u + uint32_t(w);
                for (size_t w = 0; w + 1 < kWords; ++w)
                    sum = sum * 31 + words[w];
                words[kWords - 1] = sum;
                ++i;
            }
            ++finished;
        });
    }
    while (finished < kProducers)
        EventSystem_LocalMachine::Publish();
    for (auto& t : producers)
        t.join();
    // Picks up records committed after the last publish of the loop. It follows the joins, so no
    // producer can add more.
    EventSystem_LocalMachine::Publish();
    EventSystem_LocalMachine::RemoveListener(LocalMachineEvent::AppUpdate::kNumber,
                                             Events::ListenerDelegate::Bind<&Checker::OnEvent>(&checker),
                                             &g_EventSystemLocalMachine);
    EXPECT_EQ(checker.m_uBad, 0u);
    EXPECT_EQ(checker.m_uTotal, kProducers * kPerProducer);
    for (uint32_t p = 0; p < kProducers; ++p)
    {
        for (uint32_t i = 0; i < kPerProducer; ++i)
        {
            // Stops at the first record that is missing or doubled, which keeps a broken run from
            // printing a line for each of the 400,000 records.
            if (checker.m_Seen[p][i] != 1)
            {
                ADD_FAILURE() << "producer " << p << " record " << i << " seen " << int(checker.m_Seen[p][i]);
                return;
            }
        }
    }
}

// Records written by layout with an unregistered type or a broken size: skipped, or the walk
// ends, with one log line per cause.
TEST(LockFreeQueue, BadRecordsAreSkippedOrEndTheWalk)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    Subscription<LocalMachineEvent::AppUpdate> updates;
    EventsTest::LogCapture log(u"Engine.log");
    // The second round shows that the queue still works after a walk that ended early.
    for (int round = 0; round < 2; ++round)
    {
        Events::Queue<LocalMachineEvent::AppUpdate>().Commit();
        ASSERT_TRUE(g_EventSystemLocalMachine.m_Queue.Reserve(128, 36));  // no event numbered 36
        ASSERT_TRUE(g_EventSystemLocalMachine.m_Queue.Reserve(128, 300)); // past the table
        Events::Queue<LocalMachineEvent::AppUpdate>().Commit();
        {
            auto broken = g_EventSystemLocalMachine.m_Queue.Reserve(128, LocalMachineEvent::AppUpdate::kNumber);
            ASSERT_TRUE(broken);
            // The 16-byte header lies directly before the payload and begins with the 4-byte size.
            // It is overwritten while the record is still held, before the scope commits it.
            std::memset(static_cast<uint8_t*>(broken.Get()) - 16, 0, 4); // size 0
        }
        Events::Queue<LocalMachineEvent::AppUpdate>().Commit(); // after the break: dropped
        EventSystem_LocalMachine::Publish();
    }
    // Each round delivers the first and fourth records. The sixth lies behind the broken one,
    // which makes 2 per round and 4 in total.
    EXPECT_EQ(updates.Count(), 4u);
    // One line per cause and walk.
    EXPECT_EQ(log.CountContaining("unregistered event type 36"), 2u);
    // The same total as for type 36 alone, so type 300 adds no line: only the first unregistered
    // record of a walk is logged.
    EXPECT_EQ(log.CountContaining("unregistered event type"), 2u);
    EXPECT_EQ(log.CountContaining("bad size 0"), 2u);
}

TEST(BufferedQueue, SequencerListenerPostingArrivesAtTheNextPublish)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    struct Poster
    {
        int m_iReady = 0, m_iClosed = 0;
        void OnReady(const void*)
        {
            ++m_iReady;
            EXPECT_TRUE(Events::Queue<SequenceEvent::LoadScreenClose>()); // would spin for ever under a held word
        }
        void OnClose(const void*) { ++m_iClosed; }
    } poster;
    Events::Subscribe<SequenceEvent::LoadScreenContentReady, &Poster::OnReady>(&poster);
    Events::Subscribe<SequenceEvent::LoadScreenClose, &Poster::OnClose>(&poster);
    Events::Queue<SequenceEvent::LoadScreenContentReady>().Commit();
    EventSystem_Sequence::Publish();
    EXPECT_EQ(poster.m_iReady, 1);
    // The close event was queued from inside the running publish, so it waits for the next one.
    EXPECT_EQ(poster.m_iClosed, 0);
    EventSystem_Sequence::Publish();
    EXPECT_EQ(poster.m_iClosed, 1);

    // An outside holder of the word still suspends publishing.
    Events::Queue<SequenceEvent::LoadScreenClose>().Commit();
    ASSERT_TRUE(Events::TryTakePublishLock(g_EventSystemSequencer.m_uPublishLock));
    // While the word is held, the publish gives up with 1 and dispatches nothing. The record stays
    // queued and arrives after the release, which brings the count to 2.
    EXPECT_EQ(EventSystem_Sequence::Publish(), 1u);
    Events::ReleasePublishLock(g_EventSystemSequencer.m_uPublishLock);
    EventSystem_Sequence::Publish();
    EXPECT_EQ(poster.m_iClosed, 2);

    // This form of removal takes the event number: 6 for the close event and 5 for the ready
    // event. Both must go before the local poster does.
    EventSystem_Sequence::RemoveListener(6, Events::ListenerDelegate::Bind<&Poster::OnClose>(&poster),
                                         &g_EventSystemSequencer);
    EventSystem_Sequence::RemoveListener(5, Events::ListenerDelegate::Bind<&Poster::OnReady>(&poster),
                                         &g_EventSystemSequencer);
}

// Verify mode dispatches a recorded block only once the live records have matched it.
TEST(BufferedQueue, RecorderModes)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    Subscription<SequenceEvent::GameViewStateDone> done;
    EventSystem_Sequence& block = g_EventSystemSequencer;
    Events::SequenceRecorder recorder{};
    // With both flags set, published records are also stored. The test drops `RECORD` later to
    // switch to comparing against them.
    recorder.m_uFlags = Events::SequenceRecorder::ACTIVE | Events::SequenceRecorder::RECORD;
    block.m_Extra.m_pRecorder = &recorder;

    block.m_Extra.m_uCurrentTick = 10;
    // The temporary record is committed at the end of the statement, after the result has been
    // written into it.
    Events::Queue<SequenceEvent::GameViewStateDone>()->m_iResult = 1;
    Events::Queue<SequenceEvent::GameViewStateDone>()->m_iResult = 2;
    EventSystem_Sequence::Publish(); // recorded as the block of frame 10, and published
    EXPECT_EQ(done.Count(), 2u);

    recorder.m_uFlags = Events::SequenceRecorder::ACTIVE;
    // Goes back to the first recorded block, which makes frame 10 the next one to be matched.
    recorder.Rewind();
    EXPECT_EQ(recorder.m_iFrame, 10);
    block.m_Extra.m_uCurrentTick = 9;
    // Queued at tick 9 but not consumed by the publish there. It is matched at tick 10, together
    // with the 7 that is dropped.
    Events::Queue<SequenceEvent::GameViewStateDone>()->m_iResult = 2;
    EXPECT_EQ(EventSystem_Sequence::Publish(), 0u); // frame 10 not reached: nothing happens
    block.m_Extra.m_uCurrentTick = 10;
    Events::Queue<SequenceEvent::GameViewStateDone>()->m_iResult = 7; // matches nothing: dropped
    EventSystem_Sequence::Publish();
    EXPECT_EQ(done.Count(), 2u); // only the record with 2 matched so far
    block.m_Extra.m_uCurrentTick = 11;
    Events::Queue<SequenceEvent::GameViewStateDone>()->m_iResult = 1;
    EventSystem_Sequence::Publish();
    // The two events from recording plus the two of the block. The live records came as 2 and then
    // 1, but the block is dispatched in its recorded order, 1 and then 2.
    ASSERT_EQ(done.Count(), 4u); // the recorded block, once complete
    EXPECT_EQ(done.m_Recorder.m_Payloads[2][0], 1);
    EXPECT_EQ(done.m_Recorder.m_Payloads[3][0], 2);
    EXPECT_EQ(recorder.m_iFrame, -1);

    // Detached before the release, so the global block does not keep a pointer to a recorder that
    // is about to be gone.
    block.m_Extra.m_pRecorder = nullptr;
    recorder.Release();
    EventsTest::DrainAll();
}

TEST(Batching, HexHighlightAndLensClear)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    Subscription<SerialEvent::HexHighlightChanged> highlights(40);
    Subscription<SerialEvent::LensLayerOn> on(1);
    Subscription<SerialEvent::LensLayerOff> off(1);
    Subscription<SerialEvent::LensClear> clears(520);

    std::vector<int32_t> plots(600);
    for (int32_t i = 0; i < 600; ++i)
        plots[i] = i * 3;
    // The count of a record is one byte, so 600 plots are split into 255, 255 and 90. The return
    // value is the number of records posted.
    EXPECT_EQ(Events::PostHexHighlight(Events::kMovementHighlightMode, true, plots.data(), 600, 80), 3u);
    // A mode that is not known posts nothing.
    EXPECT_EQ(Events::PostHexHighlight(0x12345678, true, plots.data(), 600, 80), 0u);
    EventSystem_Serial::Publish();
    ASSERT_EQ(highlights.Count(), 3u);
    const uint8_t counts[] = {highlights.m_Recorder.m_Payloads[0][12], highlights.m_Recorder.m_Payloads[1][12],
                              highlights.m_Recorder.m_Payloads[2][12]};
    EXPECT_EQ(counts[0], 255);
    EXPECT_EQ(counts[1], 255);
    EXPECT_EQ(counts[2], 90);
    uint32_t hash;
    std::memcpy(&hash, highlights.m_Recorder.m_Payloads[2].data(), 4);
    EXPECT_EQ(hash, Platform::HashString("MovementHexHighlight"));
    EXPECT_EQ(highlights.m_Recorder.m_Payloads[0][4], 53);
    int32_t hex[2];
    // Entries begin at byte 16 and take 8 bytes, an x and a y. The second entry is plot 3, which
    // on a map 80 wide is x 3 and y 0.
    std::memcpy(hex, highlights.m_Recorder.m_Payloads[0].data() + 16 + 8, sizeof hex); // plot 3
    EXPECT_EQ(hex[0], 3);
    EXPECT_EQ(hex[1], 0);
    // The three records of one call share a single layer event, with the same layer number, 53,
    // that they carry in byte 4.
    ASSERT_EQ(on.Count(), 1u);
    EXPECT_EQ(on.m_Recorder.m_Payloads[0][0], 53);

    // A map 300 wide keeps x 280 and y 300 whole; a negative index reads as unsigned.
    const int32_t wide[] = {300 * 300 + 280, -1};
    EXPECT_EQ(Events::PostHexHighlight(Events::kPlacementHighlightMode, true, wide, 2, 300), 1u);
    EventSystem_Serial::Publish();
    ASSERT_EQ(highlights.Count(), 4u);
    int32_t far[4];
    std::memcpy(far, highlights.m_Recorder.m_Payloads[3].data() + 16, sizeof far);
    EXPECT_EQ(far[0], 280);
    EXPECT_EQ(far[1], 300);
    // -1 is taken as 4,294,967,295, which gives x 195 and y 14,316,557.
    EXPECT_EQ(far[2], int32_t(0xFFFFFFFFu % 300));
    EXPECT_EQ(far[3], int32_t(0xFFFFFFFFu / 300));
    // Drops the extra record again, so the one posted next is back at index 3.
    highlights.m_Recorder.m_Payloads.pop_back();
    on.m_Recorder.m_Payloads.pop_back();

    // Switching off ignores the plots: one record with a count of 0, and an off event for layer
    // 51.
    EXPECT_EQ(Events::PostHexHighlight(Events::kAttackHighlightMode, false, plots.data(), 600, 80), 1u);
    EventSystem_Serial::Publish();
    EXPECT_EQ(highlights.Count(), 4u);
    EXPECT_EQ(highlights.m_Recorder.m_Payloads[3][12], 0);
    ASSERT_EQ(off.Count(), 1u);
    EXPECT_EQ(off.m_Recorder.m_Payloads[0][0], 51);

    std::vector<SerialEvent::HexEntry> hexes(130, SerialEvent::HexEntry{4, 5});
    // At most 64 hexes go into a record, so 130 become 64, 64 and 2. Byte 0 holds the layer and
    // byte 1 the count.
    EXPECT_EQ(Events::PostLensClearHexes(41, hexes.data(), 130), 3u);
    EventSystem_Serial::Publish();
    ASSERT_EQ(clears.Count(), 3u);
    EXPECT_EQ(clears.m_Recorder.m_Payloads[0][1], 64);
    EXPECT_EQ(clears.m_Recorder.m_Payloads[1][1], 64);
    EXPECT_EQ(clears.m_Recorder.m_Payloads[2][1], 2);
    EXPECT_EQ(clears.m_Recorder.m_Payloads[2][0], 41);
}

// The reader form posts the very records of the array form, and a reader that runs out ends
// the list where it stopped.
TEST(Batching, HexHighlightFromAReaderMatchesTheArrayForm)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    // Copies the whole payload, so the comparison of the two forms also covers the bytes behind
    // the last entry.
    Subscription<SerialEvent::HexHighlightChanged> highlights(sizeof(SerialEvent::HexHighlightData));
    Subscription<SerialEvent::LensLayerOn> on(1);
    struct Source
    {
        std::vector<int32_t> plots;
        uint32_t available;
        // Fills up to `room` plots starting at index `first` and returns how many it wrote. Fewer
        // than `room` means the source has run out.
        static uint32_t Read(void* context, uint32_t first, uint32_t room, int32_t* out)
        {
            const auto& source = *static_cast<const Source*>(context);
            uint32_t written = 0;
            for (; written < room && first + written < source.available; ++written)
                out[written] = source.plots[first + written];
            return written;
        }
    } source{std::vector<int32_t>(600), 600};
    // Starts at -5, so the two forms are also compared on a negative plot.
    for (int32_t i = 0; i < 600; ++i)
        source.plots[size_t(i)] = i * 7 - 5;

    EXPECT_EQ(Events::PostHexHighlight(Events::kMovementHighlightMode, true, source.plots.data(), 600, 80), 3u);
    // Posted before the publish, so payloads 0 to 2 come from the array and 3 to 5 from the
    // reader, and they can be compared in pairs.
    EXPECT_EQ(Events::PostHexHighlight(Events::kMovementHighlightMode, true, 600, 80, &Source::Read, &source), 3u);
    EventSystem_Serial::Publish();
    ASSERT_EQ(highlights.Count(), 6u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(highlights.m_Recorder.m_Payloads[i], highlights.m_Recorder.m_Payloads[i + 3]) << i;
    EXPECT_EQ(on.Count(), 2u);
    highlights.m_Recorder.m_Payloads.clear();
    on.m_Recorder.m_Payloads.clear();

    // With 300 plots the records hold 255 and 45. With exactly 255 the first record is full, so
    // the reader is asked again and a second record with 0 follows. With none there is one empty
    // record.
    const struct
    {
        uint32_t available;
        uint32_t records;
        uint8_t lastCount;
    } kShort[] = {{300, 2, 45}, {255, 2, 0}, {0, 1, 0}};
    for (const auto& c : kShort)
    {
        source.available = c.available;
        EXPECT_EQ(Events::PostHexHighlight(Events::kAttackHighlightMode, true, 600, 80, &Source::Read, &source),
                  c.records)
            << c.available;
        EventSystem_Serial::Publish();
        ASSERT_EQ(highlights.Count(), c.records) << c.available;
        EXPECT_EQ(highlights.m_Recorder.m_Payloads.back()[12], c.lastCount) << c.available;
        // The layer event is sent even when the reader delivers nothing.
        EXPECT_EQ(on.Count(), 1u) << c.available;
        highlights.m_Recorder.m_Payloads.clear();
        on.m_Recorder.m_Payloads.clear();
    }
    // Without a reader there is still one record, but, unlike with an empty reader, no layer
    // event.
    EXPECT_EQ(Events::PostHexHighlight(Events::kAttackHighlightMode, true, 600, 80, nullptr, nullptr), 1u);
    EventSystem_Serial::Publish();
    EXPECT_EQ(highlights.Count(), 1u);
    EXPECT_EQ(on.Count(), 0u);
}
