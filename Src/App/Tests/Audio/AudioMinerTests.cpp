// The map miner over a small test game: the plots around the camera's focus, their ambience,
// the listeners, units and their emitters, the plot-sound hook and hostile event records.
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMinerState.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Tests/Audio/AudioTestGame.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace AudioMinerTests
{
using AudioJournalTrace::Id;
namespace Game = AudioTestGame;
using AudioTestGame::Put;
using AudioTestGame::Record;

// Takes the whole trace and keeps the lines with the prefix. The others are dropped for good, so a
// second call with another prefix straight afterwards finds nothing.
std::vector<std::string> Lines(const char* prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Matches anywhere in a line, which lets a check name only the part it cares about.
bool Has(const std::vector<std::string>& lines, const std::string& fragment)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

// Stops before the object number, so the result can serve as a prefix or be completed with an
// emitter's id.
std::string PostOf(const char* name)
{
    return "LLAudio PostEvent " + Id(name) + " on ";
}

// Runs the miner on the small test game: events registered, audio started, art data configured and
// the game begun. Tests move the camera or raise events and then read the trace. One Update()
// stands for one frame.
class AudioMinerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game::RegisterEventSystems();
        Game::Reset();
        AudioAppTest::Start();
        // The art documents map game types to sound names, so they are loaded before the game
        // starts. Without them the lookups in the tests would mean nothing, hence the assertion.
        ASSERT_TRUE(AudioXrefTest::Configure(AudioMiner::GetXrefConsumer(), Game::ArtDocuments()));
        AudioMiner::OnGameStart();
        // Noon lies well inside the day, so tests that do not set the hour run with one known
        // time-of-day state.
        WorldView_SetAmbientTimeOfDay(12.0f);
        Platform::StandInTrace::Enable();
        // Drops what the set-up itself has traced.
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // The query installed by a test reads that test's variables, so it is removed before
        // anything else is shut down.
        AudioMiner::Test::SetUnitPositionQuery(nullptr);
        // The game ends while audio is still running, so that the miner can release its objects in
        // the sound engine.
        AudioMiner::OnGameEnd();
        AudioMiner::GetXrefConsumer().Clear();
        Platform::StandInTrace::Disable();
        AudioAppTest::Stop();
        GameAudio::ClearGameQueries();
        Events::DestroySystems();
    }
    static void Frame() { AudioMiner::Update(); }
    // Moves the test camera and runs one update, so the results can be read as soon as this
    // returns.
    static void Look(int32_t x, int32_t y)
    {
        Game::LookAt(x, y);
        Frame();
    }
    // Types are known to the game by the hash of their name; the tests use this for features as
    // well as terrains.
    static uint32_t Terrain(const char* name) { return GameCore::MakeHash(name); }
    // Fills the event record by byte offset: column at 8, row at 12, type at 24. The offsets must
    // follow the layout of the event, and each event has its own.
    static void Improve(int32_t x, int32_t y, const char* type)
    {
        auto record = Record<GameCoreEvent::ImprovementAddedToMap>();
        Put<GameCoreEvent::ImprovementAddedToMap>(record, 8, x);
        Put<GameCoreEvent::ImprovementAddedToMap>(record, 12, y);
        Put<GameCoreEvent::ImprovementAddedToMap>(record, 24, static_cast<int32_t>(GameCore::MakeHash(type)));
        Events::Raise<GameCoreEvent::ImprovementAddedToMap>(record);
    }
    // The same idea with other offsets: this record has its column already at byte 4.
    static void AddResource(int32_t x, int32_t y, int32_t type)
    {
        auto record = Record<GameCoreEvent::ResourceAddedToMap>();
        Put<GameCoreEvent::ResourceAddedToMap>(record, 4, x);
        Put<GameCoreEvent::ResourceAddedToMap>(record, 8, y);
        Put<GameCoreEvent::ResourceAddedToMap>(record, 12, type);
        Events::Raise<GameCoreEvent::ResourceAddedToMap>(record);
    }
    // Calls the miner directly instead of raising the event, because the art type is passed beside
    // the record. An art type of -1 leaves the unit without a unit switch.
    static void AddUnit(int16_t player, int32_t id, int32_t x, int32_t y, int32_t artType)
    {
        auto record = Record<GameCoreEvent::UnitAddedToMap>();
        Put<GameCoreEvent::UnitAddedToMap>(record, 8, Game::UnitKey(player, id));
        Put<GameCoreEvent::UnitAddedToMap>(record, 16, x);
        Put<GameCoreEvent::UnitAddedToMap>(record, 20, y);
        AudioMiner::AddUnit(&record, artType);
    }
};

// A full neighbourhood has 19 plots: the centre, a ring of 6 and a ring of 12. At (0, 0) the rows
// -1 and -2 would hold 4 and 3 of them, which leaves 12. Row 0 keeps its five because columns
// wrap.
TEST_F(AudioMinerTest, FocusNeighbourhoodWrapsColumnsAndSkipsRowsOffTheMap)
{
    Look(0, 0);
    // Column -1 and -2 are the last columns; rows -1 and -2 are not on the map.
    const int32_t expected[][2] = {{0, 0},  {19, 0}, {1, 0}, {1, 1}, {0, 1}, {19, 1},
                                   {18, 0}, {2, 0},  {2, 1}, {2, 2}, {1, 2}, {0, 2}};
    // Counts over the whole map first, so a plot wrongly marked elsewhere fails too; the list then
    // names the plots that must be in view.
    int32_t inView = 0;
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            inView += AudioMiner::Plot(x, y).inView;
    EXPECT_EQ(inView, 12);
    for (const auto& plot : expected)
        EXPECT_EQ(AudioMiner::Plot(uint32_t(plot[0]), uint32_t(plot[1])).inView, 1) << plot[0] << "," << plot[1];
    // The grid keeps room for the map and one more column and row.
    EXPECT_EQ(AudioMiner::GetGridWidth(), 48u);
    EXPECT_EQ(AudioMiner::GetGridHeight(), 32u);
}

