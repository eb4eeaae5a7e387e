/*
 * Plays whole game sessions against a fake online service and checks which records go out, in
 * which order and with which values. The fixture creates the client object, configures a hotseat
 * game and fills the tables; each test then adjusts them, calls StartGame and invokes the
 * listeners directly, usually OnPostLoadBegin first, since it sets up the session state. That
 * state lives in the client object and decides what later calls send. The tests also follow the
 * option texts kept in m_store.
 */
#include "GameTelemetryTestSupport.h"

#include "App/Online/Game/GameSessionTelemetry.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "Events/Systems/SerialPayloads.h"
#include "Events/Tests/EventsTestSupport.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <algorithm>

namespace OnlineGameTest
{
namespace
{
namespace PX = App::OmbrelLive::Telemetry::PlayerExperience;

// Adds a client object, an options store and a configured game to the telemetry fixture. It does
// not call StartGame in its own SetUp code, so each test can still change the tables before the
// context is built.
class GameSessionTest : public GameTelemetryTest
{
protected:
    void SetUp() override
    {
        GameTelemetryTest::SetUp();
        EventsTest::EnsureRegistered();
        // The fake service has to be in place before CreateAndStart below, so that the client
        // starts against it.
        OmbrelLive::FakeOmbrelLive::Install();
        // Reports success with an empty list, which keeps the result independent of the network
        // adapters of the machine running the test.
        OmbrelLiveClient::SetAdapterSourceForTests([](std::vector<OmbrelLive::HostAdapterInfo>& adapters) {
            adapters.clear();
            return true;
        });
        OmbrelLiveClient::CreateAndStart(0);
        // Both options start as empty text, so a test can tell an untouched option from a written
        // one.
        m_store.AddString("Debug", "EndGameState", "", "End game state.");
        m_store.AddString("Debug", "TutorialState", "", "Tutorial state.");
        PX::SetOptionsStore(&m_store);
        // The configured game: names through the type-name lookup of the fake game.
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        // 92 and 93 are type indexes whose names are put into the fake's table below; the records
        // show the names, not the numbers.
        configuration->SetGameSpeedType(92);
        configuration->SetHandicapType(90);
        configuration->SetGameMode(ConfigKey::HOTSEAT);
        configuration->GetMapConfiguration().SetMapSize(93);
        configuration->GetMapConfiguration().SetScript(u"Continents.lua");
        configuration->GetGameMap()->SetString(ConfigKey::RULESET, "RULESET_TEST");
        m_game.typeNames[92] = "GAMESPEED_TEST";
        m_game.typeNames[93] = "MAPSIZE_TEST";
        FillFigures();
    }
    void TearDown() override
    {
        // Undoes SetUp from the inside out: the client goes first, while the fake service it was
        // started against is still installed. The options store is detached because m_store is
        // destroyed with the fixture, and the base class is taken down last.
        OmbrelLiveClient::Shutdown();
        OmbrelLive::FakeOmbrelLive::Uninstall();
        OmbrelLiveClient::SetAdapterSourceForTests(nullptr);
        PX::SetOptionsStore(nullptr);
        GameTelemetryTest::TearDown();
    }

    // Figures chosen so each progression value is told apart from its neighbours.
    void FillFigures()
    {
        PlayerTable& first = m_game.players[0];
        first.score = 321;
        // In 24.8 these are 1.5 gold, 2.25 science, 3.0625 culture and -1.5 faith per turn; the
        // negative one shows that the sign survives the conversion.
        first.yields = {{2, 0x180}, {3, 0x240}, {4, 0x310}, {5, -0x180}};
        // The balances 0x1000 and 0x0840 are 16 and 8.25.
        first.gold = 0x1000;
        first.faith = 0x0840;
        // Two cities, so that sums show: food 2 + 1 = 3, production 3 + 0.5 = 3.5, districts 1 + 2
        // = 3, population 4 + 2 = 6. Only city 5 has a queue, and it is producing unit 71.
        first.cities = {{5, 4, 0x200, 0x300, 1, true, -1, 71, -1, -1}, {6, 2, 0x100, 0x080, 2, false}};
        first.techsKnown = {1, 0, 1, 1};
        first.research = {31};
        first.civicsKnown = {0, 1};
        first.civicInProgress = 30;
        // Three envoys of its own and the two that player 1 holds towards player 0 make the total
        // of 5.
        first.envoys = 3;
        m_game.players[1].envoysTowards = {{0, 2}};
        // Built is 3 and combats 5; lost 1 and destroyed 0.5 are reported as one sum, 1.5. The
        // statistics left out here are expected as 0.
        m_game.statistics = {{GameCore::kStatCitiesBuilt, 0x300},
                             {GameCore::kStatCitiesLost, 0x100},
                             {GameCore::kStatCitiesDestroyed, 0x080},
                             {GameCore::kStatCombats, 0x500}};
        // Player 0 owns plots 0, 1 and 3, so its land is 3. Plots 0 and 3 of those are improved,
        // which gives 2; plot 2 is improved as well but belongs to player 1.
        m_game.plotOwners = {0, 0, 1, 0, -1};
        m_game.plotImproved = {true, false, true, true, false};
    }

