// The music controller over the audio glue's test engine: a game's begin, the loading screen,
// the first city, the cues of the start music and the silence, the end of the game and the
// controller's own game object, read from the engine's journal.
#include "App/Audio/AudioMusic.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Tests/Audio/AudioTestGame.h"
#include "Audio/AudioXrefHost.h"
#include "Audio/MusicState.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Libraries/MusicThemes.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace AudioMusicTests
{
using AudioJournalTrace::Id;
using AudioTestGame::Put;
using AudioTestGame::Record;

// Players 0 to 2 with aurevants 0xB0 to 0xB2 (themes 40 to 42); player 0 is local. Players 0
// and 1 are in the era with switch value 50, player 2 has no era entry.
struct MusicGame
{
    // -1 stands for no player of one's own, as the last case of the game begin test uses it. SetUp
    // puts both fields back to 0.
    int32_t local = 0;
    int32_t observer = 0;
};
// Kept at namespace scope because the query lambdas below capture nothing: a test changes the
// answers by writing here, without installing a new table.
MusicGame g_game;

// The entries are positional, so their order has to match the members of GameQueries. Player index
// 2 gives aurevant 0xB2, which ThemeOf turns into theme 42.
constexpr MusicThemes::GameQueries kQueries = {
    [] { return g_game.local; },
    [] { return g_game.observer; },
    [](int32_t) { return true; },
    [] { return 3; },
    [](int32_t index) { return 0xB0u + static_cast<uint32_t>(index); },
    [](int32_t) { return false; },
    [](int32_t index) { return index; },
    [] { return true; },
};

int32_t ThemeOf(uint32_t aurevant)
{
    // Example: 0xB1 - 0xB0 + 40 = 41. An aurevant outside the three gets -1, the same value the
    // other lookups use for no entry.
    return aurevant >= 0xB0 && aurevant <= 0xB2 ? static_cast<int32_t>(aurevant - 0xB0 + 40) : -1;
}
int32_t EraOfPlayer(int32_t player)
{
    return player == 0 || player == 1 ? 50 : -1;
}
int32_t EraAudioId(uint32_t)
{
    return -1;
}
constexpr LLAudio::XrefLookups kLookups{&ThemeOf, &EraOfPlayer, &EraAudioId};

std::string Switch(const char* group, int32_t value)
{
    // The value is printed unsigned, so a negative int32_t would appear as its 32-bit wrapped
    // number. The calls are expected on game object 1, while the controller registers object 2 for
    // itself.
    return "LLAudio SetSwitch " + Id(group) + " " + std::to_string(static_cast<uint32_t>(value)) + " on 1";
}

std::string Post(const char* event, bool callback = false)
{
    return "LLAudio PostEvent " + Id(event) + " on 1" + (callback ? " with callback" : "");
}

// Takes the journal's lines since the last take, so each comparison covers only what ran in
// between. Calling it and ignoring the result discards the calls of a preparation step.
std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    // rfind with position 0 is a prefix test. Parameter updates are left out so that the expected
    // lists hold only events, switches, states and object registrations.
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind("LLAudio ", 0) == 0 && line.find("SetRTPCValue") == std::string::npos)
            calls.push_back(line);
    return calls;
}

using Playlist = std::map<uint32_t, std::pair<bool, int32_t>>;

// Copies the known aurevants into an ordered map of plain pairs, which compares by content
// whatever order the controller's table iterates in.
Playlist PlaylistNow()
{
    Playlist playlist;
    for (const auto& [aurevant, entry] : MusicState::Get().m_KnownAurevants)
        playlist[aurevant] = {entry.m_bPlayed, entry.m_iEraState};
    return playlist;
}

// The owner decides the outcome: a city of player 1 leaves the music alone, one of local player 0
// can start it.
void CityAdded(int16_t owner)
{
    auto record = Record<GameCoreEvent::CityAddedToMap>();
    Put<GameCoreEvent::CityAddedToMap>(record, 8, owner);
    Events::Raise<GameCoreEvent::CityAddedToMap>(record);
}

// One audio block: the events playing end and run their cues.
void RenderBlock()
{
    // A cue posts the next event, whose own cue waits for another block. Getting from the start
    // music through the silence to a theme therefore takes two calls.
    AK::SoundEngine::RenderAudio();
}

class AudioMusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioTestGame::RegisterEventSystems();
        Platform::SetFixedTimeForTests(1700000000);
        g_game = MusicGame{};
        AudioAppTest::Start();
        // These are the three events the tests expect with a callback. If loading fails, the fatal
        // assertion skips the test body, but TearDown still runs.
        ASSERT_TRUE(AudioJournalTrace::LoadEvents({"Game_Start_Music", "Game_Music_Playlist", "Play_Silence"}, 1));
        LLAudio::SetXrefLookups(&kLookups);
        MusicThemes::SetGameQueries(&kQueries);
        Platform::StandInTrace::Enable();
        // Throws away whatever is already in the journal, so a test's first Calls() starts from an
        // empty one.
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // Runs while the lookups, queries and sound engine are still in place. It also follows
        // tests that have already shut the controller down, so a second Shutdown has to be
        // harmless.
        AudioMusic::Shutdown();
        MusicThemes::SetGameQueries(nullptr);
        LLAudio::SetXrefLookups(nullptr);
        // The music state is a singleton shared by the tests; without this reset one test's
        // playlist and flags would reach the next.
        MusicState::Get().Initialize();
        Platform::StandInTrace::Disable();
        AudioAppTest::Stop();
        Platform::ClearFixedTimeForTests();
        Events::DestroySystems();
    }
};

