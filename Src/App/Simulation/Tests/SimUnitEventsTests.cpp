// The unit events that drive the simulation, raised through the real game-core event system:
// each handler's operation, activity resolution with the unit-simulation art, visibility after
// a change of local player, units of absent players, the serial counter, and the removal of
// the nine listeners at the end of the game view.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitEvents.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/Tests/SimMoveTestSupport.h"
#include "App/Simulation/Tests/SimUnitRecordingHandlers.h"
#include "App/Simulation/Tests/SimulationArtTestSupport.h"
#include "App/Simulation/UnitSerial.h"
#include "App/Simulation/UnitSimulationArt.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "GameCore/GameCore_Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace SimUnitEventsTests
{
using namespace AppSimulation;
using namespace SimMoveTest;
using SimUnitTest::RecordingHandlers;

// Builds an event's payload by byte offset rather than by field name. Put returns the builder, so
// a payload is written as one chain ending in Raise, and the bytes that no Put reaches keep the
// value-initialised state of data.
template <class E> struct Payload
{
    typename E::Data data{};
    // The number of bytes copied is sizeof(T), so the argument's type has to match the width of
    // the field: int32_t{5} writes four bytes, while Put<uint8_t>(24, animate) turns a bool into
    // exactly one. The caller keeps offset plus that size within Data. memcpy keeps the write
    // valid where the offset is not aligned for T.
    template <class T> Payload& Put(size_t offset, T value)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(&data) + offset, &value, sizeof value);
        return *this;
    }
    void Raise() { Events::Raise<E>(data); }
};

class SimUnitEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both event systems are registered before StartGameView, which subscribes the listeners.
        // The host and the recording handlers are also in place by then, ahead of the first event
        // a test raises.
        GameCoreEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        SetSimulationHost(&host);
        SimUnitSystem::AddHandlers(recorder.Set());
        SimUnitSystem::StartGameView(HexLayout(0));
        AssetObjects::ArtDefSet set;
        // The operation cases take their activities from this merged set. If the merge fails,
        // SetUp ends here; googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(ArtTest::MergeDocuments(
            SimulationArtTest::DataFiles({"UnitOperations.artdef", "Improvements.artdef"}), set));
        UnitSimulationArt::Get().Configure(set);
    }
    void TearDown() override
    {
        // host and recorder are members of the fixture while the simulation's state is global, so
        // both pointers have to be withdrawn before the fixture dies. The game view ends first,
        // with handlers and host still attached.
        SimUnitSystem::EndGameView();
        SimUnitSystem::RemoveHandlers(recorder.Set());
        AssetObjects::ArtDefSet empty;
        UnitSimulationArt::Get().Configure(empty);
        SetSimulationHost(nullptr);
        EventSystem_Serial::Publish(); // nothing queued here reaches a later test
        Events::DestroySystems();
    }
    void Added(uint64_t key, int32_t x, int32_t y, uint32_t state = 0xFFFFFFFFu)
    {
        Payload<GameCoreEvent::UnitAddedToMap>().Put(8, key).Put(16, x).Put(20, y).Put(56, state).Raise();
    }
    void Moved(uint64_t key, int32_t x, int32_t y, bool animate = true)
    {
        Payload<GameCoreEvent::UnitMoved>().Put(8, key).Put(16, x).Put(20, y).Put<uint8_t>(24, animate).Raise();
    }
    // The record number fills the first four bytes, the same place where the held-record test
    // reads the sequence of a queued payload.
    void Completed(uint64_t key, int32_t record, uint32_t kind)
    {
        Payload<GameCoreEvent::UnitMoveComplete>().Put(0, record).Put(8, key).Put(32, kind).Raise();
    }
    void Visibility(uint64_t key, int32_t state)
    {
        Payload<GameCoreEvent::UnitVisibilityChanged>().Put(8, key).Put(16, state).Raise();
    }
    // A null activity is sent as kOperationActivity, which has the operation resolved through the
    // art configured in SetUp. Any named activity is sent as its own hash, and the operation then
    // makes no difference.
    void Activity(uint64_t key, const char* activity, const char* operation)
    {
        const uint32_t hash = activity ? GameCore::MakeHash(activity) : UnitSimulationArt::kOperationActivity;
        Payload<GameCoreEvent::UnitActivityChanged>()
            .Put(8, key)
            .Put(16, hash)
            .Put(20, GameCore::MakeHash(operation))
            .Put(24, int32_t{3})
            .Raise();
    }
    // Returns the last word of the latest recorded call whose line starts with slot, or an empty
    // string if there is none. "UnitState: 0 1 unit fbb4f61" gives "fbb4f61", so it suits slots
    // whose value of interest is the final argument. Take empties the recorder, so a second Last
    // sees only the calls made since the first.
    std::string Last(const char* slot)
    {
        std::string found;
        for (const std::string& call : recorder.Take())
            if (call.rfind(slot, 0) == 0)
                found = call.substr(call.rfind(' ') + 1);
        return found;
    }
    static std::string Hex(uint32_t value) { return SimUnitTest::Key(value); }

    FakeHost host;
    RecordingHandlers recorder;
    const uint64_t a = UnitKey(0, 1);
    const uint64_t b = UnitKey(2, 2);
};

