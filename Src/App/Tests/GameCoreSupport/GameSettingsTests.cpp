/*
 * Checks what a game configuration holds and reports after its setters, its defaults and its mod
 * and slot operations run. The fixture builds real localization, database and mod framework state,
 * then replaces the clock, the GUID source and the options store with fixed ones, so that seeds,
 * ids and names come out the same on each run. Tests then drive a GameCoreConfiguration and read
 * results back through its getters, its raw variant maps, the recorded events or the log. Many
 * tests are tables of cases, and some tables reuse one configuration, so their row order matters.
 * The slot tests describe 64 seats as short letter strings, written by one helper and read back by
 * another.
 */
#include "ConfigurationEventRecorder.h"
#include "GameCoreTestSupport.h"
#include "NetworkServicesDouble.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModListJson.h"
#include "App/Modding/ModdingLocalizedTextService.h"
#include "App/Modding/ModdingMetaData.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Localization/Localization.h"
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"
#include "Modding/Tests/ModFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace GameSettingsTests
{

using GameCoreTest::ConfigurationEvent;
using namespace ConfigurationKeys;

// Being constexpr, this can fill constant tables as well as ordinary expressions. Expected type
// ids are written as hashed names here, so a test compares the stored number with the name it
// should come from.
constexpr uint32_t Hash(const char* name)
{
    return GameCore::MakeHashConstexpr(name);
}

// 2024-01-01T00:00:00Z in 100-ns units since 1601.
constexpr int64_t kFixedClock = 133485408000000000ll;
// The seeds expected below come from this value. Its low 32 bits are 0x7689C000, which is the game
// sync seed, and the map seed is that number plus one, 0x7689C001.
int64_t FixedClock()
{
    return kFixedClock;
}

// Fills the bytes with 0 to 15 so that the byte order of the printed id is visible. The expected
// text 07060504030201000f0e0d0c0b0a0908 shows each half of eight bytes printed backwards: 7 down
// to 0, then 15 down to 8.
void CountingGuid(uint8_t bytes[16])
{
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i);
}

// The store source is a plain function pointer and cannot carry a fixture object, so the current
// fixture's options are reached through this global. It is set in SetUp and cleared in TearDown,
// and must not outlive the fixture it points into.
AppHost::Config* g_pOptions = nullptr;
AppHost::Config* TestOptions()
{
    return g_pOptions;
}

// Building a std::string from a null pointer is undefined, so null becomes a visible marker. A
// getter that returns null then fails a comparison with readable text, and null stays distinct
// from an empty string.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

// Returns the stored type tag rather than the value, since a number alone cannot tell a Bool 0
// from an Int32 0 or from a missing entry. A key that is absent reads as dvt_None, which the
// DISABLE_SAVING row relies on.
uint16_t KindOf(const Data::TypedVariantMap* map, uint32_t key)
{
    return Cell(map, key).m_eType;
}

// The live-like configuration over the shipped texts, a fixed clock, fixed GUID bytes, a
// modding framework and an options store.
class GameSettingsTest : public GameCoreTest::GameCoreFixture
{
protected:
    // The ASSERT lines leave this method at the first failure. GoogleTest then skips the test body
    // but still calls TearDown, so the pointers must start as null and the cleanup must cope with
    // a half-built fixture.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The path is taken relative to the folder of the library under test, not the working
        // directory. lexically_normal folds the ".." parts as text, without looking at the disk.
        const std::string database =
            (std::filesystem::path(AUREVANT6_PATH).parent_path() / "../../Assets/Text/Localization.sqlite")
                .lexically_normal()
                .string();
        ASSERT_TRUE(Database::Initialize());
        m_pConnection = Database::CreateConnection(database.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pConnection, nullptr);
        // Localization reads through the connection opened above, so the connection has to exist
        // first and stay open until Localization::Shutdown.
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_pConnection, "en_US", false, nullptr));
        GameCoreConfiguration::SetClockForTests(&FixedClock);
        GameCoreConfiguration::SetGuidSourceForTests(&CountingGuid);
        // A real framework over a fresh mods database, started from the shipped bootstrap.
        const std::string bootstrapPath =
            (std::filesystem::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Modding.sqlite")
                .lexically_normal()
                .string();
        m_pBootstrap = Database::CreateConnection(bootstrapPath.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pBootstrap, nullptr);
        m_pFramework = new Modding::Framework();
        // The bootstrap is opened read-only and the framework works on its own Mods.sqlite under
        // m_Home, so mods installed by a test do not end up in the shipped database.
        ASSERT_TRUE(m_pFramework->Initialize(m_pBootstrap, (m_Home + "/Mods.sqlite").c_str()));
        AppModdingFramework::SetFrameworkForTests(m_pFramework);
        // The dirty flag is global to AppModdingFramework, not part of a configuration. It is
        // cleared here and again in TearDown so that a later check for "dirty" reflects the
        // current test alone.
        AppModdingFramework::ClearConfigurationDirty();
        // The options are declared before the store is handed out through TestOptions, so a reader
        // that asks for the store finds the user options already in place.
        UserConfiguration::DeclareUserOptions(m_Options);
        g_pOptions = &m_Options;
        UserConfiguration::SetStoreSourceForTests(&TestOptions);
        m_pNetwork = std::make_unique<GameCoreTest::NetworkServicesDouble>();
    }
    void TearDown() override
    {
        // Cleanup detaches before it destroys. The store source and the framework are taken out of
        // the global hooks before the objects behind them go away, and each database connection is
        // released after its user has been deleted or shut down, with Database::Shutdown following
        // both.
        m_pNetwork.reset();
        UserConfiguration::SetStoreSourceForTests(nullptr);
        g_pOptions = nullptr;
        AppModdingFramework::SetFrameworkForTests(nullptr);
        AppModdingFramework::ClearConfigurationDirty();
        // Deleting null is harmless, so this needs no check, while the Release calls below are
        // member calls and do. The bootstrap connection was given to the framework at Initialize,
        // so it is released after the framework is gone.
        delete m_pFramework;
        if (m_pBootstrap)
            m_pBootstrap->Release();
        GameCoreConfiguration::SetClockForTests(nullptr);
        GameCoreConfiguration::SetGuidSourceForTests(nullptr);
        Localization::Shutdown();
        if (m_pConnection)
            m_pConnection->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    // Stores an installed mod; its row id, or 0.
    uint32_t InstallMod(const char* modId, bool enabled)
    {
        ModdingTests::FixtureMod mod;
        // The mod id is part of the path, so two mods installed by one test get different metadata
        // files as long as their ids differ.
        mod.metadataPath = m_Home + "/Mods/" + modId + "/" + modId + ".modinfo";
        mod.modId = modId;
        mod.enabled = enabled;
        return ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), mod).modRowId;
    }

    Database::IDatabaseConnection1* m_pConnection = nullptr;
    Database::IDatabaseConnection1* m_pBootstrap = nullptr;
    Modding::Framework* m_pFramework = nullptr;
    AppHost::Config m_Options;
    std::unique_ptr<GameCoreTest::NetworkServicesDouble> m_pNetwork;
};