// Gives the one visible plot a terrain and perhaps a feature, improvement or resource, then checks
// which loop it starts, if any.
TEST_F(AudioMinerTest, AmbienceOfEachKindOfPlot)
{
    struct Case
    {
        const char* what;
        const char* terrain;
        const char* feature;
        const char* improvement;
        bool whales;
        int32_t renderView;
        const char* played; // null: nothing
    };
    // The rows show what wins over what. Forest replaces the terrain's sound, while an oasis
    // leaves the desert's. An improvement or resource comes before the terrain. In the strategic
    // view a resource without a 2D sound silences even a desert that is heard without it.
    const Case cases[] = {
        {"forest on tundra", "TERRAIN_TUNDRA", "FEATURE_FOREST", nullptr, false, 0, "Play_Ambience_Forest"},
        {"another feature on desert", "TERRAIN_DESERT", "FEATURE_OASIS", nullptr, false, 0, "Play_Ambience_Desert"},
        {"plain tundra", "TERRAIN_TUNDRA", nullptr, nullptr, false, 0, "Play_Ambience_Tundra"},
        {"grass has none", "TERRAIN_GRASS", nullptr, nullptr, false, 0, nullptr},
        {"ocean with a fishing boat", "TERRAIN_OCEAN", nullptr, "IMPROVEMENT_FISHING_BOATS", false, 0,
         "IMP_FishingBoat_Loop"},
        {"a wonder's own loop", "TERRAIN_DESERT", nullptr, "IMPROVEMENT_PYRAMIDS", false, 0, "Pyramids"},
        {"3D resource sound", "TERRAIN_OCEAN", nullptr, nullptr, true, 0, "Play_Whales_3D"},
        {"strategic view, resource without a 2D sound", "TERRAIN_DESERT", nullptr, nullptr, true, 1, nullptr},
        {"strategic view, terrain ambience", "TERRAIN_DESERT", nullptr, nullptr, false, 1, "Play_Ambience_Desert"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The map, the loops and the grid are all reset, since a loop or resource left over from
        // the previous case would change the count.
        Game::Reset();
        AudioMiner::OnGameEnd();
        AudioMiner::ResetGrid(48, 32);
        // With a single visible plot among the 19 in view, at most one loop can start, so the
        // number of posts is exact.
        Game::Get().onlyListedVisible = true;
        Game::Get().visible = {{5, 5}};
        Game::Get().terrains[{5, 5}] = Terrain(c.terrain);
        if (c.feature)
            Game::Get().features[{5, 5}] = Terrain(c.feature);
        Game::Get().renderView = c.renderView;
        if (c.improvement)
            Improve(5, 5, c.improvement);
        if (c.whales)
            AddResource(5, 5, static_cast<int32_t>(GameCore::MakeHash("RESOURCE_WHALES")));
        // Drops lines from the reset and the events above; only the update below is judged.
        Platform::StandInTrace::Take();
        Look(5, 5);
        const std::vector<std::string> posts = Lines("LLAudio PostEvent");
        if (c.played)
        {
            // Asserted because posts[0] is read next.
            ASSERT_EQ(posts.size(), 1u) << ::testing::PrintToString(posts);
            EXPECT_EQ(posts[0].rfind(PostOf(c.played), 0), 0u) << posts[0];
            EXPECT_NE(posts[0].find(" with callback"), std::string::npos);
            EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 1);
            if (std::strcmp(c.played, "Pyramids") == 0)
            {
                // The stop event is remembered per plot, since its name does not follow one
                // pattern: "Pyramids_Stop" here, but "Stop_Ambience_Desert" for the terrain loop.
                // The field is signed, hence the cast of the id.
                EXPECT_EQ(AudioMiner::Plot(5, 5).playingStopId,
                          static_cast<int32_t>(LLAudio::GetIDFromString("Pyramids_Stop")));
            }
        }
        else
        {
            EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
            EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 0);
        }
    }
}

// Follows the ambience of a desert map through a camera that stands still, moves away and then
// rises too high.
TEST_F(AudioMinerTest, UnchangedCameraKeepsLoopsAndMovingAwayStopsThem)
{
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
            Game::Get().terrains[{x, y}] = Terrain("TERRAIN_DESERT");
    Look(5, 5);
    const std::vector<std::string> started = Lines("LLAudio PostEvent");
    // The map is desert throughout, so each of the 1 + 6 + 12 plots in view starts a loop.
    EXPECT_EQ(started.size(), 19u);
    EXPECT_TRUE(std::all_of(started.begin(), started.end(), [](const std::string& line) {
        return line.rfind(PostOf("Play_Ambience_Desert"), 0) == 0;
    }));
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 19);
    Look(5, 5);
    EXPECT_TRUE(Lines("LLAudio PostEvent").empty()) << "an unchanged camera posts nothing";
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 19);
    EXPECT_EQ(AudioMiner::Plot(5, 5).playingStopId,
              static_cast<int32_t>(LLAudio::GetIDFromString("Stop_Ambience_Desert")));

    // Five columns on, the old neighbourhood is swept: only the overlap keeps playing.
    Look(10, 5);
    const std::vector<std::string> posts = Lines("LLAudio PostEvent");
    size_t stops = 0, plays = 0;
    for (const std::string& line : posts)
    {
        // The comparison counts as 0 or 1, so the sums are the numbers of stop and play events.
        stops += line.rfind(PostOf("Stop_Ambience_Desert"), 0) == 0;
        plays += line.rfind(PostOf("Play_Ambience_Desert"), 0) == 0;
    }
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 19);
    // The number of active loops is the same before and after the move, so as many must have
    // started as were stopped.
    EXPECT_EQ(stops, plays);
    EXPECT_GT(stops, 0u);
    // Column 3 was two west of the old centre and is far outside the new view, so its loop has
    // ended and its stop id is back at -1.
    EXPECT_EQ(AudioMiner::Plot(3, 5).ambiencePlaying, 0);
    EXPECT_EQ(AudioMiner::Plot(3, 5).playingStopId, -1);

    // Above the height limit nothing plays.
    Game::Get().lookAt.z = 521.0f;
    // Forces a recompute, so the check does not depend on the miner noticing a change of height
    // alone.
    AudioMiner::MarkDirty();
    Frame();
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 0);
}

