/*
 * Runs the modding object end to end against real SQLite databases, fixture mods on disk and a
 * gameplay library that leaves a trace of its calls. A typical test enables mods in the
 * configuration, starts a configure or update run, and then compares the result flags with what
 * the run left behind: debug copies of the databases, texts in "Modding.log", trace lines and
 * recorded events. The run wrappers publish the serial events before they return, so the recorder
 * is filled by the time the checks start. Working folder, configuration, localization and the
 * modding object are shared by the whole process, so the order of set-up and tear-down matters.
 */
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/Graphics/ArtDefProvider.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingMetaData.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "App/Vlq6App.h"
#include "Database/Database.h"
#include "Database/LocalizationDatabase.h"
#include "Events/Events_Base.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/IconManager.h"
#include "Localization/Localization.h"
#include "Modding/Framework.h"
#include "Platform/Utf.h"
#include "Store/Ugc.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Result = GameplayContentConfigureResult;

// Queries a database file through the sqlite3 program, outside the application's own connections.
// Error text is merged into the output, so a failed query shows up in the comparison. The SQL sits
// inside double quotes on the shell line, so it may use single quotes but no double quotes, dollar
// signs or backticks. Each row ends with a newline and columns are split by '|'; a pipe that
// cannot be opened gives an empty string.
std::string ContentShell(const fs::path& database, const std::string& sql)
{
    std::string output;
    const std::string command = "sqlite3 '" + database.string() + "' \"" + sql + "\" 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // fread returns 0 at the end of the stream, and a short read is appended by its exact
        // length, since the buffer is not terminated.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The content events with their payloads, in the order heard.
struct ContentEventRecorder
{
    std::vector<std::string> heard;
    // Writes one event as "name flags code": flags 3 with code 0 become "AfterConfigure 3 0". The
    // cast is valid only while every handler that calls this is subscribed to an event carrying
    // ContentConfigureData.
    void Note(const char* name, const void* data)
    {
        const auto* payload = static_cast<const SerialEvent::ContentConfigureData*>(data);
        heard.push_back(std::string(name) + " " + std::to_string(payload->m_uResultFlags) + " " +
                        std::to_string(payload->m_uResult));
    }
    void OnBeforeConfigure(const void* data) { Note("BeforeConfigure", data); }
    void OnAfterConfigure(const void* data) { Note("AfterConfigure", data); }
    void OnFinishedConfigure(const void* data) { Note("FinishedConfigure", data); }
    void OnBeforeChange(const void* data) { Note("BeforeChange", data); }
    void OnAfterChange(const void* data) { Note("AfterChange", data); }
    void OnFinishedChange(const void* data) { Note("FinishedChange", data); }
    // This event has a payload of its own. One download after one second with 100 of 400 bytes
    // reads "Status 1 1 100 400".
    void OnDownloadStatus(const void* data)
    {
        const auto* status = static_cast<const SerialEvent::DownloadStatusData*>(data);
        heard.push_back("Status " + std::to_string(status->m_uDownloading) + " " +
                        std::to_string(status->m_uSecondCount) + " " + std::to_string(status->m_uBytesDownloaded) +
                        " " + std::to_string(status->m_uBytesTotal));
    }
};

// A store double: downloads start; installed and progress as the test sets them.
struct SubscriptionDouble : Modding::SubscriptionService
{
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    // Accepts any id and keeps it, so a test can count the starts and check the number that
    // arrived.
    bool StartDownload(uint64_t id) override
    {
        started.push_back(id);
        return true;
    }
    // A started download never becomes installed by itself; the test decides when by adding the
    // id.
    bool IsInstalled(uint64_t id) override
    {
        return std::find(installed.begin(), installed.end(), id) != installed.end();
    }
    // The progress is fixed for every id, so the status text is known in advance.
    bool GetDownloadProgress(uint64_t, uint64_t& downloaded, uint64_t& total) override
    {
        downloaded = 100;
        total = 400;
        return true;
    }
    std::vector<uint64_t> started;
    std::vector<uint64_t> installed;
};

// A case that follows others in one process hears the network session abandoned twice (a
// listener an earlier case left): each case runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(GameContentTest);

// The application's databases and its modding object, in the staged program folder, with the
// fixture mods in the user's mods folder.
class GameContentTest : public GameCoreTest::GameCoreFixture
{
protected:
    // The order follows the dependencies: the fixture mods are in place before the modding object
    // is created, and localization starts only after SetupDatabase, because it reads through that
    // connection. The recorder subscribes last.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_NE(getcwd(m_SavedFolder, sizeof m_SavedFolder), nullptr);
        // The link names the running binary. Making its folder the working folder lets relative
        // paths resolve as they do for the program.
        const fs::path program = fs::read_symlink("/proc/self/exe");
        ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
        m_Product = m_pApp->GetProductFolder();
        fs::create_directories(m_Product / "Mods");
        fs::copy(fs::path(AUREVANT_SOURCE_DIR) / "Src/App/Tests/Fixtures/Mods", m_Product / "Mods",
                 fs::copy_options::recursive);
        ASSERT_TRUE(m_pApp->SetupDatabase());
        Localization::Initialize(nullptr, 0, m_pApp->GetLocalizationDatabaseConnection(), "en_US", false, nullptr);
        GameCoreConfiguration::Get()->Reset();
        AppModdingFramework::CreateInstance();
        m_pModding = AppModdingFramework::GetInstance();
        ASSERT_NE(m_pModding, nullptr);
        Events::Subscribe<SerialEvent::BeforeGameplayContentConfigure, &ContentEventRecorder::OnBeforeConfigure>(
            &m_Events);
        Events::Subscribe<SerialEvent::AfterGameplayContentConfigure, &ContentEventRecorder::OnAfterConfigure>(
            &m_Events);
        Events::Subscribe<SerialEvent::FinishedGameplayContentConfigure, &ContentEventRecorder::OnFinishedConfigure>(
            &m_Events);
        Events::Subscribe<SerialEvent::BeforeGameplayContentChange, &ContentEventRecorder::OnBeforeChange>(&m_Events);
        Events::Subscribe<SerialEvent::AfterGameplayContentChange, &ContentEventRecorder::OnAfterChange>(&m_Events);
        Events::Subscribe<SerialEvent::FinishedGameplayContentChange, &ContentEventRecorder::OnFinishedChange>(
            &m_Events);
        Events::Subscribe<SerialEvent::SubscriptionDownloadStatus, &ContentEventRecorder::OnDownloadStatus>(&m_Events);
    }
    // Undoes the set-up from the top down. Localization must stop before ReleaseDatabases, since
    // it was given one of those connections. The folder check is an EXPECT, so that a failure
    // there does not skip the base class's tear-down.
    void TearDown() override
    {
        NetworkManager::Destroy();
        AppModdingFramework::DestroyInstance();
        Localization::Shutdown();
        GameCoreConfiguration::Get()->Reset();
        m_pApp->ReleaseDatabases();
        EXPECT_EQ(chdir(m_SavedFolder), 0);
        GameCoreFixture::TearDown();
    }

    // Only writes an entry into the configuration; nothing is applied until the next Configure or
    // Update. The mod id is passed twice, which is why a missing mod is logged as "Test.Absent -
    // Test.Absent". An empty subscription id means the mod cannot be downloaded.
    static void Enable(const char* modId, const char* subscriptionId = "")
    {
        ModdingMetaData::AddModEntry(*GameCoreConfiguration::Get()->GetGameMap(), ConfigKey::ENABLED_MODS, modId, "1",
                                     modId, subscriptionId);
    }

    // Publishing delivers the serial events queued by the run, so m_Events.heard is complete when
    // this returns.
    Result Configure()
    {
        Result result;
        m_pModding->ConfigureGameContent(result);
        EventSystem_Serial::Publish();
        return result;
    }
    // An update begins with a configure pass of its own, so callers need not call Configure first,
    // and the events of both appear in the recorder.
    Result Update()
    {
        Result result;
        m_pModding->UpdateGameContent(result);
        EventSystem_Serial::Publish();
        return result;
    }

    // "Modding.log" texts without the time and level, from the mark on.
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        const std::string log = ReadLog("Modding.log");
        size_t start = 0;
        while (start < log.size())
        {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            // A last line without a newline is still taken, because end was set to the size of the
            // log. The carriage return is dropped so that texts compare equal with either line
            // ending.
            std::string line = log.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Cuts after the first ": " only, so a text that holds another one stays whole: "x:
            // Result: 1" gives "Result: 1". A line without a separator is kept as it is, which
            // keeps the number of texts equal to the number of lines.
            const size_t colon = line.find(": ");
            texts.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
            start = end + 1;
        }
        // The clamp keeps the start within the list: a log shorter than the mark gives no texts
        // instead of an iterator past the end.
        return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(std::min(m_LogMark, texts.size())),
                                        texts.end());
    }
    std::string Joined() const
    {
        std::string text;
        for (const std::string& line : LogTexts())
            text += line + "\n";
        return text;
    }
    // LogTexts already leaves out the marked lines, so the old mark has to be added back: a mark
    // of 10 with 4 newer lines becomes 14.
    void MarkLog() { m_LogMark = LogTexts().size() + m_LogMark; }
    // Counts whole texts that are equal, not parts of texts, and only those after the mark.
    size_t CountText(const std::string& text) const
    {
        const std::vector<std::string> texts = LogTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }
    // Checks that the wanted lines occur as a subsequence; other lines may lie between them. The
    // first one missing is reported by name, so a failure tells where the sequence broke.
    static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
    {
        auto at = lines.begin();
        for (const std::string& line : wanted)
        {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
            {
                ADD_FAILURE() << "missing in order: " << line;
                return false;
            }
            // Step past the match, so that a text wanted twice, such as "Successfully reconfigured
            // game.", needs two separate lines.
            ++at;
        }
        return true;
    }

    // Reads the debug copy that a run saves, not the live database, so it shows the state at the
    // last save.
    std::string Gameplay(const std::string& sql) const
    {
        return ContentShell(m_Product / "Cache" / "DebugGameplay.sqlite", sql);
    }
    // Each library creation leaves a trace line starting with "create". Call ClearTrace first, or
    // the creation at start-up is counted as well.
    size_t CreatedLibraries() const
    {
        const std::vector<std::string> trace = Trace();
        return static_cast<size_t>(std::count_if(trace.begin(), trace.end(),
                                                 [](const std::string& line) { return line.rfind("create", 0) == 0; }));
    }

    char m_SavedFolder[4096] = {};
    fs::path m_Product;
    // Borrowed from the singleton. A test that destroys and recreates the modding object must
    // fetch this pointer again.
    AppModdingFramework* m_pModding = nullptr;
    ContentEventRecorder m_Events;
    // Counted in log lines, not bytes.
    size_t m_LogMark = 0;
};