    // Makes the configured game a tutorial by entering the tutorial's mod id in its list of
    // enabled mods. It must run before OnPostLoadBegin, which is where the session learns of it.
    void MarkTutorial()
    {
        Data::TypedVariantMap& game = *GameCoreConfiguration::Get()->GetGameMap();
        auto* list = new Data::TypedVariantVector(game.GetManager());
        auto* record = new Data::TypedVariantMap(game.GetManager());
        record->SetString(ConfigKey::MOD_ID, OnlineGame::kTutorialModId);
        // A passing container: storing the record in it yields the variant that Append takes.
        Data::TypedVariantMap holder(game.GetManager());
        list->Append(*holder.SetMap(0, record));
        game.SetVector(ConfigKey::ENABLED_MODS, list);
    }

    // Refers to the live state inside the client object, so it can be used only while a client
    // exists.
    static GameSessionState& State() { return AppOmbrelLiveClient::Get()->GetGameSession(); }
    static const Telemetry::EventRecord* Find(const char* name)
    {
        for (const Telemetry::EventRecord& record : Captured())
            if (std::strcmp(record.eventName, name) == 0)
                return &record;
        return nullptr;
    }
    // A missing option reads as empty text, which keeps the comparisons free of null checks.
    std::string Option(const char* key) const
    {
        const char* text = m_store.GetString(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId(key));
        return text ? text : "";
    }
    // Lent to the player-experience code by pointer from SetUp until TearDown.
    AppHost::Config m_store;
};

// Players 0 to 4 take part and player 5 is a city state, so five start records go out, followed by
// one for the game. Players 0 and 2 count as people and 1, 3 and 4 as computers, hence
// numberOfPlayers=2 and numberOfAIPlayers=3.
TEST_F(GameSessionTest, ANewHotseatGameSendsOneStartPerParticipantAndTheGame)
{
    SetPlayer(2, SS_TAKEN, "AUREVANT_EAST", "LEADER_EAST", 91);
    SetPlayer(3, SS_COMPUTER, "AUREVANT_WEST", "LEADER_WEST", 91);
    SetPlayer(4, SS_COMPUTER, "AUREVANT_HILL", "LEADER_HILL", 91);
    SetPlayer(5, SS_COMPUTER, "AUREVANT_TOWN", "LEADER_TOWN", 91, "AUREVANT_LEVEL_CITY_STATE");
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"GameStartPlayers", "GameStartPlayers", "GameStartPlayers",
                                                 "GameStartPlayers", "GameStartPlayers", "GameStart"}));
    // Generated at load and not predictable, so only its length is checked; the value itself is
    // then used to build the expected texts.
    const std::string savegameId = State().savegameId;
    EXPECT_EQ(savegameId.size(), 32u);
    EXPECT_NE(State().gameStartTime, 0u);
    EXPECT_TRUE(AppOmbrelLiveClient::Get()->IsFirstTurnEndSubscribed());
    ASSERT_EQ(Captured().size(), 6u);
    const std::string guid = GameCoreConfiguration::Get()->GetGameGuid();
    // Records follow player order, so index 1 is player 1, whose id is padded with zeros to 32
    // digits.
    EXPECT_EQ(Describe(Captured()[1]), "GameStartPlayers/Event/8 gameSessionId=\"" + guid + "\" savegameId=\"" +
                                           savegameId +
                                           "\" playerId=\"00000000000000000000000000000001\" "
                                           "aurevantSelected=\"AUREVANT_SOUTH\" leaderSelected=\"LEADER_SOUTH\" "
                                           "gameDifficulty=\"DIFFICULTY_TEST_EASY\" slotStatus=\"SS_COMPUTER\" |");
    // The game's own record comes last. Its leader and difficulty are those of player 0, the local
    // player.
    EXPECT_EQ(Describe(Captured()[5]),
              "GameStart/Event/8 gameSessionId=\"" + guid + "\" savegameId=\"" + savegameId +
                  "\" mapType=\"Continents.lua\" mapSize=\"MAPSIZE_TEST\" gameDifficulty=\"DIFFICULTY_TEST_HARD\" "
                  "gameSpeed=\"GAMESPEED_TEST\" scenario=\"RULESET_TEST\" aurevantSelected=\"AUREVANT_NORTH\" "
                  "leaderSelected=\"LEADER_NORTH\" numberOfPlayers=2u numberOfAIPlayers=3u gameType=\"HOTSEAT\" |");
    // The local player's id is the publisher account's (an SDK never logged on says "undef").
    EXPECT_STREQ(Captured()[0].FindValue("playerId")->value, "undef");
    // A new non-tutorial game advances the tutorial state (from nothing: no valid level).
    EXPECT_EQ(Option("TutorialState"), std::to_string(PX::HashName("INVALID_VALUE")));
}