// A switch of the render view stops sound at once, within the event, and leaves the restart to the
// next update.
TEST_F(AudioMinerTest, RenderViewChangeStopsEveryLoopAndTheNextRecomputeStartsThem)
{
    Game::Get().terrains[{5, 5}] = Terrain("TERRAIN_DESERT");
    Game::Get().terrains[{6, 5}] = Terrain("TERRAIN_TUNDRA");
    Look(5, 5);
    ASSERT_EQ(AudioMiner::GetActiveAmbienceCount(), 2);
    // Empties the engine's journal, so that the calls counted below belong to the event.
    SoundEngine::Test::TakeJournal();
    auto view = Record<LocalMachineEvent::SetWorldRenderView>();
    view.m_iValue = 1;
    Events::Raise<LocalMachineEvent::SetWorldRenderView>(view);
    size_t stopAlls = 0;
    for (const std::string& line : SoundEngine::Test::TakeJournal())
        stopAlls += line.find("\"SoundEngine::StopAll\"") != std::string::npos;
    // The calls are counted per emitter and not per loop: two loops were playing, but all 19 plots
    // in view have an emitter.
    EXPECT_EQ(stopAlls, 19u) << "one per plot emitter";
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 0);
    EXPECT_TRUE(AudioMiner::IsDirty());
    // Drops the lines from the event itself, so the two posts below are the restarts.
    Platform::StandInTrace::Take();
    Frame();
    const std::vector<std::string> posts = Lines("LLAudio PostEvent");
    // The camera has not moved, so it is the dirty flag that brings both loops back.
    EXPECT_EQ(posts.size(), 2u) << ::testing::PrintToString(posts);
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 2);
}

// Looks at the first column, where the map's east and west edges meet, and checks the two listener
// positions sent to the engine.
TEST_F(AudioMinerTest, ListenersFollowTheCameraAcrossTheSeam)
{
    SoundEngine::Test::TakeJournal();
    Look(0, 5);
    std::vector<std::string> listeners;
    for (const std::string& line : SoundEngine::Test::TakeJournal())
        if (line.find("\"SoundEngine::SetListenerPosition\"") != std::string::npos)
            listeners.push_back(line);
    ASSERT_EQ(listeners.size(), 2u);
    const ZhqVector3 look = Game::Get().lookAt;
    const ZhqVector3 eye = Game::Get().eye;
    // The listener sits three quarters of the way from the look-at point to the eye. With 0 and
    // 100 for the two, it would be at 75.
    const float x = 0.25f * look.x + 0.75f * eye.x;
    const float width = Game::Get().grid.boundsMax.x - Game::Get().grid.boundsMin.x;
    // The engine's axes: (x, z, y).
    const auto position = [](const std::string& line) { return AudioJournalTrace::Field(line, "position"); };
    // Skips as many commas as the index says and lets stof read up to the next one. Index 1 is the
    // height and index 2 the map's y, because the engine has those two exchanged.
    const auto component = [&](const std::string& line, int index) {
        std::string text = position(line);
        for (int i = 0; i < index; ++i)
            text = text.substr(text.find(',') + 1);
        return std::stof(text);
    };
    EXPECT_NEAR(component(listeners[0], 0), x, 0.01f);
    EXPECT_NEAR(component(listeners[0], 1), 0.25f * look.z + 0.75f * eye.z, 0.01f) << "z is the engine's y";
    // The copy one map width further east lets plots at the far edge, which are neighbours across
    // the seam, be heard as near.
    EXPECT_NEAR(component(listeners[1], 0), x + width, 0.01f)
        << "the first column's listener also sits one map width east";
    EXPECT_NEAR(component(listeners[1], 2), component(listeners[0], 2), 0.01f);
    EXPECT_TRUE(Has(Lines("LLAudio SetRTPCValue"), "SetRTPCValue " + Id("CAMERA_HEIGHT") + " 400"));

    // The strategic view puts the listener above the look-at point by the zoom.
    auto zoom = Record<LocalMachineEvent::Camera_SetZoom>();
    // The zoom arrives as an event while the render view is read from the game, so the test sets
    // both before the next frame.
    zoom.m_fZoom = 0.5f;
    Events::Raise<LocalMachineEvent::Camera_SetZoom>(zoom);
    Game::Get().renderView = 1;
    Frame();
    EXPECT_TRUE(Has(Lines("LLAudio SetRTPCValue"), "SetRTPCValue " + Id("CAMERA_HEIGHT") + " 360"));
}

// Pins both limits. Day runs from 6.5 up to but not including 21.5, and the rest is night.
TEST_F(AudioMinerTest, TimeOfDaySwitchesAtHalfPastNineAndHalfPastSix)
{
    // The order of the rows matters: each hour must change the state, because a state already set
    // is not sent again. The sequence night, day, night, day ensures it.
    const struct
    {
        float hours;
        const char* state;
    } cases[] = {{21.5f, "NIGHT"}, {6.5f, "DAY"}, {6.49f, "NIGHT"}, {21.49f, "DAY"}};
    for (const auto& c : cases)
    {
        WorldView_SetAmbientTimeOfDay(c.hours);
        Frame();
        EXPECT_EQ(Lines("LLAudio SetState"),
                  std::vector<std::string>{"LLAudio SetState " + Id("TIME_OF_DAY") + " " + Id(c.state)})
            << c.hours;
    }
    Frame();
    EXPECT_TRUE(Lines("LLAudio SetState").empty()) << "the same state is not set again";
}

