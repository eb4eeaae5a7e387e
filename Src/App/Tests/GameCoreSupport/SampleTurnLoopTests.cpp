// The sample gameplay library's turn loop as the host sees it: turn messages that become
// TurnBegin and TurnEnd events, the turn the game object reports, and the turn record the
// library adds to its saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCoreTestSupport.h"

namespace
{
constexpr uint32_t kTurnCompleteToLibrary = 0x2CC9A6B5u;
// Sample state written when no game runs (its default size).
constexpr size_t kPlainStateBytes = 4096;

// The turns of the TurnBegin and TurnEnd events published, in order ("b3", "e2", ...).
struct TurnEventLog
{
    void OnBegin(const void* payload) { Add('b', payload); }
    void OnEnd(const void* payload) { Add('e', payload); }
    void Add(char kind, const void* payload)
    {
        int32_t turn = 0;
        std::memcpy(&turn, static_cast<const uint8_t*>(payload) + 4, sizeof turn);
        m_Lines.push_back(kind + std::to_string(turn));
    }
    // "m<player>-<id> <x>,<y>" for a unit's move ("*" when animated), "c..." for its completion.
    void OnMoved(const void* payload) { AddUnit('m', payload, static_cast<const uint8_t*>(payload)[24] != 0); }
    void OnMoveComplete(const void* payload) { AddUnit('c', payload, false); }
    void AddUnit(char kind, const void* payload, bool animated)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        int16_t player = 0;
        int32_t id = 0, x = 0, y = 0;
        std::memcpy(&player, bytes + 8, sizeof player);
        std::memcpy(&id, bytes + 12, sizeof id);
        std::memcpy(&x, bytes + 16, sizeof x);
        std::memcpy(&y, bytes + 20, sizeof y);
        m_Lines.push_back(kind + std::to_string(player) + "-" + std::to_string(id) + " " + std::to_string(x) + "," +
                          std::to_string(y) + (animated ? "*" : ""));
    }
    std::vector<std::string> m_Lines;
};

class TurnLoopStateOutput final : public GameCore::IStateOutput
{
public:
    bool Write(const void* data, uint64_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return true;
    }
    std::vector<uint8_t> m_Bytes;
};

class TurnLoopStateInput final : public GameCore::IStateInput
{
public:
    explicit TurnLoopStateInput(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    uint64_t Read(void* data, uint64_t size) override
    {
        const uint64_t n = std::min<uint64_t>(size, m_Bytes.size() - m_uAt);
        std::memcpy(data, m_Bytes.data() + m_uAt, n);
        m_uAt += n;
        return n;
    }
    std::vector<uint8_t> m_Bytes;
    uint64_t m_uAt = 0;
};

class SampleTurnLoopTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        Events::Subscribe<GameCoreEvent::TurnBegin, &TurnEventLog::OnBegin>(&m_Log);
        Events::Subscribe<GameCoreEvent::TurnEnd, &TurnEventLog::OnEnd>(&m_Log);
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
    }
    void TearDown() override
    {
        Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&TurnEventLog::OnBegin>(&m_Log));
        Events::Unsubscribe<GameCoreEvent::TurnEnd>(Events::ListenerDelegate::Bind<&TurnEventLog::OnEnd>(&m_Log));
        GameCoreFixture::TearDown();
    }

    // One update step of the library, then a publish of what it sent.
    std::vector<std::string> Step()
    {
        m_Log.m_Lines.clear();
        m_pContext->RunUpdateStep();
        EventSystem_GameCore::Publish();
        return m_Log.m_Lines;
    }
    int32_t Turn() const
    {
        GameCore::IGameObject* game = m_pContext->GetGameObject();
        const int32_t turn = game ? game->GetTurn() : -1;
        if (game)
            game->Release();
        return turn;
    }
    std::vector<uint8_t> WriteState() const
    {
        TurnLoopStateOutput output;
        EXPECT_EQ(m_pContext->WriteState(&output), 0);
        return output.m_Bytes;
    }

    TurnEventLog m_Log;
    GameCore::GameContext* m_pContext = nullptr;
};

using TurnLines = std::vector<std::string>;