// Loads twice in one client: first a new game, then a saved one. The second load must renew the
// state without reporting a start.
TEST_F(GameSessionTest, ALoadedGameResetsTheStateButSendsNoStart)
{
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    const std::string first = State().savegameId;
    // Brings the subscription and the end flag into the states a finished game could leave, so
    // that the checks below show what the load does to each: the flag is cleared and the
    // subscription is not renewed.
    AppOmbrelLiveClient::Get()->UnsubscribeFirstTurnEnd();
    State().gameEndSent = true;
    const std::string tutorialState = Option("TutorialState");
    Captured().clear();
    GameCoreConfiguration::Get()->SetSavedGame(true);
    OnlineGame::OnPostLoadBegin(nullptr);
    EXPECT_TRUE(Captured().empty());
    EXPECT_FALSE(AppOmbrelLiveClient::Get()->IsFirstTurnEndSubscribed());
    // A loaded game gets an id of its own, so its records don't mix with those of the session
    // before.
    EXPECT_NE(State().savegameId, first);
    EXPECT_FALSE(State().gameEndSent);
    EXPECT_EQ(Option("TutorialState"), tutorialState) << "a loaded game does not advance the tutorial state";
}

// The first turn's record needs a production choice. While the player has no city the listener
// sends nothing and stays subscribed, so that a later turn end can try again; once it has sent, it
// unsubscribes.
TEST_F(GameSessionTest, FirstTurnWaitsForACityWithAQueue)
{
    PlayerTable& local = m_game.players[0];
    // A copy, not a reference, because the original is emptied on the next line.
    const auto cities = local.cities;
    local.cities.clear();
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    Captured().clear();
    OnlineGame::OnFirstTurnEnd(Payload().Int(4, 1).bytes);
    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(AppOmbrelLiveClient::Get()->IsFirstTurnEndSubscribed());

    // The city fakes are made when the context is built, so putting the cities back shows only
    // after the StartGame below.
    local.cities = cities;
    m_game.turn = 3;
    StartGame();
    // The payload says turn 2 while the game is already at 3: Turn comes from the payload and
    // CurrentTurn from the game. The choices are research 31, civic 30 and unit 71.
    OnlineGame::OnFirstTurnEnd(Payload().Int(4, 2).bytes);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Describe(Captured()[0]), "FirstTurn/App/4 SaveGameID=\"" + GameCoreConfiguration::Get()->GetGameGuid() +
                                           "\" Session=43981u PlayerID=0 Turn=2 TechChoice=\"TECH_POTTERY\" "
                                           "CivicChoice=\"CIVIC_CODE\" ProdChoice=\"UNIT_SCOUT\" | CurrentTurn=3");
    EXPECT_FALSE(AppOmbrelLiveClient::Get()->IsFirstTurnEndSubscribed());
}