TEST_F(GameSettingsTest, DefaultsOfEachMode)
{
    struct ModeCase
    {
        const char* name;
        uint32_t mode;
        uint32_t speed;
        const char* speedName;
        const char* script;
    };
    // Single player differs from the two multiplayer modes in speed and map script. The remaining
    // expected values in the tables below are shared by the three modes.
    const ModeCase modes[] = {
        {"single player", ConfigKey::SINGLEPLAYER, Hash("GAMESPEED_STANDARD"), "{\"LOC_GAMESPEED_STANDARD_NAME\":[]}",
         "Continents.lua"},
        {"hot seat", ConfigKey::HOTSEAT, Hash("GAMESPEED_ONLINE"), "{\"LOC_GAMESPEED_ONLINE_NAME\":[]}", "Pangaea.lua"},
        {"LAN", ConfigKey::LAN, Hash("GAMESPEED_ONLINE"), "{\"LOC_GAMESPEED_ONLINE_NAME\":[]}", "Pangaea.lua"},
    };
    // Subscribed once: the recorder stays subscribed for the test.
    GameCoreTest::ConfigurationEventRecorder recorder;
    for (const ModeCase& m : modes)
    {
        SCOPED_TRACE(m.name);
        GameCoreConfiguration configuration;
        // Puts in a key that the defaults do not write. The table below expects it as dvt_None
        // afterwards, which shows that SetDefaults starts from an emptied map rather than writing
        // over the old one.
        configuration.GetGameMap()->SetBool(ConfigKey::DISABLE_SAVING, true);
        // Drops the events caused by the setup line above and by earlier modes, so the later
        // comparison sees what SetDefaults sends and nothing older.
        recorder.Take();
        configuration.SetDefaults(m.mode);

        const Data::TypedVariantMap* game = configuration.GetGameMap();
        const Data::TypedVariantMap* map = configuration.GetMapConfiguration().GetMap();
        struct KeyCase
        {
            const char* key;
            const Data::TypedVariantMap* map;
            uint32_t hash;
            uint16_t kind;
            // Numbers of each kind are compared as unsigned 32-bit values. A Bool false is
            // expected as 0, and the handicap is kept as Int32 in the map but compared by its bit
            // pattern, which is above the signed range.
            uint32_t value;
        };
        const KeyCase keys[] = {
            {"GAME_MODE", game, ConfigKey::GAME_MODE, Data::dvt_UInt32, m.mode},
            {"GAME_SPEED_TYPE", game, ConfigKey::GAME_SPEED_TYPE, Data::dvt_UInt32, m.speed},
            {"CALENDAR_TYPE", game, ConfigKey::CALENDAR_TYPE, Data::dvt_Int32, 0},
            {"GAME_START_ERA", game, ConfigKey::GAME_START_ERA, Data::dvt_UInt32, Hash("ERA_ANCIENT")},
            {"GAME_SYNC_RANDOM_SEED", game, ConfigKey::GAME_SYNC_RANDOM_SEED, Data::dvt_UInt32, 0x7689C000u},
            {"SAVED_GAME", game, ConfigKey::SAVED_GAME, Data::dvt_Bool, 0},
            {"GAME_STATE", game, ConfigKey::GAME_STATE, Data::dvt_UInt32, ConfigKey::GAMESTATE_PREGAME},
            {"TURN_TIMER_TYPE", game, ConfigKey::TURN_TIMER_TYPE, Data::dvt_Int32, ConfigKey::TURNTIMER_NONE},
            {"TURN_TIMER_TIME", game, ConfigKey::TURN_TIMER_TIME, Data::dvt_Int32, 180},
            {"GAME_HANDICAP", game, ConfigKey::GAME_HANDICAP, Data::dvt_Int32, 0xf54624afu},
            {"GAME_PAUSED", game, ConfigKey::GAME_PAUSED, Data::dvt_Bool, 0},
            {"PRIVATE_GAME", game, ConfigKey::PRIVATE_GAME, Data::dvt_Bool, 0},
            {"DISABLE_SAVING", game, ConfigKey::DISABLE_SAVING, Data::dvt_None, 0},
            {"MAP_SIZE", map, ConfigKey::MAP_SIZE, Data::dvt_UInt32, Hash("MAPSIZE_SMALL")},
            {"MAP_MIN_MAJOR_PLAYERS", map, ConfigKey::MAP_MIN_MAJOR_PLAYERS, Data::dvt_UInt32, 2},
            {"MAP_MAX_MAJOR_PLAYERS", map, ConfigKey::MAP_MAX_MAJOR_PLAYERS, Data::dvt_UInt32, 10},
            {"IS_RANDOM_MAP_SIZE", map, ConfigKey::IS_RANDOM_MAP_SIZE, Data::dvt_Bool, 0},
            {"IS_RANDOM_MAP_SCRIPT", map, ConfigKey::IS_RANDOM_MAP_SCRIPT, Data::dvt_Bool, 0},
            {"RANDOM_SEED", map, ConfigKey::RANDOM_SEED, Data::dvt_UInt32, 0x7689C001u},
        };
        for (const KeyCase& k : keys)
        {
            // Kind and value are checked separately. A missing key would still pass a value check
            // for 0, so the rows that expect 0 depend on the kind check to prove that the entry
            // exists.
            EXPECT_EQ(KindOf(k.map, k.hash), k.kind) << k.key;
            EXPECT_EQ(ReadNumber(Cell(k.map, k.hash)), k.value) << k.key;
        }
        EXPECT_EQ(Text(configuration.GetGameSpeedName()), m.speedName);
        EXPECT_EQ(Text(configuration.GetRuleset()), "RULESET_STANDARD");
        EXPECT_EQ(Text(configuration.GetRulesetName()), "{\"LOC_RULESET_NAME\":[]}");
        EXPECT_EQ(KindOf(map, ConfigKey::MAP_SCRIPT), Data::dvt_char8);
        // GetScript copies into a caller's buffer of a given size. The longest expected name,
        // Continents.lua, needs 15 bytes with its terminator, so 32 leaves room.
        char script[32];
        EXPECT_TRUE(configuration.GetMapConfiguration().GetScript(script, sizeof script));
        EXPECT_EQ(std::string(script), m.script);
        EXPECT_EQ(configuration.GetGameGuid(), "07060504030201000f0e0d0c0b0a0908");
        EXPECT_EQ(Text(configuration.GetGameName()), "Player's Game");

        for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        {
            const PlayerConfiguration& player = *configuration.GetPlayer(slot);
            // The defaults seat six computers, slots 0 to 5, although the map allows up to ten
            // major players. Slots 6 to 63 are closed, not open.
            if (slot < 6)
            {
                EXPECT_EQ(player.GetSlotStatus(), SS_COMPUTER) << slot;
                EXPECT_EQ(player.GetAurevantLevelTypeID(), Hash("AUREVANT_LEVEL_FULL_VLQ")) << slot;
                EXPECT_EQ(player.GetHandicapTypeID(), 0xf54624afu) << slot;
                EXPECT_EQ(player.GetTeam(), -1) << slot;
                EXPECT_TRUE(player.IsAlive()) << slot;
                // The kind is checked beside the getter because GetReady could also answer false
                // for a missing key. The defaults must store an actual Bool for both ready flags.
                EXPECT_EQ(KindOf(player.GetMap(), ConfigKey::READY_STATUS), Data::dvt_Bool) << slot;
                EXPECT_FALSE(player.GetReady()) << slot;
                EXPECT_EQ(KindOf(player.GetMap(), ConfigKey::MOD_READY_STATUS), Data::dvt_Bool) << slot;
                EXPECT_FALSE(player.GetModReady()) << slot;
            }
            else
                EXPECT_EQ(player.GetSlotStatus(), SS_CLOSED) << slot;
        }

        // The map events of the defaults, then one rebuilt notice and no per-key changes.
        EXPECT_EQ(recorder.Take(), (std::vector<ConfigurationEvent>{{55, 2}, {56, 10}, {58, 0}}));
        // SetDefaults sends one rebuilt notice in place of a change event per key, so the listener
        // must be working again when it returns. The single event 57 after SetPaused proves that
        // ordinary changes are reported again.
        ASSERT_NE(configuration.GetListener(), nullptr);
        EXPECT_TRUE(configuration.GetListener()->IsEnabled());
        configuration.SetPaused(true);
        const std::vector<ConfigurationEvent> after = recorder.Take();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].number, 57u);
    }
    EXPECT_NE(ReadLog("GameCoreAppConfig.log").find("Sent GameConfigurationRebuilt"), std::string::npos);
}

