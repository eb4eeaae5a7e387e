/*
 * Drives the in-game music with fake game answers, fake id look-ups and a simulated sound engine,
 * and checks the engine calls it makes and the table of known aurevants it keeps. A test sets
 * g_game and the table, publishes a game-core event through the fixture, then compares the journal
 * lines from Calls() and the table from KnownAurevants(). Time moves by audio blocks:
 * FireEndedEvents() ends what plays, and the callbacks fired there post the next piece of the
 * cycle. MusicState is shared by all tests, so SetUp and TearDown bracket each one, and tests that
 * loop over cases reset it themselves. The last test renders on a second thread while events are
 * published.
 */
#include "Graphics/Libraries/MusicThemes.h"

#include "Audio/AudioXrefHost.h"
#include "Audio/MusicState.h"
#include "Audio/Tests/JournalTrace.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace MusicThemesTests
{
// Players 0 to 5 with their aurevants; 0 is the local player. Aurevant 0xA3 shares its theme
// with 0xA1, 0xA5 has none; player 4 has the local player's aurevant.
constexpr uint32_t kAurevants[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA0, 0xA5};
// Bounds the indices into both kAurevants and FakeGame::human, neither of which is range-checked,
// so the array needs at least this many entries.
constexpr int32_t kPlayers = 6;

// What the fake queries answer. By default player 0 is both local player and observer, nobody is
// human, and ineligible is -1, which matches no player, so everyone is eligible.
struct FakeGame
{
    int32_t local = 0;
    int32_t observer = 0;
    int32_t ineligible = -1;
    std::vector<bool> human = std::vector<bool>(kPlayers, false);
    bool inGameView = true;
};
FakeGame g_game;

// The entries are matched by position. Several have the same signature, so two of them swapped
// could still compile and only show as wrong answers. Each lambda reads g_game when it is called,
// so a test changes an answer by assigning a field, without setting the queries again.
constexpr MusicThemes::GameQueries kFakeQueries = {
    [] { return g_game.local; },
    [] { return g_game.observer; },
    [](int32_t player) { return player != g_game.ineligible; },
    [] { return kPlayers; },
    [](int32_t index) { return kAurevants[index]; },
    [](int32_t index) { return static_cast<bool>(g_game.human[index]); },
    // Configuration ids differ from their index, so the test sees which one was taken.
    [](int32_t index) { return 100 + index; },
    [] { return g_game.inGameView; },
};

// As the music state keeps them.
int32_t Id(const char* name)
{
    return static_cast<int32_t>(LLAudio::GetIDFromString(name));
}

// The engine's calls as the journal gives them, ids unsigned.
std::string Switch(const char* group, int32_t value)
{
    // The cast follows the journal's unsigned form: a value of -1 would read 4294967295 here.
    return "LLAudio SetSwitch " + AudioJournalTrace::Id(group) + " " + std::to_string(static_cast<uint32_t>(value)) +
           " on 1";
}

// Whether the callback was asked for is part of the line, so an event posted without one where the
// cycle depends on it fails the comparison.
std::string Post(const char* event, bool callback = false)
{
    return "LLAudio PostEvent " + AudioJournalTrace::Id(event) + " on 1" + (callback ? " with callback" : "");
}

// The events posted with a callback play for one millisecond, so each audio block ends all
// that play; the others are in no bank and never play.
void StartEngine()
{
    AudioJournalTrace::Start();
    ASSERT_TRUE(AudioJournalTrace::LoadEvents({"Game_Start_Music", "Game_Music_Playlist", "Play_Silence"}, 1));
}

// Renders one block: every event playing ends and fires its callback; what they post plays
// in the next block. Returns how many ended.
uint32_t FireEndedEvents()
{
    // Counted before rendering, because the callbacks fired by the render may post new events that
    // would be counted too.
    const uint32_t playing = SoundEngine::Test::PlayingCount();
    AK::SoundEngine::RenderAudio();
    return playing;
}

// Writes a payload field by its byte offset. The type of the argument decides how many bytes are
// written: an int16_t owner fills two bytes, an int32_t player four, so callers must pass the
// field's exact width.
template <typename T> void Put(void* payload, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t*>(payload) + offset, &value, sizeof value);
}