TEST_F(SampleTurnLoopTest, TurnsEndOnlyWhenTheLocalPlayerEnds)
{
    // No game started: no turn messages, and the state is the plain one.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), TurnLines{});
    EXPECT_EQ(Turn(), 1);
    EXPECT_EQ(WriteState().size(), kPlainStateBytes);

    m_pContext->SetSyncRandomSeed(77);
    m_pContext->OnGameStarted(false);
    EXPECT_EQ(Step(), TurnLines{"b1"});
    EXPECT_EQ(Step(), TurnLines{});
    // The other player ending its turn does not end the turn.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 1);
    EXPECT_EQ(Step(), TurnLines{});
    for (int32_t turn = 1; turn <= 3; ++turn)
    {
        m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
        EXPECT_EQ(Step(), (TurnLines{"e" + std::to_string(turn), "b" + std::to_string(turn + 1)}));
        EXPECT_EQ(Turn(), turn + 1);
    }
    // Unknown players and a game that ended change nothing.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 7);
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, -1);
    EXPECT_EQ(Step(), TurnLines{});
    m_pContext->EndGame();
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), TurnLines{});
}

TEST_F(SampleTurnLoopTest, SavedTurnComesBackAndDamagedRecordsAreRefused)
{
    m_pContext->SetSyncRandomSeed(5);
    m_pContext->OnGameStarted(false);
    Step();
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    Step();
    const std::vector<uint8_t> saved = WriteState();
    ASSERT_GT(saved.size(), kPlainStateBytes);
    EXPECT_EQ(WriteState(), saved);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        int32_t turnAfterLoad;
    };
    std::vector<uint8_t> flipped = saved;
    flipped[kPlainStateBytes + 9] ^= 0x01;
    const std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
    const std::vector<uint8_t> plain(saved.begin(), saved.begin() + kPlainStateBytes);
    const Case cases[] = {
        {"whole", saved, 0, 2},
        {"flipped turn", flipped, GameCoreSample::kStateMismatch, 1},
        {"cut record", cut, GameCoreSample::kStateMismatch, 1},
        {"no record (a save of no running game)", plain, 0, 1},
    };
    for (const Case& c : cases)
    {
        // A new game at turn 1, then the saved state over it.
        m_pContext->OnGameStarted(false);
        Step();
        TurnLoopStateInput input(c.bytes);
        EXPECT_EQ(m_pContext->ReadState(&input), c.result) << c.name;
        m_pContext->OnGameStarted(true);
        EXPECT_EQ(Turn(), c.turnAfterLoad) << c.name;
        EXPECT_EQ(Step(), TurnLines{"b" + std::to_string(c.turnAfterLoad)}) << c.name;
    }

    // A new game places its units from the seed: the same seed gives the same state, another
    // seed another one.
    std::vector<uint8_t> bySeed[3];
    const uint32_t seeds[3] = {5, 6, 5};
    for (int i = 0; i < 3; ++i)
    {
        m_pContext->SetSyncRandomSeed(seeds[i]);
        m_pContext->OnGameStarted(false);
        bySeed[i] = WriteState();
    }
    EXPECT_EQ(bySeed[0], bySeed[2]);
    EXPECT_NE(bySeed[0], bySeed[1]);
}
// The units the library's messages put on the map step one plot east at each turn's end (x
// wraps), between the turn's end and the next turn's begin; a unit that left the map, or was
// never on it, stays out.
TEST_F(SampleTurnLoopTest, UnitsOnTheMapStepEastAtEachTurnsEnd)
{
    const std::string fixture = ::testing::TempDir() + "turn_loop_units.txt";
    std::ofstream(fixture) << "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,0 0x8C468E3C=pair:79,3\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:1,1,4 0x8C468E3C=pair:10,7\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,2 0x8C468E3C=pair:5,5\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,3 0x8C468E3C=pair:-9999,-9999\n"
                              "msg UNIT_MOVE_COMPLETE 0xF0548BB7=ref:1,1,4 0x8C468E3C=pair:11,7\n"
                              "msg UNIT_REMOVED_FROM_MAP 0xF0548BB7=ref:0,1,2\n"
                              "frame\n";
    setenv("AUREVANT_SAMPLE_MESSAGES", fixture.c_str(), 1);
    m_pContext = LoadSample();
    unsetenv("AUREVANT_SAMPLE_MESSAGES");
    ASSERT_NE(m_pContext, nullptr);
    Events::Subscribe<GameCoreEvent::UnitMoved, &TurnEventLog::OnMoved>(&m_Log);
    Events::Subscribe<GameCoreEvent::UnitMoveComplete, &TurnEventLog::OnMoveComplete>(&m_Log);

    m_pContext->OnGameStarted(false);
    std::vector<std::string> first = Step();
    EXPECT_EQ(first.back(), "b1") << "the fixture's own messages come first";
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), (TurnLines{"e1", "m0-0 0,3*", "c0-0 0,3", "m1-4 12,7*", "c1-4 12,7", "b2"}));
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), (TurnLines{"e2", "m0-0 1,3*", "c0-0 1,3", "m1-4 13,7*", "c1-4 13,7", "b3"}));
    // A game that ended takes its units with it.
    m_pContext->EndGame();
    m_pContext->OnGameStarted(false);
    EXPECT_EQ(Step(), TurnLines{"b1"});
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), (TurnLines{"e1", "b2"}));

    Events::Unsubscribe<GameCoreEvent::UnitMoved>(Events::ListenerDelegate::Bind<&TurnEventLog::OnMoved>(&m_Log));
    Events::Unsubscribe<GameCoreEvent::UnitMoveComplete>(
        Events::ListenerDelegate::Bind<&TurnEventLog::OnMoveComplete>(&m_Log));
    std::remove(fixture.c_str());
}