TEST_F(GameSettingsTest, SystemGuidIsThirtyTwoLowercaseHexDigits)
{
    // Null removes the counting source set by the fixture, so this test runs on the built-in one.
    // The value cannot be predicted, so the test checks its form and that it is not all zeros. The
    // fixed clock stays in place.
    GameCoreConfiguration::SetGuidSourceForTests(nullptr);
    GameCoreConfiguration configuration;
    configuration.SetDefaults(ConfigKey::SINGLEPLAYER);
    const std::string guid = configuration.GetGameGuid();
    ASSERT_EQ(guid.size(), 32u);
    for (char c : guid)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << guid;
    EXPECT_NE(guid, std::string(32, '0'));

    // Seeds depend on the clock and not on the GUID source, so generating them again at the same
    // fixed time gives the same pair.
    configuration.RegenerateSeeds();
    EXPECT_EQ(configuration.GetSyncRandomSeed(), 0x7689C000u);
    EXPECT_EQ(configuration.GetMapConfiguration().GetRandomSeed(), 0x7689C001u);
}

// Runs the same setters twice on the same objects, first with no library and then with the sample
// one. The first loop must stay ahead of LoadSample, since afterwards values are translated on the
// way in: 0x1000 is read back as 0x1100.
TEST_F(GameSettingsTest, TypeValuesGoThroughTheLibrary)
{
    GameCoreConfiguration configuration;
    PlayerConfiguration& player = *configuration.GetPlayer(3);
    struct Case
    {
        const char* name;
        // Both callbacks take the configuration and the player, so game-level and player-level
        // settings fit in one table. The lambdas capture nothing, which is what lets them convert
        // to these function pointers.
        void (*set)(GameCoreConfiguration&, PlayerConfiguration&, uint32_t);
        uint32_t (*get)(const GameCoreConfiguration&, const PlayerConfiguration&);
    };
    const Case cases[] = {
        {"speed", [](GameCoreConfiguration& c, PlayerConfiguration&, uint32_t v) { c.SetGameSpeedType(v); },
         [](const GameCoreConfiguration& c, const PlayerConfiguration&) { return c.GetGameSpeedType(); }},
        {"handicap", [](GameCoreConfiguration& c, PlayerConfiguration&, uint32_t v) { c.SetHandicapType(v); },
         [](const GameCoreConfiguration& c, const PlayerConfiguration&) { return c.GetHandicapType(); }},
        {"era", [](GameCoreConfiguration& c, PlayerConfiguration&, uint32_t v) { c.SetStartEra(v); },
         [](const GameCoreConfiguration& c, const PlayerConfiguration&) { return c.GetStartEra(); }},
        {"timer", [](GameCoreConfiguration& c, PlayerConfiguration&, uint32_t v) { c.SetTurnTimerType(v); },
         [](const GameCoreConfiguration& c, const PlayerConfiguration&) { return c.GetTurnTimerType(); }},
        {"player handicap", [](GameCoreConfiguration&, PlayerConfiguration& p, uint32_t v) { p.SetHandicapTypeID(v); },
         [](const GameCoreConfiguration&, const PlayerConfiguration& p) { return p.GetHandicapTypeID(); }},
    };
    // Without a library the value is stored unchanged; with the sample library the stored
    // value is the one position 30 returns (the value plus 0x100).
    for (const Case& c : cases)
    {
        c.set(configuration, player, 0x1000);
        EXPECT_EQ(c.get(configuration, player), 0x1000u) << c.name;
    }
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    for (const Case& c : cases)
    {
        c.set(configuration, player, 0x1000);
        EXPECT_EQ(c.get(configuration, player), 0x1100u) << c.name;
    }
    // The loop above left a handicap on this player. A null from Find therefore shows that setting
    // 0xFFFFFFFF removes the entry instead of storing that number or passing it through the
    // library.
    player.SetHandicapTypeID(0xFFFFFFFFu);
    EXPECT_EQ(player.GetMap()->Find(ConfigKey::HANDICAP_TYPE_ID), nullptr);

    // Defaults take the same route as the setters: with the library loaded, both the game's and
    // the first player's handicap are stored with 0x100 added.
    configuration.SetDefaults(ConfigKey::SINGLEPLAYER);
    EXPECT_EQ(ReadNumber(Cell(configuration.GetGameMap(), ConfigKey::GAME_HANDICAP)), 0xf54624afu + 0x100u);
    EXPECT_EQ(configuration.GetPlayer(0)->GetHandicapTypeID(), 0xf54624afu + 0x100u);
    // A count of zero shows that what the setters and the defaults acquired from the library has
    // been given back by the time they return.
    EXPECT_EQ(Stats(context)->liveReferences.load(), 0);
}

