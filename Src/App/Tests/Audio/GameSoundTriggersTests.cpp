// The game sound triggers over the small test game: selection, per-unit names, discoveries
// across a save, lenses, combat, deaths, the view bank groups and the keyboard light.
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioSaveSection.h"
#include "App/Audio/GameSoundTriggers.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Tests/Audio/AudioTestGame.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/Allocator.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace GameSoundTriggersTests
{
using AudioJournalTrace::Id;
namespace Game = AudioTestGame;
using AudioTestGame::Put;
using AudioTestGame::Record;

// Drives the sound triggers through a fake game and checks what reaches the audio layer as text. A
// test puts state into the game object, raises an event record through the fixture's helpers, and
// compares the lines the triggers leave in the platform trace. The trace is shared by the whole
// process and reading it empties it, so each check sees just what happened since the last one. The
// fixture registers the event systems before the triggers start and destroys them after the
// triggers stop. Lens mask, view group and light counter are also read directly from the triggers'
// saved state.
std::vector<std::string> Lines(const char* prefix)
{
    // Take hands over the whole trace, so lines with another prefix are lost as well. Asking for
    // two prefixes after one step would leave nothing for the second call.
    std::vector<std::string> out;
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

std::string Post(const char* name, uint32_t object = 1)
{
    // The expected line for one event on one audio object. The default object 1 stands for the
    // camera, which carries sounds whose unit has no emitter.
    return "LLAudio PostEvent " + Id(name) + " on " + std::to_string(object);
}

class GameSoundTriggersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Event systems have to exist before a trigger or a test can use them, so they come first.
        Game::RegisterEventSystems();
        Game::Reset();
        Game::Get().aurevants.assign(4, 0u);
        AudioAppTest::Start();
        // A failed assertion here leaves SetUp early. The test body is then skipped but TearDown
        // still runs, so it has to cope with a half-finished start.
        ASSERT_TRUE(AudioXrefTest::Configure(AudioMiner::GetXrefConsumer(), Game::ArtDocuments()));
        AudioMiner::OnGameStart();
        GameSoundTriggers::Init(false);
        Platform::StandInTrace::Enable();
        // Throws away lines written during start-up, so the first expectation of a test starts
        // from an empty trace.
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // The triggers stop before the audio and the event systems they work with go away.
        GameSoundTriggers::Stop();
        GameSoundTriggers::Test::Reset();
        AudioMiner::OnGameEnd();
        AudioMiner::GetXrefConsumer().Clear();
        Platform::StandInTrace::Disable();
        AudioAppTest::Stop();
        GameAudio::ClearGameQueries();
        Events::DestroySystems();
    }
    // A unit of that type on plot (2, 2), with its emitter; the Warrior has a unit audio entry.
    static uint32_t AddUnit(int16_t player, int32_t id, const char* type)
    {
        auto record = Record<GameCoreEvent::UnitAddedToMap>();
        // Put writes at a byte offset into the record: the unit key at 8, the plot at 16 and 20.
        // The offsets have to follow the event's layout.
        Put<GameCoreEvent::UnitAddedToMap>(record, 8, Game::UnitKey(player, id));
        Put<GameCoreEvent::UnitAddedToMap>(record, 16, int32_t(2));
        Put<GameCoreEvent::UnitAddedToMap>(record, 20, int32_t(2));
        // The type is stored under the same key the record carries, so the game can answer for
        // this unit from the moment it is added.
        Game::Get().unitTypes[Game::UnitKey(player, id)] = type;
        AudioMiner::AddUnit(&record, static_cast<int32_t>(Platform::HashString(type)));
        // Adding the unit may leave lines of its own; they are dropped so a test sees only the
        // sounds it causes itself.
        Platform::StandInTrace::Take();
        return AudioMiner::GetUnitEmitter(player, id);
    }
    static void Select(int16_t player, int32_t id, bool selected)
    {
        auto record = Record<SerialEvent::UnitSelectionChanged>();
        // Names the unit by its parts instead of the packed key of AddUnit; player and id have to
        // be the same in both for the emitter to be found.
        record.m_Unit = {player, 1, id};
        record.m_bSelected = selected ? 1 : 0;
        Events::Raise<SerialEvent::UnitSelectionChanged>(record);
    }
    static void Lens(bool on, uint8_t layer)
    {
        if (on)
        {
            auto record = Record<SerialEvent::LensLayerOn>();
            record.m_uLayer = layer;
            Events::Raise<SerialEvent::LensLayerOn>(record);
        }
        else
        {
            auto record = Record<SerialEvent::LensLayerOff>();
            record.m_uLayer = layer;
            Events::Raise<SerialEvent::LensLayerOff>(record);
        }
    }
    static void Combat(uint64_t attacker, uint64_t defender, uint32_t dataId)
    {
        auto record = Record<GameCoreEvent::Combat>();
        Put<GameCoreEvent::Combat>(record, 8, attacker);
        Put<GameCoreEvent::Combat>(record, 16, defender);
        // The combat id selects an entry of the game's combatWeapons, which is how a test chooses
        // between a nuke and a plain fight.
        Put<GameCoreEvent::Combat>(record, 40, dataId);
        Events::Raise<GameCoreEvent::Combat>(record);
    }
    static void Killed(uint64_t killed, uint64_t killer)
    {
        auto record = Record<GameCoreEvent::UnitKilledInCombat>();
        // The dead unit is at 8 and the killer at 16, so swapping the arguments turns a loss of
        // the local unit into a win.
        Put<GameCoreEvent::UnitKilledInCombat>(record, 8, killed);
        Put<GameCoreEvent::UnitKilledInCombat>(record, 16, killer);
        Events::Raise<GameCoreEvent::UnitKilledInCombat>(record);
    }
    static void CampSeen(int32_t x, int32_t y)
    {
        auto record = Record<GameCoreEvent::ImprovementVisibilityChanged>();
        Put<GameCoreEvent::ImprovementVisibilityChanged>(record, 8, x);
        Put<GameCoreEvent::ImprovementVisibilityChanged>(record, 12, y);
        // The values at 24 and 56 are the same for each sighting; only the plot tells one camp
        // from another.
        Put<GameCoreEvent::ImprovementVisibilityChanged>(record, 24, int32_t(0));
        Put<GameCoreEvent::ImprovementVisibilityChanged>(record, 56, int32_t(1));
        Events::Raise<GameCoreEvent::ImprovementVisibilityChanged>(record);
    }
};