// What the game revealed (the fixture's plot-visibility messages for the local player, the
// host's changes for any player) is kept, saved after the turn record and read back with a
// loaded game; a new game starts unseen, a save from before the record reveals nothing and a
// damaged record fails the load.
TEST_F(SampleTurnLoopTest, WhatTheGameRevealedIsSavedAndComesBack)
{
    const std::string fixture = ::testing::TempDir() + "turn_loop_visibility.txt";
    std::ofstream(fixture) << "msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:3,4 0xD6FCF3E4=i:2\n"
                              "msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:5,6 0xD6FCF3E4=i:2\n"
                              "msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:5,6 0xD6FCF3E4=i:1\n"
                              "msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:9999,6 0xD6FCF3E4=i:2\n"
                              "msg PLOT_VISIBILITY_CHANGED 0x8C468E3C=pair:7,7 0xD6FCF3E4=i:9\n"
                              "frame\n";
    setenv("AUREVANT_SAMPLE_MESSAGES", fixture.c_str(), 1);
    m_pContext = LoadSample();
    unsetenv("AUREVANT_SAMPLE_MESSAGES");
    ASSERT_NE(m_pContext, nullptr);
    GameCore::IVisibility* visibility = m_pContext->GetVisibility();
    ASSERT_NE(visibility, nullptr);
    const int32_t width = 80;
    const int32_t seenNow = 3 + 4 * width, seenOnce = 5 + 6 * width, other = 7 + 7 * width;
    // "seen now, seen once, other plot, player 1's plot"
    const auto sight = [&]() {
        std::string text;
        for (const auto& [player, plot] : {std::pair{0, seenNow}, {0, seenOnce}, {0, other}, {1, 11}})
            text += std::string(visibility->IsVisible(player, plot)    ? "v"
                                : visibility->IsRevealed(player, plot) ? "r"
                                                                       : "-");
        return text;
    };

    m_pContext->SetSyncRandomSeed(5);
    m_pContext->OnGameStarted(false);
    Step();
    visibility->ChangeVisibility(1, 11, 1);
    EXPECT_EQ(sight(), "vr-v");
    EXPECT_FALSE(visibility->IsRevealed(0, -1));
    EXPECT_FALSE(visibility->IsRevealed(5, seenNow));
    const std::vector<uint8_t> saved = WriteState();

    // The record: a 16-byte head, then a byte per plot for each of the two players; after it the
    // game's empty city record (its 16-byte head) and its world's (a 20-byte head, no unit).
    const size_t record = 16 + 2 * 80 * 50;
    const size_t following = 16 + 20;
    ASSERT_GT(saved.size(), kPlainStateBytes + record + following);
    const std::vector<uint8_t> older(saved.begin(), saved.end() - static_cast<std::ptrdiff_t>(record + following));
    std::vector<uint8_t> flipped = saved, cut = saved;
    flipped[saved.size() - following - 1] ^= 0x02;
    cut.resize(cut.size() - following - 5);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        const char* sightAfterLoad;
    };
    m_pContext->OnGameStarted(false);
    EXPECT_EQ(sight(), "----") << "a new game has seen nothing";
    const Case cases[] = {
        {"whole", saved, 0, "vr-v"},
        {"a save from before the record", older, 0, "----"},
        {"a flipped plot byte", flipped, GameCoreSample::kStateMismatch, "----"},
        {"a cut record", cut, GameCoreSample::kStateMismatch, "----"},
    };
    for (const Case& c : cases)
    {
        m_pContext->OnGameStarted(false);
        TurnLoopStateInput input(c.bytes);
        EXPECT_EQ(m_pContext->ReadState(&input), c.result) << c.name;
        m_pContext->OnGameStarted(true);
        EXPECT_EQ(sight(), c.sightAfterLoad) << c.name;
    }
    visibility->Release();
    std::remove(fixture.c_str());
}
// What the game hears of cities and centre districts: "c<player>-<city> <x>,<y>" for a city
// added to the map, "d<player>-<district> <x>,<y>" for a district.
struct CitiesHeard
{
    void OnCity(const void* payload) { Add('c', payload); }
    void OnDistrict(const void* payload) { Add('d', payload); }
    void OnUnit(const void* payload) { Add('u', payload); }
    // "s<player>-<unit> <visibility>" for a unit's visibility.
    void OnUnitSight(const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        GameCoreObjectRef ref{};
        int32_t value = 0;
        std::memcpy(&ref, bytes + 8, sizeof ref);
        std::memcpy(&value, bytes + 16, sizeof value);
        m_Lines.push_back("s" + std::to_string(ref.m_sKey) + "-" + std::to_string(ref.m_iID) + " " +
                          std::to_string(value));
    }
    void OnBuildingSight(const void*) { m_Lines.push_back("b"); }
    void OnRoute(const void* payload)
    {
        int32_t xy[2] = {};
        std::memcpy(xy, static_cast<const uint8_t*>(payload) + 8, sizeof xy);
        m_Lines.push_back("r " + std::to_string(xy[0]) + "," + std::to_string(xy[1]));
    }
    void Add(char kind, const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        GameCoreObjectRef ref{};
        int32_t x = 0, y = 0;
        std::memcpy(&ref, bytes + 8, sizeof ref);
        std::memcpy(&x, bytes + 16, sizeof x);
        std::memcpy(&y, bytes + 20, sizeof y);
        m_Lines.push_back(kind + std::to_string(ref.m_sKey) + "-" + std::to_string(ref.m_iID) + " " +
                          std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> m_Lines;
};

// A game's cities are saved with it and come back with a loaded game, which reports each (the
// city and its centre district) at its first update step; the fixture's city messages, played
// again by the loaded game, found nothing a second time (the saved ones are told where the
// fixture founds its first, or at once without a fixture). A damaged city record fails the
// load; a game without cities saves no record.
TEST_F(SampleTurnLoopTest, ALoadedGamesCitiesComeFromItsSaveNotFromTheMessages)
{
    const std::string fixture = ::testing::TempDir() + "turn_loop_cities.txt";
    std::ofstream(fixture) << "msg CITY_ADDED_TO_MAP 0x23739F42=ref:0,2,1 0x8C468E3C=pair:40,26\n"
                              "msg CITY_VISIBILITY_CHANGED 0x23739F42=ref:0,2,1 0xD6FCF3E4=i:2\n"
                              "frame\n"
                              "msg CITY_ADDED_TO_MAP 0x23739F42=ref:1,2,0 0x8C468E3C=pair:60,10\n"
                              "frame\n";
    const auto load = [&]() {
        setenv("AUREVANT_SAMPLE_MESSAGES", fixture.c_str(), 1);
        m_pContext = LoadSample();
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
    };
    CitiesHeard heard;
    Events::Subscribe<GameCoreEvent::CityAddedToMap, &CitiesHeard::OnCity>(&heard);
    Events::Subscribe<GameCoreEvent::DistrictAddedToMap, &CitiesHeard::OnDistrict>(&heard);
    const std::vector<uint8_t> plainGame = WriteState();
    load();
    ASSERT_NE(m_pContext, nullptr);
    m_pContext->SetSyncRandomSeed(5);
    m_pContext->OnGameStarted(false);
    const std::vector<uint8_t> noCities = WriteState();
    Step();
    Step();
    const TurnLines founded{"c0-1 40,26", "d0-3 40,26", "c1-0 60,10", "d1-2 60,10"};
    EXPECT_EQ(heard.m_Lines, founded) << "the messages found the cities, each with its centre";
    const std::vector<uint8_t> saved = WriteState();
    ASSERT_GT(saved.size(), noCities.size()) << "the cities' record follows the others";
    EXPECT_GT(noCities.size(), plainGame.size());

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        TurnLines heardAfterLoad;
    };
    std::vector<uint8_t> flipped = saved, cut = saved;
    flipped.back() ^= 0x04;
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"whole", saved, 0, founded},
        {"a game without cities", noCities, 0, {}},
        {"a flipped city byte", flipped, GameCoreSample::kStateMismatch, {}},
        {"a cut city record", cut, GameCoreSample::kStateMismatch, {}},
    };
    for (const Case& c : cases)
    {
        // The load, in a context of its own as a program started with the save makes it.
        load();
        ASSERT_NE(m_pContext, nullptr);
        TurnLoopStateInput input(c.bytes);
        EXPECT_EQ(m_pContext->ReadState(&input), c.result) << c.name;
        if (c.result != 0)
            continue;
        m_pContext->OnGameStarted(true);
        heard.m_Lines.clear();
        for (int frame = 0; frame < 4; ++frame)
            Step();
        EXPECT_EQ(heard.m_Lines, c.heardAfterLoad) << c.name;
    }
    // Without a fixture to found them, the saved cities are told at the first update step.
    m_pContext = LoadSample();
    ASSERT_NE(m_pContext, nullptr);
    TurnLoopStateInput input(saved);
    EXPECT_EQ(m_pContext->ReadState(&input), 0);
    m_pContext->OnGameStarted(true);
    heard.m_Lines.clear();
    Step();
    Step();
    EXPECT_EQ(heard.m_Lines, founded) << "no fixture";
    Events::Unsubscribe<GameCoreEvent::CityAddedToMap>(Events::ListenerDelegate::Bind<&CitiesHeard::OnCity>(&heard));
    Events::Unsubscribe<GameCoreEvent::DistrictAddedToMap>(
        Events::ListenerDelegate::Bind<&CitiesHeard::OnDistrict>(&heard));
    std::remove(fixture.c_str());
}