TEST_F(SimUnitEventsTest, EachEventReachesItsOperation)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"added at its plot with the event's state",
         [&] {
             // In row 4 the X expected by these cases is -608 + 64 * column: column 3 gives -416,
             // column 4 gives -352 and column 5 gives -288. The state is printed without its
             // leading zero, so 0x0FBB4F61 reads fbb4f61.
             Added(a, 3, 4, 0x0FBB4F61u);
             const SimUnit* u = SimUnitSystem::FindUnit(a);
             return std::to_string(static_cast<int>(u->X)) + " " + Hex(u->StateHash);
         },
         "-416 fbb4f61"},
        {"two plots and the completion make a started path holding the event's record",
         [&] {
             Added(a, 2, 4);
             SimUnitSystem::SetUnitVisible(0, a, true);
             // Both moves extend one path, which waits for the completion before it starts.
             // Members[0] is the unit's own track; the 1 in the result is Active and 77 is the
             // record number given to Completed.
             Moved(a, 3, 4);
             Moved(a, 4, 4);
             Completed(a, 77, kSimMoveKindNoDescent);
             const SimPath* path = SimUnitSystem::FindUnit(a)->GetFirstPath();
             return std::to_string(path->Members[0].Points.GetCount()) + " " + std::to_string(path->Active) + " " +
                    std::to_string(path->HeldRecordId) + " " + Hex(path->MoveKindHash);
         },
         "5 1 77 5ff1bbdf"},
        {"a move without animation places the unit at once",
         [&] {
             Added(a, 2, 4);
             // With the animate byte at 0 no path is made: X is already that of column 4 and the
             // list of path ids stays empty.
             Moved(a, 4, 4, false);
             return std::to_string(static_cast<int>(SimUnitSystem::FindUnit(a)->X)) + " " +
                    std::to_string(SimUnitSystem::FindUnit(a)->PathIds.size());
         },
         "-352 0"},
        {"teleported to the plot, removed from the map",
         [&] {
             Added(a, 2, 4);
             Payload<GameCoreEvent::UnitTeleported>().Put(8, a).Put(16, int32_t{5}).Put(20, int32_t{4}).Raise();
             // X is copied before the removal, because afterwards FindUnit returns null for this
             // key.
             const int x = static_cast<int>(SimUnitSystem::FindUnit(a)->X);
             Payload<GameCoreEvent::UnitRemovedFromMap>().Put(8, a).Raise();
             return std::to_string(x) + " " + std::to_string(SimUnitSystem::FindUnit(a) == nullptr);
         },
         "-288 1"},
        {"embarked and back: the two movement states",
         [&] {
             Added(a, 2, 4);
             Payload<GameCoreEvent::UnitEmbarkedStateChanged>().Put(8, a).Put<uint8_t>(16, 1).Raise();
             // Read between the two events: Last keeps only the latest UnitState line, so asking
             // once at the end would lose the embarked state.
             const std::string embarked = Last("UnitState");
             Payload<GameCoreEvent::UnitEmbarkedStateChanged>().Put(8, a).Put<uint8_t>(16, 0).Raise();
             return embarked + " " + Last("UnitState");
         },
         "fbb4f61 23c8f020"},
        {"an activity other than the operation one passes through, whatever the operation",
         [&] {
             Added(a, 2, 4);
             Activity(a, "ACTIVITY_SLEEP", "UNITOPERATION_BUILD");
             return Last("Activity");
         },
         Hex(GameCore::MakeHash("ACTIVITY_SLEEP"))},
        {"an operation on a target without activities plays its default target activity",
         [&] {
             Added(a, 2, 4);
             // The host reports this as the type of the operation's target. The art lists no
             // activities for it, so the result falls back to the operation's default,
             // ACTIVITY_WORK; with IMPROVEMENT_FARM in the next case the target's own
             // ACTIVITY_TILL wins.
             host.typeHash = GameCore::MakeHash("IMPROVEMENT_BARE");
             Activity(a, nullptr, "UNITOPERATION_BUILD");
             return Last("Activity");
         },
         Hex(GameCore::MakeHash("ACTIVITY_WORK"))},
        {"an operation on a target with activities plays the target's",
         [&] {
             Added(a, 2, 4);
             host.typeHash = GameCore::MakeHash("IMPROVEMENT_FARM");
             Activity(a, nullptr, "UNITOPERATION_BUILD");
             return Last("Activity");
         },
         Hex(GameCore::MakeHash("ACTIVITY_TILL"))},
        {"after a change of local player every unit is hidden until its next visibility 2; 1 hides",
         [&] {
             Added(a, 2, 4);
             Added(b, 3, 4);
             Visibility(a, 2);
             Visibility(b, 2);
             // Both units were shown just before, so the "00" is the work of this event alone. The
             // second pair, "01", has a still hidden after visibility 1 and b shown again by
             // visibility 2.
             Payload<GameCoreEvent::LocalPlayerChanged>().Put(4, int32_t{1}).Raise();
             std::string seen = std::to_string(SimUnitSystem::FindUnit(a)->Visible) +
                                std::to_string(SimUnitSystem::FindUnit(b)->Visible);
             Visibility(a, 1);
             Visibility(b, 2);
             return seen + " " + std::to_string(SimUnitSystem::FindUnit(a)->Visible) +
                    std::to_string(SimUnitSystem::FindUnit(b)->Visible);
         },
         "00 01"},
        {"units of a player outside the game's range and units never added change nothing",
         [&] {
             // With a limit of 64, players 70 and -1 fall outside the range on either side and
             // their units are not created. Unit 99 of player 5 has a valid owner but was never
             // added, so its move and completion must not create it either.
             host.maxPlayers = 64;
             Added(UnitKey(70, 3), 2, 4);
             Added(UnitKey(-1, 3), 2, 4);
             Moved(UnitKey(5, 99), 3, 4);
             Completed(UnitKey(5, 99), 1, 0);
             Visibility(UnitKey(70, 3), 2);
             return std::to_string(SimUnitSystem::UnitCount());
         },
         "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Shutdown drops the units of the previous case but leaves the listeners and the map
        // layout working, which the next case depends on. The recorder is emptied after it, so no
        // call made during the shutdown is counted, and the host is assigned in place so that the
        // pointer given to SetSimulationHost stays valid.
        SimUnitSystem::Shutdown();
        recorder.Take();
        host = FakeHost{};
        EXPECT_EQ(c.run(), c.expected);
    }
}