// Follows one mod through a whole cycle: applied to the gameplay, configuration, text and art
// data, then taken out again by an update without it.
TEST_F(GameContentTest, EnabledModIsAppliedAndRemovedAgain)
{
    // The mod's "ModArt" component brings one art file.
    const bool ownArt = ArtDefProvider::Get() == nullptr;
    // The same flag decides about the shutdown at the end, so an art provider that already existed
    // is left running.
    if (ownArt)
        ArtDefManager::Setup(ArtDefProvider::Setup(u"."));
    // The capture spans both updates, so its counts add up over the whole test.
    ArtTest::LogCapture art;
    Enable("Test.A");
    // Drops what start-up wrote to the trace, so that CreatedLibraries sees only the reload.
    ClearTrace();
    const Result result = Update();
    // Compares all flags and not just one bit, so a roll-back or a pending download would fail
    // here too.
    EXPECT_EQ(result.flags, Result::kSucceeded | Result::kContentChanged);
    // The mod also lists Notes.txt, whose extension is unknown. That is logged but is no failure:
    // the code stays 0 and the save point is released.
    EXPECT_EQ(result.code, 0);
    // One row comes from the mod's XML data and one from its SQL, so both loaders are covered.
    EXPECT_EQ(Gameplay("SELECT Type, Kind FROM Types WHERE Kind = 'KIND_TEST_A' ORDER BY Type;"),
              "TYPE_TEST_A|KIND_TEST_A\nTYPE_TEST_A_SQL|KIND_TEST_A\n");
    EXPECT_EQ(ContentShell(m_Product / "Cache" / "DebugConfiguration.sqlite",
                           "SELECT Name FROM Rulesets WHERE Ruleset = 'RULESET_TEST_A';"),
              "Test Ruleset\n");
    EXPECT_EQ(Localization::Lookup("LOC_TEST_A_GREETING").toUTF8(), "Greetings from the test mod");
    EXPECT_EQ(CreatedLibraries(), 1u); // reloaded once for the change
    // Let the art loads finish before their log lines are counted.
    ArtDefManager::Get()->WaitForLoads();
    EXPECT_EQ(art.Count(" Added art file 'TestAArt: test-a-art' to the ArtDefProvider.\r\n"), 1u);
    EXPECT_EQ(art.Count(" **** IssueAllLoads ****"), 1u) << "one pass for the changed art";
    EXPECT_EQ(CountText("ModArtLoader - Loading Art/TestA.dep"), 1u);
    EXPECT_EQ(m_pModding->GetActiveMods().size(), 1u);
    EXPECT_STREQ(GameCoreConfiguration::Get()->GetRequiredModId(0), "Test.A");

    const std::vector<std::string> log = LogTexts();
    // The order matters to the library: it is unloaded before the database is rebuilt, and
    // initialised only after all components are applied, so it starts with the final data. The
    // success text comes twice, once for the configure pass and once for the update.
    EXPECT_TRUE(InOrder(log, {"Configuring game content",
                              "Game configuration needs to change to match target config.",
                              "Applying settings.",
                              "Successfully reconfigured game.",
                              "Updating game content",
                              "Game content needs to change to match target config.",
                              "Performing pre configure processing.",
                              "Unloading Gameplay DLL.",
                              "Reloading Gameplay DLL.",
                              "Rebuilding gameplay database.",
                              "Applying mod components.",
                              "UpdateDatabase - Loading Data/Rows.xml",
                              "UpdateDatabase - Loading Data/More.sql",
                              "UpdateDatabase - Loading Data/Notes.txt",
                              "UpdateDatabase - Could not load file. Unknown extension.",
                              "Successfully released save point.",
                              "LocalizedText - Loading Text/Texts.xml",
                              "Applied all components of enabled mods.",
                              "Localization database has been updated.  Caching data.",
                              "Initializing Gameplay DLL.",
                              "Saving a debug version of the gameplay database.",
                              "Performing post configure processing.",
                              "Successfully reconfigured game."}));
    // The change events lie inside the configure events: FinishedConfigure comes last, after the
    // update is done. Flags 3 are success (1) plus changed content (2). The list was not cleared
    // since set-up, so no other content event was heard either.
    EXPECT_EQ(m_Events.heard,
              (std::vector<std::string>{"BeforeConfigure 0 0", "AfterConfigure 3 0", "BeforeChange 0 0",
                                        "AfterChange 3 0", "FinishedChange 3 0", "FinishedConfigure 3 0"}));

    // Without the mod, its rows go with the next update.
    GameCoreConfiguration::Get()->ClearEnabledMods();
    EXPECT_EQ(Update().flags & Result::kContentChanged, Result::kContentChanged);
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Types WHERE Kind = 'KIND_TEST_A';"), "0\n");
    EXPECT_EQ(ContentShell(m_Product / "Cache" / "DebugConfiguration.sqlite",
                           "SELECT count(*) FROM Rulesets WHERE Ruleset = 'RULESET_TEST_A';"),
              "0\n");
    EXPECT_EQ(GameCoreConfiguration::Get()->GetRequiredModCount(), 0u);
    ArtDefManager::Get()->WaitForLoads();
    EXPECT_EQ(art.Count(" Removed art file 'TestAArt: test-a-art' from the ArtDefProvider.\r\n"), 1u);
    // One pass for adding the file and one for removing it.
    EXPECT_EQ(art.Count(" **** IssueAllLoads ****"), 2u);
    if (ownArt)
    {
        ArtDefManager::Shutdown();
        ArtDefProvider::Shutdown();
    }
}

