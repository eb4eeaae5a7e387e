// The GameCore queue: records, ordering rule, holds and releases, threads, discard.
#include "EventsTestSupport.h"

#include "Events/Core/SpinWord.h"
#include "Platform/Time.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

GameCoreEventQueue& Queue()
{
    return g_EventSystemGameCore.m_Queue;
}

// Copies a whole record, given the pointer to its payload: the record starts payloadOffset bytes
// earlier. With size 96 and offset 80 the result is 80 bytes of header and key followed by 16
// bytes of payload. The record must still be in its buffer, so callers copy before they unlock the
// queue.
std::vector<uint8_t> RecordBytes(const void* payload, uint32_t size, uint32_t payloadOffset)
{
    const auto* record = static_cast<const uint8_t*>(payload) - payloadOffset;
    return std::vector<uint8_t>(record, record + size);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

GameCoreEventKey BridgeKey(uint32_t flags)
{
    GameCoreEventKey key = GameCoreEventKey::Default();
    key.m_uOrderFlags = flags;
    return key;
}

} // namespace

// Posted records against an independent reader (Python's struct).
TEST(GameCoreRecords, MatchAnIndependentReader)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto folder = std::filesystem::temp_directory_path() / ("eventrecords-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    GameCoreEventQueue& queue = Queue();
    queue.m_uSequenceCounter = 0; // as at the start of a program: the first post is number 1

    GameCoreEvent::TurnBegin::Data turn;
    turn.m_iValue = 42;
    turn.m_uSequence = 999; // overwritten by the post
    const GameCoreEventKey bridge = BridgeKey(GameCoreEventKey::ORDER_STOP_BEHIND);
    {
        GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(queue, turn, &bridge);
        ASSERT_TRUE(posted);
        // The sequence number is the first word of the payload. Listeners in the tests below
        // depend on this when they read it through a plain uint32_t pointer.
        EXPECT_EQ(posted->m_uSequence, reinterpret_cast<const uint32_t*>(posted.Get())[0]);
        WriteFile(folder / "turn_bridge.bin", RecordBytes(posted.Get(), 96, 80));
    }
    // The direct post functions return with the queue still locked, so each is followed by Unlock,
    // and the bytes are copied between the two calls.
    const auto* script = queue.PostTurnBegin(turn);
    WriteFile(folder / "turn_script.bin", RecordBytes(script, 96, 80));
    queue.Unlock();
    GameCoreEventKey held = bridge;
    // The hold count and the reserved word get values unlike the default key's, so the record file
    // shows what a post stores for them.
    held.m_iHoldCount = 5;
    held.m_uReserved = 0xFFFFFFFF;
    const auto* heldKey = queue.PostTurnBegin(turn, &held);
    WriteFile(folder / "turn_held_key.bin", RecordBytes(heldKey, 96, 80));
    queue.Unlock();
    const auto* status = queue.Post<GameCoreEvent::StatusMessage>(GameCoreEvent::StatusMessage::Data());
    WriteFile(folder / "status.bin", RecordBytes(status, 1120, 80));
    queue.Unlock();
    {
        // The fields are filled in through the handle first; Commit comes last and completes the
        // record.
        auto update = Events::Queue<LocalMachineEvent::AppUpdate>();
        ASSERT_TRUE(update);
        update->m_uTick = 77;
        update->m_uFrame = 5;
        update->m_fFrameTime = 0.25f;
        update.Commit();
    }
    // The LocalMachine record: read back from the write half.
    {
        Events::LockFreeHalf& half =
            g_EventSystemLocalMachine.m_Queue.m_aHalves[g_EventSystemLocalMachine.m_Queue.m_uSelector & 1];
        // The record is found by counting back from the end of the used area. This works only
        // while the AppUpdate above is the newest record in this half and takes 128 bytes, so
        // nothing else may be queued in between.
        ASSERT_GE(half.m_uUsed, 128u);
        const uint8_t* last = half.m_aArea + half.m_uUsed - 128;
        WriteFile(folder / "app_update.bin", std::vector<uint8_t>(last, last + 128));
    }
    const std::string command =
        std::string("python3 '") + EVENTS_FIXTURE_DIR + "/check_records.py' '" + folder.string() + "'";
    // The Python script does the comparison and reports through its exit status, where 0 means
    // that the files matched. The quotes in the command allow spaces in both paths.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(folder);
    EventsTest::DrainAll();
}