TEST_F(GameSoundTriggersTest, SelectionPlaysOncePerSelectionWithTheUnitsOwnNameWithoutAnEntry)
{
    const uint32_t scout = AddUnit(0, 4, "UNIT_SCOUT");
    const uint32_t warrior = AddUnit(0, 5, "UNIT_WARRIOR");
    Select(0, 4, true);
    // A repeated "selected" without a deselection in between is not a new selection, so the two
    // events give one line.
    Select(0, 4, true);
    EXPECT_EQ(Lines("LLAudio PostEvent"), std::vector<std::string>{Post("Unit_Selected_SCOUT", scout)});
    // Deselecting posts nothing itself but lets the next selection of the scout sound again. The
    // warrior has an audio entry and therefore gets the plain name without a type suffix.
    Select(0, 4, false);
    Select(0, 4, true);
    Select(0, 5, true);
    EXPECT_EQ(Lines("LLAudio PostEvent"),
              (std::vector<std::string>{Post("Unit_Selected_SCOUT", scout), Post("Unit_Selected", warrior)}));
    // Outside the game view nothing plays.
    Game::Get().running = false;
    Select(0, 4, true);
    EXPECT_TRUE(Lines("LLAudio PostEvent").empty());
}

TEST_F(GameSoundTriggersTest, BarbarianCampIsAnnouncedOnceAlsoAcrossSaveAndLoad)
{
    CampSeen(6, 3);
    CampSeen(6, 3);
    EXPECT_EQ(Lines("LLAudio PostEvent"), std::vector<std::string>{Post("Notification_Discover_Barbarians")});

    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 1 << 16, 1 << 16);
    ASSERT_TRUE(AudioSaveSection::Write(stream));
    // The bytes are copied out because the loading stream below reads from this buffer.
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    // Resetting the grid separates the save from the load. Without it the last check could pass on
    // plot data still in memory instead of on the loaded section.
    AudioMiner::ResetGrid(48, 32);
    CampSeen(7, 3);
    EXPECT_EQ(Lines("LLAudio PostEvent").size(), 1u) << "another camp";
    AudioMiner::ResetGrid(0, 0);
    Serialization::PackageMemoryStream load(bytes.data(), bytes.size());
    ASSERT_TRUE(AudioSaveSection::Read(load, 2, true));
    CampSeen(6, 3);
    EXPECT_TRUE(Lines("LLAudio PostEvent").empty()) << "already announced in the saved game";
}

