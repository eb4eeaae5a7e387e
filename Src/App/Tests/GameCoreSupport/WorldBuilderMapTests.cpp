// Map files of a map-editing game: the library's map database saved with the program's
// MetaData rows, and loaded back with the game configuration the map carries. Map files come
// from outside, so damaged and scripted ones are loaded too.
#include "GameCoreTestSupport.h"
#include "KeyValueClient.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_WorldBuilder.h"
#include "App/Network/NetworkManager.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Platform/Utf.h"
#include "Types/String/BasicT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace WorldBuilderMapTests
{
namespace GS = GameCoreSerializer;
namespace fs = std::filesystem;

// Given for both view queries in SetUp, so the serializer gets false from each of them; TearDown
// puts back nullptr for both.
bool OutsideGameView()
{
    return false;
}

std::string MapFixture(const char* name)
{
    return std::string(APP_MAP_FIXTURES) + "/" + name + ".Vlq6Map";
}

// A file that cannot be opened gives an empty string and no error, so a test that depends on a
// fixture's contents has to check for emptiness itself.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folders are made first because an ofstream does not create them. The unnamed stream
// closes at the end of its statement, so the bytes are in the file before the caller goes on.
void PutFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The sqlite3 shell's answer to one statement, rows joined by '\n'.
std::string Shell(const std::string& file, const std::string& sql)
{
    // Both arguments are quoted because popen hands the line to a shell. Only standard output is
    // read back, with the tool's default '|' between columns, which the expected MetaData rows
    // rely on. A tool that cannot be run gives an empty string, which then fails the caller's
    // comparison.
    const std::string command = "sqlite3 -batch " + GameCoreTest::Quote(file) + " " + GameCoreTest::Quote(sql);
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The results of SaveComplete (36) and LoadComplete (37) since the last call.
class MapCompletions
{
public:
    // The object's own address goes into both subscriptions, so it has to stay in place until the
    // destructor takes them back.
    MapCompletions()
    {
        Events::Subscribe<SerialEvent::SaveComplete, &MapCompletions::OnSave>(this);
        Events::Subscribe<SerialEvent::LoadComplete, &MapCompletions::OnLoad>(this);
    }
    ~MapCompletions()
    {
        Events::Unsubscribe<SerialEvent::SaveComplete>(Events::ListenerDelegate::Bind<&MapCompletions::OnSave>(this));
        Events::Unsubscribe<SerialEvent::LoadComplete>(Events::ListenerDelegate::Bind<&MapCompletions::OnLoad>(this));
    }
    // A copy would not be subscribed under its own address, yet its destructor would still
    // unsubscribe that address.
    MapCompletions(const MapCompletions&) = delete;
    MapCompletions& operator=(const MapCompletions&) = delete;
    // Both event systems are published first, so events still waiting reach OnSave and OnLoad
    // before the list is taken. The swap leaves m_Seen empty, so no result is reported by two
    // calls.
    std::vector<std::vector<int32_t>> Take()
    {
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
        std::vector<std::vector<int32_t>> taken;
        taken.swap(m_Seen);
        return taken;
    }
    void OnSave(const SerialEvent::SaveCompleteData* data)
    {
        // A save gives four numbers and a load two. {36, 0, 4, 1} is a save with result 0 and the
        // values 4 and 1; {37, 5} is a load with result 5.
        m_Seen.push_back({36, data->m_iResult, data->m_iValueA, data->m_iValueB});
    }
    void OnLoad(const SerialEvent::ResultData* data) { m_Seen.push_back({37, data->m_iResult}); }

private:
    std::vector<std::vector<int32_t>> m_Seen;
};

SaveRequest MapRequest(int32_t location, uint32_t options = SAVE_OPTION_NONE)
{
    SaveRequest request;
    request.m_iType = SAVE_TYPE_WORLDBUILDER_MAP;
    request.m_iLocation = location;
    request.m_uiOptions = options;
    return request;
}

// Every top-level entry of the live configuration in its text form.
std::map<uint32_t, std::string> LiveEntries()
{
    // The texts are copies, so a snapshot taken before a load stays as it was while the live
    // configuration changes, and two snapshots can be compared with ==.
    std::map<uint32_t, std::string> entries;
    for (const auto& [key, value] : GameCoreConfiguration::Get()->GetRoot()->GetEntries())
        entries[key] = value.ToString().c_str();
    return entries;
}

// Each test gets a sample game in map-editing mode and an event list that starts empty.
// LoadMapFile takes the long way through a stored file and a load request, while LoadMapBytes
// hands bytes straight to the map loader, which suits damaged input that needs no file under a
// name.
class WorldBuilderMapTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_TRUE(Database::Initialize());
        GameCoreConfiguration::Get()->Reset();
        GS::SetViewQueriesForTests(&OutsideGameView, &OutsideGameView);
        GS::Initialize();
        m_pCompletions = new MapCompletions();
        // Events still queued from before this test are delivered and dropped here, so the first
        // Take in a test body holds just that test's results.
        m_pCompletions->Take();
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        // The mode is set in two places: in the sample library's own state and in the program's
        // configuration. The Reset above has to come before the second, or it could undo it.
        Stats(m_pContext)->worldBuilder = true;
        GameCoreConfiguration::Get()->SetWorldBuilder(true);
        // A manager may already exist. Only one created here is destroyed in TearDown, which is
        // what m_bOwnsNetworkManager remembers.
        if (!NetworkManager::Get())
        {
            NetworkManager::Create();
            m_bOwnsNetworkManager = true;
        }
        char16_t documents[260] = u"";
        m_pApp->GetDocumentsFolder(documents, 260);
        m_Documents = Platform::Utf16ToUtf8(documents);
        // Saving builds the map database at this path and loading puts the map's bytes there, so
        // tests compare this file with the map to see that neither step altered it.
        m_Temp = m_Documents + "/Temp/WorldBuilderTemp.db";
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a request or stream that a test left
        // behind is dropped here before the serializer shuts down.
        GS::Reset();
        GS::ReleaseLoadedStream();
        GS::Shutdown();
        GS::SetViewQueriesForTests(nullptr, nullptr);
        GameCoreConfiguration::Get()->Reset();
        if (m_bOwnsNetworkManager)
            NetworkManager::Destroy();
        // This ends the subscriptions. It is harmless when SetUp stopped before creating the
        // object, as the pointer is then still null.
        delete m_pCompletions;
        GameCoreFixture::TearDown();
        // The database goes last, so it is still up while the base fixture tears down the game.
        Database::Shutdown();
    }

    std::string MapFile(const char* name) const { return m_Documents + "/Saves/WorldBuilder/" + name + ".Vlq6Map"; }

    // The load-game view's steps over a map stored under name.
    int LoadMapFile(const char16_t* name)
    {
        // -1 means that the load never began: the request was refused or did not become the active
        // one. It differs from the loader's own results, 0 and 5 in these tests, so the two cannot
        // be confused.
        if (!GS::RequestLoad(name, MapRequest(SAVE_LOCATION_LOCAL_STORAGE), nullptr) ||
            GS::GetActiveRequestType() != GS::REQUEST_LOAD)
            return -1;
        // Each step runs only if the one before gave 0, so the first failure is the result
        // returned. The stream and the request are released either way.
        int result = GS::StartLoad();
        if (result == 0)
            result = GS::LoadGameConfiguration(nullptr);
        if (result == 0)
            result = GS::Unserialize(0, nullptr);
        GS::ReleaseLoadedStream();
        GS::Reset();
        return result;
    }

    // One map's bytes loaded as the map of the game.
    int LoadMapBytes(const std::string& bytes)
    {
        // The stream holds its own copy of the bytes and lives only until this function returns.
        GS::LoadedStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return GS::LoadWorldBuilderMap(&stream);
    }

    // Whether the load asked for the local game (of server type 0); the request is dropped.
    size_t HostGames() const
    {
        // Without a manager the count is 0. LeaveGame clears the request after it is read, so a
        // second call in a row would not count the same load again.
        const NetworkManager* manager = NetworkManager::Get();
        const size_t count = manager && manager->GetHostAfterLoad() == 0 ? 1 : 0;
        NetworkManager::LeaveGame();
        return count;
    }

    bool m_bOwnsNetworkManager = false;
    MapCompletions* m_pCompletions = nullptr;
    GameCore::GameContext* m_pContext = nullptr;
    std::string m_Documents;
    std::string m_Temp;
};