// A move-complete record posted to the game-core queue: the path it starts holds the record, so
// it stays queued through later publishes while the path plays; once the path is done and
// freed the count is back at 0 and the next publish lets the record go.
TEST_F(SimUnitEventsTest, TheMoveCompleteRecordIsHeldWhileItsPathPlays)
{
    Added(a, 2, 4);
    SimUnitSystem::SetUnitVisible(0, a, true);
    Moved(a, 3, 4);
    Moved(a, 4, 4);
    GameCoreEvent::UnitMoveComplete::Data data{};
    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 8, &a, sizeof a);
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    // Unlike the Raise helpers, Post leaves the event queued until a publish. The sequence is not
    // part of the data passed in, so it is read back from the queued payload, and before Unlock
    // while the pointer is still good to use.
    GameCoreEvent::UnitMoveComplete::Data* queued = queue.Post<GameCoreEvent::UnitMoveComplete>(data);
    uint32_t sequence = 0;
    if (queued != nullptr)
        std::memcpy(&sequence, queued, sizeof sequence);
    queue.Unlock();
    ASSERT_NE(sequence, 0u);
    EventSystem_GameCore::Publish();
    const SimPath* path = SimUnitSystem::FindUnit(a)->GetFirstPath();
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->Active);
    EXPECT_EQ(path->HeldRecordId, static_cast<int32_t>(sequence));
    // Without the hold a publish could release the record. Time does not advance in this loop, so
    // the path cannot finish and the count must stay at exactly 1.
    for (int publish = 0; publish < 3; ++publish)
    {
        EventSystem_GameCore::Publish();
        const GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&queue, sequence);
        ASSERT_NE(key, nullptr) << "publish " << publish;
        EXPECT_EQ(key->m_iHoldCount, 1);
    }
    int ticks = 0;
    // The tick limit bounds the wait at 1000 steps of 0.1, so a path that never ends fails the
    // assertion below instead of hanging the test.
    while (!SimUnitSystem::FindUnit(a)->PathIds.empty() && ticks++ < 1000)
        SimUnitSystem::Update(0.1f);
    ASSERT_TRUE(SimUnitSystem::FindUnit(a)->PathIds.empty());
    // A count of 0 does not remove the record by itself; it can still be found here and goes only
    // with the publishes that follow.
    const GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&queue, sequence);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_iHoldCount, 0);
    EventSystem_GameCore::Publish();
    EventSystem_GameCore::Publish();
    EXPECT_EQ(GameCoreEventQueue::FindBySequence(&queue, sequence), nullptr);
}