namespace
{

// One record of an ordering scenario.
struct Row
{
    char m_cName;
    uint32_t m_uFlags;
    int32_t m_iParticipant; // -1 none
    GameCoreObjectRef m_Object;
    GameCoreObjectRef m_Location;
    char m_cPrerequisite; // the record whose sequence this one waits for; 0 none
};

// Each scenario runs three publishes. Letters in the strings are row names from kRows, and an
// empty string means that nothing is posted, held or released at that step.
struct Scenario
{
    const char* m_pName;
    const char* m_pPosts[3];    // records posted before each publish
    const char* m_pHolds;       // held by the listener when dispatched
    const char* m_pReleases[3]; // released before each publish
    bool m_bOrdering;
    const char* m_pExpected; // dispatch order of the three publishes, "|" between
};

constexpr GameCoreObjectRef kNone = GameCoreObjectRef::Unset();
// Xother differs from X only in the second value and Y only in the third, so the scenarios can
// show that one differing value is enough for two references not to match.
constexpr GameCoreObjectRef X{1, 1, 5}, Xother{1, 2, 5}, Y{1, 1, 6}, L1{0, 0, 100}, L2{0, 0, 101};
// M makes a record block later ones that share its object, participant or location, and B makes it
// block all later ones. SB and SP both keep a record back once one ahead of it has waited, but
// differ for what follows: behind D (SP) record E stays too, while C still moves past Q (SB).
constexpr uint32_t M = GameCoreEventKey::ORDER_BLOCKS_MATCHING, B = GameCoreEventKey::ORDER_BARRIER,
                   SB = GameCoreEventKey::ORDER_STAY_BEHIND, SP = GameCoreEventKey::ORDER_STOP_BEHIND;

const Row kRows[] = {
    {'A', M, -1, X, kNone, 0},      {'B', 0, -1, X, kNone, 0},     {'C', 0, -1, Y, kNone, 0},
    {'D', SP, -1, kNone, kNone, 0}, {'E', 0, -1, Y, kNone, 0},     {'F', B, -1, kNone, kNone, 0},
    {'G', 0, -1, Xother, kNone, 0}, {'H', M, 3, kNone, kNone, 0},  {'I', 0, 3, kNone, kNone, 0},
    {'J', M, -1, kNone, kNone, 0},  {'K', 0, -1, kNone, kNone, 0}, {'L', M, -1, kNone, L1, 0},
    {'N', 0, -1, kNone, L1, 0},     {'O', 0, -1, kNone, L2, 0},    {'P', 0, -1, kNone, kNone, 'J'},
    {'Q', SB, -1, kNone, kNone, 0},
};

struct ScenarioListener
{
    std::string m_Order;
    std::string m_Holds;
    void OnEvent(const void* payload)
    {
        // Byte 8 of the payload is m_aFields[4], where RunScenario stores the row name: the 4-byte
        // sequence comes first and the fields follow it.
        const char name = static_cast<const char*>(payload)[8];
        m_Order += name;
        if (m_Holds.find(name) != std::string::npos)
        {
            // A hold applies to the record being dispatched, so it has to be taken inside the
            // listener. The result is that record's sequence number, and 0 would mean that there
            // was none.
            EXPECT_NE(Events::HoldCurrentGameCoreEvent(), 0u);
        }
    }
};

// Plays one scenario on the shared queue and returns the letters in dispatch order, with "|"
// between publishes. Each step releases first, then posts, then publishes, so a release already
// counts for the move of the same step. Before returning it puts back the ordering switch and
// empties the queue, because the next scenario uses the same one.
std::string RunScenario(const Scenario& s)
{
    ScenarioListener listener;
    listener.m_Holds = s.m_pHolds;
    const auto delegate = Events::ListenerDelegate::Bind<&ScenarioListener::OnEvent>(&listener);
    Events::Subscribe<GameCoreEvent::UnitMoved>(delegate);
    Queue().m_bOrdering = s.m_bOrdering;
    std::map<char, uint32_t> sequences;
    std::string result;
    for (int publish = 0; publish < 3; ++publish)
    {
        for (const char* r = s.m_pReleases[publish]; *r; ++r)
            Events::ReleaseGameCoreEvent(sequences[*r]);
        for (const char* p = s.m_pPosts[publish]; *p; ++p)
        {
            // A letter without a row would leave this null and crash below, so scenario strings
            // may only use names from kRows.
            const Row* row = nullptr;
            for (const Row& candidate : kRows)
                row = candidate.m_cName == *p ? &candidate : row;
            GameCoreEventKey key = GameCoreEventKey::Default();
            key.m_uOrderFlags = row->m_uFlags;
            key.m_iParticipantB = row->m_iParticipant;
            key.m_aObjects[2] = row->m_Object;
            key.m_Location = row->m_Location;
            // The prerequisite must have been posted earlier in the scenario. Looking up a letter
            // not yet in the map gives 0, which means no prerequisite, and the record would not
            // wait.
            key.m_uPrerequisiteSequence = row->m_cPrerequisite ? sequences[row->m_cPrerequisite] : 0;
            GameCoreEvent::UnitMoved::Data payload;
            payload.m_aFields[4] = uint8_t(row->m_cName);
            GameCoreEventQueue::Posted<GameCoreEvent::UnitMoved> posted(Queue(), payload, &key);
            // The post assigns the number, so it is read back from the stored payload and not from
            // the local copy.
            sequences[row->m_cName] = posted->m_uSequence;
        }
        // Keeps only the letters of this publish, since the same string collects across all three.
        listener.m_Order.clear();
        EventSystem_GameCore::Publish();
        result += (publish ? "|" : "") + listener.m_Order;
    }
    Events::Unsubscribe<GameCoreEvent::UnitMoved>(delegate);
    for (const auto& entry : sequences) // leave nothing held
        Events::ReleaseGameCoreEvent(entry.second);
    // The listener is already gone, so these publishes add nothing to the result. There are two
    // because a record that moves up in the first may still take up the read buffer until the
    // second.
    Queue().m_bOrdering = 1;
    EventSystem_GameCore::Publish();
    EventSystem_GameCore::Publish();
    return result;
}

} // namespace

