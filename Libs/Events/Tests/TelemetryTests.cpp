// The telemetry event system behind the platform's front: filling a half, flushing, the push
// lock under several threads, the dispatch's profiler scope and the record layout.
#include "EventsTestSupport.h"

#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Telemetry/Telemetry.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// 0x3900 is 14592, so 143 records take 2086656 of the 2097152 bytes. The 10496 left over are too
// few for another record.
constexpr uint32_t kRecordsPerHalf = 143; // 143 x 0x3900 bytes fit 2 MiB, 144 do not

// Notes what a flush dispatches, in order of arrival. The sleep time is atomic because the test
// thread sets it while another thread may be dispatching.
struct TelemetryListener
{
    std::mutex m_Lock;
    std::vector<int32_t> m_Kinds;
    std::vector<Telemetry::EventRecord> m_Records;
    bool m_bKeep = false;
    std::atomic<int> m_iSleepMs{0};

    void OnRecord(const void* payload)
    {
        const auto& record = *static_cast<const Telemetry::EventRecord*>(payload);
        // The sleep comes before the lock, so a slow listener holds up the dispatch without
        // holding m_Lock.
        if (const int sleep = m_iSleepMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Kinds.push_back(record.kind);
        if (m_bKeep)
            m_Records.push_back(record);
    }
    // Binds the address of this object, so the listener has to be unsubscribed before it is
    // destroyed. TearDown builds the same delegate again to do that.
    Events::ListenerDelegate Delegate() { return Events::ListenerDelegate::Bind<&TelemetryListener::OnRecord>(this); }
};

// A prepared system, installed behind the front, with one listener; everything goes at the end.
class TelemetryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is prepared before the front can push into it. The push function found there
        // is kept, so that TearDown can put it back.
        Telemetry::InitializeEventSystem("Tag");
        m_previous = Telemetry::InstallQueue(&Telemetry::PushRecord);
        Telemetry::Subscribe(m_Listener.Delegate());
    }
    void TearDown() override
    {
        // Flushing first drains what a test left queued while the listener still exists, so the
        // next test starts with an empty queue.
        Telemetry::FlushEvents();
        Telemetry::Unsubscribe(m_Listener.Delegate());
        Telemetry::InstallQueue(m_previous);
    }

    // The kind doubles as a serial number, which lets the tests check order and spot missing
    // records.
    static Telemetry::EventRecord Numbered(int32_t kind)
    {
        Telemetry::EventRecord record;
        Telemetry::EventRecord::Init(record, kind);
        return record;
    }

    TelemetryListener m_Listener;
    Telemetry::PushFunction m_previous = nullptr;
};

TEST_F(TelemetryTest, AHalfHoldsHundredFortyThreeRecordsAndFlushesInOrder)
{
    for (uint32_t i = 0; i < kRecordsPerHalf; ++i)
        ASSERT_TRUE(Telemetry::QueueEvent(Numbered(int32_t(i)))) << i;
    // A refused record is dropped rather than kept for later: the flush below yields exactly 143
    // kinds, and 999 is not among them.
    EXPECT_FALSE(Telemetry::QueueEvent(Numbered(999))) << "the 144th record finds no room";
    EXPECT_TRUE(m_Listener.m_Kinds.empty()) << "nothing is dispatched before a flush";

    Telemetry::FlushEvents();
    ASSERT_EQ(m_Listener.m_Kinds.size(), kRecordsPerHalf);
    for (uint32_t i = 0; i < kRecordsPerHalf; ++i)
        EXPECT_EQ(m_Listener.m_Kinds[i], int32_t(i));
    // A full half is the most that can ever be used, so this value holds whatever other tests ran
    // before in the same process.
    EXPECT_EQ(g_EventSystemTelemetry.m_Queue.m_uLargest, kRecordsPerHalf * TelemetryEvent::kRecordSize);

    Telemetry::FlushEvents();
    EXPECT_EQ(m_Listener.m_Kinds.size(), kRecordsPerHalf) << "a second flush dispatches nothing";
    EXPECT_TRUE(Telemetry::QueueEvent(Numbered(1000))) << "room again after the flush";
    Telemetry::FlushEvents();
    EXPECT_EQ(m_Listener.m_Kinds.back(), 1000);
}

TEST_F(TelemetryTest, TheFrontNeedsAnInstalledQueue)
{
    // InstallQueue returns the function it replaces, which is how the gap shows as nullptr two
    // lines on. Record 1 is refused during the gap and not held back, so the flush delivers record
    // 2 alone.
    EXPECT_EQ(Telemetry::InstallQueue(nullptr), &Telemetry::PushRecord);
    EXPECT_FALSE(Telemetry::QueueEvent(Numbered(1)));
    EXPECT_EQ(Telemetry::InstallQueue(&Telemetry::PushRecord), nullptr);
    EXPECT_TRUE(Telemetry::QueueEvent(Numbered(2)));
    Telemetry::FlushEvents();
    EXPECT_EQ(m_Listener.m_Kinds, std::vector<int32_t>{2});
}

