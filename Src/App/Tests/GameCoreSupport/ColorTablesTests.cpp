// The colour and player-colour tables: packing (checked against a Python reading of the same
// rows), lookups and their fallbacks, reloads on content changes, and the choice of a
// distinct colour per player.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Database/GameplayDatabase.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::GameCoreFixture;

// Built from the source directory fixed at compile time, so the fixtures are found whatever the
// working directory is; one test below changes it for a while.
const std::string kColorFixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/";

uint32_t Hash(const char* text)
{
    return GameCore::MakeHash(text);
}

// The tables take a plain function that hands out the connection, so the database behind it has to
// be reachable from a global. It points at a local of the shipped-content test and is cleared
// before that local dies.
GameplayDatabase* g_pShipped = nullptr;

// Answers null while no shipped database is set.
Database::IDatabaseConnection1* ShippedConnection()
{
    return g_pShipped ? g_pShipped->GetConnection() : nullptr;
}

// Owned by the fixture: OpenEdgeDatabase fills it and TearDown releases it.
Database::IDatabaseConnection1* g_pEdgeConnection = nullptr;

Database::IDatabaseConnection1* EdgeConnection()
{
    return g_pEdgeConnection;
}

// Dispatches the content-change event with the flags byte its listeners read.
void PublishContentChange(uint8_t flags)
{
    Events::EventDescriptor& descriptor = Events::DescriptorOf<SerialEvent::FinishedGameplayContentChange>();
    // A fatal assertion leaves only this helper, so the calling test would run on without the
    // event having been sent.
    ASSERT_NE(descriptor.m_pfnDispatch, nullptr);
    // The flags are the first byte and the other fifteen are zero.
    uint8_t payload[16] = {flags};
    descriptor.m_pfnDispatch(payload, &descriptor);
}