// Follows one unit from its creation to the end of its emitter, with a second unit beside it that
// must not be affected.
TEST_F(AudioMinerTest, UnitsHaveEmittersThatFollowTheirVisualsAndOutliveRemovalBy30Updates)
{
    static ZhqVector3 s_position;
    // The query stands in for the unit's visual. It reads a static because its lambda captures
    // nothing, and the test moves the unit by changing that static.
    AudioMiner::Test::SetUnitPositionQuery([](ZhqVector3& out, uint64_t) {
        out = s_position;
        return true;
    });
    Game::Get().terrains[{3, 4}] = Terrain("TERRAIN_DESERT");
    s_position = Game::Centre(3, 4);
    AddUnit(1, 7, 3, 4, static_cast<int32_t>(Platform::HashString("UNIT_WARRIOR")));
    // The second unit has no art type, so it gets an emitter but no unit switch.
    AddUnit(1, 8, 3, 4, -1);
    const uint32_t emitter = AudioMiner::GetUnitEmitter(1, 7);
    ASSERT_NE(emitter, LLAudio::kInvalidId);
    EXPECT_EQ(AudioMiner::GetUnitSwitchValue(1, 7), static_cast<int32_t>(LLAudio::GetIDFromString("Warrior")));
    EXPECT_EQ(AudioMiner::GetUnitSwitchValue(1, 8), -1);
    // The unit switch is set as soon as the unit is added, before any update has run.
    EXPECT_TRUE(Has(Lines("LLAudio SetSwitch"),
                    "SetSwitch " + Id("UNIT") + " " + Id("Warrior") + " on " + std::to_string(emitter)));

    // The newborn stage places it once, with the plot's terrain switch.
    Frame();
    EXPECT_TRUE(Has(Lines("LLAudio SetSwitch"),
                    "SetSwitch " + Id("TERRAIN") + " " + Id("Desert") + " on " + std::to_string(emitter)));
    // Moving, it follows the visual; still, nothing more is sent.
    AudioMiner::SetUnitMoving(1, 7, Game::UnitKey(1, 7), true);
    s_position.x += 10.0f;
    Frame();
    // The terrain switch is sent along with a new position, so its count tells whether the emitter
    // was placed: once in the frame after the move, not at all in the next.
    EXPECT_EQ(Lines("LLAudio SetSwitch").size(), 1u);
    Frame();
    EXPECT_TRUE(Lines("LLAudio SetSwitch").empty());

    auto removed = Record<GameCoreEvent::UnitRemovedFromMap>();
    Put<GameCoreEvent::UnitRemovedFromMap>(removed, 8, Game::UnitKey(1, 7));
    Events::Raise<GameCoreEvent::UnitRemovedFromMap>(removed);
    // The emitter stays for a while after removal, so sounds of the departing unit can still play
    // on it. It is there after 29 updates and unregistered in the 30th.
    for (int i = 0; i < 29; ++i)
        Frame();
    EXPECT_EQ(AudioMiner::GetUnitEmitter(1, 7), emitter) << "found for 29 updates";
    // Drops the earlier lines, so the unregister call is pinned to the 30th update.
    Platform::StandInTrace::Take();
    Frame();
    EXPECT_EQ(AudioMiner::GetUnitEmitter(1, 7), LLAudio::kInvalidId);
    EXPECT_EQ(Lines("LLAudio UnregisterGameObject"),
              std::vector<std::string>{"LLAudio UnregisterGameObject " + std::to_string(emitter)});
    EXPECT_NE(AudioMiner::GetUnitEmitter(1, 8), LLAudio::kInvalidId);
}

// The positions the engine was sent for the game object, in the map's axes (x, y, height).
std::vector<ZhqVector3> EmitterPositions(uint32_t emitter)
{
    std::vector<ZhqVector3> out;
    for (const std::string& line : SoundEngine::Test::TakeJournal())
    {
        // Skips other engine calls and other objects, since the miner also places emitters for
        // plots and further units.
        if (AudioJournalTrace::Field(line, "call") != "SoundEngine::SetPosition" ||
            AudioJournalTrace::Field(line, "object") != std::to_string(emitter))
            continue;
        float engine[3] = {};
        // A line counts only if all three numbers could be read. The engine's order is x, height,
        // y, so "10,0,20" comes back as (10, 20, 0).
        if (std::sscanf(AudioJournalTrace::Field(line, "position").c_str(), "%f,%f,%f", &engine[0], &engine[1],
                        &engine[2]) == 3)
            out.push_back({engine[0], engine[2], engine[1]});
    }
    return out;
}