TEST_F(AudioMusicTest, NewGameHearsTheStartMusicAtItsFirstCityThenSilenceThenItsOwnTheme)
{
    const std::string normalView = "LLAudio SetState " + Id("GAME_VIEWS") + " " + Id("NORMAL_VIEW");
    struct Step
    {
        const char* what;
        // A plain function pointer, so the lambdas can't capture and RenderBlock fits in directly.
        void (*run)();
        std::vector<std::string> calls;
        Playlist playlist;
    };
    // The steps build on each other and can't be reordered. The entry for 0xB0 stays unplayed
    // through the start music and the silence, and turns to played only when its theme is picked.
    // With one known theme the skip picks 0xB0 again, although it was already played.
    const Step steps[] = {
        {"start-up: an own game object besides the camera's",
         [] { AudioMusic::Init(); },
         {"LLAudio RegisterGameObject 2"},
         {}},
        {"game set-up: the local aurevant's switches and entry",
         [] { AudioMusic::BeginGame(); },
         {Switch("AUREVANT", 40), Switch("GAME_LOCATION", 50)},
         {{0xB0, {false, 50}}}},
        {"loading screen closed: no music before a city",
         [] { AudioMusic::OnLoadScreenClosed(); },
         {normalView, Post("Play_Map_Ambience")},
         {{0xB0, {false, 50}}}},
        {"another player's city", [] { CityAdded(1); }, {}, {{0xB0, {false, 50}}}},
        {"the first city",
         [] { CityAdded(0); },
         {Switch("AUREVANT", 40), Switch("GAME_LOCATION", 50), Post("Game_Start_Music", true)},
         {{0xB0, {false, 50}}}},
        {"the start music's cue", &RenderBlock, {Post("Play_Silence", true)}, {{0xB0, {false, 50}}}},
        {"the silence's cue: the only known theme",
         &RenderBlock,
         {Switch("AUREVANT", 40), Switch("GAME_LOCATION", 50), Post("Game_Music_Playlist", true)},
         {{0xB0, {true, 50}}}},
        {"the theme's cue", &RenderBlock, {Post("Play_Silence", true)}, {{0xB0, {true, 50}}}},
        {"skip: stop and the next theme at once",
         [] { AudioMusic::SkipTrack(); },
         {Post("Stop_Ingame_Music"), Post("Stop_Silence"), Switch("AUREVANT", 40), Switch("GAME_LOCATION", 50),
          Post("Game_Music_Playlist", true)},
         {{0xB0, {true, 50}}}},
        {"game end", [] { AudioMusic::EndGame(); }, {Post("Stop_Ingame_Music"), Post("Stop_Map_Ambience")}, {}},
        {"shut-down releases the own object only",
         [] { AudioMusic::Shutdown(); },
         {"LLAudio UnregisterGameObject 2"},
         {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.run();
        // Compares the whole list in order, so an empty list asserts that the step made no audio
        // call.
        EXPECT_EQ(Calls(), step.calls);
        EXPECT_EQ(PlaylistNow(), step.playlist);
    }
    EXPECT_EQ(AudioMusic::GetOwnGameObject(), LLAudio::kInvalidId);
}

TEST_F(AudioMusicTest, GameBeginAddsTheLocalEntryInItsEraOrTheAncientEra)
{
    // Cast to int32_t because the playlist holds its era state signed.
    const int32_t ancient = static_cast<int32_t>(LLAudio::GetIDFromString("ANCIENT_ERA"));
    struct Case
    {
        const char* what;
        int32_t local;
        int32_t observer;
        Playlist before;
        bool restored;
        Playlist after;
    };
    // In the third case the local entry {true, 7} becomes {false, 50}, while 0xB1 stays as it was.
    // Player 2 has era -1, so its entry takes the ancient era's id.
    const Case cases[] = {
        {"local player in an era with music", 0, 0, {}, false, {{0xB0, {false, 50}}}},
        {"local player without an era entry", 2, 2, {}, false, {{0xB2, {false, ancient}}}},
        {"a restored table keeps its flag; the local entry starts unplayed",
         0,
         0,
         {{0xB0, {true, 7}}, {0xB1, {true, 50}}},
         true,
         {{0xB0, {false, 50}}, {0xB1, {true, 50}}}},
        {"no player of one's own adds nothing", -1, -1, {}, false, {}},
    };
    AudioMusic::Init();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_game.local = c.local;
        g_game.observer = c.observer;
        MusicState& state = MusicState::Get();
        // Init runs once for all cases, so entries left by the previous one must go: 0xB0 from the
        // first case would otherwise show up in the second.
        state.m_KnownAurevants.clear();
        for (const auto& [aurevant, entry] : c.before)
            state.m_KnownAurevants[aurevant] = {entry.first, entry.second};
        state.m_bRestored = c.restored;
        // Set beforehand so that the check after BeginGame sees a real reset and not a flag that
        // was false all along.
        state.m_bInGameMusicStarted = true;
        AudioMusic::PlayMenuMusic();
        AudioMusic::BeginGame();
        EXPECT_EQ(PlaylistNow(), c.after);
        EXPECT_EQ(state.m_bRestored, c.restored);
        EXPECT_FALSE(state.m_bInGameMusicStarted);
        EXPECT_TRUE(state.m_bHold) << "waiting for the loading screen";
        EXPECT_FALSE(AudioMusic::IsMenuMusicPlaying());
    }

    // Shut-down forgets the playlist and the restored flag; a new start-up takes an object again.
    AudioMusic::Shutdown();
    EXPECT_EQ(PlaylistNow(), Playlist{});
    EXPECT_FALSE(MusicState::Get().m_bRestored);
    Calls();
    AudioMusic::Init();
    EXPECT_EQ(Calls(), std::vector<std::string>{"LLAudio RegisterGameObject 2"});
}

TEST_F(AudioMusicTest, LoadedGameWithACityPlaysTheStartMusicWhenTheLoadingScreenCloses)
{
    AudioMusic::Init();
    AudioMusic::BeginGame();
    // The saved playlist: every theme played, so the next pick starts a new round.
    const uint8_t saved[] = {1, 0, 0, 0, 0xB1, 0, 0, 0, 1, 50, 0, 0, 0};
    // Loading comes after BeginGame and replaces the entry it added for 0xB0: the playlist at the
    // end holds 0xB1 alone.
    Serialization::PackageMemoryStream stream(saved, sizeof saved);
    ASSERT_TRUE(AudioMusic::LoadState(stream));
    // BeginGame has left the music on hold and the loading screen is still open, so this city
    // doesn't start the music as it does in the first test.
    CityAdded(0);
    Calls();
    EXPECT_TRUE(MusicState::Get().m_bInGameMusicStarted) << "the city events of the load only set the flag";
    AudioMusic::OnLoadScreenClosed();
    const std::vector<std::string> entered = Calls();
    // Fatal on a wrong count, because the next line indexes the vector.
    ASSERT_EQ(entered.size(), 3u);
    EXPECT_EQ(entered[1], Post("Game_Start_Music", true));
    RenderBlock();
    RenderBlock();
    // The theme is 41 for the loaded 0xB1, not the local player's 40: the pick comes from the
    // playlist.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Post("Play_Silence", true), Switch("AUREVANT", 41),
                                                 Switch("GAME_LOCATION", 50), Post("Game_Music_Playlist", true)}));
    // The only entry was already played, so the new round picks it again and it ends up marked as
    // played once more.
    EXPECT_EQ(PlaylistNow(), (Playlist{{0xB1, {true, 50}}}));
}
} // namespace AudioMusicTests