TEST(GameCoreOrdering, Scenarios)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    // In the first scenario A is dispatched and held. At the second publish B matches X and waits,
    // C concerns Y and moves, D stops because B waited, and E stays behind D although nothing
    // about E matches A. Releasing A before the third publish lets the rest through in posting
    // order, which gives A|C|BDE. With the switch cleared, the second publish moves all four at
    // once.
    const Scenario scenarios[] = {
        {"held matching X: X waits, Y moves, stop-behind stays with the rest",
         {"A", "BCDE", ""},
         "A",
         {"", "", "A"},
         true,
         "A|C|BDE"},
        {"the same with the ordering switch cleared", {"A", "BCDE", ""}, "A", {"", "", "A"}, false, "A|BCDE|"},
        {"held barrier keeps everything back until released", {"F", "CE", ""}, "F", {"", "", "F"}, true, "F||CE"},
        {"same key and id but another class does not wait", {"A", "G", ""}, "A", {"", "", "A"}, true, "A|G|"},
        {"participants match; -1 never does", {"HJ", "IK", ""}, "HJ", {"", "", "HJ"}, true, "HJ|K|I"},
        {"locations match only when equal", {"L", "NO", ""}, "L", {"", "", "L"}, true, "L|O|N"},
        {"prerequisite sequence", {"J", "P", ""}, "J", {"", "", "J"}, true, "J||P"},
        {"stay-behind stays once one ahead waited", {"A", "BQC", ""}, "A", {"", "", "A"}, true, "A|C|BQ"},
        {"a matching record ahead in the same move blocks", {"AB", "", ""}, "", {"", "", ""}, true, "A|B|"},
        {"records after one that waited still move behind the front", {"ABC", "", ""}, "", {"", "", ""}, true, "AC|B|"},
        {"a held record keeps its place while the next ones move",
         {"K", "AC", "E"},
         "K",
         {"", "", "K"},
         true,
         "K|AC|E"},
    };
    // A hold is not needed for blocking. In "ABC" without holds, A moves first and blocks B within
    // the same move, C passes B, and B follows one publish later: AC|B|.
    for (const Scenario& s : scenarios)
        EXPECT_EQ(RunScenario(s), s.m_pExpected) << s.m_pName;
}