TEST_F(WorldBuilderMapTest, SavedMapHoldsTheLibraryDatabaseAndItsMetaData)
{
    ASSERT_TRUE(GS::RequestSave(u"Islands", MapRequest(SAVE_LOCATION_LOCAL_STORAGE, SAVE_OPTION_NORMAL), nullptr));
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{36, 0, 4, 1}}));
    const std::string file = MapFile("Islands");
    ASSERT_TRUE(fs::exists(file));
    // The map file is the temporary database's bytes, unchanged.
    EXPECT_EQ(FileBytes(file), FileBytes(m_Temp));
    const std::string rows = Shell(file, "select Name, Value, typeof(Value) from MetaData");
    const std::regex expected("MetaDataVersion\\|1\\|integer\n"
                              "AppVersion\\|\\d+\\.\\d+\\.\\d+\\.\\d+ \\(\\d+\\)\\|text\n"
                              "DisplayName\\|Islands\\|text\n");
    EXPECT_TRUE(std::regex_match(rows, expected)) << rows;
    EXPECT_EQ(Shell(file, "PRAGMA integrity_check"), "ok\n");
    GameCoreSample::SampleStats* stats = Stats(m_pContext);
    EXPECT_EQ(stats->mapWrites.load(), 1);
    EXPECT_EQ(stats->mapMetaDataCalls.load(), 1);
    EXPECT_EQ(stats->mapDoneCalls.load(), 1);
    // The save has given back each library reference it took, and the next check shows that it
    // closed its database connections too.
    EXPECT_EQ(stats->liveReferences.load(), 0);
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);

    // A second save replaces the temporary database and the file.
    ASSERT_TRUE(GS::RequestSave(u"Islands", MapRequest(SAVE_LOCATION_DEFAULT), nullptr));
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{36, 0, 4, 0}}));
    // Still three rows: adding three more to those of the first save would give six.
    EXPECT_EQ(Shell(file, "select count(*) from MetaData"), "3\n");

    // The cloud cannot list a map (no metadata key): 4, one log line, nothing stored.
    const std::string root = m_Home + "/keyvalue";
    ASSERT_NE(GameCoreTest::StartKeyValueClient(root), nullptr);
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    ASSERT_NE(client, nullptr);
    GameCoreTest::SinkCapture log(u"net_connection_debug.log");
    // The request is accepted although the save fails. The failure shows only in the completion
    // event, as result 4.
    ASSERT_TRUE(GS::RequestSave(u"Islands", MapRequest(SAVE_LOCATION_OMBREL_CLOUD), nullptr));
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{36, 4, 4, 0}}));
    // The client gets a turn to do any waiting work before the storage is looked at, so an empty
    // folder is not just a matter of looking too early.
    client->Update();
    size_t mapLines = 0;
    for (const std::string& line : log.Lines())
        mapLines += line.find(" Serialization, a map has no metadata for a cloud slot\r\n") != std::string::npos;
    EXPECT_EQ(mapLines, 1u);
    // The existence test has to come first, because is_empty throws for a path that does not
    // exist.
    EXPECT_TRUE(!fs::exists(root) || fs::is_empty(root));
    GameCoreTest::StopKeyValueClient();
}