TEST_F(GameContentTest, RepeatedRunsAndOrderOfSettings)
{
    // A run that changes content drops the mods' icon files (priority 10) and rebuilds.
    struct CountingIcons : KilnUI::IconManager
    {
        // Counts the call and passes it on, so the manager behaves as usual.
        bool RebuildDatabase() override
        {
            ++rebuilds;
            return KilnUI::IconManager::RebuildDatabase();
        }
        uint32_t rebuilds = 0;
    };
    auto* icons = new CountingIcons();
    icons->Initialize();
    KilnUI::IconManager::SetInstance(icons);
    EXPECT_TRUE(icons->AddDatabaseFile(u"ModIcons.xml", 10));
    // The same file at the same priority is refused, so two files are registered: one at priority
    // 10 and one at 0.
    EXPECT_FALSE(icons->AddDatabaseFile(u"ModIcons.xml", 10));
    EXPECT_TRUE(icons->AddDatabaseFile(u"Shipped.xml", 0));
    // Taken after the files are added, so that only rebuilds caused by the run are measured.
    const uint32_t rebuilds = icons->rebuilds;
    // Nothing enabled, nothing changed: the second configure matches.
    Configure();
    // Of the two files only the one at priority 0 stays, and the database is rebuilt once for the
    // whole run.
    EXPECT_EQ(icons->GetDatabaseFiles().size(), 1u);
    EXPECT_EQ(icons->rebuilds, rebuilds + 1);
    KilnUI::IconManager::SetInstance(nullptr);
    // Mark the log and empty the recorder, so that the second run is judged alone.
    MarkLog();
    m_Events.heard.clear();
    const Result again = Configure();
    EXPECT_EQ(again.flags, Result::kSucceeded);
    // A single run writes this text twice.
    EXPECT_EQ(CountText("No active mods."), 2u);
    EXPECT_EQ(CountText("Game configuration matches target configuration."), 1u);
    // A configuration that already matches raises neither the before nor the after event, just the
    // final one, with flags 1 for success.
    EXPECT_EQ(m_Events.heard, std::vector<std::string>{"FinishedConfigure 1 0"});

    // Two updates in a row both reload the library: each run's stamp makes the other revert.
    Enable("Test.A");
    ClearTrace();
    EXPECT_EQ(Update().flags & Result::kContentChanged, Result::kContentChanged);
    EXPECT_EQ(Update().flags & Result::kContentChanged, Result::kContentChanged);
    EXPECT_EQ(CreatedLibraries(), 2u);
    // Still 2 and not 4: the second update starts from reverted data, so the rows are not added
    // twice.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Types WHERE Kind = 'KIND_TEST_A';"), "2\n");
}