TEST(GameCoreHold, HoldAndRelease)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    EXPECT_EQ(Events::HoldCurrentGameCoreEvent(), 0u); // outside a dispatch

    struct Holder
    {
        uint32_t m_uHeld = 0;
        int m_iCalls = 0;
        void OnEvent(const void* payload)
        {
            ++m_iCalls;
            m_uHeld = Events::HoldCurrentGameCoreEvent();
            // A hold returns the same number that the post wrote into the payload, so a listener
            // can keep either one for the later release.
            EXPECT_EQ(m_uHeld, *static_cast<const uint32_t*>(payload));
        }
    } holder;
    const auto delegate = Events::ListenerDelegate::Bind<&Holder::OnEvent>(&holder);
    Events::Subscribe<GameCoreEvent::TurnEnd>(delegate);
    {
        GameCoreEventQueue::Posted<GameCoreEvent::TurnEnd> posted(Queue(), GameCoreEvent::TurnEnd::Data());
    }
    EventSystem_GameCore::Publish();
    ASSERT_NE(holder.m_uHeld, 0u);
    EXPECT_EQ(holder.m_iCalls, 1);
    // This pointer leads into the queue's own buffer. It stays usable below because the hold keeps
    // the record in place through the next publish; after the publish that follows the release the
    // record is gone and the pointer must not be read.
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&Queue(), holder.m_uHeld);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_iHoldCount, 1);
    // A held record stays in the queue and can still be found, but its listeners are not called a
    // second time.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(holder.m_iCalls, 1); // not dispatched again
    EXPECT_NE(GameCoreEventQueue::FindBySequence(&Queue(), holder.m_uHeld), nullptr);

    Events::ReleaseGameCoreEvent(holder.m_uHeld);
    EXPECT_EQ(key->m_iHoldCount, 0);
    {
        // The capture covers the extra release only, so the count of 1 belongs to that call.
        EventsTest::LogCapture log(u"Engine.log");
        Events::ReleaseGameCoreEvent(holder.m_uHeld); // already 0: stays 0, logged
        EXPECT_EQ(key->m_iHoldCount, 0);
        EXPECT_EQ(log.CountContaining("without a hold"), 1u);
    }
    EventSystem_GameCore::Publish();
    EXPECT_EQ(GameCoreEventQueue::FindBySequence(&Queue(), holder.m_uHeld), nullptr);
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(delegate);
}

// A listener posts a follow-up of each record it hears: the follow-ups wait for the next
// publish, in order, whether the read buffer was empty at the move or kept a held record.
TEST(GameCoreOrdering, PostsFromListenersWaitForTheNextPublish)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    struct Echo
    {
        std::string m_Order;
        bool m_bHoldFirst = false;
        uint32_t m_uHeld = 0;
        void OnEvent(const void* payload)
        {
            const char name = static_cast<const char*>(payload)[8];
            m_Order += name;
            // Holds the first record heard and no later one, because m_uHeld stays non-zero from
            // then on.
            if (m_bHoldFirst && m_uHeld == 0)
                m_uHeld = Events::HoldCurrentGameCoreEvent();
            // Only capital letters are echoed: 'B' posts 'b', and 'b' posts nothing. Without this
            // limit each publish would queue further records and the queue would never run empty.
            if (name >= 'A' && name <= 'Z')
                Post(char(name - 'A' + 'a'));
        }
        static void Post(char name)
        {
            GameCoreEvent::UnitMoved::Data payload;
            payload.m_aFields[4] = uint8_t(name);
            GameCoreEventQueue::Posted<GameCoreEvent::UnitMoved> posted(Queue(), payload);
        }
    };
    for (const bool holdFirst : {false, true})
    {
        Echo echo;
        echo.m_bHoldFirst = holdFirst;
        const auto delegate = Events::ListenerDelegate::Bind<&Echo::OnEvent>(&echo);
        Events::Subscribe<GameCoreEvent::UnitMoved>(delegate);
        // The first publish dispatches ABC while the listener posts abc. The second has no new
        // posts and dispatches abc, the third gives D and the fourth its follow-up d. If
        // follow-ups joined the running dispatch, the first part would already hold the small
        // letters.
        for (const char* publish : {"ABC", "", "D", ""})
        {
            for (const char* p = publish; *p; ++p)
                Echo::Post(*p);
            EventSystem_GameCore::Publish();
            echo.m_Order += '|';
        }
        EXPECT_EQ(echo.m_Order, "ABC|abc|D|d|") << (holdFirst ? "first record held" : "nothing held");
        Events::Unsubscribe<GameCoreEvent::UnitMoved>(delegate);
        // The hold must go before the last publish, or the first record would stay in the read
        // buffer and the size check would fail.
        Events::ReleaseGameCoreEvent(echo.m_uHeld);
        EventSystem_GameCore::Publish();
        EXPECT_EQ(Queue().ReadBuffer().m_uSize, 0u);
        EXPECT_EQ(Queue().WriteBuffer().m_uSize, 0u);
    }
}