TEST_F(TelemetryTest, PreparingAgainEmptiesTheQueueAndKeepsTheListeners)
{
    ASSERT_TRUE(Telemetry::QueueEvent(Numbered(1)));
    Telemetry::InitializeEventSystem("Tag");
    Telemetry::FlushEvents();
    EXPECT_TRUE(m_Listener.m_Kinds.empty()) << "records queued before are dropped";
    ASSERT_TRUE(Telemetry::QueueEvent(Numbered(2)));
    Telemetry::FlushEvents();
    EXPECT_EQ(m_Listener.m_Kinds, std::vector<int32_t>{2}) << "the listener is still there";
}

TEST_F(TelemetryTest, DispatchRunsInAProfilerScopeNamedByTheLabel)
{
    EventsTest::LogCapture profile(u"Profile.csv");
    m_Listener.m_iSleepMs = 8; // past the 5 ms threshold
    ASSERT_TRUE(Telemetry::QueueEvent(Numbered(1)));
    // This flush has to come before the system is prepared again, since preparing empties the
    // queue and record 1 would never reach the slow listener.
    Telemetry::FlushEvents();
    // Without a label the scope is logged as Unknown, which the second count below looks for.
    Telemetry::InitializeEventSystem(nullptr);
    ASSERT_TRUE(Telemetry::QueueEvent(Numbered(2)));
    Telemetry::FlushEvents();
    // With the sleep off and the label restored, later flushes stay under the threshold and add no
    // further lines to the profile.
    m_Listener.m_iSleepMs = 0;
    Telemetry::InitializeEventSystem("Tag");
    EXPECT_EQ(profile.CountContaining(" , Tag, "), 1u);
    EXPECT_EQ(profile.CountContaining(" , Unknown, "), 1u);
}

TEST_F(TelemetryTest, ASecondFlushReturnsAtOnceWhileOneRuns)
{
    // The long sleep keeps the first flush busy inside the listener while the second one is timed.
    m_Listener.m_iSleepMs = 200;
    ASSERT_TRUE(Telemetry::QueueEvent(Numbered(1)));
    std::thread first([] { Telemetry::FlushEvents(); });
    // Waits until the other thread has raised the busy flag. Without this the flush below could
    // get in first and dispatch the record itself. The atomic_ref is needed because the flag is a
    // plain integer that the other thread writes.
    while (std::atomic_ref<uint32_t>(g_EventSystemTelemetry.m_Extra.m_uFlushing).load() == 0)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Telemetry::FlushEvents(), 1u) << "the busy flag's value";
    // The limit lies below the 200 ms sleep, so a flush that waited for the first would overrun
    // it, while a slow machine still has some slack.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)) << "it did not wait";
    // After the join no other thread touches the listener, so m_Kinds can be read without its
    // lock.
    first.join();
    m_Listener.m_iSleepMs = 0;
    EXPECT_EQ(m_Listener.m_Kinds.size(), 1u);
}

// Each pusher fills its records with a pattern of (thread, sequence); the listener checks
// every byte, so a record dispatched while still being copied is caught.
uint8_t PatternByte(uint32_t thread, uint32_t sequence, size_t at)
{
    // Mixes all three inputs so that a byte from another record or position is likely to differ:
    // thread 1, sequence 2, byte 3 gives (131 + 14 + 39) >> 1 = 92.
    return uint8_t((thread * 131u + sequence * 7u + at * 13u) >> 1);
}

// The marks need no lock, because flushes do not overlap and so one thread at a time gets here.
// m_Seen must have its full size before the first record arrives.
struct PatternChecker
{
    std::vector<std::vector<uint8_t>> m_Seen; // per thread: one mark per sequence
    std::atomic<uint32_t> m_uBad{0};

    void OnRecord(const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        const auto& record = *static_cast<const Telemetry::EventRecord*>(payload);
        // The pusher packs its thread into the upper 16 bits and the sequence into the lower:
        // 0x000207CF is thread 2, record 1999. A thread can therefore number at most 65536
        // records.
        const uint32_t thread = uint32_t(record.kind) >> 16;
        const uint32_t sequence = uint32_t(record.kind) & 0xFFFFu;
        // A torn record can carry any kind, so both parts are checked before they are used as
        // indexes.
        if (thread >= m_Seen.size() || sequence >= m_Seen[thread].size())
        {
            ++m_uBad;
            return;
        }
        // The pattern stops where kind begins, since kind itself holds the thread and sequence.
        for (size_t at = 0; at < offsetof(Telemetry::EventRecord, kind); ++at)
            if (bytes[at] != PatternByte(thread, sequence, at))
            {
                ++m_uBad;
                return;
            }
        // Counts rather than sets a flag, so a lost record shows as 0 and one dispatched twice as
        // 2.
        ++m_Seen[thread][sequence];
    }
};