TEST_F(GameSettingsTest, GuardedSettersAndGameState)
{
    GameCoreConfiguration configuration;
    // Valid starting values, so that a setter which ignores its argument can be told from one that
    // stores it.
    configuration.SetStartTurn(7);
    configuration.SetMaxTurns(300);
    configuration.SetStartYear(12);
    struct Case
    {
        const char* name;
        void (*set)(GameCoreConfiguration&);
        int32_t startTurn, maxTurns, startYear;
    };
    // The rows run in order on one configuration, and each expects the state left by the rows
    // before it. Start turn and max turns keep their old value for numbers below 1, while start
    // year rejects -1 but accepts 0. From the fourth row on the year is therefore 0, and adding or
    // moving a row changes what the later ones must expect.
    const Case cases[] = {
        {"start turn 0", [](GameCoreConfiguration& c) { c.SetStartTurn(0); }, 7, 300, 12},
        {"max turns -1", [](GameCoreConfiguration& c) { c.SetMaxTurns(-1); }, 7, 300, 12},
        {"start year -1", [](GameCoreConfiguration& c) { c.SetStartYear(-1); }, 7, 300, 12},
        {"start year 0", [](GameCoreConfiguration& c) { c.SetStartYear(0); }, 7, 300, 0},
        {"start turn 1", [](GameCoreConfiguration& c) { c.SetStartTurn(1); }, 1, 300, 0},
        {"max turns 1", [](GameCoreConfiguration& c) { c.SetMaxTurns(1); }, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        c.set(configuration);
        EXPECT_EQ(configuration.GetStartTurn(), c.startTurn) << c.name;
        EXPECT_EQ(configuration.GetMaxTurns(), c.maxTurns) << c.name;
        EXPECT_EQ(configuration.GetStartYear(), c.startYear) << c.name;
    }
    EXPECT_EQ(KindOf(configuration.GetGameMap(), ConfigKey::GAME_START_YEAR), Data::dvt_Int32);

    EXPECT_TRUE(configuration.IsGameStarted()); // absent
    // Without a stored name the getter falls back to a fixed text, so it does not return null
    // here.
    EXPECT_EQ(Text(configuration.GetGameName()), "Game Name");
    configuration.SetGameState(ConfigKey::GAMESTATE_PREGAME);
    EXPECT_FALSE(configuration.IsGameStarted());
    configuration.SetGameState(Hash("GAMESTATE_LAUNCHED"));
    EXPECT_TRUE(configuration.IsGameStarted());
    // The state now holds the word as text instead of the hashed number. Text does not count as
    // the pregame state, so the game reads as started, just as it does when the key is absent.
    configuration.GetGameMap()->SetString(ConfigKey::GAME_STATE, "GAMESTATE_PREGAME");
    EXPECT_TRUE(configuration.IsGameStarted());

    configuration.SetSavedGame(true);
    configuration.SetWorldBuilder(true);
    EXPECT_TRUE(configuration.IsSavedGame());
    EXPECT_TRUE(configuration.IsWorldBuilder());
    EXPECT_FALSE(configuration.IsSavingDisabled());
    EXPECT_FALSE(configuration.IsPrivateGame());
}

TEST_F(GameSettingsTest, DefaultGameNameFromThePlayersName)
{
    struct Case
    {
        const char* networkName;
        uint32_t mode;
        const char* lanOption;
        const char* expected;
    };
    // The name is cut at the first @, so a@b@c gives a. With @x the cut would leave nothing, so
    // the whole name is kept. The LAN option replaces the network name in LAN mode when it is not
    // empty; the hot seat row sets it to Den and still gets the network name.
    const Case cases[] = {
        {"bob@host", ConfigKey::SINGLEPLAYER, "", "bob's Game"}, {"@x", ConfigKey::INTERNET, "", "@x's Game"},
        {"a@b@c", ConfigKey::HOTSEAT, "Den", "a's Game"},        {"bob@host", ConfigKey::LAN, "Den", "Den's Game"},
        {"bob@host", ConfigKey::LAN, "", "bob's Game"},
    };
    const uint32_t multiplayer = AppHost::Config::SectionId("Multiplayer");
    for (const Case& c : cases)
    {
        m_pNetwork->m_name = c.networkName;
        m_Options.SetString(multiplayer, AppHost::Config::KeyId("LANPlayerName"), c.lanOption);
        GameCoreConfiguration configuration;
        // The mode has to be set before the name is made, because it decides whether the LAN
        // option is looked at.
        configuration.SetGameMode(c.mode);
        configuration.SetDefaultGameName();
        EXPECT_EQ(Text(configuration.GetGameName()), c.expected) << c.networkName << " " << c.lanOption;
    }
}

TEST_F(GameSettingsTest, ModListsFollowTheFramework)
{
    // The middle mod is disabled so that the rebuilt list must skip it and still keep the other
    // two in installation order, river before lake.
    const uint32_t river = InstallMod("river-mod", true);
    const uint32_t hill = InstallMod("hill-mod", false);
    const uint32_t lake = InstallMod("lake-mod", true);
    ASSERT_NE(river, 0u);
    ASSERT_NE(hill, 0u);
    ASSERT_NE(lake, 0u);
    GameCoreConfiguration configuration;
    configuration.RebuildModLists();
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());
    ASSERT_EQ(configuration.GetEnabledModCount(), 2u);
    EXPECT_EQ(Text(configuration.GetEnabledModId(0)), "river-mod");
    EXPECT_EQ(Text(configuration.GetEnabledModId(1)), "lake-mod");
    EXPECT_EQ(Text(configuration.GetEnabledModTitleKey(1)), "Unknown Mod");
    EXPECT_EQ(Text(configuration.GetEnabledModSubscriptionId(1)), "");
    EXPECT_EQ(Text(ConfigurationValue::GetArrayElementString(*configuration.GetGameMap(), ConfigKey::ENABLED_MODS, 0,
                                                             ConfigKey::MOD_VERSION)),
              "1");
    EXPECT_EQ(configuration.GetEnabledModId(2), nullptr); // index = count
    EXPECT_EQ(configuration.GetRequiredModCount(), 0u);

    // Three required mods, one of them not installed: two enabled, in the required order.
    AppModdingFramework::ClearConfigurationDirty();
    Data::TypedVariantMap& game = *configuration.GetGameMap();
    // The required list is built as lake, gone, hill, which differs from installation order, so
    // the later checks can tell which order was followed. The gone entry is written by id straight
    // into the map because there is no row to add it from.
    configuration.AddRequiredMod(lake);
    EXPECT_EQ(ModdingMetaData::AddModEntry(game, ConfigKey::REQUIRED_MODS, "gone-mod", "1", "Gone", ""), 2u);
    configuration.AddRequiredMod(hill);
    ASSERT_EQ(configuration.GetRequiredModCount(), 3u);
    EXPECT_EQ(Text(configuration.GetRequiredModTitleKey(1)), "Gone");
    // Replaces the enabled list with the required mods that are installed. The missing one is
    // skipped without leaving a gap, and hill-mod is enabled here although it was stored as
    // disabled in the mods database.
    configuration.ResolveRequiredMods();
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());
    ASSERT_EQ(configuration.GetEnabledModCount(), 2u);
    EXPECT_EQ(Text(configuration.GetEnabledModId(0)), "lake-mod");
    EXPECT_EQ(Text(configuration.GetEnabledModId(1)), "hill-mod");

    // Starts with text in the string to show that the JSON replaces the contents and is not
    // appended to them.
    std::string json = "stale";
    configuration.GetEnabledModsJson(json);
    const std::vector<ModRecord> records = ModListJson::Read(json);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].modId, "lake-mod");
    EXPECT_EQ(records[1].modId, "hill-mod");
    EXPECT_EQ(records[1].version, "1");
    EXPECT_EQ(records[1].name, "Unknown Mod");

    configuration.ClearEnabledMods();
    configuration.ClearRequiredMods();
    EXPECT_EQ(configuration.GetEnabledModCount(), 0u);
    EXPECT_EQ(configuration.GetRequiredModCount(), 0u);

    // A key holding something else is never turned into a list.
    game.SetInt(ConfigKey::ENABLED_MODS, 4);
    configuration.AddEnabledMod(river);
    // A result of 0 means that nothing was added; the earlier successful call returned 2 as the
    // second entry. Neither way of adding may overwrite the integer, and the list getters treat it
    // as an empty list.
    EXPECT_EQ(ModdingMetaData::AddModEntry(game, ConfigKey::ENABLED_MODS, "x", "1", "X", ""), 0u);
    EXPECT_EQ(KindOf(&game, ConfigKey::ENABLED_MODS), Data::dvt_Int32);
    EXPECT_EQ(configuration.GetEnabledModCount(), 0u);
    EXPECT_EQ(configuration.GetEnabledModId(0), nullptr);
}