TEST(GameCoreHold, LongHoldIsLoggedOnce)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    struct Holder
    {
        uint32_t m_uHeld = 0;
        void OnEvent(const void*) { m_uHeld = Events::HoldCurrentGameCoreEvent(); }
    } holder;
    const auto delegate = Events::ListenerDelegate::Bind<&Holder::OnEvent>(&holder);
    Events::Subscribe<GameCoreEvent::PhaseEnd>(delegate);
    Queue().PostPhaseEnd(GameCoreEvent::PhaseEnd::Data());
    // PostPhaseEnd leaves the queue locked, so it has to be unlocked before the publishes below.
    Queue().Unlock();
    EventsTest::LogCapture log(u"Engine.log");
    // The first publish dispatches the record and takes the hold, and the rest let it grow old.
    // The five extra ones go past the limit, so a message repeated at each publish would be
    // counted more than once.
    for (uint32_t i = 0; i < Events::kLongHoldPublishes + 5; ++i)
        EventSystem_GameCore::Publish();
    EXPECT_EQ(log.CountContaining("held for more than 600"), 1u);
    Events::ReleaseGameCoreEvent(holder.m_uHeld);
    EventSystem_GameCore::Publish();
    Events::Unsubscribe<GameCoreEvent::PhaseEnd>(delegate);
}

// Two posting threads while the main thread publishes: every sequence number is dispatched
// once.
TEST(GameCoreThreads, TwoPostersOnePublisher)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    constexpr uint32_t kPerThread = 100000;
    struct Counter
    {
        std::vector<uint32_t> m_Sequences;
        // Runs on the publishing thread only, so the vector needs no lock of its own.
        void OnEvent(const void* payload) { m_Sequences.push_back(*static_cast<const uint32_t*>(payload)); }
    } counter;
    counter.m_Sequences.reserve(2 * kPerThread);
    const auto delegate = Events::ListenerDelegate::Bind<&Counter::OnEvent>(&counter);
    Events::Subscribe<GameCoreEvent::UnitDamageChanged>(delegate);
    // The number the next post will get. It is read before the threads start, so all their records
    // count up from here.
    const uint32_t first = Queue().m_uSequenceCounter + 1;
    std::atomic<int> finished{0};
    // Each thread runs its own copy of this lambda with its own key and payload; only the queue
    // and the finished counter are shared.
    auto post = [&finished] {
        GameCoreEventKey key = GameCoreEventKey::Default();
        GameCoreEvent::UnitDamageChanged::Data payload;
        for (uint32_t i = 0; i < kPerThread; ++i)
        {
            key.m_aObjects[0] = {1, 1, int32_t(i)};
            GameCoreEventQueue::Posted<GameCoreEvent::UnitDamageChanged> posted(g_EventSystemGameCore.m_Queue, payload,
                                                                                &key);
        }
        ++finished;
    };
    std::thread a(post), b(post);
    while (finished < 2)
        EventSystem_GameCore::Publish();
    a.join();
    b.join();
    // Picks up records posted after the last move in the loop. Both threads are joined by now, so
    // nothing can arrive behind it.
    EventSystem_GameCore::Publish();
    Events::Unsubscribe<GameCoreEvent::UnitDamageChanged>(delegate);
    ASSERT_EQ(counter.m_Sequences.size(), 2 * kPerThread);
    std::vector<uint8_t> seen(2 * kPerThread);
    for (uint32_t s : counter.m_Sequences)
    {
        // Tested before the subtraction, because a smaller unsigned number would wrap around. If
        // first is 1, the numbers 1 to 200000 map to the indices 0 to 199999.
        ASSERT_GE(s, first);
        ASSERT_LT(s - first, 2 * kPerThread);
        ++seen[s - first];
    }
    // Each number must have been seen exactly once, so a lost record cannot be hidden by another
    // one dispatched twice.
    for (uint8_t count : seen)
        ASSERT_EQ(count, 1);
}