// Mixes one sound mod with several that fail in different ways, and checks that a failure costs
// only the item it belongs to.
TEST_F(GameContentTest, ViolatingAndHostileModsAreRolledBackPerItem)
{
    // Taken before any mod is enabled, for the comparison at the end.
    const std::string kindsBefore = Gameplay("SELECT count(*) FROM Kinds;");
    for (const char* mod : {"Test.A", "Test.FK", "Test.Quote", "Test.Hostile", "Test.Commit", "Test.Broken"})
        Enable(mod);
    ClearTrace();
    const Result result = Update();
    // One failed item marks the whole run as failed, even though the good items stay applied.
    EXPECT_EQ(result.code, Result::kApplyFailed);
    EXPECT_EQ(result.flags & Result::kSucceeded, 0);
    EXPECT_EQ(CountText("Failed to apply enabled components."), 1u);
    // The library is initialised once despite the failure, so the game is left with a usable
    // context.
    EXPECT_EQ(CountText("Initializing Gameplay DLL."), 1u);
    EXPECT_NE(GameCoreController::Get()->GetHeldContext(), nullptr);

    // Foreign-key violation: the whole item goes, the others stay.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Types WHERE Type IN ('TYPE_ORPHAN', 'TYPE_QUOTE');"), "0\n");
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Kinds WHERE Kind = 'KIND_QUOTE';"), "0\n");
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Types WHERE Kind = 'KIND_TEST_A';"), "2\n");
    // The quoted component id named a save point and nothing else.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM sqlite_master WHERE name IN ('Kinds', 'Types');"), "2\n");

    // ATTACH, VACUUM INTO and a nested BEGIN fail and write nothing outside the databases.
    EXPECT_GE(CountText("UpdateDatabase - Error Loading SQL."), 3u);
    // A relative path would land in the working folder; the user's folder is checked as well.
    for (const char* name : {"hostile-attached.sqlite", "hostile-copy.sqlite"})
    {
        EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
        EXPECT_FALSE(fs::exists(m_Product / name)) << name;
    }
    // The mod's ordinary rows survive, so the failing statements did not undo the rest of it.
    EXPECT_EQ(Gameplay("SELECT Kind FROM Kinds WHERE Kind LIKE 'KIND_HOSTILE_%' ORDER BY Kind;"),
              "KIND_HOSTILE_1\nKIND_HOSTILE_2\nKIND_HOSTILE_3\n");

    // A COMMIT inside the mod's SQL ends the save point: the release fails and is reported.
    EXPECT_GE(CountText("Failed to release save point."), 3u);

    // Broken files fail one by one; the valid ones beside them load. Bytes that are not UTF-8
    // and an empty script are no error to the database layer.
    const std::vector<std::string> log = LogTexts();
    // Gives the line right after the first match, which ties an outcome to its file. A text that
    // is missing or last gives an empty string, so the comparison fails instead of reading past
    // the end.
    const auto after = [&log](const std::string& line) {
        const auto at = std::find(log.begin(), log.end(), line);
        return at == log.end() || at + 1 == log.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(after("UpdateDatabase - Loading Cut.xml"), "UpdateDatabase - Error Loading XML.") << Joined();
    EXPECT_EQ(after("UpdateDatabase - Loading CutString.sql"), "UpdateDatabase - Error Loading SQL.");
    EXPECT_EQ(after("UpdateDatabase - Loading Good4.sql"), "Successfully released save point.");
    EXPECT_EQ(Gameplay("SELECT Kind FROM Kinds WHERE Kind LIKE 'KIND_BROKEN_%' ORDER BY Kind;"),
              "KIND_BROKEN_1\nKIND_BROKEN_2\nKIND_BROKEN_3\nKIND_BROKEN_4\n");
    // A file cut off in the middle must leave no rows behind.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Kinds WHERE Kind LIKE 'KIND_CUT%';"), "0\n");
    // The shipped rows are all still there.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Kinds WHERE Kind NOT LIKE 'KIND_%TEST%' AND Kind NOT LIKE "
                       "'KIND_HOSTILE%' AND Kind NOT LIKE 'KIND_BROKEN%' AND Kind NOT LIKE 'KIND_COMMIT' AND Kind "
                       "NOT LIKE 'KIND_%BAD';"),
              kindsBefore);
}