TEST_F(WorldBuilderMapTest, LoadImportsTheConfigurationTheMapCarries)
{
    const std::string file = MapFile("Islands");
    // The fixture is stored under a save's name, so the load finds it as it would a player's own
    // map.
    PutFile(file, FileBytes(MapFixture("ConfiguredMap")));
    const std::string stored = FileBytes(file);
    ASSERT_FALSE(stored.empty());
    Data::TypedVariantMap* root = GameCoreConfiguration::Get()->GetRoot();
    ASSERT_NE(root, nullptr);
    // The first five keys are set beforehand because a removal can only be seen on a key that was
    // there. 0x77 is the control: the map does not touch it, so it has to survive.
    for (uint32_t key : {0xBADu, 0xBAEu, 0xBAFu, 0xDEEu, 0xDEFu, 0x77u})
        root->SetInt(key, 1);
    NetworkManager::LeaveGame(); // a request of an earlier load does not count

    EXPECT_EQ(LoadMapFile(u"Islands"), 0);
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{37, 0}}));
    EXPECT_EQ(GS::GetLastResult(), 0u);
    // Fetched again, so the checks hold whether or not the load replaced the root map.
    root = GameCoreConfiguration::Get()->GetRoot();
    const Data::TypedVariant* flag = root->Find(0x1A2B);
    ASSERT_NE(flag, nullptr);
    // The type is checked along with the value, since the payload alone does not tell a bool from
    // a number.
    EXPECT_EQ(flag->m_eType, Data::dvt_Bool);
    EXPECT_TRUE(flag->m_Value.m_Payload.m_bValue);
    const Data::TypedVariant* number = root->Find(0x12);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->m_eType, Data::dvt_Int32);
    EXPECT_EQ(number->m_Value.m_Payload.m_iValue, 42);
    // Skipped rows: no hexadecimal digit, or more than eight of them.
    EXPECT_EQ(root->Find(0x12345678), nullptr);
    EXPECT_EQ(root->Find(0x7), nullptr);
    // Values that are no typed value (bad JSON, wrong kind, a bare true, 100000 '[', NULL)
    // remove their keys; other keys stay.
    for (uint32_t key : {0xBADu, 0xBAEu, 0xBAFu, 0xDEEu, 0xDEFu})
        EXPECT_EQ(root->Find(key), nullptr) << std::hex << key;
    EXPECT_NE(root->Find(0x77), nullptr);

    GameCoreSample::SampleStats* stats = Stats(m_pContext);
    EXPECT_EQ(stats->mapsRecognised.load(), 1);
    EXPECT_EQ(stats->mapLoadedCalls.load(), 1);
    EXPECT_EQ(stats->loadedConfigurationRequests.load(), 1);
    EXPECT_EQ(stats->mapDoneCalls.load(), 1);
    EXPECT_EQ(stats->liveReferences.load(), 0);
    EXPECT_EQ(HostGames(), 1u);
    EXPECT_FALSE(GS::IsRequestPending());
    // The stored map is unchanged, and the temporary file is an exact copy of it, so the import
    // wrote to neither.
    EXPECT_EQ(FileBytes(file), stored);
    EXPECT_EQ(FileBytes(m_Temp), stored);
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
}