// Shared set-up for the tests that load tables. Initialize is left to each test, because some of
// them check the state before the first load or choose another database. TearDown shuts both
// tables down again even when the test has already done so, and therefore relies on Shutdown being
// repeatable.
class ColorTablesTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_TRUE(Database::Initialize());
    }
    void TearDown() override
    {
        // The listeners go before the event systems do.
        PlayerColors::Shutdown();
        // Both tables are shut down before the connection they read through is released and before
        // the database layer goes.
        Colors::Shutdown();
        if (g_pEdgeConnection)
            g_pEdgeConnection->Release();
        // Nulled so that EdgeConnection hands out nothing stale and the next TearDown does not
        // release it twice.
        g_pEdgeConnection = nullptr;
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    // The edge rows in a database file of the test's home.
    std::string OpenEdgeDatabase()
    {
        const std::string path = m_Home + "/edge.sqlite";
        g_pEdgeConnection = Database::CreateConnection(path.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
        // A non-fatal check, since the fatal kind cannot be used in a function that returns a
        // value. The script line below therefore tests the pointer again before using it.
        EXPECT_NE(g_pEdgeConnection, nullptr);
        std::ifstream file(kColorFixtures + "colors_edge.sql");
        std::stringstream sql;
        sql << file.rdbuf();
        EXPECT_TRUE(g_pEdgeConnection && g_pEdgeConnection->ExecuteScript(sql.str().c_str()));
        return path;
    }
};

// The packed value holds alpha in the top byte, then blue, green and red in the lowest. Each
// channel is clamped to 0..1, multiplied by 255 and truncated: 0.5 gives 127.5 and so 0x7F. In the
// last case red clamps to 0xFF, green to 0, blue is 25.5 and so 0x19, and alpha is 254.7 and so
// 0xFE, which makes 0xFE1900FF.
TEST(ColorPacking, ChannelsClampBeforeTheyAreScaled)
{
    // NaN compares false with everything, so a clamp made of comparisons can let it through; the
    // packing has to turn it into 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double red, green, blue, alpha;
        uint32_t packed;
    } cases[] = {
        {1, 0, 0, 1, 0xFF0000FFu},
        {0.5, 0.5, 0.5, 1, 0xFF7F7F7Fu},
        {0, 0, 1, 0, 0x00FF0000u},
        {2.0, 0, 0, 1, 0xFF0000FFu}, // would spill into green
        {-1, 0, 0, 1, 0xFF000000u},  // would set every bit
        {0, 0, 0, 0, 0u},
        {nan, nan, 0, 1, 0xFF000000u},
        {1e300, -1e300, 0.1, 0.999, 0xFE1900FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Colors::PackColor(c.red, c.green, c.blue, c.alpha), c.packed)
            << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
}

// Loads the edge rows through the tables and has a Python script read the same database file, so
// the two readings check each other. A few rows are then repeated with literal values, which would
// show an error that both readings share.
TEST_F(ColorTablesTest, EdgeRowsPackAsAPythonReadingOfTheSameRows)
{
    const std::string path = OpenEdgeDatabase();
    // Colours load first, because loading the player colours looks their names up in this table.
    Colors::Initialize(&EdgeConnection);
    PlayerColors::Initialize(&EdgeConnection);
    EXPECT_EQ(Colors::GetCount(), 8u); // the rows without a type are skipped
    EXPECT_EQ(PlayerColors::GetCount(), 5u);

    const std::string oracle = m_Home + "/oracle.txt";
    // The script prints to a file through the shell, hence the quoting of every path. A non-zero
    // exit ends the test here, before a partial file is read.
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(kColorFixtures + "colors_oracle.py") + " " +
                                      GameCoreTest::Quote(path) + " > " + GameCoreTest::Quote(oracle)),
              0);
    std::ifstream lines(oracle);
    unsigned type = 0, packed = 0;
    int rows = 0;
    // Each line is a type hash and a packed colour, both in hexadecimal. The loop ends quietly at
    // the first token that does not parse.
    while (lines >> std::hex >> type >> packed)
    {
        EXPECT_EQ(Colors::FindColor(type, 0x12345678u), packed) << std::hex << type;
        ++rows;
    }
    // Without this count an empty or broken oracle file would pass, as the loop would have
    // compared nothing.
    EXPECT_EQ(rows, 8);

    struct Case
    {
        const char* type;
        uint32_t packed;
    } cases[] = {
        {"COLOR_RED", 0xFF0000FFu},   {"COLOR_GREY", 0xFF7F7F7Fu}, {"COLOR_OVER", 0xFF0000FFu},
        {"COLOR_UNDER", 0xFF000000u}, {"COLOR_NULLS", 0u},         {"COLOR_TEXT", 0xFFBF3F00u},
    };
    // The fallback is an odd value rather than 0, because COLOR_NULLS really packs to 0 and a
    // missing row would look the same. COLOR_TEXT has blue 0xBF, green 0x3F and red 0 under full
    // alpha.
    for (const Case& c : cases)
        EXPECT_EQ(Colors::FindColor(Hash(c.type), 0x12345678u), c.packed) << c.type;
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_ABSENT"), 0x12345678u), 0x12345678u);
    EXPECT_EQ(Colors::FindColor(Hash(""), 0x12345678u), 0x12345678u);

    // Player colours resolve their names through the colour table; a missing name is white.
    const PlayerColors::Entry* amber = PlayerColors::FindEntryOrNull(Hash("PLAYERCOLOR_AMBER"));
    ASSERT_NE(amber, nullptr);
    EXPECT_EQ(amber->m_uUsage, PlayerColors::kUsageMajor);
    EXPECT_EQ(amber->m_uPrimary, 0xFF0000FFu);
    EXPECT_EQ(amber->m_uSecondary, 0xFF7F7F7Fu);
    EXPECT_EQ(amber->m_uText, 0xFFFFFFFFu);
    EXPECT_STREQ(amber->m_pName, "PLAYERCOLOR_AMBER");
    // Compares addresses: both lookups must answer with the table's own entry, not with a copy.
    EXPECT_EQ(&Colors::FindPlayerColor(Hash("PLAYERCOLOR_AMBER")), amber);
}