// A missing mod can be downloaded only when its subscription id is a usable number; in the other
// cases the run reports missing mods.
TEST_F(GameContentTest, MissingModsAndTheirSubscriptionIds)
{
    // No subscription id: a clean configuration, and a running network game is abandoned.
    NetTestSession::SentMessages sent;
    // Hosted before the run, so that the abandoned session checked below is the work of this
    // Configure.
    FNetSession* session = NetTestSession::HostHotSeat(sent);
    ASSERT_NE(session, nullptr);
    Enable("Test.Absent");
    const Result result = Configure();
    // Looks at two bits only: success must be clear and roll-back set, while the changed-content
    // bit may be set as well.
    EXPECT_EQ(result.flags & (Result::kSucceeded | Result::kRolledBack), Result::kRolledBack);
    EXPECT_EQ(result.code, Result::kMissingMods);
    // An absent subscription id is shown as 0.
    EXPECT_EQ(CountText("[0] Test.Absent - Test.Absent (Cannot download, no subscription id)"), 1u);
    EXPECT_EQ(CountText("There were issues reconfiguring the game."), 1u);
    EXPECT_EQ(CountText("Successfully reconfigured game."), 0u);
    EXPECT_TRUE(session->HasAbandoned());
    EXPECT_EQ(session->GetAbandonReason(), 8);                  // a mod error
    // Flags 10 are roll-back (8) plus changed content (2); the 1 is the code for missing mods.
    EXPECT_EQ(m_Events.heard.back(), "FinishedConfigure 10 1"); // the first run also changes content

    // The raw pointer is kept after the hand-over, so that the test can read and reset the double.
    auto* store = new SubscriptionDouble();
    AppModdingFramework::GetFramework()->SetSubscriptionService(store);
    // The id must be a decimal number from 1 to 18446744073709551615, the largest 64-bit value.
    // One more overflows and is refused, as are a trailing letter, a minus sign and zero.
    const struct
    {
        const char* id;
        bool downloadable;
    } cases[] = {
        {"76561198000000042", true},     {"18446744073709551615", true}, {"12x", false}, {"-1", false}, {"0", false},
        {"18446744073709551616", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Remove the entry of the previous case, so that each run sees exactly one missing mod.
        GameCoreConfiguration::Get()->ClearEnabledMods();
        Enable("Test.Absent", c.id);
        store->started.clear();
        const Result run = Configure();
        if (c.downloadable)
        {
            EXPECT_EQ(store->started.size(), 1u);
            // The size check above does not stop the test, so the first element is read only if
            // there is one.
            if (!store->started.empty())
            {
                // Comparing the number as text shows that all 64 bits arrived: the largest id
                // would differ if it were cut or treated as signed.
                EXPECT_EQ(std::to_string(store->started[0]), c.id);
            }
            EXPECT_EQ(run.flags & Result::kDownloadsPending, Result::kDownloadsPending);
        }
        else
        {
            EXPECT_TRUE(store->started.empty());
            EXPECT_EQ(run.code, Result::kMissingMods);
            // The id is printed as it was written. The log is not marked between cases, but each
            // case has its own id, and the earlier "[0]" line ends with a different reason.
            EXPECT_EQ(CountText(std::string("[") + c.id +
                                "] Test.Absent - Test.Absent (Cannot download, invalid "
                                "subscription id)"),
                      1u);
        }
    }
}

// Drives the download wait by hand, frame by frame, from the first request to the configure that
// follows the installation.
TEST_F(GameContentTest, DownloadWaitPostsStatusAndAsksForConfigure)
{
    auto* store = new SubscriptionDouble();
    // The store must be in place before the first Configure, which is what starts the download.
    AppModdingFramework::GetFramework()->SetSubscriptionService(store);
    Enable("Test.Absent", "76561198000000042");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Configure().flags & Result::kDownloadsPending, Result::kDownloadsPending);
    // Repeated runs start the download once.
    EXPECT_EQ(store->started.size(), 1u);
    // Five runs leave one entry in each list, so a repeated request is not queued again.
    EXPECT_EQ(m_pModding->GetPendingDownloads().size(), 1u);
    EXPECT_EQ(m_pModding->GetQueuedDownloadCount(), 1u);

    // A frame that finds the configuration dirty configures at once. Clearing the mark here keeps
    // the loop to plain waiting and ties the later mark to the finished download.
    AppModdingFramework::ClearConfigurationDirty();
    m_Events.heard.clear();
    LocalMachineEvent::AppUpdateData frame{};
    // A quarter is exact in binary, so the sums carry no rounding error into the frame numbers
    // below.
    frame.m_fFrameTime = 0.25f;
    std::vector<int> statusFrames;
    for (int i = 1; i <= 12; ++i)
    {
        // A grown list means that this frame posted something; the frame's number is kept, not the
        // text.
        const size_t before = m_Events.heard.size();
        m_pModding->OnAppUpdate(&frame);
        EventSystem_Serial::Publish();
        if (m_Events.heard.size() > before)
            statusFrames.push_back(i);
    }
    // First expiry, one frame later, then once a second.
    EXPECT_EQ(statusFrames, (std::vector<int>{5, 6, 11}));
    EXPECT_EQ(m_Events.heard.front(), "Status 1 1 100 400");

    store->installed.push_back(76561198000000042ull);
    // From here the log holds only the two frames that end the wait.
    MarkLog();
    m_pModding->OnAppUpdate(&frame);
    EXPECT_EQ(CountText("Finished waiting for mods to download!  Requesting configure content."), 1u);
    // The frame that sees the installation only asks for a configure. The run itself belongs to
    // the next frame, which also clears the mark.
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());
    EXPECT_EQ(m_pModding->GetQueuedDownloadCount(), 0u);
    store->installed.clear();
    m_pModding->OnAppUpdate(&frame);
    EXPECT_EQ(CountText("Configuring game content"), 1u);
    EXPECT_FALSE(AppModdingFramework::IsConfigurationDirty());
}

// Checks that lookups follow the localization database when a revert has to open it anew.
TEST_F(GameContentTest, ReopenedLocalizationIsReadThroughTheNewConnection)
{
    Database::IDatabaseConnection1* connection = m_pApp->GetLocalizationDatabaseConnection();
    ASSERT_NE(connection, nullptr);
    // The probe row exists only in the changed database, so it tells reverted data from unreverted
    // data.
    ASSERT_TRUE(connection->Execute(
        "INSERT OR REPLACE INTO LocalizedText(Language, Tag, Text) VALUES('en_US', 'LOC_REOPEN_PROBE', 'probe');"));
    // A failed roll-back to the open's save point makes the revert reopen the file.
    connection->ReleaseSavepoint("Origin");
    ASSERT_TRUE(m_pApp->GetLocalizationDatabase()->RevertToOriginal());
    // The connection is asked for again, since the pointer taken at the start belongs to the time
    // before the reopening.
    ASSERT_NE(m_pApp->GetLocalizationDatabaseConnection(), nullptr);
    // The dictionary has to be told about the new connection before the lookups below, or it would
    // go on with the one it was given at start-up.
    Localization::GetStringDictionary()->NotifyDatabaseUpdated(m_pApp->GetLocalizationDatabaseConnection());
    // A tag without a row comes back as its own text, which shows that the probe is gone. The
    // shipped tag after it shows that the new connection really is read.
    EXPECT_EQ(Localization::Lookup("LOC_REOPEN_PROBE").toUTF8(), "LOC_REOPEN_PROBE");
    EXPECT_EQ(Localization::Lookup("LOC_MAIN_MENU_EXIT").toUTF8(), "Exit");
}
} // namespace