TEST_F(GameSessionTest, ProgressionHoldsFortyValuesInOrder)
{
    // Player 1 is a second person, not the local player: its record is the "AI" one.
    m_game.players[1].human = true;
    m_game.players[1].major = true;
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    Captured().clear();
    OnlineGame::SendProgression(false);
    ASSERT_EQ(Names(), (std::vector<std::string>{"PlayerProgression", "AIProgression"}));
    const Telemetry::EventRecord& local = Captured()[0];
    int values = 0;
    // Starts behind the key slots, so CurrentTurn is not among the 40 counted.
    for (int32_t i = Telemetry::EventRecord::kKeySlots; i < Telemetry::EventRecord::kSlots; ++i)
        values += local.slots[i].type != Telemetry::EventRecord::kFree;
    EXPECT_EQ(values, 40);
    // Compares the whole text, so order, number types and conversions are fixed together. The
    // figures follow from FillFigures; a "u" marks unsigned values and an "f" floating ones.
    EXPECT_EQ(Describe(local),
              "PlayerProgression/Event/8 gameSessionId=\"" + GameCoreConfiguration::Get()->GetGameGuid() +
                  "\" savegameId=\"" + State().savegameId +
                  "\" playerId=\"undef\" playerType=\"HUMAN\" "
                  "sessionStartTime=" +
                  std::to_string(State().gameStartTime) +
                  "u isCompleted=0u victoryType=\"\" "
                  "numberOfTurns=7u eraReached=\"ERA_ANCIENT\" numberOfCitiesBuilt=3f numberOfCitiesCaptured=0f "
                  "numberOfCitiesLostOrDestroyed=1.5f numberOfDistrictsBuilt=0f numberOfWondersBuilt=0f "
                  "numberOfBuildingsBuilt=0f numberOfWarsDeclared=0f numberOfWarsAgainstPlayer=0f "
                  "numberOfKnownTechs=3f numberOfKnownCivics=1f numberOfCombats=5f numberOfPlayerUnitsDestroyed=0f "
                  "numberOfReligionsFounded=0f numberOfPantheonsFounded=0f culturePerTurn=3.0625f "
                  "faithPerTurn=-1.5f foodPerTurn=3f goldPerTurn=1.5f greatPeopleEarned=0f improvedTiles=2f "
                  "militaryMight=1f numberOfCities=2f numberOfSpecialtyDistricts=3f population=6f "
                  "productionPerTurn=3.5f sciencePerTurn=2.25f score=321f totalEnvoysEarned=5f totalFaith=8.25f "
                  "totalGold=16f totalLand=3f | CurrentTurn=7");
    EXPECT_STREQ(Captured()[1].FindValue("playerType")->value, "HUMAN");
    EXPECT_STREQ(Captured()[1].FindValue("playerId")->value, "00000000000000000000000000000001");
}

// Of the rows, those with type 1 and options 0 report whatever the result; options 4 or type 3
// silence the save. The names differ from those sent at a turn's beginning.
TEST_F(GameSessionTest, SavesAndTurnsGateProgression)
{
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    struct Case
    {
        int32_t result, type, options;
        std::vector<std::string> names;
    } const cases[] = {
        {0, 1, 0, {"SaveGameProgression", "AISaveGameProgression"}},
        {-3, 1, 0, {"SaveGameProgression", "AISaveGameProgression"}}, // a failed save still reports
        {0, 1, 4, {}},
        {0, 3, 0, {}},
    };
    for (const Case& c : cases)
    {
        Captured().clear();
        SerialEvent::SaveCompleteData save{c.result, c.type, c.options};
        OnlineGame::OnSaveComplete(&save);
        EXPECT_EQ(Names(), c.names) << c.type << " " << c.options;
    }
    // A player missing one of its interfaces is skipped.
    m_game.players[1].noReligion = true;
    StartGame();
    Captured().clear();
    OnlineGame::OnTurnBegin(nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"PlayerProgression"});
}