// Follows the fallbacks through the whole life of the tables: before a load, loaded, shut down,
// and loaded again from a database without the two tables.
TEST_F(ColorTablesTest, UnknownTypesAnswerTheirFallbacks)
{
    // Before the first load nothing is known, not even the default key.
    EXPECT_EQ(PlayerColors::GetDefaultKey(), 0u);
    // The default key is 0 at this point, yet looking up 0 must not find the still empty default
    // entry.
    EXPECT_EQ(PlayerColors::FindEntryOrNull(0), nullptr);

    OpenEdgeDatabase();
    Colors::Initialize(&EdgeConnection);
    PlayerColors::Initialize(&EdgeConnection);
    // A row's usage is kept as the hash of its text, so these constants have to equal the hashes
    // of the words.
    EXPECT_EQ(Hash("None"), PlayerColors::kUsageNone);
    EXPECT_EQ(Hash("Major"), PlayerColors::kUsageMajor);
    EXPECT_EQ(PlayerColors::GetDefaultKey(), Hash("PLAYERCOLOR_DEFAULT"));

    // The two lookups differ on an unknown key: FindPlayerColor answers with the default entry,
    // while FindEntryOrNull answers null. The default's own key finds the same object through
    // both.
    const PlayerColors::Entry& fallback = Colors::FindPlayerColor(Hash("PLAYERCOLOR_ABSENT"));
    EXPECT_STREQ(fallback.m_pName, "PLAYERCOLOR_DEFAULT");
    EXPECT_EQ(fallback.m_uUsage, PlayerColors::kUsageNone);
    EXPECT_EQ(fallback.m_uPrimary, 0xFFFFFFFFu);
    EXPECT_EQ(fallback.m_uSecondary, 0u);
    EXPECT_EQ(fallback.m_uText, 0xFFFFFFFFu);
    EXPECT_EQ(PlayerColors::FindEntryOrNull(Hash("PLAYERCOLOR_DEFAULT")), &fallback);
    EXPECT_EQ(PlayerColors::FindEntryOrNull(Hash("PLAYERCOLOR_ABSENT")), nullptr);

    // Shut-down empties both tables and forgets the default's name and key.
    PlayerColors::Shutdown();
    Colors::Shutdown();
    EXPECT_EQ(Colors::GetCount(), 0u);
    EXPECT_EQ(PlayerColors::GetCount(), 0u);
    EXPECT_EQ(PlayerColors::GetDefaultKey(), 0u);
    // The default entry can still be asked for after shut-down; only its contents are gone.
    EXPECT_EQ(PlayerColors::GetDefaultEntry().m_pName, nullptr);
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_RED"), 7u), 7u);

    // Tables that cannot be read leave every lookup at its fallback.
    g_pEdgeConnection->Execute("DROP TABLE Colors");
    g_pEdgeConnection->Execute("DROP TABLE PlayerColors");
    Colors::Initialize(&EdgeConnection);
    // Initialize works again after Shutdown, and the default entry is set up even though the load
    // finds no table.
    PlayerColors::Initialize(&EdgeConnection);
    EXPECT_EQ(Colors::GetCount(), 0u);
    // The default entry is not counted: the count is 0 while the lookup below still ends at it.
    EXPECT_EQ(PlayerColors::GetCount(), 0u);
    EXPECT_STREQ(Colors::FindPlayerColor(Hash("PLAYERCOLOR_AMBER")).m_pName, "PLAYERCOLOR_DEFAULT");
}