// The game reports a unit's move at once and the simulation walks the visual there afterwards,
// in as many steps as the frames take: a slow frame brings it in one step, onto the plot
// centre the report stood for. The emitter must end on the visual whatever the count.
TEST_F(AudioMinerTest, UnitEmitterEndsOnTheVisualHoweverManyFramesItsMoveTook)
{
    struct Case
    {
        const char* name;
        int32_t steps;
        bool reportedAfterArrival; // the game's report comes once the visual stands there
    };
    const Case cases[] = {
        {"one slow frame", 1, false},
        {"two frames", 2, false},
        {"many frames", 5, false},
        {"reported after arriving", 1, true},
    };
    static ZhqVector3 s_position;
    AudioMiner::Test::SetUnitPositionQuery([](ZhqVector3& out, uint64_t) {
        out = s_position;
        return true;
    });
    Game::Get().terrains[{3, 4}] = Terrain("TERRAIN_DESERT");
    Game::Get().terrains[{4, 4}] = Terrain("TERRAIN_DESERT");
    const ZhqVector3 from = Game::Centre(3, 4), to = Game::Centre(4, 4);
    // Each case takes a new unit id, so it starts with a newborn emitter and no state from the
    // case before.
    int32_t id = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AudioMiner::UnitKey key{1, 1, ++id};
        s_position = from;
        AddUnit(key.player, key.id, 3, 4, -1);
        // Lets the newborn stage place the emitter at its starting plot; the journal is emptied
        // afterwards so that only the move is counted.
        Frame();
        const uint32_t emitter = AudioMiner::GetUnitEmitter(key.player, key.id);
        ASSERT_NE(emitter, LLAudio::kInvalidId);
        SoundEngine::Test::TakeJournal();
        // The unit moved and its move completed (the sound triggers place the emitter for both).
        const auto report = [&] {
            // Sent twice for the same plot, as a move and its completion would. The checks below
            // require that this gives one placement at most.
            AudioMiner::PlaceUnitAtPlot(key, 4, 4);
            AudioMiner::PlaceUnitAtPlot(key, 4, 4);
            AudioMiner::SetUnitMoving(key.player, key.id, key.Packed(), false);
        };
        if (!c.reportedAfterArrival)
            report();
        for (int32_t step = 1; step <= c.steps; ++step)
        {
            // The last step uses the target itself, so rounding in the fraction cannot leave the
            // visual slightly short of it.
            const float f = static_cast<float>(step) / static_cast<float>(c.steps);
            s_position =
                step == c.steps ? to : ZhqVector3{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, 0.0f};
            // The simulation reports its point before the frame runs, and the visual's position
            // already agrees with it in this test.
            AudioMiner::UpdateUnitPosition(key, 4, 4, s_position.x, s_position.y);
            Frame();
        }
        if (c.reportedAfterArrival)
            report();
        const std::vector<ZhqVector3> sent = EmitterPositions(emitter);
        ASSERT_FALSE(sent.empty());
        EXPECT_FLOAT_EQ(sent.back().x, to.x);
        EXPECT_FLOAT_EQ(sent.back().y, to.y);
        EXPECT_FLOAT_EQ(sent.back().z, 0.0f);
        // The two sources of a position are told apart by height: the visual's points have height
        // 0 here, while a placement from a plot report carries the height of the plot's emitter.
        const auto placements =
            std::count_if(sent.begin(), sent.end(), [](const ZhqVector3& p) { return p.z != 0.0f; });
        EXPECT_EQ(placements, c.reportedAfterArrival ? 0 : 1) << "a plot report is sent once, never over the visual";
        // One position per step plus the placement, if there was one: 2 for the slow frame, 6 for
        // five steps, and 1 when the report comes after the arrival.
        EXPECT_EQ(sent.size(), static_cast<size_t>(c.steps + placements));
    }
}

// In a slow run the simulation's last point of a move comes before the world view's update puts
// the unit's visual there (a new visual's first update takes no point): the emitter goes to the
// simulation's point, where the visual will stand, not to the visual's old one.
TEST_F(AudioMinerTest, UnitEmitterTakesTheSimulationsPointBeforeTheVisualHasIt)
{
    static ZhqVector3 s_visual;
    AudioMiner::Test::SetUnitPositionQuery([](ZhqVector3& out, uint64_t) {
        out = s_visual;
        return true;
    });
    Game::Get().terrains[{3, 4}] = Terrain("TERRAIN_DESERT");
    Game::Get().terrains[{4, 4}] = Terrain("TERRAIN_DESERT");
    const ZhqVector3 from = Game::Centre(3, 4), to = Game::Centre(4, 4);
    // The visual stays at its old place for the whole test, so a target position in the journal
    // can only have come from the event.
    s_visual = from;
    AddUnit(1, 40, 3, 4, -1);
    Frame();
    const uint32_t emitter = AudioMiner::GetUnitEmitter(1, 40);
    ASSERT_NE(emitter, LLAudio::kInvalidId);
    SoundEngine::Test::TakeJournal();
    SerialEvent::UnitSimPositionChanged::Data moved{};
    moved.m_Unit = {1, 1, 40};
    moved.m_fX = to.x;
    moved.m_fY = to.y;
    moved.m_bFlagA = 1; // moving
    moved.m_bFlagB = 1; // the move's end
    Events::Raise<SerialEvent::UnitSimPositionChanged>(moved);
    Frame();
    const std::vector<ZhqVector3> sent = EmitterPositions(emitter);
    // Exactly one position is sent, so the emitter did not pass through the visual's old place
    // either.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(sent.back().x, to.x);
    EXPECT_FLOAT_EQ(sent.back().y, to.y);
    EXPECT_FLOAT_EQ(sent.back().z, 0.0f);
}

// Counted in updates, the first wave plays at 0. At 19 a second one is dropped, but a splash plays
// and restarts the wait. At 38 the wave is dropped again, being only 19 after the splash, and at
// 39 it plays.
TEST_F(AudioMinerTest, WaveCrashesAreThrottledOtherSoundsOnlyPushTheThrottle)
{
    Graphics::VisualEffectSystem& effects = WorldView_GetVisualEffectSystem();
    const uint32_t wave = LLAudio::GetIDFromString("WAVE_CRASH_VFX");
    const uint32_t splash = LLAudio::GetIDFromString("Splash");
    const uint64_t plot = AudioMiner::MakePlotKey(4, 2);
    // Goes through the world view's effect system and not straight to the miner, so the hook
    // between them is tested too.
    effects.PlayEffectSound(plot, wave);
    const std::string emitter = std::to_string(AudioMiner::GetPlotEmitter(plot));
    for (int i = 0; i < 19; ++i)
        Frame();
    effects.PlayEffectSound(plot, wave);   // 19 frames later: dropped
    effects.PlayEffectSound(plot, splash); // never dropped, pushes the throttle on
    for (int i = 0; i < 19; ++i)
        Frame();
    // Takes no plot: it reuses the emitter of the last effect sound, which is why all three
    // expected lines name the same object.
    AudioMiner::PlayAtLastPlotEmitter(wave); // dropped again
    Frame();
    AudioMiner::PlayAtLastPlotEmitter(wave); // 20 frames after the splash
    EXPECT_EQ(Lines("LLAudio PostEvent"),
              (std::vector<std::string>{"LLAudio PostEvent " + std::to_string(wave) + " on " + emitter,
                                        "LLAudio PostEvent " + std::to_string(splash) + " on " + emitter,
                                        "LLAudio PostEvent " + std::to_string(wave) + " on " + emitter}));
    // Outside the grid, or outside the game view, the hook plays nothing.
    effects.PlayEffectSound(AudioMiner::MakePlotKey(-1, 2), splash);
    // The same plot and sound played above, so the silence is due to the game no longer running.
    Game::Get().running = false;
    effects.PlayEffectSound(plot, splash);
    EXPECT_TRUE(Lines("LLAudio PostEvent").empty());
}

