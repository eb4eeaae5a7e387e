/*
 * Runs the load-game state from start to end and checks the steps its job takes, the result it
 * reports and what it leaves in logs, telemetry, the serializer and the audio trace. A test
 * prepares a new game or a saved checkpoint, lets the job run to its end, then pumps sequence
 * events and ticks until a result reaches m_Done. The job's sleep is replaced by a hook that
 * records pauses and can change the world in mid-wait. Much of the state is global, so the order
 * of set-up and teardown matters, and table-driven tests renew the fixture for each case.
 */
#include "../GameCoreSupport/GameCoreTestSupport.h"
#include "LeaveReports.h"

#include "App/AppUIManager.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Automation/Automation.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/LoadGameViewState/LocalizationLogSink.h"
#include "App/MainMenuState.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingMetaData.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/UI/DebugContext.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "Audio/MusicState.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Tests/TelemetryCapture.h"
#include "GameCore/GameCore_Hash.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace LoadGameViewStateTests
{
// Keeps results in order of arrival. Comparing the whole vector with {1} or {0} checks the value
// and also that the state reported once, not twice.
struct DoneRecorder
{
    std::vector<int32_t> results;
    // The listener receives an untyped pointer, so the cast holds just for events that carry
    // StateResultData.
    void OnDone(const void* data)
    {
        results.push_back(static_cast<const SequenceEvent::StateResultData*>(data)->m_iResult);
    }
};

// A global, because the sleep hook is a plain function pointer with no object. The job's thread
// writes it; the tests read it after WaitForJob.
std::vector<uint32_t> g_Sleeps;
// Runs at a sleep, on the job's thread; stands for what arrives while the job waits.
void (*g_pOnSleep)(size_t sleeps) = nullptr;
// Returns without pausing, so a waiting job costs no real time. The pause is recorded before the
// callback runs, so the callback sees 1 at the first pause.
void CountSleep(uint32_t milliseconds)
{
    g_Sleeps.push_back(milliseconds);
    if (g_pOnSleep)
        g_pOnSleep(g_Sleeps.size());
}

// The store's side of mod downloads: every download starts.
struct StartingSubscriptions : Modding::SubscriptionService
{
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    // Records the request and reports success, but delivers nothing: the mod arrives when
    // StoreAwaitedMod writes its row. The ids show how often a download was asked for.
    bool StartDownload(uint64_t id) override
    {
        started.push_back(id);
        return true;
    }
    std::vector<uint64_t> started;
};

// The mod the tests' configuration asks for, once it has "arrived".
void StoreAwaitedMod(size_t sleeps)
{
    // Pauses 1 and 2 match neither branch, so the job finds the mod missing again; pause 3 stores
    // it. Pauses 4 to 10 would do nothing, and from 11 on the demand itself is withdrawn.
    if (sleeps == 3)
    {
        ModdingTests::FixtureMod mod;
        mod.metadataPath = "/tmp/awaited/awaited.modinfo";
        mod.modId = "awaited.mod";
        EXPECT_NE(ModdingTests::StoreFixtureMod(AppModdingFramework::GetFramework()->GetDatabase(), mod).modRowId, 0u);
    }
    else if (sleeps > 10)
    {
        // Never waits for ever: without the mod the job would come back to this step again.
        GameCoreConfiguration::Get()->ClearEnabledMods();
    }
}

// Asks for the same mod id that StoreAwaitedMod stores. An empty subscription id leaves nothing to
// download, so the load fails; a number gives the subscription service something to start. Call it
// after SetUp, which resets the configuration.
void AskForMod(const char* subscriptionId)
{
    ModdingMetaData::AddModEntry(*GameCoreConfiguration::Get()->GetGameMap(), ConfigKey::ENABLED_MODS, "awaited.mod",
                                 "1", "Awaited", subscriptionId);
}

// Counts matches anywhere in the text, not whole lines. The search resumes one character after
// each match, so overlapping matches count: "aa" in "aaa" gives 2.
size_t CountLines(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// Builds a load state over freshly reset global services. SetUp makes the state last and TearDown
// destroys it first, so it does not outlive the modding object and the database.
class LoadGameTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameCoreFixture::SetUp();
        // A load request left by an earlier test would send a new game down the saved-game steps.
        GameCoreSerializer::Reset();
        GameCoreSerializer::ReleaseLoadedStream();
        // Installed before the state exists, so no job of this fixture can start with the real
        // sleep.
        App::LoadGameViewState::SetSleepForTests(&CountSleep);
        g_Sleeps.clear();
        g_pOnSleep = nullptr;
        TelemetryTest::Clear();
        // Table-driven tests call SetUp again on the same fixture object, so results of the
        // previous case must go.
        m_Done = DoneRecorder{};
        // The state's own log goes to the Logs folder of the test's home.
        LogFileSet::Get();
        Platform::SetLogRoot(Platform::Utf8ToUtf16(m_Home + "/Documents/My Games/Aurevant VI/Logs/").c_str());
        Events::Subscribe<SequenceEvent::LoadGameViewStateDone, &DoneRecorder::OnDone>(&m_Done);
        GameCoreConfiguration::Get()->Reset();
        // The modding object with its framework on a mods database in the test's home.
        // Its start-up reads the shipped content relative to the program's folder.
        ASSERT_TRUE(Database::Initialize());
        // The working directory belongs to the whole process. It is remembered here and put back
        // once the modding object exists, so later relative paths resolve as before.
        char saved[4096] = {};
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        // On Linux this link names the running program, so the folder is right wherever the tests
        // were started from.
        ASSERT_EQ(chdir(std::filesystem::read_symlink("/proc/self/exe").parent_path().c_str()), 0);
        AppModdingFramework::CreateInstance();
        ASSERT_EQ(chdir(saved), 0);
        m_pState = std::make_unique<App::LoadGameViewState>(*m_pApp);
    }
    void TearDown() override
    {
        // Destroyed while the modding object, the database and the sleep hook are still in place.
        m_pState.reset();
        App::LoadGameViewState::SetSleepForTests(nullptr);
        Platform::SetLogRoot(nullptr);
        GameCoreSerializer::Reset();
        GameCoreSerializer::ReleaseLoadedStream();
        g_pOnSleep = nullptr;
        // The reverse of SetUp: the modding object goes before the database system it was started
        // on.
        AppModdingFramework::DestroyInstance();
        Database::Shutdown();
        GameCoreConfiguration::Get()->Reset();
        GameCoreTest::GameCoreFixture::TearDown();
    }

    // Begins the state with initialisation complete and waits for the job.
    void RunJob()
    {
        // Reporting initialisation before Begin lets the job run straight through.
        // JobWaitsForInitialisationAndDownloads covers the other order.
        m_pState->OnAppInitComplete(nullptr);
        m_pState->Begin();
        m_pState->WaitForJob();
    }

    // The steps already traced, with the current step added at the end. The last number of an
    // expected list is therefore where the state rests after the job: 10 for a good load, 11 for a
    // failed one.
    std::vector<int32_t> Steps() const
    {
        int32_t steps[App::LoadGameViewState::kStepTraceCapacity];
        const int32_t n = m_pState->CopyStepTrace(steps, App::LoadGameViewState::kStepTraceCapacity);
        std::vector<int32_t> trace(steps, steps + n);
        trace.push_back(m_pState->GetStep());
        return trace;
    }

    // Publishes the sequence events and ticks until the state reports.
    void TickUntilDone()
    {
        App::GameViewFrameInfo frame{};
        // The first publish hands over what the job queued, the second what the tick queued, so
        // the result is seen in the same round. Eight rounds are the limit: a state that stays
        // silent leaves the results empty and the caller's comparison fails instead of hanging.
        for (int i = 0; i < 8 && m_Done.results.empty(); ++i)
        {
            EventSystem_Sequence::Publish();
            m_pState->Tick(frame);
            EventSystem_Sequence::Publish();
        }
    }

    // Lists the timings found, in record order and, within one record, in the order of the names
    // below. A timing missing from that list goes unnoticed, so a new one must be added here
    // before a test can check it.
    static std::vector<std::string> TimingNames()
    {
        std::vector<std::string> names;
        for (const Telemetry::EventRecord& record : TelemetryTest::Records())
        {
            if (std::string(record.eventName) != "StartupGameTimings")
                continue;
            for (const char* name : {"InitializeNewGame", "Post-GameCore asset load", "GVSStartupGame", "PostLoad"})
                if (record.FindValue(name))
                    names.push_back(name);
        }
        return names;
    }

    // Saving and loading both use this request, so that "Checkpoint" means the same file to each.
    static SaveRequest LocalSave()
    {
        SaveRequest request;
        request.m_iType = SAVE_TYPE_SINGLE_PLAYER;
        request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        return request;
    }

    // Saves the sample's game as "Checkpoint"; its path.
    std::string SaveCheckpoint()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_NE(LoadSample(), nullptr);
        EXPECT_TRUE(GameCoreSerializer::RequestSave(u"Checkpoint", LocalSave(), nullptr));
        // The save must be complete here, since callers truncate or remove the file straight away.
        EXPECT_FALSE(GameCoreSerializer::IsRequestPending());
        char16_t documents[260] = u"";
        m_pApp->GetDocumentsFolder(documents, 260);
        return Platform::Utf16ToUtf8(documents) + "/Saves/Single/Checkpoint.Vlq6Save";
    }

    // Files the load as the menu would: the request is taken at once outside the game view.
    void RequestCheckpointLoad()
    {
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(GameCoreSerializer::RequestLoad(u"Checkpoint", LocalSave(), nullptr));
        ASSERT_EQ(GameCoreSerializer::GetActiveRequestType(), GameCoreSerializer::REQUEST_LOAD);
    }

    // The count of restored states the sample library found matching, or -1 when there are no
    // stats. It is copied out before the context is released. Callers compare it before and after
    // a load.
    static int32_t StateMatches()
    {
        GameCore::GameContext* context = GameCore::GetGameContext();
        GameCoreSample::SampleStats* stats = Stats(context);
        const int32_t matches = stats ? stats->stateMatches.load() : -1;
        if (context)
            context->Release();
        return matches;
    }

    std::unique_ptr<App::LoadGameViewState> m_pState;
    // The event system holds this object's address, so SetUp clears it by assignment in place.
    DoneRecorder m_Done;
};