// Answers a workshop id for the mods it was told about, as the store's service does from the
// search-folder tags.
class TaggedSubscriptions final : public Modding::SubscriptionService
{
public:
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    // Writes 0 and returns false for a row it does not know, so the output is set on both paths.
    // An id of 0 means "none", which also makes an object with its default members answer false
    // for any row.
    bool GetSubscriptionIdForMod(uint32_t modRowId, uint64_t& publishedFileId) override
    {
        publishedFileId = modRowId == m_rowId ? m_id : 0;
        return publishedFileId != 0;
    }
    uint32_t m_rowId = 0;
    uint64_t m_id = 0;
};

TEST_F(GameSettingsTest, ModRecordsCarryTheNameBundleAndTheWorkshopId)
{
    ModdingTests::FixtureMod named;
    named.metadataPath = m_Home + "/Workshop/76561198000000042/valley.modinfo";
    named.modId = "valley-mod";
    // The Name property holds a text key, not the title itself. The title comes from the localized
    // text stored beside it, while plain-mod has neither and shows the fallback title.
    named.properties = {{"Name", "LOC_VALLEY_NAME"}};
    named.localizedTexts = {{"LOC_VALLEY_NAME", "en_US", "Green Valley"}};
    const uint32_t valley = ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), named).modRowId;
    const uint32_t plain = InstallMod("plain-mod", true);
    ASSERT_NE(valley, 0u);
    ASSERT_NE(plain, 0u);
    m_pFramework->SetPropertiesService(new Modding::PropertiesService());
    auto* texts = new App::ModdingLocalizedTextService();
    // The text service is initialized before it is attached, and the properties service is
    // initialized last, once all three services are in the framework.
    ASSERT_TRUE(texts->Initialize(m_pFramework));
    m_pFramework->SetLocalizationService(texts);
    auto* subscriptions = new TaggedSubscriptions();
    subscriptions->m_rowId = valley;
    // This id is too large for 32 bits and is not exactly representable as a double, so the checks
    // on its decimal text would catch a conversion through either type.
    subscriptions->m_id = 76561198000000042ull;
    m_pFramework->SetSubscriptionService(subscriptions);
    ASSERT_TRUE(m_pFramework->GetPropertiesService()->Initialize(m_pFramework));

    GameCoreConfiguration configuration;
    configuration.AddEnabledMod(valley);
    configuration.AddEnabledMod(plain);
    ASSERT_EQ(configuration.GetEnabledModCount(), 2u);
    // The stored title is a bundle of the key with its texts per locale, so the name travels with
    // the configuration. The JSON list further down carries the plain text Green Valley instead.
    EXPECT_EQ(Text(configuration.GetEnabledModTitleKey(0)),
              "{\"LOC_VALLEY_NAME\":[{\"locale\":\"en_US\", \"text\":\"Green Valley\"}]}");
    EXPECT_EQ(Text(configuration.GetEnabledModSubscriptionId(0)), "76561198000000042");
    EXPECT_EQ(Text(configuration.GetEnabledModTitleKey(1)), "Unknown Mod");
    EXPECT_EQ(Text(configuration.GetEnabledModSubscriptionId(1)), "");

    std::string json;
    configuration.GetEnabledModsJson(json);
    const std::vector<ModRecord> records = ModListJson::Read(json);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Green Valley");
    EXPECT_EQ(records[0].subscriptionId, "76561198000000042");
    EXPECT_EQ(records[1].name, "Unknown Mod");
    // The services are detached in the reverse of the order they were attached, before TearDown
    // deletes the framework.
    m_pFramework->SetSubscriptionService(nullptr);
    m_pFramework->SetLocalizationService(nullptr);
    m_pFramework->SetPropertiesService(nullptr);
}