// Plots named by events may enlarge the grid, but only up to the edge of the map. Without that
// limit one bad coordinate could ask for an enormous grid.
TEST_F(AudioMinerTest, EventPlotsGrowTheGridOnlyWithinTheMap)
{
    Game::Reset(101, 81, false);
    // Starts with a grid smaller than the 101 x 81 map, so that the first event has to enlarge it.
    AudioMiner::ResetGrid(48, 32);
    // A marker that must survive the growth, although a wider grid moves each row to another place
    // in memory.
    AudioMiner::Plot(3, 2).goodyHutNotified = 1;
    const int32_t whales = static_cast<int32_t>(GameCore::MakeHash("RESOURCE_WHALES"));
    // The last plot of the map: index 100 needs 101 columns and index 80 needs 81 rows, exactly
    // the sizes expected next.
    AddResource(100, 80, whales);
    EXPECT_EQ(AudioMiner::GetGridWidth(), 101u);
    EXPECT_EQ(AudioMiner::GetGridHeight(), 81u);
    EXPECT_EQ(AudioMiner::Plot(3, 2).goodyHutNotified, 1) << "records already set stay";
    EXPECT_EQ(AudioMiner::Plot(100, 80).resource, whales);

    // Hostile plots: negative, far beyond the map, one past the room kept for it.
    const int32_t hostile[][2] = {{-5, 3}, {3, -5}, {1000000, 3}, {3, 1000000}, {103, 3}, {-1, -1}};
    for (const auto& plot : hostile)
    {
        SCOPED_TRACE(std::to_string(plot[0]) + "," + std::to_string(plot[1]));
        // Tries the bad plot on each way in: resource and improvement events, districts, camp
        // notes, the emitter and ambience lookups, and the removal of a resource.
        AddResource(plot[0], plot[1], whales);
        Improve(plot[0], plot[1], "IMPROVEMENT_FARM");
        AudioMiner::SetDistrict(plot[0], plot[1], 3, 1);
        AudioMiner::SetBarbarianCampNotified(AudioMiner::MakePlotKey(plot[0], plot[1]));
        EXPECT_EQ(AudioMiner::GetPlotEmitter(AudioMiner::MakePlotKey(plot[0], plot[1])), LLAudio::kInvalidId);
        EXPECT_EQ(AudioMiner::GetPlotAmbienceValue(plot[0], plot[1]), -1);
        auto removed = Record<GameCoreEvent::ResourceRemovedFromMap>();
        Put<GameCoreEvent::ResourceRemovedFromMap>(removed, 4, plot[0]);
        Put<GameCoreEvent::ResourceRemovedFromMap>(removed, 8, plot[1]);
        Events::Raise<GameCoreEvent::ResourceRemovedFromMap>(removed);
        // Checked for each plot, so a failure shows which coordinate made the grid grow.
        EXPECT_EQ(AudioMiner::GetGridWidth(), 101u);
        EXPECT_EQ(AudioMiner::GetGridHeight(), 81u);
    }
    // The map's own edge is fine.
    AudioMiner::SetBarbarianCampNotified(AudioMiner::MakePlotKey(101, 81));
    EXPECT_EQ(AudioMiner::WasBarbarianCampNotified(AudioMiner::MakePlotKey(101, 81)), 1);
    // Index 101 on a map 101 wide is the one extra column the grid allows; 103 above was refused.
    EXPECT_EQ(AudioMiner::GetGridWidth(), 102u);
}

// Sends unit records with impossible players, plots and type names. They must be ignored, or
// handled as far as they make sense, without reading outside any table.
TEST_F(AudioMinerTest, HostileUnitRecordsAreIgnored)
{
    AudioMiner::Test::SetUnitPositionQuery([](ZhqVector3& out, uint64_t) {
        out = {1.0f, 2.0f, 0.0f};
        return true;
    });
    // Players just below and just above the valid range, and one far outside it.
    for (int16_t player : {int16_t(-1), int16_t(64), int16_t(-300)})
    {
        AddUnit(player, 5, 2, 2, -1);
        // Setting the moving flag must not create an entry for an unknown unit, as the lookups
        // below confirm.
        AudioMiner::SetUnitMoving(player, 5, 0, true);
        EXPECT_EQ(AudioMiner::GetUnitEmitter(player, 5), LLAudio::kInvalidId);
        EXPECT_FALSE(AudioMiner::IsUnitMoving(player, 5));
        EXPECT_FALSE(AudioMiner::IsUnitTracked(player, 5));
    }
    // Units off the map, or whose type name is too short to lose its prefix, stay quiet.
    AddUnit(2, 5, -4, 1000000, -1);
    Frame();
    // A bad position alone does not reject the unit: it still has its emitter, and only what
    // depends on the plot is left out.
    EXPECT_NE(AudioMiner::GetUnitEmitter(2, 5), LLAudio::kInvalidId);
    // The 2D move sounds belong to the strategic view, and their event names are built from the
    // unit's type name.
    Game::Get().renderView = 1;
    AddUnit(0, 9, 2, 2, -1);
    for (const char* name : {"", "U", "UNIT", "UNIT_", "UNIT_S"})
    {
        SCOPED_TRACE(name);
        Game::Get().unitTypes[Game::UnitKey(0, 9)] = name;
        SerialEvent::UnitSimPositionChanged::Data moved{};
        moved.m_Unit = {0, 1, 9};
        // Only the column is filled in; the row stays 0 from the initialiser. The two flags below
        // mark a move that ends, which is what asks for the stop event.
        moved.m_fX = 10.0f;
        moved.m_bFlagA = 1;
        moved.m_bFlagB = 1;
        Platform::StandInTrace::Take();
        Events::Raise<SerialEvent::UnitSimPositionChanged>(moved);
        // The name loses its first five characters, "UNIT_". "UNIT_S" therefore gives
        // "Stop_Unit_Move_2D_S", while the four shorter names give the bare "Stop_Unit_Move_2D_".
        const std::string suffix = std::strlen(name) > 5 ? name + 5 : "";
        EXPECT_EQ(Lines("LLAudio PostEvent"),
                  std::vector<std::string>{PostOf(("Stop_Unit_Move_2D_" + suffix).c_str()) +
                                           std::to_string(AudioMiner::GetUnitEmitter(0, 9))});
    }
}