TEST_F(LoadGameTest, NewAndSavedGamesTakeTheirSteps)
{
    // A saved game passes 4 and 5 before the content steps 2 and 3, then takes 7 where a new game
    // takes 6; both go on from 8. Step 6 goes with the "InitializeNewGame" timing, which the saved
    // game lacks.
    const struct
    {
        const char* name;
        bool saved;
        std::vector<int32_t> steps;
        std::vector<std::string> timings;
    } cases[] = {
        {"new game",
         false,
         {0, 1, 2, 3, 6, 8, 9, 10},
         {"InitializeNewGame", "Post-GameCore asset load", "GVSStartupGame", "PostLoad"}},
        {"saved game",
         true,
         {0, 1, 4, 5, 2, 3, 7, 8, 9, 10},
         {"Post-GameCore asset load", "GVSStartupGame", "PostLoad"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // gtest has already called SetUp once for the test; this pair gives each case its own
        // fresh state, the first included.
        TearDown();
        SetUp();
        int32_t matchesBefore = 0;
        if (c.saved)
        {
            ASSERT_TRUE(std::filesystem::exists(SaveCheckpoint()));
            RequestCheckpointLoad();
            // Taken after the save and before the job, so the difference counts this load's match
            // alone.
            matchesBefore = StateMatches();
        }
        RunJob();
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(m_pState->GetStatus(), App::LoadGameViewState::kRunning);
        EXPECT_TRUE(m_pState->HasGameStarted());
        EXPECT_NE(GameCoreController::Get()->GetHeldContext(), nullptr);
        // The saved state reached the library; the stream is gone and the request finished.
        EXPECT_EQ(StateMatches() - matchesBefore, c.saved ? 1 : 0);
        EXPECT_EQ(GameCoreSerializer::GetLoadedStream(), nullptr);
        EXPECT_EQ(GameCoreSerializer::IsAutosaveHousekeepingDone(), c.saved);
        EXPECT_FALSE(GameCoreSerializer::IsRequestPending());
        TickUntilDone();
        EXPECT_EQ(m_Done.results, std::vector<int32_t>{1});
        EXPECT_EQ(TimingNames(), c.timings);
        m_pState->End();
        EXPECT_EQ(m_pState->GetStep(), App::LoadGameViewState::kFinished);
    }
}

TEST_F(LoadGameTest, FailedContentReportsZeroAndLeavesTheNetworkGame)
{
    // A mod the game needs that is not installed and cannot be downloaded.
    AskForMod("");
    // Missing content ends the job in step 2, so the steps that start the game are not reached and
    // 11 follows directly.
    RunJob();
    EXPECT_EQ(Steps(), (std::vector<int32_t>{0, 1, 2, 11}));
    EXPECT_EQ(m_pState->GetStatus(), App::LoadGameViewState::kStatusFailed);
    // Created before the ticks, because the failure is acted on there and the counter hears events
    // only while it lives.
    LeaveReports left;
    TickUntilDone();
    EXPECT_EQ(m_Done.results, std::vector<int32_t>{0});
    EXPECT_EQ(m_pState->GetStep(), App::LoadGameViewState::kAbandoned);
    EXPECT_EQ(left.count, 1);
    m_pState->End();
}

TEST_F(LoadGameTest, SavedGamesThatCannotBeReadFailTheLoad)
{
    // Each kind of damage is caught at a later stage: a missing file in step 4, a truncated one in
    // step 5, a refused state in step 7, after the content steps.
    enum Damage
    {
        kRemove,
        kTruncate,
        kLibraryRefuses, // the library expects a longer state
    };
    const struct
    {
        const char* name;
        Damage damage;
        std::vector<int32_t> steps;
        const char* line;
    } cases[] = {
        {"missing file", kRemove, {0, 1, 4, 11}, " The saved game could not be opened (result 3)"},
        {"truncated file", kTruncate, {0, 1, 4, 5, 11}, " The saved game has a damaged configuration (result 5)"},
        {"state refused by the library",
         kLibraryRefuses,
         {0, 1, 4, 5, 2, 3, 7, 11},
         " The saved game could not be loaded into the game (result 9)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string file = SaveCheckpoint();
        // Forty bytes leave a file that still opens, so step 4 passes and reading the
        // configuration fails in step 5. The variable for the library is set after the save, so
        // the file itself is written as usual.
        if (c.damage == kTruncate)
            std::filesystem::resize_file(file, 40);
        else if (c.damage == kRemove)
            std::filesystem::remove(file);
        else
            setenv("AUREVANT_SAMPLE_STATE_BYTES", "8192", 1);
        RequestCheckpointLoad();
        RunJob();
        // Kept until the job has ended, as the library meets the state in step 7, and cleared at
        // once so that the next case saves and loads normally.
        unsetenv("AUREVANT_SAMPLE_STATE_BYTES");
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(m_pState->GetStatus(), App::LoadGameViewState::kStatusFailed);
        TickUntilDone();
        EXPECT_EQ(m_Done.results, std::vector<int32_t>{0});
        // A failed load must let go of its stream and its request as a good one does, or the next
        // load would start with them still held.
        EXPECT_EQ(GameCoreSerializer::GetLoadedStream(), nullptr);
        EXPECT_FALSE(GameCoreSerializer::IsRequestPending());
        EXPECT_NE(ReadLog("LoadGameViewState.log").find(c.line), std::string::npos);
        m_pState->End();
    }
}

TEST_F(LoadGameTest, AbortDuringThePostLoadPhaseStillTimesItAndReportsZero)
{
    RunJob();
    // Published without a tick, so the post-load phase has begun but has had no chance to finish.
    EventSystem_Sequence::Publish(); // PostLoadBegin
    ASSERT_TRUE(m_pState->IsPostLoadRunning());
    m_pState->OnExitToMainMenu(nullptr);
    TickUntilDone();
    EXPECT_EQ(m_Done.results, std::vector<int32_t>{0});
    EXPECT_EQ(m_pState->GetStep(), App::LoadGameViewState::kAbandoned);
    const std::vector<std::string> timings = TimingNames();
    // ASSERT, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(timings.empty()) << "no timing was sent";
    EXPECT_EQ(timings.back(), "PostLoad");
    EXPECT_NE(ReadLog("LoadGameViewState.log").find(" PostLoadTime: "), std::string::npos);
    // A late PostLoadBegin for the abandoned load starts nothing.
    m_pState->OnPostLoadBegin(nullptr);
    EXPECT_FALSE(m_pState->IsPostLoadRunning());
    m_pState->End();
}

TEST_F(LoadGameTest, JobWaitsForInitialisationAndDownloads)
{
    auto* subscriptions = new StartingSubscriptions();
    AppModdingFramework::GetFramework()->SetSubscriptionService(subscriptions);
    AskForMod("76561198000000042");
    // Set before Begin, because the job's thread reads it.
    g_pOnSleep = &StoreAwaitedMod;
    const auto configureRuns = [this]() { return CountLines(ReadLog("Modding.log"), "Configuring game content"); };
    // Without the initialisation report the job ends at kTunerFlag, before any content is
    // configured. OnAppInitComplete sets it going again, hence the second WaitForJob.
    m_pState->Begin();
    m_pState->WaitForJob();
    EXPECT_EQ(configureRuns(), 0u);
    EXPECT_EQ(m_pState->GetStep(), App::LoadGameViewState::kTunerFlag);
    m_pState->OnAppInitComplete(nullptr);
    m_pState->WaitForJob();
    EXPECT_EQ(m_pState->GetStep(), App::LoadGameViewState::kFinished);
    // Three rounds of pending downloads, each followed by a pause, then the mod is there:
    // configure once more, and once inside the update.
    EXPECT_EQ(configureRuns(), 5u);
    // One entry despite three rounds of waiting: a download already started is not asked for
    // again. The id is the number from AskForMod's text and needs 64 bits.
    EXPECT_EQ(subscriptions->started, std::vector<uint64_t>{76561198000000042ull});
    // The third pause brings the mod, so there is no fourth.
    EXPECT_EQ(g_Sleeps, (std::vector<uint32_t>{50, 50, 50}));
    EXPECT_NE(ReadLog("LoadGameViewState.log").find(" Waiting for mod downloads"), std::string::npos);
    m_pState->End();
}

TEST_F(LoadGameTest, GameplayLogLevelsComeFromTheUserOptions)
{
    AppHost::Config& options = m_pApp->GetUserOptions();
    // Both options start at 0 and one is raised to 2, so the test sees both outcomes: the raised
    // one enables its log file at level 2, the other leaves its file off.
    options.AddInt("Gameplay", "GameEffectsLogLevel", 0, "");
    options.AddInt("Gameplay", "AI_MasterLogging", 0, "");
    options.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("GameEffectsLogLevel"), 2);
    RunJob();
    LogFileSet* logs = LogFileSet::Get();
    ASSERT_NE(logs, nullptr);
    EXPECT_TRUE(logs->IsFileEnabled(0xC95E0BC4u));
    EXPECT_EQ(logs->GetFileLevel(0xC95E0BC4u), 2u);
    EXPECT_FALSE(logs->IsFileEnabled(GameCore::MakeHash("AI_MASTER_LOGGING")));
    m_pState->End();
}

TEST_F(LoadGameTest, LocalizationSinkWritesKnownSeveritiesOnly)
{
    App::LocalizationLogSink sink;
    // Severity 1 is written with the "Warning: " prefix. 3 and -1 lie on either side of the known
    // range and leave no line.
    sink.LogMessage("a missing text", 1);
    sink.LogMessage("not written", 3);
    sink.LogMessage("also not", -1);
    const std::string log = ReadLog("Localization.log");
    EXPECT_NE(log.find("Warning: a missing text"), std::string::npos);
    EXPECT_EQ(log.find("not written"), std::string::npos);
    EXPECT_EQ(log.find("also not"), std::string::npos);
}
} // namespace LoadGameViewStateTests

namespace LoadGameViewStateTests
{
// The menu music plays while loading and the end of the state enters the game view's music
// (its view state and the map ambience; a new game's start music waits for its first city);
// the AI time restarts with the post-load phase; the configuration's change tracking is held
// off while the library takes the configuration and is then as it was.
TEST_F(LoadGameTest, MusicAITimeAndTheConfigurationHold)
{
    AudioAppTest::Start();
    // Both values are tried, so a load that simply switched tracking on or off at the end would
    // fail one round.
    for (const bool tracking : {true, false})
    {
        SCOPED_TRACE(tracking);
        TearDown();
        SetUp();
        AudioMusic::Test::Reset();
        MusicState::Get().Initialize();
        MusicState::Get().m_iGameObject = static_cast<int32_t>(AudioMiner::GetCameraObject());
        ConfigurationChangeListener* listener = GameCoreConfiguration::Get()->GetListener();
        ASSERT_NE(listener, nullptr);
        listener->SetEnabled(tracking);
        // Gives the AI time a total of 2500 that can be seen to survive the job and to drop to 0
        // during the ticks, when the post-load phase starts.
        App::DebugUI::OnTurnTimings(100, 2500);
        // Taking the trace here drops the lines written by set-up, which would otherwise join the
        // comparison below.
        Platform::StandInTrace::Take();
        RunJob();
        EXPECT_EQ(listener->IsEnabled(), tracking);
        EXPECT_EQ(App::AppUIManager::GetTurnTimingTotalMs(), 2500u);
        TickUntilDone();
        EXPECT_EQ(App::AppUIManager::GetTurnTimingTotalMs(), 0u);
        m_pState->End();
        std::vector<std::string> music;
        for (const std::string& line : Platform::StandInTrace::Take())
            if (line.rfind("AudioMusic", 0) == 0 || line.rfind("LLAudio SetState", 0) == 0 ||
                line.rfind("LLAudio PostEvent", 0) == 0)
                music.push_back(line);
        const std::string normalView =
            "LLAudio SetState " + AudioJournalTrace::Id("GAME_VIEWS") + " " + AudioJournalTrace::Id("NORMAL_VIEW");
        // The whole list is compared, so order counts and an extra event, such as a new game's
        // start music, fails the test.
        EXPECT_EQ(music, (std::vector<std::string>{
                             "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Menu_Music") + " on 1", normalView,
                             "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Map_Ambience") + " on 1"}));
    }
    AudioAppTest::Stop();
}
} // namespace LoadGameViewStateTests