// Discarding runs each dropped record's post-dispatch callback, not its listeners.
TEST(GameCoreDiscard, ReleasesWhatDroppedRecordsHold)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    // These are static because the callback and the listener are lambdas without captures, which
    // can reach static variables but not locals.
    static std::vector<uint32_t> s_Released;
    static int s_iListened = 0;
    s_Released.clear();
    GameCoreEventSystem::SetPostDispatchCallback(
        GameCoreEvent::Combat::kNumber,
        {nullptr,
         [](void*, void* payload) {
             s_Released.push_back(static_cast<GameCoreEvent::CombatPayload*>(payload)->m_uSharedID);
         }},
        &g_EventSystemGameCore);
    const Events::ListenerDelegate listener(+[](const void*) { ++s_iListened; });
    Events::Subscribe<GameCoreEvent::Combat>(listener);
    GameCoreEvent::Combat::Data combat;
    EXPECT_EQ(combat.m_aCombatants[3], GameCoreObjectRef::Unset());
    combat.m_uSharedID = 11;
    Queue().PostCombat(combat);
    Queue().Unlock();
    combat.m_uSharedID = 12;
    Queue().PostCombat(combat);
    Queue().Unlock();
    // Both records are still waiting for their first publish here. Their callbacks run in posting
    // order, giving 11 and then 12.
    EventSystem_GameCore::Discard();
    EXPECT_EQ(s_Released, (std::vector<uint32_t>{11, 12}));
    // Shows that the discarded records are really gone: a later publish finds nothing to give the
    // listener.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(s_iListened, 0);

    // The contrast to discarding: a published record reaches its listener and its post-dispatch
    // callback as well.
    combat.m_uSharedID = 13;
    Queue().PostCombat(combat);
    Queue().Unlock();
    EventSystem_GameCore::Publish();
    EXPECT_EQ(s_iListened, 1);
    EXPECT_EQ(s_Released.back(), 13u);
    Events::Unsubscribe<GameCoreEvent::Combat>(listener);
    // The descriptor belongs to the shared system, so a callback left in place would also run for
    // Combat records of later tests.
    GameCoreEventSystem::ClearPostDispatchCallback(GameCoreEvent::Combat::kNumber, &g_EventSystemGameCore);
    EXPECT_EQ(g_EventSystemGameCore.m_aDescriptors[GameCoreEvent::Combat::kNumber].m_pPostDispatch, nullptr);
}

namespace
{

// Listeners of the removal cases: each notes its letter and may run an action.
struct RemovalProbe
{
    char m_cName = '?';
    std::string* m_pCalls = nullptr;
    std::function<void()> m_Action;
    void OnEvent(const void*)
    {
        *m_pCalls += m_cName;
        // The letter is noted before the action runs, so a probe that removes itself still shows
        // up in the calls.
        if (m_Action)
            m_Action();
    }
    Events::ListenerDelegate Delegate() { return Events::ListenerDelegate::Bind<&RemovalProbe::OnEvent>(this); }
};

using KilledEvent = GameCoreEvent::UnitKilledInCombat;

Events::ListenerList* KilledList()
{
    return g_EventSystemGameCore.Descriptor(KilledEvent::kNumber)->m_pListeners;
}

// Follows the slot links from the head and returns the slot indices in the order in which a
// dispatch visits them. That can differ from the order of the slots in the array.
std::vector<uint32_t> KilledLinked()
{
    std::vector<uint32_t> slots;
    const Events::ListenerList* list = KilledList();
    for (uint32_t i = list->m_uHead; i != Events::ListenerList::END; i = list->m_pSlots[i].m_uNext)
        slots.push_back(i);
    return slots;
}

void RemoveKilled(RemovalProbe& probe)
{
    EventSystem_GameCore::RemoveListener(KilledEvent::kNumber, probe.Delegate(), &g_EventSystemGameCore);
}

// Raise calls the listeners at once and bypasses the queue, so these cases need no publish.
void RaiseKilled()
{
    KilledEvent::Data payload;
    Events::Raise<KilledEvent>(payload);
}

} // namespace