// Runs in the staged program folder, where the shipped gameplay content is.
TEST_F(ColorTablesTest, ShippedContentLoadsAndReloadsOnlyWhenTheActiveContentChanged)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // On Linux this link names the running executable, whose folder is the program folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
    GameplayDatabase shipped(Platform::Utf8ToUtf16(m_pApp->GetProductFolder()));
    // The result is kept and checked only after the working directory is restored, so a failed
    // open does not leave later tests in the wrong folder.
    const bool opened = shipped.Open();
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(opened);
    g_pShipped = &shipped;
    Database::IDatabaseConnection1* gameplay = ShippedConnection();
    Colors::Initialize(&ShippedConnection);
    PlayerColors::Initialize(&ShippedConnection);

    EXPECT_EQ(Colors::GetCount(), 5u);
    EXPECT_EQ(PlayerColors::GetCount(), 3u);
    // Red is 0x4C, green 0x72 and blue 0x33 under full alpha.
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_MOSS"), 0), 0xFF33724Cu);
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_STONE"), 0), 0xFF8C7F7Fu); // after the content's update
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_DUSK"), 0), 0xE566333Fu);
    // This reference is used only before the reloads; the later checks look the key up again.
    const PlayerColors::Entry& first = Colors::FindPlayerColor(Hash("PLAYERCOLOR_FIRST"));
    EXPECT_STREQ(first.m_pName, "PLAYERCOLOR_FIRST");
    EXPECT_EQ(first.m_uUsage, Hash("Unique"));
    EXPECT_EQ(first.m_uPrimary, 0xFF33724Cu);

    // A mod rewrites a colour: nothing moves until an event says the active content changed.
    ASSERT_TRUE(gameplay->Execute("UPDATE Colors SET Red = 1, Green = 0, Blue = 0 WHERE Type = 'COLOR_MOSS'"));
    // Flag 0x01 alone is not the active-content flag, so both tables must keep their old values
    // although the row has changed.
    PublishContentChange(0x01);
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_MOSS"), 0), 0xFF33724Cu);
    EXPECT_EQ(Colors::FindPlayerColor(Hash("PLAYERCOLOR_FIRST")).m_uPrimary, 0xFF33724Cu);
    // Flag 0x02 reloads both tables. The player colours must be resolved after the colours have
    // reloaded, or PLAYERCOLOR_FIRST would keep the old 0xFF33724C.
    PublishContentChange(0x02);
    EXPECT_EQ(Colors::FindColor(Hash("COLOR_MOSS"), 0), 0xFF0000FFu);
    EXPECT_EQ(Colors::FindPlayerColor(Hash("PLAYERCOLOR_FIRST")).m_uPrimary, 0xFF0000FFu);

    // Both tables let go of the connection while the local database still exists; the global is
    // cleared last.
    PlayerColors::Shutdown();
    Colors::Shutdown();
    g_pShipped = nullptr;
}

// Adds loaded edge tables and a helper for filling player slots to the fixture above.
class PlayerColorChoiceTest : public ColorTablesTest
{
protected:
    void SetUp() override
    {
        ColorTablesTest::SetUp();
        OpenEdgeDatabase();
        Colors::Initialize(&EdgeConnection);
        PlayerColors::Initialize(&EdgeConnection);
        // Free Major colours are handed out from the lowest key upwards. Which of the two names
        // hashes lower is not obvious, so the order is worked out here instead of being written
        // down.
        m_uMajorFirst = std::min(Hash("PLAYERCOLOR_AMBER"), Hash("PLAYERCOLOR_BIRCH"));
        m_uMajorSecond = std::max(Hash("PLAYERCOLOR_AMBER"), Hash("PLAYERCOLOR_BIRCH"));
    }

    // A leader or Aurevant type of 0 means that its key is not written at all.
    static void SetPlayer(GameCoreConfiguration& configuration, int slot, int32_t status, uint32_t color,
                          uint32_t leader = 0, uint32_t aurevant = 0)
    {
        PlayerConfiguration* player = configuration.GetPlayer(slot);
        player->SetSlotStatus(status);
        // 0xFFFFFFFF becomes -1 here, which SetColor treats as no colour and does not store.
        player->SetColor(int32_t(color));
        if (leader)
            player->GetMap()->SetUInt(ConfigKey::LEADER_TYPE_ID, leader);
        if (aurevant)
            player->GetMap()->SetUInt(ConfigKey::AUREVANT_TYPE_ID, aurevant);
    }

    uint32_t m_uMajorFirst = 0;
    uint32_t m_uMajorSecond = 0;
};