std::vector<std::string> g_audioLog;

// Keeps the lines of Audio.log only, so that other logs cannot disturb a count of g_audioLog. The
// text is copied with its given length and need not end in a zero.
void CaptureAudioLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) == u"Audio.log")
        g_audioLog.emplace_back(static_cast<const char*>(text), length);
}

using Table = std::map<uint32_t, std::pair<bool, int32_t>>;

// Copies the table into an ordered map of (played, era state) pairs, which compares and prints
// without regard to the order in which the state holds its entries. It takes no lock of its own,
// so call it when no other thread is changing the music state.
Table KnownAurevants()
{
    Table table;
    for (const auto& [aurevant, entry] : MusicState::Get().m_KnownAurevants)
        table[aurevant] = {entry.m_bPlayed, entry.m_iEraState};
    return table;
}

// Replaces the whole table, so entries left by an earlier case do not survive.
void SetKnownAurevants(const Table& table)
{
    MusicState::Get().m_KnownAurevants.clear();
    for (const auto& [aurevant, entry] : table)
        MusicState::Get().m_KnownAurevants[aurevant] = {entry.first, entry.second};
}

// The cross-reference look-ups the music reaches: theme ids by aurevant, and the era id of
// players 0 and 1 (era 2, id 20; era 3 has id 30); the others have no era entry.
std::map<uint32_t, int32_t> g_themeIds;
// Returns -1 for an aurevant without a theme, as 0xA5 is in these tests.
int32_t FakeAurevantAudioId(uint32_t aurevant)
{
    const auto found = g_themeIds.find(aurevant);
    return found == g_themeIds.end() ? -1 : found->second;
}
int32_t FakePlayerAudioEntry(int32_t player)
{
    return player == 0 || player == 1 ? 20 : -1;
}
int32_t FakeEraAudioId(uint32_t era)
{
    return era == 2 ? 20 : era == 3 ? 30 : -1;
}
// The first and third functions have the same signature, so their order matters: swapped, they
// would still compile and give wrong ids.
constexpr LLAudio::XrefLookups kFakeXrefLookups{&FakeAurevantAudioId, &FakePlayerAudioEntry, &FakeEraAudioId};

class MusicThemesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameCoreEventSystem::RegisterEvents();
        Platform::StandInTrace::Enable();
        StartEngine();
        // The order of the themes follows from the clock, so it is fixed before any music starts
        // to make runs repeatable.
        Platform::SetFixedTimeForTests(1700000000);
        g_game = FakeGame{};
        const int32_t themes[] = {10, 11, 12, 11};
        g_themeIds.clear();
        // Gives 0xA0 to 0xA3 the themes 10, 11, 12 and 11; 0xA5 is left out on purpose.
        for (uint32_t i = 0; i < 4; ++i)
            g_themeIds[0xA0 + i] = themes[i];
        LLAudio::SetXrefLookups(&kFakeXrefLookups);
        // The queries and look-ups are in place before Initialize, so the music never sees the
        // real game. The 1 passed next is the game object that the expected lines name with "on
        // 1".
        MusicThemes::SetGameQueries(&kFakeQueries);
        MusicThemes::Initialize(1);
        // Throws away what the set-up itself traced, so the first Calls() of a test holds only
        // that test's calls.
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // Shutdown comes first, while the fake queries, the look-ups and the event systems it was
        // started with are still there. Resetting MusicState afterwards keeps a test's flags and
        // table from reaching the next one.
        MusicThemes::Shutdown();
        MusicThemes::SetGameQueries(nullptr);
        MusicState::Get().Initialize();
        AudioJournalTrace::Stop();
        LLAudio::SetXrefLookups(nullptr);
        Platform::ClearFixedTimeForTests();
        Platform::StandInTrace::Disable();
        Events::DestroySystems();
    }

    // Posts through the game-core queue and publishes it, as the main loop does.
    template <typename E> static void Publish(const typename E::Data& payload)
    {
        {
            // The inner block ends the life of posted before Publish is called. A failed
            // ASSERT_TRUE leaves only this function, not the test that called it.
            GameCoreEventQueue::Posted<E> posted(g_EventSystemGameCore.CurrentQueue(), payload);
            ASSERT_TRUE(posted);
        }
        EventSystem_GameCore::Publish();
    }
    static void DeclareWar(int32_t first, int32_t second)
    {
        GameCoreEvent::DiplomacyDeclareWar::Data payload;
        Put(&payload, 8, first);
        Put(&payload, 12, second);
        Publish<GameCoreEvent::DiplomacyDeclareWar>(payload);
    }
    // The payload holds just a pointer to values, which lives on this stack frame, so the map must
    // outlive the Publish call below.
    static void Statement(int32_t first, int32_t second, uint32_t kind)
    {
        Data::TypedVariantMap values;
        values.SetUInt(0xBAEF29BEu, kind);
        GameCoreEvent::DiplomacyStatement::Data payload;
        payload.m_Statement.m_iValueA = first;
        payload.m_Statement.m_iValueB = second;
        payload.m_Statement.m_pValues = &values;
        Publish<GameCoreEvent::DiplomacyStatement>(payload);
    }
    static void CityAdded(int16_t owner)
    {
        GameCoreEvent::CityAddedToMap::Data payload;
        Put(&payload, 8, owner);
        Publish<GameCoreEvent::CityAddedToMap>(payload);
    }
    static void LocalPlayerChanged(int32_t player)
    {
        GameCoreEvent::LocalPlayerChanged::Data payload;
        Put(&payload, 4, player);
        Publish<GameCoreEvent::LocalPlayerChanged>(payload);
    }
    static void EraChanged(int32_t player, int32_t era)
    {
        GameCoreEvent::PlayerEraChanged::Data payload;
        Put(&payload, 4, player);
        Put(&payload, 8, era);
        Publish<GameCoreEvent::PlayerEraChanged>(payload);
    }
    // Takes the lines traced since the last call and keeps those of the audio engine, in order.
    // Taking empties the trace, which is why tests also call it for that effect alone, to drop
    // lines they do not compare.
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (const std::string& line : Platform::StandInTrace::Take())
        {
            if (line.rfind("LLAudio ", 0) == 0)
                calls.push_back(line);
        }
        return calls;
    }
    // The theme switch values of the themes the cycle plays next.
    static std::vector<int32_t> NextThemes(int count)
    {
        std::vector<int32_t> themes;
        const std::string prefix = "LLAudio SetSwitch " + AudioJournalTrace::Id("AUREVANT") + " ";
        // A theme takes two blocks, one that ends the silence and one that ends the playlist
        // event, so nine themes need about 18 rounds of the 36 allowed. The limit ends the loop if
        // the cycle has stopped; the result is then shorter than count, and callers have to check
        // its size.
        for (int rounds = 0; static_cast<int>(themes.size()) < count && rounds < 4 * count; ++rounds)
        {
            FireEndedEvents();
            for (const std::string& line : Calls())
            {
                // After the prefix comes the value and then " on 1"; stoi stops at the space, so
                // "11 on 1" gives 11.
                if (line.rfind(prefix, 0) == 0)
                    themes.push_back(std::stoi(line.substr(prefix.size())));
            }
        }
        if (static_cast<int>(themes.size()) > count)
            themes.resize(count);
        return themes;
    }
};