namespace LoadGameViewStateTests
{
// Whatever stage a load fails at, the way back to the main menu posts BeginMainMenu once and
// the harness's start-up script hears "AutomationMainMenuStarted", though the content step
// unloaded it when the load got that far.
TEST_F(LoadGameTest, EveryFailedLoadIsHeardBackInTheMainMenu)
{
    // Failures on both sides of the content step: the save's checks fail before it, the library
    // and the post-load phase after it. This kAbandoned is a case of the test, not the state's
    // step of that name.
    enum Failure
    {
        kSaveChecks,
        kLibraryRefuses,
        kAbandoned,
    };
    const struct
    {
        const char* name;
        Failure failure;
    } cases[] = {
        {"refused by the save's own checks", kSaveChecks},
        {"refused by the gameplay library", kLibraryRefuses},
        {"abandoned in its post-load phase", kAbandoned},
    };
    struct MenuEvents
    {
        int begun = 0;
        void OnBeginMainMenu(const void*) { ++begun; }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        Automation::Shutdown();
        const std::string script = m_Home + "/menu.lua";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before the harness reads it.
        std::ofstream(script)
            << "LuaEvents.AutomationMainMenuStarted.Add(function() Automation.Log('menu heard') end)\n";
        // The arguments point into these strings, which must stay alive and writable during the
        // call.
        std::string command[] = {"prog", "-autoscript", script};
        char* arguments[] = {command[0].data(), command[1].data(), command[2].data()};
        Automation::ParseCommandLine(3, arguments);
        Events::Queue<SequenceEvent::AppInitComplete>();
        EventSystem_Sequence::Publish();
        Automation::OnAppUpdateComplete(0.f);
        ASSERT_TRUE(Automation::IsActive());
        MenuEvents menus;
        // Subscribed after the harness has started, so the count covers just the failed load and
        // the menu that follows.
        Events::Subscribe<SerialEvent::BeginMainMenu, &MenuEvents::OnBeginMainMenu>(&menus);

        const std::string file = SaveCheckpoint();
        if (c.failure == kSaveChecks)
            std::filesystem::resize_file(file, 40);
        else if (c.failure == kLibraryRefuses)
            setenv("AUREVANT_SAMPLE_STATE_BYTES", "8192", 1);
        RequestCheckpointLoad();
        RunJob();
        unsetenv("AUREVANT_SAMPLE_STATE_BYTES");
        if (c.failure == kAbandoned)
        {
            EventSystem_Sequence::Publish(); // PostLoadBegin
            m_pState->OnExitToMainMenu(nullptr);
        }
        TickUntilDone();
        // The menu part below makes sense only for a load reported as failed, so the test stops
        // here otherwise.
        ASSERT_EQ(m_Done.results, std::vector<int32_t>{0});
        m_pState->End();

        // What the application does with the result: the main menu begins.
        App::MainMenuState menu(App::FrontEndCalls{});
        // Begin comes first, then the publish that delivers its event, then a harness update,
        // before the count and the log are read.
        menu.Begin();
        EventSystem_Serial::Publish();
        Automation::OnAppUpdateComplete(0.f);
        EXPECT_EQ(menus.begun, 1);
        EXPECT_EQ(CountLines(ReadLog("Automation.log"), "menu heard"), 1u);
        menu.End();
        // The listener points at a local of this round, so it must go before the round ends. The
        // delegate has to name the same method and object as the subscription.
        Events::Unsubscribe<SerialEvent::BeginMainMenu>(
            Events::ListenerDelegate::Bind<&MenuEvents::OnBeginMainMenu>(&menus));
        // The harness is shut down before the Lua system that its script runs in is deleted.
        Automation::Shutdown();
        Automation::SetActiveForTests(false);
        App::AppLuaScriptSystem::Delete();
    }
}
} // namespace LoadGameViewStateTests