// Slot layouts, one letter per slot from 0: O open, C computer, X closed, H human (taken),
// B observer; lower case marks a locked slot. Slots past the text are closed.
void Arrange(GameCoreConfiguration& configuration, const std::string& layout)
{
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
    {
        PlayerConfiguration& player = *configuration.GetPlayer(slot);
        // Clears what an earlier layout left in the slot, including flags such as hidden or a
        // team. Tests that call this twice must set such flags again afterwards.
        player.Reset();
        const char letter = size_t(slot) < layout.size() ? layout[size_t(slot)] : 'X';
        // The position of a letter in this string is the slot status number: O is 0, C is 1, X is
        // 2, H is 3 and B is 4. Layout uses the same order, so the two strings must change
        // together. A layout must not contain other letters, since find would then give no valid
        // status.
        const std::string letters = "OCXHB";
        const size_t status = letters.find(char(std::toupper(static_cast<unsigned char>(letter))));
        player.SetSlotStatus(int32_t(status));
        player.SetLocked(std::islower(static_cast<unsigned char>(letter)) != 0);
        // Occupied seats get the player defaults as a real game would give them. This runs after
        // the status and the lock are set, and both must survive it for the layouts to read back
        // as written.
        if (status == SS_COMPUTER || status == SS_TAKEN)
            player.SetDefaults();
    }
}