// Each case starts with 0xA1 known and player 0 local, and names what the event should add. The
// pairs of cases matter: players 0 and 2 add 0xA2 in a war, but not when player 2 is ineligible,
// and not through an unhandled statement type.
TEST_F(MusicThemesTest, MeetingAddsTheOtherAurevantOncePerTheme)
{
    constexpr uint32_t kHandled = 0xD69A0DE2u;
    struct Case
    {
        const char* name;
        bool war;
        int32_t first, second;
        uint32_t statement;
        int32_t ineligible;
        Table expected; // added to the known 0xA1
    };
    // In the first case player 3 brings 0xA3, whose theme 11 is already there through 0xA1, so it
    // is not added. In the fourth neither player is number 0, yet player 4 has aurevant 0xA0, so
    // the statement still counts as meeting player 2: the match is by aurevant.
    const Case cases[] = {
        {"statement, theme already known", false, 0, 3, kHandled, -1, {}},
        {"statement, aurevant already known", false, 0, 1, 0x411E77E0u, -1, {}},
        {"unhandled statement type", false, 0, 2, 0x12345678u, -1, {}},
        {"statement, second has the local aurevant", false, 2, 4, 0x6622681Eu, -1, {{0xA2, {false, -1}}}},
        {"statement, other without a theme", false, 0, 5, kHandled, -1, {}},
        {"war between two other players", true, 1, 2, 0, -1, {}},
        {"war, local first, other without audio entry", true, 0, 2, 0, -1, {{0xA2, {false, -1}}}},
        {"war, local second", true, 2, 0, 0, -1, {{0xA2, {false, -1}}}},
        {"war, ineligible player", true, 0, 2, 0, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No fake look-up returns 7, so a meeting that rewrote the known entry instead of leaving
        // it alone would show in the comparison.
        SetKnownAurevants({{0xA1, {true, 7}}});
        g_game.ineligible = c.ineligible;
        if (c.war)
            DeclareWar(c.first, c.second);
        else
            Statement(c.first, c.second, c.statement);
        Table expected = c.expected;
        expected[0xA1] = {true, 7};
        EXPECT_EQ(KnownAurevants(), expected);
        EXPECT_EQ(Calls(), std::vector<std::string>{}) << "meeting changes no music";
    }

    // A met player with an audio entry starts in the ancient era.
    SetKnownAurevants({});
    // Player 1's current era id is 20, but the new entry does not take it. Player 2 above, who has
    // no audio entry, gets -1 instead.
    DeclareWar(1, 0);
    EXPECT_EQ(KnownAurevants(), (Table{{0xA1, {false, Id("ANCIENT_ERA")}}}));
}

TEST_F(MusicThemesTest, MusicPlayerIsTheObserverOrTheLastHuman)
{
    struct Case
    {
        int32_t observer;
        std::vector<int32_t> humans;
        int32_t expected;
    };
    // An observer within the player range wins even if not human, as 3 does. With 1000 or -1 the
    // last human counts, given by configuration id: humans 1 and 4 give 104. Without humans the
    // observer's value comes back unchanged, out of range or not.
    const Case cases[] = {
        {3, {1}, 3}, {1000, {1, 4}, 104}, {-1, {2}, 102}, {1000, {}, 1000}, {-1, {}, -1},
    };
    for (const Case& c : cases)
    {
        g_game.observer = c.observer;
        g_game.human.assign(kPlayers, false);
        for (const int32_t human : c.humans)
            g_game.human[human] = true;
        EXPECT_EQ(MusicThemes::GetMusicPlayerID(), c.expected) << "observer " << c.observer;
    }
}

// Compares three ways into a game. The first city of the local player sets m_bInGameMusicStarted
// in each, but only a new game also starts the music at that moment; after a restore or a reset
// the start waits for OnGameViewEntered.
TEST_F(MusicThemesTest, FirstCityOfTheLocalPlayerStartsTheMusic)
{
    const std::vector<std::string> viewEntered = {"LLAudio SetState " + AudioJournalTrace::Id("GAME_VIEWS") + " " +
                                                  AudioJournalTrace::Id("NORMAL_VIEW")};
    const std::vector<std::string> startMusic = {Switch("AUREVANT", 10), Switch("GAME_LOCATION", 20),
                                                 Post("Game_Start_Music", true)};
    struct Case
    {
        const char* name;
        bool restored; // the table came from a saved game
        bool afterReset;
        std::vector<std::string> atFirstCity;
        std::vector<std::string> atViewEntered;
    };
    std::vector<std::string> enteredWithMusic = viewEntered;
    enteredWithMusic.push_back(Post("Game_Start_Music", true));
    enteredWithMusic.push_back(Post("Play_Map_Ambience"));
    std::vector<std::string> enteredQuiet = viewEntered;
    enteredQuiet.push_back(Post("Play_Map_Ambience"));
    const Case cases[] = {
        {"new game", false, false, startMusic, enteredWithMusic},
        {"restored game", true, false, {}, enteredWithMusic},
        {"held after the end of a game", false, true, {}, enteredWithMusic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MusicState::Get().Initialize();
        // The expected lines are all on game object 1, so it is set once the state has been
        // initialized anew.
        MusicState::Get().m_iGameObject = 1;
        if (c.afterReset)
            MusicThemes::Reset();
        if (c.restored)
        {
            // Four zero bytes are a table with a count of 0: it reads successfully and marks the
            // state as restored without adding an entry.
            const uint8_t empty[4] = {};
            Serialization::PackageMemoryStream stream(empty, sizeof empty);
            ASSERT_TRUE(MusicThemes::ReadKnownAurevants(stream));
        }
        // Drops the stop events that Reset posts in the third case.
        Calls();
        CityAdded(3);
        EXPECT_EQ(Calls(), std::vector<std::string>{}) << "another player's city";
        EXPECT_FALSE(MusicState::Get().m_bInGameMusicStarted);
        CityAdded(0);
        EXPECT_EQ(Calls(), c.atFirstCity);
        EXPECT_TRUE(MusicState::Get().m_bInGameMusicStarted);
        CityAdded(0);
        EXPECT_EQ(Calls(), std::vector<std::string>{}) << "the second city";
        MusicThemes::OnGameViewEntered();
        EXPECT_EQ(Calls(), c.atViewEntered);
        EXPECT_FALSE(MusicState::Get().m_bHold);
    }

    // Entering the game view before any city: the view state and the ambience only.
    MusicThemes::Reset();
    EXPECT_TRUE(MusicState::Get().m_bHold);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Post("Stop_Ingame_Music"), Post("Stop_Map_Ambience")}));
    MusicThemes::OnGameViewEntered();
    EXPECT_EQ(Calls(), enteredQuiet);
    EXPECT_FALSE(MusicState::Get().m_bHold);
}