namespace
{
// The first trace was written during set-up, when the modding object was created, so it is checked
// before anything is cleared.
TEST_F(GameContentTest, StartupInitialisesTheLibraryAndTunerScriptsRunAgainAfterAReload)
{
    // Created, host services, connected, the database handed over, then initialised.
    EXPECT_TRUE(InOrder(Trace(), {"create 1", "ctx 10", "ctx 47 1", "ctx 64 tables 6", "ctx 10", "ctx 4"}))
        << ::testing::PrintToString(Trace());

    ClearTrace();
    m_pModding->AddTunerScript(u"/tuner/Probe.lua");
    // The same path in other letter case counts as the same script, and null is ignored, so one
    // script is listed.
    m_pModding->AddTunerScript(u"/TUNER/probe.LUA");
    m_pModding->AddTunerScript(nullptr);
    EXPECT_EQ(m_pModding->GetTunerScripts().size(), 1u);
    m_pModding->AddTunerScript(u"/tuner/Second.lua");
    std::vector<std::string> runs = Trace();
    // The comparison below is exact, so these lines have to go first.
    runs.erase(std::remove(runs.begin(), runs.end(), "ctx 1"), runs.end()); // releases
    // A script runs as soon as it is added. Two lines for four calls show that the duplicate and
    // the null ran nothing.
    EXPECT_EQ(runs, (std::vector<std::string>{"ctx 51 Probe.lua", "ctx 51 Second.lua"}));

    ClearTrace();
    Enable("Test.A");
    Update();
    const std::vector<std::string> trace = Trace();
    // After the reload each script gets two calls, in the order the scripts were added, and both
    // come after the "ctx 4" that also ends the start-up sequence.
    EXPECT_TRUE(
        InOrder(trace, {"ctx 4", "ctx 52 Probe.lua", "ctx 51 Probe.lua", "ctx 52 Second.lua", "ctx 51 Second.lua"}))
        << ::testing::PrintToString(trace);
}

TEST_F(GameContentTest, ImportedFileWinsLookupsUntilTheNextContentChange)
{
    const fs::path shipped = fs::path(m_Home) / "Shipped";
    fs::create_directories(shipped);
    // The shipped file and the mod's file share one name, so only precedence decides which is
    // found.
    std::ofstream(shipped / "Rows.xml") << "<Content/>\n";
    ASSERT_NE(FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(shipped.string()).c_str()), nullptr);
    const fs::path imported = m_Product / "Mods" / "Test.A" / "Data" / "Rows.xml";
    // Gives an empty string when nothing is found, so a failed lookup shows in the comparison.
    const auto found = []() {
        char16_t out[260] = {};
        return FileSystem::CatalogManager::FindFile(u"Rows.xml", out, 260) ? Platform::Utf16ToUtf8(out) : std::string();
    };
    EXPECT_EQ(found(), (shipped / "Rows.xml").string());
    EXPECT_TRUE(m_pModding->AddImportFile(Platform::Utf8ToUtf16(imported.string()).c_str()));
    EXPECT_EQ(found(), imported.string());
    Enable("Test.A");
    Update();
    // The import is dropped although the enabled mod owns that very file: the update loads it as
    // data but does not leave it in the lookups.
    EXPECT_EQ(found(), (shipped / "Rows.xml").string());
    // The catalogs are global and the fixture does not shut them down, so the test does it.
    FileSystem::CatalogManager::Shutdown();
}
} // namespace

namespace
{
// Runs an update on another thread while this one keeps querying the framework, as a check on the
// lock they share.
TEST_F(GameContentTest, UpdateOnAWorkerWhileTheMainThreadQueriesThroughTheLock)
{
    Enable("Test.A");
    std::atomic<bool> done{false};
    Result result;
    std::thread worker([&]() {
        // Called directly and not through Update, so that the events are published on the main
        // thread after the join.
        m_pModding->UpdateGameContent(result);
        done.store(true);
    });
    size_t queries = 0;
    while (!done.load())
    {
        // Held for one pass of the loop and then released, which gives the worker its chance to
        // take it.
        const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
        Modding::RowIdList mods;
        AppModdingFramework::GetFramework()->ListMods(mods, false);
        // All six fixture mods must be visible in every query, even in the middle of the update.
        EXPECT_EQ(mods.size(), 6u);
        ++queries;
    }
    // The result is a plain object written by the worker, so it is read only after the join.
    worker.join();
    EventSystem_Serial::Publish();
    // The loop body would never run if the worker finished first; this makes sure that the test
    // really queried.
    EXPECT_GT(queries, 0u);
    EXPECT_EQ(result.flags & Result::kSucceeded, Result::kSucceeded);
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Types WHERE Kind = 'KIND_TEST_A';"), "2\n");
}
} // namespace

namespace
{
TEST_F(GameContentTest, LibraryThatCannotBeLoadedFailsTheReload)
{
    // A file of the library's name in the working folder that is no loadable library.
    const fs::path folder = fs::path(m_Home) / "BrokenLibrary";
    fs::create_directories(folder);
    // The working folder is searched before the executable's, so this file is picked in place of
    // the real library.
    std::ofstream(folder / "GameCore_Base_FinalRelease.so") << "not a library\n";
    const fs::path program = fs::current_path();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_FALSE(m_pModding->ReloadGameplayLibrary(true));
    // An ASSERT, because the next reload would find the broken file again if the folder were not
    // restored.
    ASSERT_EQ(chdir(program.c_str()), 0);
    // Beside the executable again: loaded.
    EXPECT_TRUE(m_pModding->ReloadGameplayLibrary(true));
    // A failed reload does not block a later one: the library is back with a context.
    EXPECT_NE(GameCoreController::Get()->GetHeldContext(), nullptr);
}
} // namespace