// A loaded game is what was saved: its units stand where the save left them (after the turn
// loop's steps, the removed one gone), seen as they were (the local player's own units by it),
// its routes are laid once, and the fixture, which the
// loaded game does not play again, adds and moves nothing a second time. The units then take
// their turn steps from their saved plots; a damaged world record fails the load.
TEST_F(SampleTurnLoopTest, ALoadedGamesUnitsAndRoutesComeFromItsSaveAndNothingTwice)
{
    const std::string fixture = ::testing::TempDir() + "turn_loop_world.txt";
    std::ofstream(fixture) << "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,0 0x8C468E3C=pair:40,25\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,1 0x8C468E3C=pair:41,25\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:1,1,0 0x8C468E3C=pair:42,25\n"
                              "msg UNIT_VISIBILITY_CHANGED 0xF0548BB7=ref:1,1,0 0xD6FCF3E4=i:2\n"
                              "msg UNIT_VISIBILITY_CHANGED 0xF0548BB7=ref:0,1,0 0xD6FCF3E4=i:2\n"
                              "msg UNIT_MOVE_COMPLETE 0xF0548BB7=ref:0,1,0 0x8C468E3C=pair:41,24\n"
                              "msg ROUTE_ADDED_TO_MAP 0x8C468E3C=pair:41,24\n"
                              "msg BUILDING_VISIBILITY_CHANGED 0x8C468E3C=pair:40,26 0xA1E5A149=i:2 0xD6FCF3E4=i:2\n"
                              "frame\n"
                              "msg UNIT_REMOVED_FROM_MAP 0xF0548BB7=ref:1,1,0\n"
                              "frame\n";
    const auto load = [&]() {
        setenv("AUREVANT_SAMPLE_MESSAGES", fixture.c_str(), 1);
        m_pContext = LoadSample();
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
    };
    CitiesHeard heard;
    Events::Subscribe<GameCoreEvent::UnitAddedToMap, &CitiesHeard::OnUnit>(&heard);
    Events::Subscribe<GameCoreEvent::RouteAddedToMap, &CitiesHeard::OnRoute>(&heard);
    Events::Subscribe<GameCoreEvent::UnitVisibilityChanged, &CitiesHeard::OnUnitSight>(&heard);
    Events::Subscribe<GameCoreEvent::BuildingVisibilityChanged, &CitiesHeard::OnBuildingSight>(&heard);
    Events::Subscribe<GameCoreEvent::UnitMoved, &TurnEventLog::OnMoved>(&m_Log);
    load();
    ASSERT_NE(m_pContext, nullptr);
    m_pContext->OnGameStarted(false);
    Step();
    Step();
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    Step();
    const std::vector<uint8_t> saved = WriteState();
    std::vector<uint8_t> flipped = saved;
    flipped.back() ^= 0x10;

    load();
    ASSERT_NE(m_pContext, nullptr);
    TurnLoopStateInput damaged(flipped);
    EXPECT_EQ(m_pContext->ReadState(&damaged), GameCoreSample::kStateMismatch) << "a flipped world byte";

    load();
    ASSERT_NE(m_pContext, nullptr);
    TurnLoopStateInput input(saved);
    ASSERT_EQ(m_pContext->ReadState(&input), 0);
    m_pContext->OnGameStarted(true);
    heard.m_Lines.clear();
    std::vector<std::string> moves;
    for (int frame = 0; frame < 4; ++frame)
        for (const std::string& line : Step())
            if (line[0] == 'm')
                moves.push_back(line);
    EXPECT_EQ(heard.m_Lines, (TurnLines{"r 41,24", "b", "u0-0 42,24", "u0-1 42,25", "s0-0 2", "s0-1 2"}))
        << "each saved unit once at its saved plot, the route once, the building shown again, the removed unit not "
           "again; each seen once: the kept visibility, and the local player's other unit visible to it";
    EXPECT_EQ(moves, TurnLines{}) << "the fixture's moves are not played again";
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    const TurnLines stepped = Step();
    EXPECT_NE(std::find(stepped.begin(), stepped.end(), "m0-0 43,24*"), stepped.end())
        << "the turn step starts from the saved plot";

    Events::Unsubscribe<GameCoreEvent::UnitAddedToMap>(Events::ListenerDelegate::Bind<&CitiesHeard::OnUnit>(&heard));
    Events::Unsubscribe<GameCoreEvent::RouteAddedToMap>(Events::ListenerDelegate::Bind<&CitiesHeard::OnRoute>(&heard));
    Events::Unsubscribe<GameCoreEvent::UnitVisibilityChanged>(
        Events::ListenerDelegate::Bind<&CitiesHeard::OnUnitSight>(&heard));
    Events::Unsubscribe<GameCoreEvent::BuildingVisibilityChanged>(
        Events::ListenerDelegate::Bind<&CitiesHeard::OnBuildingSight>(&heard));
    Events::Unsubscribe<GameCoreEvent::UnitMoved>(Events::ListenerDelegate::Bind<&TurnEventLog::OnMoved>(&m_Log));
    std::remove(fixture.c_str());
}
} // namespace