TEST_F(WorldBuilderMapTest, OlderForeignAndScriptedMaps)
{
    struct Case
    {
        const char* fixture;
        int result;
        uint32_t importedKey; // 0: none
        int32_t loaded;       // position 7 calls
    };
    // ForeignMap shows the order of the steps: its configuration is imported before the library
    // refuses the map, so the key is there although the result is 5.
    const Case cases[] = {
        {"OlderMap", 0, 0, 1},        // DBVersion 2 carries no configuration
        {"ForeignMap", 5, 0x1A2B, 0}, // the library does not know it: imported, not loaded, no game hosted
        {"ScriptedMap", 0, 0x2C3D, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        // Without the reset, a key imported by one case would still be there for the next and
        // spoil its check for absence.
        GameCoreConfiguration::Get()->Reset();
        GameCoreConfiguration::Get()->SetWorldBuilder(true);
        GameCoreSample::SampleStats* stats = Stats(m_pContext);
        // The sample's counters run on through all the cases, so each case is judged by the
        // difference.
        const int32_t loadedBefore = stats->mapLoadedCalls.load();
        const int32_t doneBefore = stats->mapDoneCalls.load();
        NetworkManager::LeaveGame(); // a request of an earlier load does not count
        const std::string bytes = FileBytes(MapFixture(c.fixture));
        ASSERT_FALSE(bytes.empty());

        EXPECT_EQ(LoadMapBytes(bytes), c.result);
        EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{37, c.result}}));
        EXPECT_EQ(GS::GetLastResult(), uint32_t(c.result));
        const Data::TypedVariantMap* root = GameCoreConfiguration::Get()->GetRoot();
        // Comparing two truths checks absence as well as presence: for OlderMap, with importedKey
        // 0, both keys have to be missing.
        EXPECT_EQ(root->Find(0x1A2B) != nullptr, c.importedKey == 0x1A2B);
        EXPECT_EQ(root->Find(0x2C3D) != nullptr, c.importedKey == 0x2C3D);
        EXPECT_EQ(stats->mapLoadedCalls.load() - loadedBefore, c.loaded);
        // The closing call comes once even for the map that is refused.
        EXPECT_EQ(stats->mapDoneCalls.load() - doneBefore, 1);
        // A game is hosted exactly when the map was loaded, so the one expected number serves both
        // checks.
        EXPECT_EQ(HostGames(), size_t(c.loaded));
        // Reading never writes: not through the view's or the table's triggers either.
        EXPECT_EQ(FileBytes(m_Temp), bytes);
    }
    // The temporary file still holds the last case, ScriptedMap, whose triggers would have added
    // rows to Audit. Another map at the end of the list would take this table away.
    EXPECT_EQ(Shell(m_Temp, "select count(*) from Audit"), "0\n");
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);

    // Without a stream there is nothing to load.
    EXPECT_EQ(GS::LoadWorldBuilderMap(nullptr), 0);
    EXPECT_EQ(GS::GetLastResult(), 0u);
}