// Two lookups are involved. A known goody hut with an unknown reward falls back to its default
// sound, while an unknown goody hut plays nothing at all.
TEST_F(AudioMinerTest, GoodyHutRewardsPlayTheirEntryOrTheDefault)
{
    const uint32_t gold = GameCore::MakeHash("GOODYHUT_GOLD");
    // The third row repeats the first for player 3 and expects silence, so only the player
    // differs.
    const struct
    {
        int16_t player;
        uint32_t goodyHut;
        uint32_t reward;
        const char* played;
    } cases[] = {
        {0, gold, GameCore::MakeHash("GOODYHUT_SMALL_GOLD"), "Goody_Gold"},
        {0, gold, GameCore::MakeHash("GOODYHUT_UNKNOWN"), "Goody_Default"},
        {3, gold, GameCore::MakeHash("GOODYHUT_SMALL_GOLD"), nullptr},
        {0, GameCore::MakeHash("GOODYHUT_NONE"), GameCore::MakeHash("GOODYHUT_SMALL_GOLD"), nullptr},
    };
    for (const auto& c : cases)
    {
        auto record = Record<GameCoreEvent::GoodyHutReward>();
        // The player is a 16-bit value in the table and is written with that type; the hashes are
        // 32 bits wide.
        Put<GameCoreEvent::GoodyHutReward>(record, 8, c.player);
        Put<GameCoreEvent::GoodyHutReward>(record, 16, c.goodyHut);
        Put<GameCoreEvent::GoodyHutReward>(record, 20, c.reward);
        Events::Raise<GameCoreEvent::GoodyHutReward>(record);
        const std::vector<std::string> posts = Lines("LLAudio PostEvent");
        if (c.played)
            EXPECT_EQ(posts, std::vector<std::string>{PostOf(c.played) + "1"});
        else
            EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    }
}
// The audio job recomputes while the world view's update plays effect sounds and the engine
// reports ended loops: the grid lock keeps them apart (run it under ThreadSanitizer too).
TEST_F(AudioMinerTest, RecomputeMeetsTheSoundHookAndEndedLoops)
{
    // Desert everywhere keeps many loops starting and stopping as the camera moves, which gives
    // the threads the most to collide on.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
            Game::Get().terrains[{x, y}] = Terrain("TERRAIN_DESERT");
    // No line is read in this test, and two threads would be writing them.
    Platform::StandInTrace::Disable();
    // Stands for the audio job: 200 updates with the camera running along row 5 and jumping back
    // after 20 columns.
    std::thread job([] {
        for (int i = 0; i < 200; ++i)
        {
            Game::LookAt(i % 20, 5);
            AudioMiner::Update();
        }
    });
    Graphics::VisualEffectSystem& effects = WorldView_GetVisualEffectSystem();
    for (int i = 0; i < 2000; ++i)
    {
        effects.PlayEffectSound(AudioMiner::MakePlotKey(i % 20, i % 12), LLAudio::GetIDFromString("Splash"));
        // The plot is packed with its column in the upper 16 bits and its row in the lower: (7, 5)
        // gives 458757. Many of these plots have no loop playing at that moment, and such a report
        // must not lower the count.
        AudioMiner::OnAmbienceEnded(uint32_t(i % 20) << 16 | uint32_t(5));
    }
    // The grid is read directly below, so the other thread must have ended first.
    job.join();
    const int32_t active = AudioMiner::GetActiveAmbienceCount();
    int32_t playing = 0;
    for (uint32_t y = 0; y < AudioMiner::GetGridHeight(); ++y)
        for (uint32_t x = 0; x < AudioMiner::GetGridWidth(); ++x)
            playing += AudioMiner::Plot(x, y).ambiencePlaying;
    // The count is kept apart from the plots, so a lost or doubled change on either side shows as
    // a difference.
    EXPECT_EQ(active, playing) << "the active count matches the playing plots";
    EXPECT_GE(active, 0);
}

// Heard, not only journaled: a unit's emitter east of the camera sounds louder on the right
// (python3's wave module measures the WAV output).
// The audio restarted writing its output to a WAV file, with the fixture's art and game.
class AudioMinerWavTest : public AudioMinerTest
{
protected:
    // The base class has already started audio without a file, and the output is chosen when audio
    // starts. So game, art data and audio are taken down and brought up again with the variable
    // set; it is unset afterwards to keep later starts from writing a file.
    void SetUp() override
    {
        AudioMinerTest::SetUp();
        AudioMiner::OnGameEnd();
        AudioMiner::GetXrefConsumer().Clear();
        AudioAppTest::Stop();
        m_wav = std::filesystem::temp_directory_path() / ("audio-miner-" + std::to_string(::getpid()) + ".wav");
        ::setenv("AUREVANT_AUDIO_WAV", m_wav.c_str(), 1);
        AudioAppTest::Start();
        ::unsetenv("AUREVANT_AUDIO_WAV");
        ASSERT_TRUE(AudioXrefTest::Configure(AudioMiner::GetXrefConsumer(), Game::ArtDocuments()));
        AudioMiner::OnGameStart();
    }
    // Measure() has usually ended the game and audio already, and the base class does both again,
    // so these calls must bear being repeated.
    void TearDown() override
    {
        std::filesystem::remove(m_wav);
        AudioMinerTest::TearDown();
    }
    // Each call renders one block of 1024 frames; the tests turn block counts into frame positions
    // on that basis.
    static void Render(int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            AK::SoundEngine::RenderAudio();
    }