// Slot 0 gets its leader's key as colour if that key has an entry and no taken or computer slot
// holds it. A leader without an entry gives way to the Aurevant type. Failing those, the first
// free Major colour is used, and when none is free the start colour stays, as 77 does here. A
// closed slot holding a colour does not block it.
TEST_F(PlayerColorChoiceTest, EachPlayerGetsADistinctColour)
{
    const uint32_t leader = Hash("LEADER_ONE");
    const uint32_t aurevant = Hash("AUREVANT_ONE");
    const uint32_t none = 0xFFFFFFFFu;
    struct Other
    {
        int slot;
        int32_t status;
        uint32_t color;
    };
    struct Case
    {
        const char* what;
        uint32_t leader, aurevant, start;
        std::vector<Other> others;
        uint32_t expected;
    } cases[] = {
        {"the leader's colour when free", leader, aurevant, none, {}, leader},
        {"the leader's colour held by a closed slot", leader, 0, none, {{1, SS_CLOSED, leader}}, leader},
        {"a second player with the same leader", leader, 0, none, {{1, SS_TAKEN, leader}}, m_uMajorFirst},
        {"the first Major colour is taken",
         leader,
         0,
         none,
         {{1, SS_COMPUTER, leader}, {2, SS_TAKEN, m_uMajorFirst}},
         m_uMajorSecond},
        {"every Major colour is taken",
         leader,
         0,
         77u,
         {{1, SS_TAKEN, leader}, {2, SS_TAKEN, m_uMajorFirst}, {3, SS_COMPUTER, m_uMajorSecond}},
         77u},
        {"the Aurevant type when the leader has no entry", Hash("LEADER_ABSENT"), aurevant, none, {}, aurevant},
        {"neither has an entry", Hash("LEADER_ABSENT"), Hash("AUREVANT_ABSENT"), none, {}, m_uMajorFirst},
        {"the default colour counts as known",
         PlayerColors::GetDefaultKey(),
         0,
         none,
         {},
         PlayerColors::GetDefaultKey()},
    };
    for (const Case& c : cases)
    {
        // A new configuration for each case, so no slot keeps a colour from the case before.
        GameCoreConfiguration configuration;
        SetPlayer(configuration, 0, SS_TAKEN, c.start, c.leader, c.aurevant);
        for (const Other& other : c.others)
            SetPlayer(configuration, other.slot, other.status, other.color);
        PlayerColors::ChoosePlayerColor(configuration, 0);
        EXPECT_EQ(configuration.GetPlayer(0)->GetColor(), c.expected) << c.what;
    }

    // Slots outside the configuration change nothing.
    GameCoreConfiguration configuration;
    PlayerColors::ChoosePlayerColor(configuration, -1);
    // Slots run from 0 to 63, so 64 is the first one past the end. There is nothing to compare;
    // both calls simply have to return.
    PlayerColors::ChoosePlayerColor(configuration, 64);
}

// Slot 0 takes the leader's colour. Slot 1 already has 55 and keeps it. Slot 2 is open and is
// passed over, although IsInUse counts an open slot as in use. Slot 3 finds the leader's colour
// held by slot 0 and falls to the first Major colour.
TEST_F(PlayerColorChoiceTest, MissingColoursAreFilledForSlotsInUseOnly)
{
    const uint32_t leader = Hash("LEADER_ONE");
    GameCoreConfiguration configuration;
    SetPlayer(configuration, 0, SS_TAKEN, 0xFFFFFFFFu, leader);
    SetPlayer(configuration, 1, SS_COMPUTER, 55u, leader);
    SetPlayer(configuration, 2, SS_OPEN, 0xFFFFFFFFu, leader);
    SetPlayer(configuration, 3, SS_COMPUTER, 0xFFFFFFFFu, leader);
    PlayerColors::AssignMissingPlayerColors(configuration);
    EXPECT_EQ(configuration.GetPlayer(0)->GetColor(), leader);
    EXPECT_EQ(configuration.GetPlayer(1)->GetColor(), 55u);
    EXPECT_EQ(configuration.GetPlayer(2)->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(configuration.GetPlayer(3)->GetColor(), m_uMajorFirst);
}
} // namespace