TEST_F(MusicThemesTest, NewLocalPlayerHearsItsOwnThemeAtOnce)
{
    // The player comes from the event alone; g_game.local stays 0. Era 20 is that of the music
    // player, here observer 0. The vectors are compared in order, so the stop events must come
    // before the new theme.
    LocalPlayerChanged(1);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{Post("Stop_Ingame_Music"), Post("Stop_Silence"), Switch("AUREVANT", 11),
                                        Switch("GAME_LOCATION", 20), Post("Game_Music_Playlist", true)}));
    EXPECT_EQ(KnownAurevants(), (Table{{0xA1, {true, 20}}}));
    LocalPlayerChanged(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{}) << "already known";
    // Without an era entry for the music player the theme plays in the ancient era.
    g_game.observer = 5;
    // Observer 5 is in range and so becomes the music player, but FakePlayerAudioEntry gives -1
    // for it, hence the ancient era.
    LocalPlayerChanged(2);
    EXPECT_EQ(KnownAurevants()[0xA2], std::make_pair(true, Id("ANCIENT_ERA")));
}

TEST_F(MusicThemesTest, EraChangeUpdatesTheEntryAndRestartsTheLocalTheme)
{
    SetKnownAurevants({{0xA0, {false, 20}}, {0xA1, {false, 20}}});
    EraChanged(1, 3);
    EXPECT_EQ(KnownAurevants(), (Table{{0xA0, {false, 20}}, {0xA1, {false, 30}}}));
    EXPECT_EQ(Calls(), std::vector<std::string>{}) << "another player's era";
    // FakeEraAudioId returns -1 for era 9, and the entry keeps its 20 rather than taking the -1.
    EraChanged(0, 9); // an era without a switch value
    EraChanged(2, 3); // an aurevant not known
    EXPECT_EQ(KnownAurevants(), (Table{{0xA0, {false, 20}}, {0xA1, {false, 30}}}));
    EXPECT_EQ(Calls(), std::vector<std::string>{});

    // While the game loads the local entry takes the era, and the music waits.
    MusicState::Get().m_bInGameMusicStarted = true;
    g_game.inGameView = false;
    EraChanged(0, 2);
    EXPECT_EQ(KnownAurevants()[0xA0], std::make_pair(false, 20)) << "the same era changes nothing";
    EraChanged(0, 3);
    EXPECT_EQ(KnownAurevants()[0xA0], std::make_pair(false, 30));
    EXPECT_EQ(Calls(), std::vector<std::string>{}) << "no music outside the game view";
    // Puts the era back by hand. The entry already holds 30, and a second change to era 3 would
    // otherwise be ignored as the same era.
    MusicState::Get().m_KnownAurevants[0xA0].m_iEraState = 20;
    g_game.inGameView = true;
    EraChanged(0, 3);
    // Here the switches are set before the old music stops, the reverse of what a new local player
    // gives. The entry also becomes played, which it did not while the game view was closed.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{Switch("AUREVANT", 10), Switch("GAME_LOCATION", 30), Post("Stop_Ingame_Music"),
                                        Post("Stop_Silence"), Post("Game_Start_Music", true)}));
    EXPECT_EQ(KnownAurevants()[0xA0], std::make_pair(true, 30));

    GameCoreEvent::PlayerDestroyed::Data destroyed;
    Publish<GameCoreEvent::PlayerDestroyed>(destroyed);
    EXPECT_EQ(Calls(), std::vector<std::string>{Post("Notification_Player_Eliminated")});
}