TEST_F(SimUnitEventsTest, SerialsStartAfreshWithTheGameView)
{
    // Uses up the first serial of the view started in SetUp. If the restart did not reset the
    // counter, the first expectation would see 0x12345679.
    UnitSerial::Next();
    SimUnitSystem::EndGameView();
    SimUnitSystem::StartGameView(HexLayout(0));
    EXPECT_EQ(UnitSerial::Next(), 0x12345678);
    EXPECT_EQ(UnitSerial::Next(), 0x12345679);
}

// Subscribed in the order UnitAddedToMap, UnitRemovedFromMap, UnitMoved, UnitMoveComplete,
// UnitTeleported, UnitVisibilityChanged, UnitActivityChanged, LocalPlayerChanged,
// UnitEmbarkedStateChanged, and removed in that order: afterwards none of them is heard.
TEST_F(SimUnitEventsTest, TheNineListenersGoAtTheEndOfTheGameView)
{
    std::vector<uint32_t> numbers;
    for (const SimUnitEvents::Subscription& s : SimUnitEvents::Subscriptions())
        numbers.push_back(s.eventNumber);
    // Comparing whole vectors fixes the order as well as the number of subscriptions: 23 is
    // UnitAddedToMap, 198 is LocalPlayerChanged.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{23, 24, 18, 19, 17, 29, 28, 198, 37}));

    Added(a, 2, 4);
    // Shows that the event is heard while the view is open, so the zero counts after EndGameView
    // really speak for the removed listeners.
    ASSERT_NE(SimUnitSystem::FindUnit(a), nullptr);
    SimUnitSystem::EndGameView();
    EXPECT_EQ(SimUnitSystem::UnitCount(), 0u);
    Added(a, 2, 4);
    Moved(a, 3, 4, false);
    EXPECT_EQ(SimUnitSystem::UnitCount(), 0u) << "no listener left";
    // A second start subscribes once again, not twice.
    SimUnitSystem::StartGameView(HexLayout(0));
    Added(a, 2, 4);
    Payload<GameCoreEvent::UnitEmbarkedStateChanged>().Put(8, a).Put<uint8_t>(16, 1).Raise();
    // One embark event must give one UnitState line; a doubled subscription would give two. The
    // add contributes none, and the recorder set in SetUp is still attached after the restart.
    size_t states = 0;
    for (const std::string& call : recorder.Take())
        states += call.rfind("UnitState", 0) == 0 ? 1u : 0u;
    EXPECT_EQ(states, 1u);
}
} // namespace SimUnitEventsTests