// The system's removal of a game-core listener, in and out of a dispatch of the same list.
TEST(GameCoreListenerRemoval, Cases)
{
    EventsTest::EnsureRegistered();
    struct RemovalCase
    {
        const char* m_pName;
        bool m_bStartWithTwo; // A and B subscribed first
        // Receives the three probes and the slot indices of A and B, in that order. The indices
        // are empty when the case starts without listeners.
        std::function<void(std::vector<RemovalProbe>&, std::vector<uint32_t>&)> m_Run;
        const char* m_pCalls;
    };
    // Each case ends with the expected letters of all its dispatches, so an empty string means
    // that no listener was called.
    const RemovalCase cases[] = {
        {"removal from an empty list returns at once", false,
         [](std::vector<RemovalProbe>& p, std::vector<uint32_t>&) {
             RemoveKilled(p[0]);
             EXPECT_EQ(KilledList()->m_uCount, 0u);
             RaiseKilled();
         },
         ""},
        {"an absent delegate changes nothing", true,
         [](std::vector<RemovalProbe>& p, std::vector<uint32_t>& slots) {
             RemoveKilled(p[2]);
             EXPECT_EQ(KilledLinked(), slots);
             RaiseKilled();
         },
         "AB"},
        {"a delegate added twice keeps its second copy", true,
         [](std::vector<RemovalProbe>& p, std::vector<uint32_t>& slots) {
             // The list is now A, B, A. Removal takes the first match only, which leaves B and the
             // newer copy of A, so the dispatch reads BA.
             const uint32_t second = Events::Subscribe<KilledEvent>(p[0].Delegate());
             RemoveKilled(p[0]);
             EXPECT_EQ(KilledLinked(), (std::vector<uint32_t>{slots[1], second}));
             RaiseKilled();
         },
         "BA"},
        {"a later listener removed during the dispatch is not called and leaves after it", true,
         [](std::vector<RemovalProbe>& p, std::vector<uint32_t>& slots) {
             // A runs before B and removes it while the dispatch is on its way there, so B is
             // passed over.
             p[0].m_Action = [&p] { RemoveKilled(p[1]); };
             RaiseKilled();
             EXPECT_EQ(KilledList()->m_uCount, 1u);
             EXPECT_EQ(KilledLinked(), (std::vector<uint32_t>{slots[0]}));
         },
         "A"},
        {"self-removal: the dispatch goes on, the slot leaves at its end", true,
         [](std::vector<RemovalProbe>& p, std::vector<uint32_t>& slots) {
             p[0].m_Action = [&p, &slots] {
                 RemoveKilled(p[0]);
                 // During the dispatch the slot is emptied but stays linked and counted, so the
                 // walk can still follow its link to B. The count therefore reads 2 here, and the
                 // slot is unlinked when the dispatch ends.
                 EXPECT_TRUE(KilledList()->m_pSlots[slots[0]].IsEmptied());
                 EXPECT_EQ(KilledList()->m_uCount, 2u);
             };
             RaiseKilled();
             EXPECT_EQ(KilledLinked(), (std::vector<uint32_t>{slots[1]}));
         },
         "AB"},
    };
    for (const RemovalCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        std::string calls;
        // Created at full size, because growing the vector later would move the probes away from
        // the addresses their delegates hold.
        std::vector<RemovalProbe> probes(3);
        for (size_t i = 0; i < probes.size(); ++i)
        {
            probes[i].m_cName = char('A' + i);
            probes[i].m_pCalls = &calls;
        }
        std::vector<uint32_t> slots;
        if (c.m_bStartWithTwo)
            for (int i = 0; i < 2; ++i)
                slots.push_back(Events::Subscribe<KilledEvent>(probes[i].Delegate()));
        c.m_Run(probes, slots);
        EXPECT_EQ(calls, c.m_pCalls);
        // Two rounds, because one removal takes one copy and a case may have subscribed a probe
        // twice. Removing an absent delegate does nothing, so the next case starts with an empty
        // list.
        for (int round = 0; round < 2; ++round)
            for (RemovalProbe& probe : probes)
                RemoveKilled(probe);
        EXPECT_EQ(KilledList()->m_uCount, 0u);
    }
}