TEST_F(GameSoundTriggersTest, LensLayersTurnTheLensStateOnOnceAndOffAfterTheLast)
{
    Lens(true, 5);
    EXPECT_TRUE(Lines("LLAudio").empty()) << "layer 5 makes no sound";
    EXPECT_EQ(GameSoundTriggers::Saved().lensLayerMask, 0u);
    Lens(true, 9);
    // The second audible layer only joins the mask. State and event belong to the step from no
    // layer to one, so the pair below appears once for two layers.
    Lens(true, 43);
    EXPECT_EQ(Lines("LLAudio"), (std::vector<std::string>{"LLAudio SetState " + Id("GAME_VIEWS") + " " + Id("LENS"),
                                                          Post("UI_Lens_On")}));
    Lens(false, 5);
    Lens(false, 9);
    EXPECT_TRUE(Lines("LLAudio").empty());
    // With layer 9 gone just bit 43 is left. The shift needs a 64-bit operand, since 43 is past
    // the width of an int.
    EXPECT_EQ(GameSoundTriggers::Saved().lensLayerMask, uint64_t(1) << 43);
    EXPECT_EQ(GameSoundTriggers::Saved().lensViewActive, 1);
    Lens(false, 43);
    EXPECT_EQ(Lines("LLAudio"),
              (std::vector<std::string>{"LLAudio SetState " + Id("GAME_VIEWS") + " " + Id("NORMAL_VIEW"),
                                        Post("UI_Lens_Off")}));
    EXPECT_EQ(GameSoundTriggers::Saved().lensViewActive, 0);
}

TEST_F(GameSoundTriggersTest, CombatAndDeathSoundsByView)
{
    const uint32_t warrior = AddUnit(0, 5, "UNIT_WARRIOR");
    const uint32_t scout = AddUnit(1, 6, "UNIT_SCOUT");
    // Combat 77 leads to weapon 2, whose hash marks it as the nuke; 78 has weapon -1, meaning
    // none. Combat 5, used further down, is not entered at all and has to sound like a plain
    // fight.
    Game::Get().combatWeapons[77] = 2;
    Game::Get().combatWeapons[78] = -1;
    Game::Get().weaponHashes[2] = GameCore::MakeHash("WMD_THERMONUCLEAR_DEVICE");
    // Unit 99 is never added, so the ghost key has neither a type nor an emitter.
    const uint64_t local = Game::UnitKey(0, 5), other = Game::UnitKey(1, 6), ghost = Game::UnitKey(1, 99);
    struct Case
    {
        const char* what;
        int32_t renderView;
        // The lambdas capture nothing and so convert to plain function pointers. Each gets the
        // local unit, the other unit and the ghost in that order and uses what it needs.
        void (*raise)(uint64_t, uint64_t, uint64_t);
        std::vector<std::string> posts;
    };
    // The order within the expected posts counts. In the strategic view a plain attack posts its
    // 2D sound before the snippets, and a kill posts the win before the death, both on the dead
    // unit's emitter.
    const std::vector<Case> cases = {
        {"a nuke in the 3D view", 0, [](uint64_t a, uint64_t d, uint64_t) { Combat(a, d, 77); }, {}},
        {"a nuke in the strategic view",
         1,
         [](uint64_t a, uint64_t d, uint64_t) { Combat(a, d, 77); },
         {Post("Nuke_Attack_2D", warrior)}},
        {"a plain combat in the 3D view",
         0,
         [](uint64_t a, uint64_t d, uint64_t) { Combat(a, d, 78); },
         {Post("Play_Combat_Snippets", warrior)}},
        {"a plain combat in the strategic view",
         1,
         [](uint64_t a, uint64_t d, uint64_t) { Combat(a, d, 5); },
         {Post("Unit_Attack_2D", warrior), Post("Play_Combat_Snippets", warrior)}},
        {"the local unit dies in the 3D view",
         0,
         [](uint64_t a, uint64_t d, uint64_t) { Killed(a, d); },
         {Post("Unit_Combat_Lose_3D", warrior)}},
        {"the local unit kills in the strategic view",
         1,
         [](uint64_t a, uint64_t d, uint64_t) { Killed(d, a); },
         {Post("Unit_Combat_Win_2D", scout), Post("Unit_Death_2D_SCOUT", scout)}},
        {"a unit without an object dies in the 3D view", 0, [](uint64_t a, uint64_t, uint64_t g) { Killed(g, a); }, {}},
        {"a unit without an object dies in the strategic view",
         1,
         [](uint64_t a, uint64_t, uint64_t g) { Killed(g, a); },
         {Post("Unit_Combat_Win_2D")}}, // on the camera; no unit interface, so no death sound of its own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Game::Get().renderView = c.renderView;
        // The game's render view and the loaded view group are set together so they agree. The
        // bank lines this causes are dropped before the event is raised.
        GameSoundTriggers::LoadViewGroup(c.renderView == 1);
        Platform::StandInTrace::Take();
        c.raise(local, other, ghost);
        EXPECT_EQ(Lines("LLAudio PostEvent"), c.posts);
    }
}