TEST_F(WorldBuilderMapTest, BlockedTemporaryFileFailsLoadAndSaveWithoutChanges)
{
    // Something that cannot be deleted sits at the temporary path.
    fs::create_directories(m_Temp + "/held");
    // The database's path is now a folder with a file in it, which can neither be opened as a file
    // nor removed by a plain delete.
    PutFile(m_Temp + "/held/open.txt", "kept");
    Data::TypedVariantMap* root = GameCoreConfiguration::Get()->GetRoot();
    root->SetInt(0x77, 3);
    const std::map<uint32_t, std::string> before = LiveEntries();

    // Unlike ForeignMap, which also gives 5, this load fails before the import: the configuration
    // stays the same and the library is never asked to load.
    EXPECT_EQ(LoadMapBytes(FileBytes(MapFixture("ConfiguredMap"))), 5);
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{37, 5}}));
    EXPECT_EQ(LiveEntries(), before);
    EXPECT_EQ(Stats(m_pContext)->mapLoadCalls.load(), 0);

    // The request itself succeeds; the result 4 comes with the event, and no map file or library
    // write follows.
    ASSERT_TRUE(GS::RequestSave(u"Islands", MapRequest(SAVE_LOCATION_LOCAL_STORAGE), nullptr));
    EXPECT_EQ(m_pCompletions->Take(), (std::vector<std::vector<int32_t>>{{36, 4, 4, 0}}));
    EXPECT_FALSE(fs::exists(MapFile("Islands")));
    EXPECT_EQ(Stats(m_pContext)->mapWrites.load(), 0);
    EXPECT_EQ(FileBytes(m_Temp + "/held/open.txt"), "kept");
}