std::string Layout(GameCoreConfiguration& configuration)
{
    std::string layout;
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
    {
        const PlayerConfiguration& player = *configuration.GetPlayer(slot);
        const int32_t status = player.GetSlotStatus();
        // The range check protects the index into the five letters. A status outside 0 to 4 shows
        // as a question mark and makes the comparison fail instead of reading past the string.
        char letter = status >= 0 && status < 5 ? "OCXHB"[status] : '?';
        if (player.IsLocked())
            letter = char(std::tolower(static_cast<unsigned char>(letter)));
        layout += letter;
    }
    // Unlocked closed slots at the end are dropped, so expected layouts stay short and a
    // configuration with 64 closed slots gives an empty string. Closed slots in the middle are
    // kept, and so is a locked closed slot at the end, which is a lower case x.
    while (!layout.empty() && layout.back() == 'X')
        layout.pop_back();
    return layout;
}

TEST_F(GameSettingsTest, ParticipantCountAndRemovedPlayers)
{
    struct Case
    {
        const char* name;
        const char* before;
        int32_t (*act)(GameCoreConfiguration&);
        // For the count cases this is the change really made, with its sign, which can be smaller
        // than the change asked for. Counting down from four to two gives -1 when a locked and a
        // hidden computer must stay. For the remove cases it is 1 for success and 0 for refusal.
        int32_t result;
        const char* after;
    };
    // The layout for the count of 70 fills all 64 slots: five existing players plus these 59
    // computers, which is also the returned change. That row has a null expected text, and the
    // comparison below builds the long one.
    const std::string computers59(59, 'C');
    const Case cases[] = {
        {"count 7 from two humans and three computers", "HHCCC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(7); }, 2, "HHCCCCC"},
        {"count 4 from six computers", "CCCCCC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(4); }, -2, "CCCC"},
        {"count 3 takes the open slot first and opens the closed one", "HOXC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(3); }, 1, "HCOC"},
        {"count 2 keeps a locked and a hidden computer", "HcCC",
         [](GameCoreConfiguration& c) {
             c.GetPlayer(2)->SetHidden(true);
             return c.SetParticipatingPlayerCount(2);
         },
         -1, "HcC"},
        {"count 70 touches only the 64 slots", "HHCCC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(70); }, 59, nullptr},
        {"count -3 keeps the humans", "HHCCC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(-3); }, -3, "HH"},
        {"count of the lowest int", "HC",
         [](GameCoreConfiguration& c) { return c.SetParticipatingPlayerCount(INT32_MIN); }, -1, "H"},
        {"remove 1 with compact moves slot 3 past the locked slot 2", "HCcH",
         [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(1, true)); }, 1, "HHcO"},
        {"remove without compact", "HCH", [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(1, false)); }, 1,
         "HOH"},
        {"remove stops at a closed seat", "HHXH",
         [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(0, true)); }, 1, "HOXH"},
        {"remove a locked slot", "Hc", [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(1, true)); }, 0,
         "Hc"},
        {"remove slot 64", "HC", [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(64, true)); }, 0, "HC"},
        {"remove slot -1", "HC", [](GameCoreConfiguration& c) { return int32_t(c.RemovePlayer(-1, true)); }, 0, "HC"},
    };
    for (const Case& c : cases)
    {
        GameCoreConfiguration configuration;
        Arrange(configuration, c.before);
        EXPECT_EQ(c.act(configuration), c.result) << c.name;
        EXPECT_EQ(Layout(configuration), c.after ? c.after : "HHCCC" + computers59) << c.name;
    }

    // New computers get the player defaults.
    GameCoreConfiguration grown;
    Arrange(grown, "HHCCC");
    grown.SetParticipatingPlayerCount(7);
    // Slots 5 and 6 were closed before the call and so had no defaults from Arrange. What they
    // hold now was given by SetParticipatingPlayerCount.
    for (int slot : {5, 6})
    {
        EXPECT_EQ(grown.GetPlayer(slot)->GetAurevantLevelTypeID(), Hash("AUREVANT_LEVEL_FULL_VLQ")) << slot;
        EXPECT_TRUE(grown.GetPlayer(slot)->IsAlive()) << slot;
    }

    // The moved player keeps its values and takes the new seat's id.
    GameCoreConfiguration compacted;
    Arrange(compacted, "HCcH");
    compacted.GetPlayer(3)->SetNickName("stone");
    compacted.GetPlayer(2)->SetNickName("locked");
    ASSERT_TRUE(compacted.RemovePlayer(1, true));
    EXPECT_EQ(Text(compacted.GetPlayer(1)->GetNickName()), "stone");
    // The move copies the player's values to slot 1, but the id must follow the seat. A plain copy
    // of the map would have left 3 here.
    EXPECT_EQ(ReadNumber(Cell(compacted.GetPlayer(1)->GetMap(), ConfigKey::PLAYER_ID)), 1u);
    EXPECT_EQ(Text(compacted.GetPlayer(2)->GetNickName()), "locked");
}