// Another thread removes a listener while the main thread dispatches the list again and
// again: once its removal returned, the next dispatch no longer calls it.
TEST(GameCoreListenerRemoval, FromAnotherThreadDuringDispatches)
{
    EventsTest::EnsureRegistered();
    std::string calls;
    std::atomic<int> bCalls{0};
    RemovalProbe kept{'A', &calls, {}};
    RemovalProbe removed{'B', &calls, [&bCalls] { ++bCalls; }};
    // Both start at -1 so that neither thread takes round 0 as already announced or finished. The
    // main thread announces a round in round, and the remover answers with the same number in
    // done.
    std::atomic<int> round{-1}, done{-1};
    Events::Subscribe<KilledEvent>(kept.Delegate());
    std::thread remover([&] {
        for (int r = 0; r < 1000; ++r)
        {
            while (round.load() != r)
                std::this_thread::yield();
            RemoveKilled(removed);
            // Set only after the removal has returned, which is the moment from which the listener
            // must no longer be called.
            done = r;
        }
    });
    int missed = 0;
    for (int r = 0; r < 1000; ++r)
    {
        Events::Subscribe<KilledEvent>(removed.Delegate());
        round = r;
        // Keeps dispatching until the removal is reported, so that the two can overlap at varying
        // points of the walk.
        while (done.load() != r)
            RaiseKilled();
        // The removal has returned by now, so one more dispatch must leave this count unchanged.
        // Calls made during the loop above are allowed and are already included.
        const int before = bCalls.load();
        RaiseKilled();
        missed += bCalls.load() != before;
        calls.clear();
    }
    remover.join();
    EXPECT_EQ(missed, 0);
    // Only the kept listener may remain linked after 1000 subscriptions and removals of the other
    // one.
    EXPECT_EQ(KilledLinked().size(), 1u);
    RemoveKilled(kept);
    EXPECT_EQ(KilledList()->m_uCount, 0u);
}

// The dispatches of one walk share their counter readings: a slow dispatch is counted as a
// hitch of its own event, and so is the dispatch that raised a slow one inside its listener.
TEST(GameCoreDispatchTiming, SlowDispatchesAreCountedByTheirOwnEvent)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    using Slow = GameCoreEvent::TurnBegin; // its listener spins past the hitch threshold
    using Outer = GameCoreEvent::TurnEnd;  // its listener raises Slow at once
    using Fast = GameCoreEvent::UnitMoved;
    struct Listeners
    {
        static void Spin(const void*)
        {
            const int64_t start = Platform::GetCounter();
            // A fifth above the threshold, measured with the platform's own counter, so the
            // dispatch clearly counts as a hitch.
            const double seconds = Events::kDispatchHitchSeconds * 1.2;
            while (static_cast<double>(Platform::GetCounter() - start) * Platform::GetCounterPeriod() < seconds)
            {
            }
        }
        static void RaiseSlow(const void*)
        {
            Slow::Data payload{};
            Events::Raise<Slow>(payload);
        }
        static void Nothing(const void*) {}
    };
    Events::Subscribe<Slow>(Events::ListenerDelegate(&Listeners::Spin));
    Events::Subscribe<Outer>(Events::ListenerDelegate(&Listeners::RaiseSlow));
    Events::Subscribe<Fast>(Events::ListenerDelegate(&Listeners::Nothing));
    // The counters run for the whole process and other tests may have raised them, so only the
    // differences are compared.
    const uint64_t slowBefore = Events::EventStatics<Slow>::s_uHitches.load();
    const uint64_t outerBefore = Events::EventStatics<Outer>::s_uHitches.load();
    {
        // Fast records stand around the slow one so that the walk carries its counter readings
        // across quick and slow dispatches. Outer comes last and raises Slow a second time from
        // inside its listener.
        GameCoreEventQueue::Posted<Fast> first(Queue(), Fast::Data());
        GameCoreEventQueue::Posted<Slow> slow(Queue(), Slow::Data());
        GameCoreEventQueue::Posted<Fast> second(Queue(), Fast::Data());
        GameCoreEventQueue::Posted<Outer> outer(Queue(), Outer::Data());
    }
    EventSystem_GameCore::Publish();
    EXPECT_EQ(Events::EventStatics<Slow>::s_uHitches.load() - slowBefore, 2u); // queued and raised
    // The time of the nested raise falls within Outer's own dispatch, so one spin counts once for
    // Slow and once for Outer.
    EXPECT_EQ(Events::EventStatics<Outer>::s_uHitches.load() - outerBefore, 1u);
    // A delegate built again from the same function equals the subscribed one, so it need not be
    // kept.
    Events::Unsubscribe<Slow>(Events::ListenerDelegate(&Listeners::Spin));
    Events::Unsubscribe<Outer>(Events::ListenerDelegate(&Listeners::RaiseSlow));
    Events::Unsubscribe<Fast>(Events::ListenerDelegate(&Listeners::Nothing));
}