namespace
{
// A configuration naming a workshop mod that is not installed: it comes down through the
// folder-backed workshop over four frames and is applied by the next update.
TEST_F(GameContentTest, MissingWorkshopModIsDownloadedDiscoveredAndApplied)
{
    // The same number is used as text when the mod is enabled below; the two must agree.
    constexpr uint64_t kItem = 76561198000000042ull;
    const fs::path root = fs::path(m_Home) / "Workshop";
    const fs::path item = root / "available" / std::to_string(kItem);
    fs::create_directories(item / "Data");
    // The data file is named twice, as an item of the component and in the mod's own file list.
    std::ofstream(item / "Test.Workshop.modinfo")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mod id=\"Test.Workshop\" version=\"1\">\n"
           "  <Properties><Name>Workshop Item</Name></Properties>\n"
           "  <Components><UpdateDatabase id=\"w-data\"><Items><File>Data/Rows.sql</File></Items></UpdateDatabase>"
           "</Components>\n  <Files><File>Data/Rows.sql</File></Files>\n</Mod>\n";
    std::ofstream(item / "Data" / "Rows.sql")
        << "INSERT INTO Kinds(Kind) VALUES('KIND_WORKSHOP');\n"
           "INSERT INTO Types(Type, Kind) VALUES('TYPE_WORKSHOP', 'KIND_WORKSHOP');\n";
    // The store double keeps global state, so it is reset before and after. The root and the share
    // are set before the store is initialised.
    Store::Test::Reset();
    Store::Test::SetWorkshopRoot(root.c_str());
    // A quarter of the item comes down per step, which makes four steps in all.
    Store::Test::SetWorkshopDownloadShare(0.25);
    ASSERT_TRUE(SteamAPI_Init());

    Enable("Test.Workshop", "76561198000000042");
    EXPECT_EQ(Configure().flags & Result::kDownloadsPending, Result::kDownloadsPending);
    // Without this the first frame would configure again instead of waiting.
    AppModdingFramework::ClearConfigurationDirty();
    m_Events.heard.clear();
    MarkLog();

    LocalMachineEvent::AppUpdateData frame{};
    frame.m_fFrameTime = 0.5f; // the wait posts its first status at the third frame
    std::vector<std::string> expectedStatus;
    for (int i = 0; i < 4; ++i)
    {
        // The callbacks run first, so the progress read here is the same that OnAppUpdate reports
        // later in this frame.
        SteamAPI_RunCallbacks();
        uint64_t done = 0, total = 0;
        // Once the item is installed the bit is clear and no further status is expected.
        if (SteamUGC()->GetItemState(kItem) & k_EItemStateDownloading)
        {
            ASSERT_TRUE(SteamUGC()->GetItemDownloadInfo(kItem, &done, &total));
            expectedStatus.push_back("Status 1 1 " + std::to_string(done) + " " + std::to_string(total));
        }
        const size_t before = m_Events.heard.size();
        m_pModding->OnAppUpdate(&frame);
        EventSystem_Serial::Publish();
        if (m_Events.heard.size() > before)
        {
            // Not every frame posts a status, but one that does must carry the numbers read in
            // that frame.
            EXPECT_EQ(m_Events.heard.back(), expectedStatus.back());
        }
    }
    EXPECT_FALSE(m_Events.heard.empty()); // a status was posted while it came down
    EXPECT_EQ(CountText("SteamCallback - DownloadItemResult_t - Result: 1, FileId: 76561198000000042"), 1u);
    EXPECT_EQ(CountText("Finished waiting for mods to download!  Requesting configure content."), 1u);
    EXPECT_TRUE(fs::exists(root / "installed" / std::to_string(kItem) / "Data" / "Rows.sql"));
    uint32_t row = 0;
    // The mod gets its row without the modding object being recreated, so the finished download
    // itself led to its discovery.
    ASSERT_TRUE(AppModdingFramework::GetFramework()->GetFirstModRowIdByModId("Test.Workshop", row));
    uint64_t tag = 0;
    // The way back from the row to the workshop item, which ties the installed mod to its
    // subscription.
    EXPECT_TRUE(AppModdingFramework::GetFramework()->GetSubscriptionService()->GetSubscriptionIdForMod(row, tag));
    EXPECT_EQ(tag, kItem);

    // The next frame configures with the mod found; the update applies its rows.
    m_pModding->OnAppUpdate(&frame);
    EXPECT_EQ(CountText("The following mods are missing:"), 0u);
    // Configuring accepts the mod, but its gameplay rows arrive only with an update.
    Update();
    EXPECT_EQ(Gameplay("SELECT Type FROM Types WHERE Kind = 'KIND_WORKSHOP';"), "TYPE_WORKSHOP\n");
    SteamAPI_Shutdown();
    Store::Test::Reset();
}
// Checks which folders the user interface treats as belonging to mods.
TEST_F(GameContentTest, ModFoldersBecomeModRootsOfTheUserInterface)
{
    // The UI manager exists before the modding object, as in the application's start-up.
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    // The roots are handed over while the modding object is created, so the one from set-up, made
    // without this manager, has to be replaced.
    AppModdingFramework::DestroyInstance();
    AppModdingFramework::CreateInstance();
    // The manager lives on the stack, so the global pointer is cleared before the test can end.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    m_pModding = AppModdingFramework::GetInstance();
    const fs::path here = fs::current_path();
    struct Case
    {
        fs::path path;
        bool inside;
    };
    // "ModsOther" guards against comparing a bare prefix without the separator, and under "Saves"
    // only the "WorldBuilder" folder counts. The paths with ".." show that they are resolved
    // first.
    const Case cases[] = {
        {m_Product / "Mods" / "Any" / "UI" / "Panel.xml", true},
        {m_Product / "Saves" / "WorldBuilder" / "Map" / "Panel.xml", true},
        {here / "../../Assets/Mods/Shipped/Panel.xml", true},
        {here / "../../../DLC/Pack/UI/Panel.xml", true},
        {here / "../../Assets/UI/Panel.xml", false},
        {m_Product / "ModsOther" / "Panel.xml", false},
        {m_Product / "Saves" / "Panel.xml", false},
    };
    // None of these files is created, so the answer depends on the path alone.
    for (const Case& c : cases)
        EXPECT_EQ(manager.IsInsideModRoots(Platform::Utf8ToUtf16(c.path.string()).c_str()), c.inside) << c.path;
}

// Every handler that takes mod paths, given one that leaves the mod's folder: the path is
// warned about once (when the mod is loaded), counts as a file that does not resolve, and the
// rest of the mod applies.
TEST_F(GameContentTest, PathsLeavingTheModFolderCountAsUnresolvedFiles)
{
    struct Case
    {
        const char* section; // "Components" or "Settings"
        const char* type;
        const char* path;
        // Pasted inside the part's <Items>. Where properties are needed, the text closes that
        // element, adds them and opens a new <Items>, so that the surrounding tags still match.
        const char* inside; // extra items and properties of the part
    };
    // The last path is absolute; the others climb two folders up. The second case also names a
    // valid file, to show that a bad neighbour does not stop it.
    const Case cases[] = {
        {"Components", "GameplayScripts", "../../escape.lua", ""},
        {"Components", "UpdateDatabase", "../../escape.sql", "<File>Data/Rows.sql</File>"},
        {"Components", "LocalizedText", "../../escape-text.xml", ""},
        {"Components", "ImportFiles", "../../escape-import.xml", ""},
        {"Components", "UserInterface", "../../escape-ui.xml",
         "</Items><Properties><Context>InGame</Context>"
         "</Properties><Items>"},
        {"Components", "Icons", "../../escape-icons.xml", ""},
        {"Components", "UpdateAudio", "../../escape.bnk", ""},
        {"Components", "UpdateARX", "../../escape.html", ""},
        {"Components", "ModArt", "../../escape.artdef", ""},
        {"Settings", "Custom", "../../escape-config.xml", ""},
        {"Settings", "LocalizedText", "../../escape-text-setting.xml", ""},
        {"Settings", "Icons", "../../escape-icons-setting.xml", ""},
        {"Settings", "ModArt", "../../escape.dep", ""},
        {"Settings", "Map", "../../escape.Vlq6Map", "</Items><Properties><Name>Escape</Name></Properties><Items>"},
        {"Settings", "WorldBuilder", "/tmp/escape-wb.Vlq6Map", ""},
    };
    // The file list starts with the one valid file; the loop adds every bad path to it.
    std::string components, settings, files = "<File>Data/Rows.sql</File>";
    int index = 0;
    for (const Case& c : cases)
    {
        std::string& section = std::string(c.section) == "Components" ? components : settings;
        // The running number keeps the ids distinct, from "escape-0" upwards.
        section += std::string("<") + c.type + " id=\"escape-" + std::to_string(index++) + "\"><Items><File>" + c.path +
                   "</File>" + c.inside + "</Items></" + c.type + ">";
        // Each bad path thus stands in the mod twice, in its part and in the file list, and still
        // may be warned about only once.
        files += std::string("<File>") + c.path + "</File>";
    }
    const fs::path mod = m_Product / "Mods" / "Test.Escape";
    fs::create_directories(mod / "Data");
    std::ofstream(mod / "Data" / "Rows.sql") << "INSERT INTO Kinds(Kind) VALUES('KIND_ESCAPE_KEPT');\n";
    std::ofstream(mod / "Test.Escape.modinfo")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mod id=\"Test.Escape\" version=\"1\"><Components>"
        << components << "</Components><Settings>" << settings << "</Settings><Files>" << files << "</Files></Mod>\n";
    // The mod was written after set-up, so the modding object is recreated to find it.
    AppModdingFramework::DestroyInstance();
    AppModdingFramework::CreateInstance();
    m_pModding = AppModdingFramework::GetInstance();
    ASSERT_NE(m_pModding, nullptr);
    // The icon handlers refuse to run without the icon manager.
    auto* icons = new KilnUI::IconManager();
    icons->Initialize();
    KilnUI::IconManager::SetInstance(icons);

    Enable("Test.Escape");
    const Result configured = Configure();
    EXPECT_NE(configured.flags & Result::kSucceeded, 0);
    const Result updated = Update();
    EXPECT_EQ(updated.code, 0) << Joined();
    EXPECT_NE(updated.flags & Result::kSucceeded, 0);
    EXPECT_EQ(CountText("Failed to apply enabled components."), 0u);
    // The valid file beside the refused one was applied, so the component ran and was not skipped
    // as a whole.
    EXPECT_EQ(Gameplay("SELECT count(*) FROM Kinds WHERE Kind = 'KIND_ESCAPE_KEPT';"), "1\n");
    // A refused script or interface file must not be registered either.
    EXPECT_TRUE(m_pModding->GetGameplayScripts().empty());
    EXPECT_TRUE(m_pModding->GetUserInterfaces().empty());

    const std::vector<std::string> log = LogTexts();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const std::string refused = std::string("Refused a mod file path that leaves its mod folder: ") + c.path;
        // Compares only the start, as more text may follow the path. No path in the table begins
        // with another one, so the counts stay separate. The log is read from its beginning and
        // covers load, configure and update.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&refused](const std::string& line) { return line.rfind(refused, 0) == 0; }),
                  1)
            << Joined();
    }
    // The raw log is needed here, because LogTexts cuts off the level.
    const std::string raw = ReadLog("Modding.log");
    EXPECT_EQ(raw.find("ERROR"), std::string::npos) << raw;
    KilnUI::IconManager::SetInstance(nullptr);
}
} // namespace