// With three known themes, each run of three must be some order of 10, 11 and 12, and a run may
// not open with the theme that closed the one before: 10, 12, 11 may be followed by 12, 10, 11 but
// not by 11, 10, 12.
TEST_F(MusicThemesTest, CyclePlaysEveryThemeBeforeAnyRepeats)
{
    // Several fixed clocks: each gives one repeatable order, and every order keeps the rules.
    for (const int64_t clock : {1700000000ll, 1700000001ll, 1700000123ll, 42ll})
    {
        SCOPED_TRACE(clock);
        Platform::SetFixedTimeForTests(clock);
        StartEngine(); // drops the callbacks of the last cycle
        MusicState::Get().Initialize();
        MusicState::Get().m_iGameObject = 1;
        SetKnownAurevants({{0xA0, {false, 20}}, {0xA1, {false, 20}}, {0xA2, {false, -1}}});
        CityAdded(0);
        Calls();
        const std::vector<int32_t> themes = NextThemes(9);
        // Must be an ASSERT: the loop below indexes nine elements, and NextThemes returns fewer if
        // the cycle stops.
        ASSERT_EQ(themes.size(), 9u);
        for (size_t round = 0; round < 9; round += 3)
        {
            std::vector<int32_t> played(themes.begin() + round, themes.begin() + round + 3);
            std::sort(played.begin(), played.end());
            EXPECT_EQ(played, (std::vector<int32_t>{10, 11, 12})) << "round " << round / 3;
            // The first round has no theme before it to compare with.
            if (round > 0)
            {
                EXPECT_NE(themes[round], themes[round - 1]) << "a round begins with the theme that ended the last";
            }
        }
        // The same clock gives the same order.
        Platform::SetFixedTimeForTests(clock);
        StartEngine(); // drops the callbacks of the last cycle
        // Everything the first run started from is set up again in the same order, so that the
        // clock alone decides the outcome.
        MusicState::Get().Initialize();
        MusicState::Get().m_iGameObject = 1;
        SetKnownAurevants({{0xA0, {false, 20}}, {0xA1, {false, 20}}, {0xA2, {false, -1}}});
        CityAdded(0);
        Calls();
        EXPECT_EQ(NextThemes(9), themes);
    }
}