TEST_F(TelemetryTest, ConcurrentPushesAreDispatchedOnceAndWhole)
{
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kPerThread = 2000;
    PatternChecker checker;
    // The 8000 records are far more than a half holds: at 143 each, at least 56 dispatches are
    // needed, so pushes and flushes are bound to overlap.
    checker.m_Seen.assign(kThreads, std::vector<uint8_t>(kPerThread, 0));
    const auto delegate = Events::ListenerDelegate::Bind<&PatternChecker::OnRecord>(&checker);
    Telemetry::Subscribe(delegate);

    std::atomic<uint32_t> running{kThreads};
    std::vector<std::thread> pushers;
    for (uint32_t t = 0; t < kThreads; ++t)
        pushers.emplace_back([t, &running] {
            Telemetry::EventRecord record;
            for (uint32_t s = 0; s < kPerThread; ++s)
            {
                auto* bytes = reinterpret_cast<uint8_t*>(&record);
                for (size_t at = 0; at < offsetof(Telemetry::EventRecord, kind); ++at)
                    bytes[at] = PatternByte(t, s, at);
                record.kind = int32_t((t << 16) | s);
                while (!Telemetry::QueueEvent(record))
                    std::this_thread::yield(); // the half is full until the next flush
            }
            --running;
        });
    // The flushing side, as the online-service client's update would.
    while (running.load() != 0)
        Telemetry::FlushEvents();
    for (std::thread& pusher : pushers)
        pusher.join();
    // Picks up records pushed after the loop's last flush. Only then is the checker unsubscribed,
    // while it is still alive.
    Telemetry::FlushEvents();
    Telemetry::Unsubscribe(delegate);

    EXPECT_EQ(checker.m_uBad.load(), 0u);
    for (uint32_t t = 0; t < kThreads; ++t)
        for (uint32_t s = 0; s < kPerThread; ++s)
            ASSERT_EQ(checker.m_Seen[t][s], 1u) << "thread " << t << " record " << s;
}

TEST_F(TelemetryTest, QueuedRecordLayoutReadByPython)
{
    // The byte layout is checked by a script, so the test is skipped where no interpreter can be
    // started.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    EXPECT_STREQ(record.category, "Event");
    EXPECT_STREQ(record.eventName, "");
    Telemetry::EventRecord::SetName(record, "Layout");
    Telemetry::EventRecord::SetCategory(record, "Checks");
    // How such long texts are stored is not checked here but left to the script, as is the rest of
    // the layout.
    Telemetry::EventRecord::AddString(record, std::string(70, 'N').c_str(), std::string(300, 't').c_str());
    Telemetry::EventRecord::AddString(record, "Null", nullptr); // leaves the slot free
    EXPECT_EQ(Telemetry::EventRecord::AddFloat(record, "Float", 0.25f), 5);
    EXPECT_EQ(Telemetry::EventRecord::AddUInt64(record, "UInt", 0xFEDCBA9876543210ull), 6);
    EXPECT_EQ(Telemetry::EventRecord::AddInt64(record, "Int", -5), 7);
    // The first string takes index 4, the three numbers take 5 to 7 and this loop fills 8 to 43.
    // That makes 40 values, so the next one is refused with -1.
    for (int32_t i = 8; i < 44; ++i)
        EXPECT_EQ(Telemetry::EventRecord::AddUInt64(record, ("V" + std::to_string(i)).c_str(), uint64_t(i)), i);
    EXPECT_EQ(Telemetry::EventRecord::AddUInt64(record, "V44", 44), -1) << "a 41st value is dropped";

    ASSERT_TRUE(Telemetry::QueueEvent(record));
    // The queued bytes themselves, header included, as a reader on the other side sees them.
    const Events::LockFreeHalf& half =
        g_EventSystemTelemetry.m_Queue.m_aHalves[g_EventSystemTelemetry.m_Queue.m_uSelector & 1];
    // The low bit of the selector picks the half being filled. Exactly one record in it means that
    // record starts at byte 0 of the area, so the dump can begin there. No flush may come between
    // the push and the dump.
    ASSERT_EQ(half.m_uUsed, TelemetryEvent::kRecordSize);
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("telemetry_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream, so the bytes are on disk before the script opens the
        // file.
        std::ofstream out(folder / "record.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(half.m_aArea), TelemetryEvent::kRecordSize);
    }
    const std::string command =
        std::string("python3 '") + EVENTS_FIXTURE_DIR + "/check_telemetry_record.py' '" + folder.string() + "'";
    // An EXPECT rather than an ASSERT, so that the folder is removed even when the script reports
    // a mismatch.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(folder);
}

TEST(TelemetrySession, AFreshProcessHasNoSessionHash)
{
    // Nothing in this test program sets it.
    EXPECT_EQ(EXP_GetTelemetrySessionHash(), 0u);
    // Compares addresses: the export must hand out the global object itself, not a copy.
    EXPECT_EQ(EXP_GetTelemetryEventSystem(), &g_EventSystemTelemetry);
}
} // namespace