TEST_F(GameSoundTriggersTest, RenderViewPicksTheViewBankGroup)
{
    // View 1 selects the 2D group; the other values tried, even the unexpected 7, select 3D. Both
    // groups are unloaded first, then the unwanted one again, then the wanted one is loaded. The
    // last case begins with 3D already in place and still goes through all four steps.
    const struct
    {
        int32_t view;
        uint8_t group;
        std::vector<std::string> steps;
    } cases[] = {
        {1,
         GameSoundTriggers::kViewGroup2D,
         {"AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
          "AudioSoundbanks UnloadBankGroup 3D", "AudioSoundbanks LoadTextTable 2D"}},
        {0,
         GameSoundTriggers::kViewGroup3D,
         {"AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
          "AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks LoadTextTable 3D"}},
        {7,
         GameSoundTriggers::kViewGroup3D,
         {"AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
          "AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks LoadTextTable 3D"}},
    };
    for (const auto& c : cases)
    {
        auto record = Record<LocalMachineEvent::SetWorldRenderView>();
        record.m_iValue = c.view;
        Platform::StandInTrace::Take();
        Events::Raise<LocalMachineEvent::SetWorldRenderView>(record);
        EXPECT_EQ(Lines("AudioSoundbanks"), c.steps) << c.view;
        EXPECT_EQ(GameSoundTriggers::Saved().viewGroup, c.group) << c.view;
    }
}

TEST_F(GameSoundTriggersTest, KeyboardLightRefreshesEverySixtiethUpdateWhileAGameRuns)
{
    // Sets the counter back, so that exactly 59 updates stay silent and the 60th refreshes.
    GameSoundTriggers::Test::Reset();
    Game::Get().atWar = true;
    for (int i = 0; i < 59; ++i)
        GameSoundTriggers::UpdateKeyboardLight();
    EXPECT_TRUE(Game::Get().lights.empty());
    GameSoundTriggers::UpdateKeyboardLight();
    EXPECT_EQ(Game::Get().lights, std::vector<bool>{true});
    Game::Get().running = false;
    Game::Get().atWar = false;
    // These 120 updates are counted but refresh nothing. The next update in a running game is
    // number 181 and refreshes at once, so the code has to test for "at least 60 since the last
    // refresh"; a test for multiples of 60 would stay silent there.
    for (int i = 0; i < 120; ++i)
        GameSoundTriggers::UpdateKeyboardLight();
    EXPECT_EQ(Game::Get().lights.size(), 1u) << "no refresh outside a running game";
    Game::Get().running = true;
    GameSoundTriggers::UpdateKeyboardLight();
    EXPECT_EQ(Game::Get().lights, (std::vector<bool>{true, false})) << "the counter ran on meanwhile";
    EXPECT_EQ(GameSoundTriggers::Saved().keyboardLightCounter, 0u) << "the frame count stays out of the save";

    // War and peace of the local player set the light at once.
    auto war = Record<GameCoreEvent::DiplomacyDeclareWar>();
    // Offsets 8 and 12 hold the two players. Player 0 is the local one, so 3 against 0 sounds the
    // notification and adds a true light, although the game's atWar is still false: the value
    // comes from the event, not from the query.
    Put<GameCoreEvent::DiplomacyDeclareWar>(war, 8, int32_t(3));
    Put<GameCoreEvent::DiplomacyDeclareWar>(war, 12, int32_t(0));
    Events::Raise<GameCoreEvent::DiplomacyDeclareWar>(war);
    EXPECT_EQ(Lines("LLAudio PostEvent"), std::vector<std::string>{Post("Notification_War_Declared")});
    // The same record now says 3 against 2. The light list keeps three entries, the third from the
    // war before.
    Put<GameCoreEvent::DiplomacyDeclareWar>(war, 12, int32_t(2));
    Events::Raise<GameCoreEvent::DiplomacyDeclareWar>(war);
    EXPECT_EQ(Game::Get().lights, (std::vector<bool>{true, false, true})) << "a war of two others changes nothing";
}
} // namespace GameSoundTriggersTests