// The start music uses theme 10, the local player's own, although only 0xA1 is in the table. From
// then on the table decides: start, silence, theme 11, silence, theme 11. With a single entry the
// rule against repeats gives way, or the cycle would have nothing to play.
TEST_F(MusicThemesTest, CycleOfOneThemeAndItsRecordedCalls)
{
    SetKnownAurevants({{0xA1, {false, 20}}});
    CityAdded(0);
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(FireEndedEvents(), 1u);
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{Switch("AUREVANT", 10), Switch("GAME_LOCATION", 20),
                                                 Post("Game_Start_Music", true), Post("Play_Silence", true),
                                                 Switch("AUREVANT", 11), Switch("GAME_LOCATION", 20),
                                                 Post("Game_Music_Playlist", true), Post("Play_Silence", true)}));
    EXPECT_EQ(NextThemes(4), (std::vector<int32_t>{11, 11, 11, 11}));
    EXPECT_EQ(MusicState::Get().m_uLastTheme, 0xA1u);
}

TEST_F(MusicThemesTest, EmptyTableStopsTheCycleBeforeAnyDraw)
{
    CityAdded(0);
    EXPECT_EQ(FireEndedEvents(), 1u); // the start music ends: the silence
    Calls();
    // A copy of the generator, not a reference. If the cycle drew a number, the two would be out
    // of step and their next values would differ.
    Math::MersenneTwister before = MusicState::Get().m_Random;
    EXPECT_EQ(FireEndedEvents(), 1u); // the silence ends: nothing to pick
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(FireEndedEvents(), 0u);
    // NextUInt advances the state's own generator, so this check comes last.
    EXPECT_EQ(MusicState::Get().m_Random.NextUInt(), before.NextUInt()) << "the generator was drawn";
}