TEST_F(GameSettingsTest, SlotCountsAndTeams)
{
    GameCoreConfiguration configuration;
    Arrange(configuration, "ccOOOO");
    configuration.SetGameState(ConfigKey::GAMESTATE_PREGAME);
    configuration.GetMapConfiguration().SetMaxMajorPlayers(8);
    EXPECT_EQ(configuration.GetOpenSlotCount(), 4);
    // The search starts at the given slot and steps over the two locked ones, giving 2. The answer
    // 64, one past the last slot, means that none was found, and a start beyond the table gives
    // the same.
    EXPECT_EQ(configuration.GetFirstUnlockedSlot(0), 2);
    EXPECT_EQ(configuration.GetFirstUnlockedSlot(70), 64);

    // After the start: full, alive and unlocked participants.
    Arrange(configuration, "cHCCB");
    // With the state set to launched, the open count changes its meaning. Slot 0 is locked, slot 3
    // is dead and slot 4 is an observer, which leaves slots 1 and 2.
    configuration.GetPlayer(3)->GetMap()->SetBool(ConfigKey::IS_ALIVE, false);
    configuration.SetGameState(Hash("GAMESTATE_LAUNCHED"));
    EXPECT_EQ(configuration.GetOpenSlotCount(), 2);

    struct CountCase
    {
        const char* name;
        int32_t value;
        int32_t expected;
    };
    configuration.GetPlayer(1)->SetTeam(2);
    configuration.GetPlayer(2)->SetTeam(2);
    configuration.GetPlayer(2)->SetHidden(true);
    configuration.GetPlayer(2)->SetWantsPause(true);
    // The getters run while this array is built, so the team, hidden and pause settings above must
    // come first. The state is still cHCCB with slot 3 dead: four participants, three of them
    // alive and three unlocked. The AI count of 3 includes the locked, the hidden and the dead
    // computer.
    const CountCase counts[] = {
        {"AI", configuration.GetAIPlayerCount(), 3},
        {"human", configuration.GetHumanPlayerCount(), 1},
        {"observer", configuration.GetObserverCount(), 1},
        {"hidden", configuration.GetHiddenPlayerCount(), 1},
        {"available", configuration.GetAvailablePlayerCount(), 0},
        {"participants", configuration.GetParticipatingPlayerCount(false, false, false), 4},
        {"alive participants", configuration.GetParticipatingPlayerCount(false, true, false), 3},
        {"unlocked participants", configuration.GetParticipatingPlayerCount(false, false, true), 3},
        {"team 2", configuration.GetTeamPlayerCount(2, false), 2},
        {"team 2 humans", configuration.GetTeamPlayerCount(2, true), 1},
        {"first available", configuration.GetFirstAvailablePlayer(), -1},
        {"pause player", configuration.GetPausePlayer(), 2},
        {"wants pause 2", configuration.WantsPause(2), 1},
        {"wants pause 64", configuration.WantsPause(64), 0},
        {"players want pause (a computer only)", configuration.PlayersWantPause(), 0},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // The computer in slot 2 already wants a pause, and GetPausePlayer reports it, yet
    // PlayersWantPause stayed false. It turns true once the human in slot 1 asks.
    configuration.GetPlayer(1)->SetWantsPause(true);
    EXPECT_TRUE(configuration.PlayersWantPause());

    configuration.GetPlayer(1)->SetReady(true);
    configuration.ClearReadyFlags();
    EXPECT_FALSE(configuration.GetPlayer(1)->GetReady());

    // Only -1 is checked as the value for no team; -7 is printed as an ordinary number, so the
    // getter does not treat negative values as one group.
    EXPECT_EQ(configuration.GetTeamName(-1), "No Team");
    EXPECT_EQ(configuration.GetTeamName(3), "Team 3");
    EXPECT_EQ(configuration.GetTeamName(-7), "Team -7");
}
} // namespace GameSettingsTests