// A victory sends its three records each time it is announced, while leaving the game sends an end
// only if none went out before.
TEST_F(GameSessionTest, VictoryEndsTheGameEveryTimeAndClosingOnce)
{
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    Captured().clear();
    // The winner is at offset 4 and the victory type at offset 8.
    OnlineGame::OnPlayerVictory(Payload().Int(4, 0).Int(8, 95).bytes);
    ASSERT_EQ(Names(), (std::vector<std::string>{"GameEnd", "GameEndProgression", "AIGameEndProgression"}));
    EXPECT_STREQ(Captured()[0].FindValue("victoryType")->value, "VICTORY_TEST");
    EXPECT_EQ(Captured()[0].GetUInt64("winningPlayerId"), 0u);
    EXPECT_STREQ(Captured()[1].FindValue("victoryType")->value, "VICTORY_TEST");
    // Only the winner's progression names the victory; the other player's leaves it empty.
    EXPECT_STREQ(Captured()[2].FindValue("victoryType")->value, "");
    // The local player's difficulty becomes the end-game state (it held no hard one).
    EXPECT_EQ(Option("EndGameState"), std::to_string(PX::HashName("DIFFICULTY_TEST_HARD")));

    Captured().clear();
    OnlineGame::OnPlayerVictory(Payload().Int(4, 1).Int(8, 95).bytes);
    EXPECT_EQ(Names().size(), 3u) << "a second victory sends again";
    Captured().clear();
    // Both ways out are tried in turn, and neither may add another end record.
    OnlineGame::OnExitToMainMenu(nullptr);
    OnlineGame::OnUserConfirmedClose(nullptr);
    EXPECT_TRUE(Captured().empty()) << "the end was sent already";
}

// A tutorial is reported by a single record at its end: no start at load and no progression at a
// turn's beginning. The flag that selects this is set during OnPostLoadBegin.
TEST_F(GameSessionTest, TheTutorialSendsItsOwnRecordAndNoProgression)
{
    MarkTutorial();
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(State().isTutorial);
    OnlineGame::OnTurnBegin(nullptr);
    EXPECT_TRUE(Captured().empty());
    // Closing the program ends the tutorial unfinished: exitingToDesktop is 1 and isCompleted 0.
    OnlineGame::OnUserConfirmedClose(nullptr);
    ASSERT_EQ(Names(), std::vector<std::string>{"Tutorial"});
    EXPECT_EQ(Captured()[0].GetUInt64("exitingToDesktop"), 1u);
    EXPECT_EQ(Captured()[0].GetUInt64("isCompleted"), 0u);

    // A fresh load begins a new session, since the closing above has already ended the first. This
    // time a victory ends it, which counts as completed and moves the tutorial option on.
    OnlineGame::OnPostLoadBegin(nullptr);
    Captured().clear();
    OnlineGame::OnPlayerVictory(Payload().Int(4, 0).Int(8, 95).bytes);
    ASSERT_EQ(Names(), std::vector<std::string>{"Tutorial"});
    EXPECT_EQ(Captured()[0].GetUInt64("isCompleted"), 1u);
    EXPECT_EQ(Option("TutorialState"), std::to_string(PX::HashName("COMPLETE_00_TUTORIAL")));
}

// Two over-long texts with different outcomes: the player's type name is shortened and still sent,
// whereas the script name makes the whole game record drop out.
TEST_F(GameSessionTest, HugeTextsFromTheConfigurationAreCutOrLeaveTheRecordOut)
{
    const std::string huge(4096, 'n');
    GameCoreConfiguration::Get()->GetPlayer(0)->GetMap()->SetString(ConfigKey::AUREVANT_TYPE_NAME, huge.c_str());
    const std::u16string hugeScript(4096, u's');
    GameCoreConfiguration::Get()->GetMapConfiguration().SetScript(hugeScript.c_str());
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    // A script that does not fit its 255 characters is no script: no "GameStart".
    EXPECT_EQ(Names(), (std::vector<std::string>{"GameStartPlayers", "GameStartPlayers"}));
    ASSERT_FALSE(Captured().empty());
    // Cut to 254 of the 4096 characters, and still the beginning of the original.
    EXPECT_EQ(std::string(Captured()[0].FindValue("aurevantSelected")->value), huge.substr(0, 254));
    // A missing game record doesn't stop the rest of the load: the first-turn listener is
    // subscribed all the same.
    EXPECT_TRUE(AppOmbrelLiveClient::Get()->IsFirstTurnEndSubscribed());
}

// The game itself runs and is fully configured, so the absent client is the only reason for
// silence. The listeners must check for it before touching the session state. TearDown then calls
// Shutdown a second time with no client left.
TEST_F(GameSessionTest, WithoutAClientObjectNothingHappens)
{
    OmbrelLiveClient::Shutdown();
    StartGame();
    OnlineGame::OnPostLoadBegin(nullptr);
    OnlineGame::OnPlayerVictory(Payload().Int(4, 0).Int(8, 95).bytes);
    OnlineGame::SendProgression(false);
    EXPECT_TRUE(Captured().empty());
}
} // namespace
} // namespace OnlineGameTest