TEST_F(MusicThemesTest, SavedTableReadsBackAndDamageIsRefused)
{
    SetKnownAurevants({{0xA0, {true, 20}}, {0xA2, {false, -1}}});
    Serialization::MemoryOutputStream out(Platform::GetDefaultAllocator(), 64);
    ASSERT_TRUE(MusicThemes::WriteKnownAurevants(out));
    const Platform::MemoryBuffer& buffer = out.GetBuffer();
    const std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.Size());
    // A four-byte count, then nine bytes per entry: four for the aurevant, one for played, four
    // for the era state, low byte first. Two entries make 4 + 2 * 9 = 22 bytes, with -1 stored as
    // four 0xFF. Saved games hold this layout, so a change to it breaks reading them.
    const std::vector<uint8_t> expected = {2, 0, 0,    0, 0xA0, 0, 0, 0,    1,    20,   0,
                                           0, 0, 0xA2, 0, 0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);

    // An entry that is not in the saved block, to show that reading replaces the table instead of
    // adding to it.
    SetKnownAurevants({{0xA5, {false, 1}}});
    Serialization::PackageMemoryStream whole(bytes.data(), bytes.size());
    ASSERT_TRUE(MusicThemes::ReadKnownAurevants(whole));
    EXPECT_EQ(KnownAurevants(), (Table{{0xA0, {true, 20}}, {0xA2, {false, -1}}}));
    EXPECT_TRUE(MusicState::Get().m_bRestored);
    // The read must stop exactly at the end of the table, or whatever follows it in a stream would
    // be read from the wrong place.
    EXPECT_EQ(whole.GetPosition(), bytes.size());

    std::vector<std::vector<uint8_t>> damaged;
    // Every shorter piece of the block, from 0 to 21 bytes, which cuts inside the count, inside an
    // entry and between two entries.
    for (size_t size = 0; size < bytes.size(); ++size)
        damaged.emplace_back(bytes.begin(), bytes.begin() + size);
    // A count of 0xFFFFFFFF with room for one entry only. It is added last because the message
    // check below looks at the last line logged.
    damaged.push_back({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    g_audioLog.clear();
    // The callback set before is kept and put back at the end, so later tests do not log into
    // g_audioLog.
    const Platform::LogEventCallback sink = EXP_SetLogEventCallback(&CaptureAudioLog);
    for (const std::vector<uint8_t>& block : damaged)
    {
        SCOPED_TRACE(block.size());
        // Starts each block with an entry and a cleared flag: a refused read must empty the table,
        // not leave the old or a partly read one, and must not mark the state as restored.
        SetKnownAurevants({{0xA5, {false, 1}}});
        MusicState::Get().m_bRestored = false;
        Serialization::PackageMemoryStream stream(block.data(), block.size());
        EXPECT_FALSE(MusicThemes::ReadKnownAurevants(stream));
        EXPECT_EQ(KnownAurevants(), Table{});
        EXPECT_FALSE(MusicState::Get().m_bRestored);
    }
    EXPECT_EQ(g_audioLog.size(), damaged.size()) << "one line per refused table";
    EXPECT_NE(g_audioLog.back().find(" Known aurevants of the saved game not read: count larger than the block"),
              std::string::npos);

    // The block of a save written before the table existed: no entries.
    const uint8_t empty[4] = {};
    Serialization::PackageMemoryStream old(empty, sizeof empty);
    EXPECT_TRUE(MusicThemes::ReadKnownAurevants(old));
    EXPECT_EQ(KnownAurevants(), Table{});
    EXPECT_TRUE(MusicState::Get().m_bRestored);
    EXPECT_EQ(g_audioLog.size(), damaged.size());
    EXP_SetLogEventCallback(sink);
}
// The cycle runs on the thread that renders audio (the audio update job) while the main thread
// publishes the game's events: the music state's lock keeps them apart (run it under
// ThreadSanitizer), and the cycle keeps going.
TEST_F(MusicThemesTest, CycleOnTheRenderingThreadWhileEventsArrive)
{
    // The table is filled before the renderer starts, since the helper writes it directly.
    SetKnownAurevants({{0xA0, {false, 20}}, {0xA1, {false, 20}}});
    CityAdded(0);
    std::atomic<bool> done{false};
    std::thread renderer([&done] {
        // Renders without pause until done is set; the flag is atomic because the main thread
        // writes it while this loop reads it.
        while (!done.load())
            AK::SoundEngine::RenderAudio();
    });
    // Mixes the events that touch the table: eras of players 0 and 1 change to ids 20 and 30, the
    // local player goes between 2 and 0, and wars bring in players 1 to 3.
    for (int i = 0; i < 100; ++i)
    {
        EraChanged(i % 2, 2 + i % 2);
        LocalPlayerChanged(i % 3 == 0 ? 2 : 0);
        DeclareWar(0, 1 + i % 3);
    }
    // Let the cycle run on its own for a few blocks.
    const std::string playlist = Post("Game_Music_Playlist", true);
    int themes = 0;
    // Waits for five playlist posts, for at most 2000 sleeps of a millisecond or more, so a
    // stalled cycle fails the check below instead of hanging the test.
    for (int wait = 0; wait < 2000 && themes < 5; ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const std::string& line : Calls())
            themes += line == playlist;
    }
    // Must be set before join, which would otherwise never return. The body uses no ASSERT while
    // the thread runs, since leaving the test with a thread not yet joined ends the whole process.
    done = true;
    renderer.join();
    EXPECT_GE(themes, 5);
    // Read after the join, when no other thread uses the table any more.
    EXPECT_EQ(KnownAurevants().count(0xA2), 1u) << "the new local player's aurevant is known";
}
} // namespace MusicThemesTests