TEST_F(WorldBuilderMapTest, DamagedMapsLoadAsFarAsTheyRead)
{
    const std::string small = FileBytes(MapFixture("SmallMap"));
    // More than 4096 bytes gives at least 17 cuts below, at 0, 256 and so on up to 4096. The first
    // is an empty map.
    ASSERT_GT(small.size(), 4096u);
    // A saved game beside the maps must never be touched.
    const std::string save = m_Documents + "/Saves/Single/Kept.Vlq6Save";
    PutFile(save, "a saved game");
    GameCoreConfiguration::Get()->GetRoot()->SetInt(0x77, 3);
    const std::map<uint32_t, std::string> before = LiveEntries();
    // The keys that SmallMap itself carries. A damaged copy may change these, so the comparison
    // leaves them out.
    const uint32_t imported[] = {0x5A01, 0x5A02, 0x5A03, 0x5A04};

    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < small.size(); cut += 256)
        damaged.push_back(small.substr(0, cut));
    damaged.push_back(small.substr(0, small.size() - 1));
    // The seed is fixed and the standard defines this generator's sequence, so the same bytes are
    // damaged on every run and an index in a failure message can be traced.
    std::mt19937 random(39);
    for (int i = 0; i < 300; ++i)
    {
        std::string copy = small;
        // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes. C++17
        // evaluates the right side of the assignment first, which settles which of the two draws
        // gives the mask.
        copy[random() % copy.size()] ^= char(1 + random() % 255);
        damaged.push_back(copy);
    }
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const int result = LoadMapBytes(damaged[i]);
        EXPECT_TRUE(result == 0 || result == 5) << i;
        const std::vector<std::vector<int32_t>> seen = m_pCompletions->Take();
        // This stops the test unless there was exactly one event, so the next line can index it.
        ASSERT_EQ(seen.size(), 1u) << i;
        EXPECT_EQ(seen[0][1], result) << i;
        // Only the map's own keys may change (the whole tree is compared in text form now
        // and then, which is what costs the time).
        const Data::TypedVariantMap* root = GameCoreConfiguration::Get()->GetRoot();
        for (const auto& [key, text] : before)
            ASSERT_NE(root->Find(key), nullptr) << i << " " << key;
        // The full comparison runs for 0, 50, 100 and so on, and for the last map. The
        // configuration is not reset between loads, so a stray change from a skipped one normally
        // still shows at the next comparison.
        if (i % 50 != 0 && i + 1 != damaged.size())
            continue;
        const std::map<uint32_t, std::string> after = LiveEntries();
        for (const auto& [key, text] : before)
            if (std::find(std::begin(imported), std::end(imported), key) == std::end(imported))
            {
                // at() would throw for a missing key, but the loop above has already shown that
                // each one is present.
                EXPECT_EQ(after.at(key), text) << i << " " << key;
            }
    }
    EXPECT_EQ(FileBytes(save), "a saved game");
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
    // The whole map still loads afterwards, with its keys.
    EXPECT_EQ(LoadMapBytes(small), 0);
    EXPECT_NE(GameCoreConfiguration::Get()->GetRoot()->Find(0x5A04), nullptr);
}

// Leading white space is skipped and reading stops at the first character that is no hexadecimal
// digit, so "12XY" gives 0x12. One to eight digits are accepted, zeros included: "0000000A" is
// 0xA, while the nine of "123456789" are refused, as they would not fit in 32 bits. A sign is
// refused too.
TEST(WorldBuilderMapKeys, LeadingHexadecimalDigits)
{
    struct Case
    {
        const char* text;
        bool parsed;
        uint32_t key;
    };
    const Case cases[] = {
        {"1A2B", true, 0x1A2B},  {"12XY", true, 0x12}, {"ffffffff", true, 0xFFFFFFFF},
        {"0000000A", true, 0xA}, {"GAME", false, 0},   {"123456789", false, 0},
        {"", false, 0},          {"-12", false, 0},    {" \t12", true, 0x12},
    };
    for (const Case& c : cases)
    {
        uint32_t key = 0;
        EXPECT_EQ(GS::ParseMapConfigurationKey(c.text, key), c.parsed) << c.text;
        // The key is compared only after a successful parse; what a failed one leaves in it is not
        // part of the test.
        if (c.parsed)
        {
            EXPECT_EQ(key, c.key) << c.text;
        }
    }
    uint32_t key = 0;
    EXPECT_FALSE(GS::ParseMapConfigurationKey(nullptr, key));
}
} // namespace WorldBuilderMapTests