    // The RMS of each channel before the frame and from the frame on, by python3's wave
    // module; the file is closed first.
    struct Rms
    {
        double left = 0, right = 0, afterLeft = 0, afterRight = 0;
    };
    // Call it last in a test, since it ends the game and stops audio to have the file completed
    // before it is read.
    Rms Measure(int beforeFrame, int afterFrame)
    {
        AudioMiner::OnGameEnd();
        AudioAppTest::Stop(); // closes the file
        namespace fs = std::filesystem;
        // Five steps up from this source file: Audio, Tests, App, Src and then the root of the
        // tree.
        const std::string tool =
            (fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() / "Sdk" /
             "SoundEngine" / "Tests" / "Tools" / "wav_stats.py")
                .string();
        const std::string command = "python3 '" + tool + "' '" + m_wav.string() + "' " + std::to_string(beforeFrame) +
                                    " " + std::to_string(afterFrame);
        Rms rms;
        FILE* pipe = popen(command.c_str(), "r");
        // EXPECT and an early return are used because ASSERT cannot leave a function that returns
        // a value. The zeros returned then fail the checks for loudness in the tests.
        EXPECT_NE(pipe, nullptr);
        if (!pipe)
            return rms;
        unsigned rate = 0, channels = 0, length = 0;
        const int read = std::fscanf(pipe, "%u %u %u %lf %lf %lf %lf", &rate, &channels, &length, &rms.left, &rms.right,
                                     &rms.afterLeft, &rms.afterRight);
        EXPECT_EQ(pclose(pipe), 0);
        // The tool prints three whole numbers and four levels. Fewer than seven values read means
        // that its output was not as expected.
        EXPECT_EQ(read, 7);
        return rms;
    }
    std::filesystem::path m_wav;
};

// Places a unit four columns east of the camera's focus, plays a tone on its emitter and compares
// the two channels.
TEST_F(AudioMinerWavTest, UnitEastOfTheCameraIsLouderOnTheRight)
{
    ASSERT_TRUE(AudioJournalTrace::LoadEvents({"Unit_Tone"}, 10000, 440));
    static ZhqVector3 s_position;
    s_position = Game::Centre(9, 5);
    AudioMiner::Test::SetUnitPositionQuery([](ZhqVector3& out, uint64_t) {
        out = s_position;
        return true;
    });
    Look(5, 5);
    AddUnit(0, 3, 9, 5, -1);
    // Without this update the emitter would not yet have the unit's position, and the tone would
    // not come from the east.
    Frame(); // places the unit's emitter
    LLAudio::PostEvent(AudioMiner::GetUnitEmitter(0, 3), LLAudio::GetIDFromString("Unit_Tone"));
    constexpr int kFrames = 20 * 1024;
    Render(20);
    // Both limits are the full 20 blocks, so the first pair of levels covers the whole recording.
    const Rms rms = Measure(kFrames, kFrames);
    // Requires a clearly audible level first, as a ratio alone could also be met by two very faint
    // channels.
    EXPECT_GT(rms.right, 1000.0);
    EXPECT_GT(rms.right, 2.0 * rms.left) << "left " << rms.left << ", right " << rms.right;
}

// Checks the end of ambience in three places: the miner's count, the engine's playing sounds and
// the samples in the file.
TEST_F(AudioMinerWavTest, AmbienceStopsWhenTheCameraMovesAway)
{
    // Desert around (5, 5) only; the snow elsewhere has no ambience.
    Game::Get().defaultTerrain = Terrain("TERRAIN_SNOW");
    // The 5 x 5 square from 3 to 7 contains the whole neighbourhood of (5, 5), so all 19 plots in
    // view are desert.
    for (int32_t y = 3; y <= 7; ++y)
        for (int32_t x = 3; x <= 7; ++x)
            Game::Get().terrains[{x, y}] = Terrain("TERRAIN_DESERT");
    // Pairs the loop with its stop event, since a loop does not end by itself and the test depends
    // on the stop reaching it.
    ASSERT_TRUE(AudioJournalTrace::LoadLoopsWithStops({{"Play_Ambience_Desert", "Stop_Ambience_Desert"}}, 330));
    Look(5, 5);
    ASSERT_EQ(AudioMiner::GetActiveAmbienceCount(), 19);
    Render(10);
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 19u);
    // The new view spans columns 13 to 17, which are all snow, so no new loop hides the end of the
    // old ones.
    Look(15, 5);
    EXPECT_EQ(AudioMiner::GetActiveAmbienceCount(), 0);
    Render(10);
    // The miner's count falls during the update, but the engine carries out the stops only when it
    // renders, so this is read after more blocks.
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 0u) << "every loop stopped by its own stop event";
    // The stops end the loops at the next block: from the 12th block on the output is silent.
    const Rms rms = Measure(10 * 1024, 11 * 1024);
    EXPECT_GT(rms.left, 1000.0);
    EXPECT_GT(rms.right, 1000.0);
    // The levels are compared with exactly zero: the eleventh block, frames 10240 to 11263, is in
    // neither range because the loops end in it, and after it nothing is left to sound.
    EXPECT_EQ(rms.afterLeft, 0.0);
    EXPECT_EQ(rms.afterRight, 0.0);
}
} // namespace AudioMinerTests
