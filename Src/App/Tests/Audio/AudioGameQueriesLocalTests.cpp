// The war test the keyboard light reads, answered from the game's players and the live
// configuration's human slots.
#include "App/Audio/AudioGameQueries.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/UI/AudioGameQueriesLocal.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace AudioGameQueriesLocalTests
{
// Is at war with exactly the ids in its set. War is one-sided here: putting id 1 into a player's
// set does not change what player 1 answers.
class WarDiplomacy final : public GameCoreStubs::Uncounted<GameCore::IPlayerDiplomacy>
{
public:
    bool IsAtWarWith(int32_t other) override { return enemies.count(other) != 0; }
    std::set<int32_t> enemies;
};

// Each flag switches one condition of the war test, and the defaults describe a player who takes
// part fully. The collections are null because these tests give the player no units, cities or
// districts.
class WarPlayer final : public GameCoreStubs::Uncounted<GameCore::IPlayer>
{
public:
    bool IsActive() override { return active; }
    // The pointer leads into this object, so it stays valid only while the player remains in its
    // map.
    GameCore::IPlayerDiplomacy* GetDiplomacy() override { return hasDiplomacy ? &diplomacy : nullptr; }
    bool CountsForMusicThemes() override { return counts; }
    GameCore::ICollection* GetUnits() override { return nullptr; }
    GameCore::ICollection* GetCities() override { return nullptr; }
    GameCore::ICollection* GetDistricts() override { return nullptr; }
    bool active = true;
    bool hasDiplomacy = true;
    bool counts = true;
    WarDiplomacy diplomacy;
};

// Players live in a std::map, whose elements do not move when others are added, so pointers
// already handed out stay valid.
class WarPlayers final : public GameCoreStubs::Uncounted<GameCore::IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    GameCore::IPlayer* GetPlayer(int32_t id) override
    {
        // Looks the id up with find, as operator[] would create the player being asked for and
        // hide the case of a slot without one.
        const auto found = players.find(id);
        return found == players.end() ? nullptr : &found->second;
    }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t id) override { return players.count(id) != 0; }
    std::map<int32_t, WarPlayer> players;
};

class WarGame final : public GameCoreStubs::MapOnlyGame
{
public:
    // The base class is constructed before players and map, so during construction it may only
    // note where they are and must not call them.
    explicit WarGame(int32_t local) : MapOnlyGame(players, map, local) {}
    WarPlayers players;
    GameCoreStubs::EmptyMap map;
};

// Installs the local answers to the audio queries for each test. Tear-down also clears the game
// and the configuration, both global, in case a test ended before doing so.
class LocalPlayerAtWarTest : public ::testing::Test
{
protected:
    void SetUp() override { App::AudioGameQueriesLocal::Install(); }
    void TearDown() override
    {
        GameCore::ClearGameInterfaces();
        App::AudioGameQueriesLocal::Remove();
        GameCoreConfiguration::Get()->Reset();
    }
};

// The first row satisfies every condition and expects war. The others each spoil one condition and
// expect none, so a failing row names the condition that is no longer tested.
TEST_F(LocalPlayerAtWarTest, WarCountsOnlyWithACountedHumanPlayerOfTheGame)
{
    // Local player 0 at war with player 1 unless a case changes one thing.
    struct Case
    {
        const char* what;
        int32_t local;
        bool localActive;
        bool localDiplomacy;
        int32_t enemySlotStatus;
        bool enemyExists;
        bool enemyCounts;
        bool atWar;
    };
    // In the last row the local id is 64, and the loop below creates a player 64 who is at war.
    // The refusal must therefore come from the id itself and not from a missing player.
    const Case cases[] = {
        {"human enemy", 0, true, true, SS_TAKEN, true, true, true},
        {"computer enemy", 0, true, true, SS_COMPUTER, true, true, false},
        {"enemy the library does not count", 0, true, true, SS_TAKEN, true, false, false},
        {"enemy slot without a player", 0, true, true, SS_TAKEN, false, true, false},
        {"local player out of the game", 0, false, true, SS_TAKEN, true, true, false},
        {"local player without diplomacy", 0, true, false, SS_TAKEN, true, true, false},
        {"no local player", -1, true, true, SS_TAKEN, true, true, false},
        {"local id past the slots", 64, true, true, SS_TAKEN, true, true, false},
    };
    for (const Case& c : cases)
    {
        GameCoreConfiguration& configuration = *GameCoreConfiguration::Get();
        // Clears the slot states of the case before.
        configuration.Reset();
        configuration.GetPlayer(0)->SetSlotStatus(SS_TAKEN);
        configuration.GetPlayer(1)->SetSlotStatus(c.enemySlotStatus);
        configuration.GetPlayer(2)->SetSlotStatus(SS_TAKEN);

        WarGame game(c.local);
        // Player 1 is left out on purpose: only the enemyExists branch below creates it. Player 2
        // is human too and at war with player 1, which must not matter when there is no local
        // player.
        for (const int32_t id : {0, 2, 64})
        {
            WarPlayer& player = game.players.players[id];
            player.diplomacy.enemies = {1};
        }
        game.players.players[0].active = c.localActive;
        game.players.players[0].hasDiplomacy = c.localDiplomacy;
        // Copied only after the flags above are set, so player 64 matches player 0 in everything
        // but the id.
        game.players.players[64] = game.players.players[0];
        if (c.enemyExists)
            game.players.players[1].counts = c.enemyCounts;
        GameCore::SetGameInterfaces(&game);
        EXPECT_EQ(GameAudio::QueryLocalPlayerAtWar(), c.atWar) << c.what;
        // The game is a local object, so the global pointer to it has to be cleared before this
        // iteration ends.
        GameCore::ClearGameInterfaces();
    }
}

// Three human slots, with local player 0 first at war with nobody among them and then with the
// last.
TEST_F(LocalPlayerAtWarTest, PeaceWithEveryHumanIsNoWar)
{
    GameCoreConfiguration& configuration = *GameCoreConfiguration::Get();
    for (const int32_t slot : {0, 1, 2})
        configuration.GetPlayer(slot)->SetSlotStatus(SS_TAKEN);
    WarGame game(0);
    // Indexing creates the player with the default flags: active, with diplomacy and counted.
    game.players.players[1];
    game.players.players[2];
    // The set of enemies is not empty, so the answer must come from matching it against the human
    // slots.
    game.players.players[0].diplomacy.enemies = {5}; // a player no slot names
    GameCore::SetGameInterfaces(&game);
    EXPECT_FALSE(GameAudio::QueryLocalPlayerAtWar());
    // Player 1 remains at peace, so a search that stopped at the first human opponent would still
    // answer no.
    game.players.players[0].diplomacy.enemies.insert(2);
    EXPECT_TRUE(GameAudio::QueryLocalPlayerAtWar()) << "the last human slot is searched too";
    GameCore::ClearGameInterfaces();
}
} // namespace AudioGameQueriesLocalTests
