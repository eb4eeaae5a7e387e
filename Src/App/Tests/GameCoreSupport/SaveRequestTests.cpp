// Save and load requests end to end: filed, carried out once the Game Core allows it, stored
// in the save folders without ever losing the old file, and loaded back in the steps of the
// load-game view.
#include "GameCoreTestSupport.h"
#include "KeyValueClient.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SaveRequestTests
{
namespace GS = GameCoreSerializer;
namespace fs = std::filesystem;

// The clock is pinned to one value so that the save time written into a header can be compared
// exactly: the quick save test hands it to the checker as --save-time, and the cloud test expects
// it back from GetModificationTime.
constexpr int64_t kRequestSaveTime = 1767225600;

int64_t RequestClock()
{
    return kRequestSaveTime;
}

// SetUp installs this for both view queries. While the first one answers false, a local save is
// carried out inside RequestSave itself, so tests read its completion straight after the call.
// Tests that want the request to stay pending until GS::Update replace the first query with one
// that answers true.
bool NotInGameView()
{
    return false;
}

// One serializer event flattened to plain numbers, so that a test can compare a whole sequence of
// events, with its order and its length, in a single EXPECT_EQ.
struct Completion
{
    // Set by the Recorder's handlers: 35 for StartLoadRequest, 36 for SaveComplete, 37 for
    // LoadComplete.
    int32_t event;
    int32_t result;
    // Both values come from SaveComplete and stay 0 for the other two events. The quick save in
    // the first test yields 1 and 2; the saves without options yield 1 and 0.
    int32_t valueA;
    int32_t valueB;
    bool operator==(const Completion&) const = default;
};

// Collects the serializer's three events for as long as it lives. The handlers just append; Take
// publishes the queue and hands over what has gathered, so the vector it returns is in delivery
// order.
class Recorder
{
public:
    Recorder()
    {
        // The subscriptions hold this object's address, so it has to stay where it is and must
        // unsubscribe before it goes away. The destructor and the deleted copy operations keep
        // both rules.
        Events::Subscribe<SerialEvent::SaveComplete, &Recorder::OnSave>(this);
        Events::Subscribe<SerialEvent::LoadComplete, &Recorder::OnLoad>(this);
        Events::Subscribe<SerialEvent::StartLoadRequest, &Recorder::OnStartLoad>(this);
    }
    ~Recorder()
    {
        // Each delegate is rebuilt from the same method and object that were given to Subscribe,
        // since that pair is what identifies the subscription to remove.
        Events::Unsubscribe<SerialEvent::SaveComplete>(Events::ListenerDelegate::Bind<&Recorder::OnSave>(this));
        Events::Unsubscribe<SerialEvent::LoadComplete>(Events::ListenerDelegate::Bind<&Recorder::OnLoad>(this));
        Events::Unsubscribe<SerialEvent::StartLoadRequest>(
            Events::ListenerDelegate::Bind<&Recorder::OnStartLoad>(this));
    }
    // A copy would have no subscriptions of its own, yet its destructor would try to remove some.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    // Returns the events seen since the previous call and forgets them, so a second call with
    // nothing new gives an empty vector. Several tests call it just to discard earlier events
    // before the step they want to examine.
    std::vector<Completion> Take()
    {
        // Queued events reach the handlers during this publish; without it a completion that was
        // just queued would be missing from the result.
        EventSystem_Serial::Publish();
        std::vector<Completion> taken;
        taken.swap(m_Events);
        return taken;
    }
    void OnSave(const SerialEvent::SaveCompleteData* data)
    {
        m_Events.push_back({36, data->m_iResult, data->m_iValueA, data->m_iValueB});
    }
    // LoadComplete carries a result but no further values, so the two value fields are filled with
    // 0 to keep the comparison uniform.
    void OnLoad(const SerialEvent::ResultData* data) { m_Events.push_back({37, data->m_iResult, 0, 0}); }
    void OnStartLoad(const SerialEvent::NoData*) { m_Events.push_back({35, 0, 0, 0}); }

private:
    std::vector<Completion> m_Events;
};

// Builds a request for the local save folders and leaves the slot at SaveRequest's own default.
// CloudSaveTest::Cloud starts from this too and then replaces the location and the slot.
SaveRequest Local(int32_t type, uint32_t options, int32_t directory = SAVE_DIRECTORY_DEFAULT)
{
    SaveRequest request;
    request.m_iType = type;
    request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    request.m_iDirectory = directory;
    request.m_uiOptions = options;
    return request;
}

// Reads in binary so that save bytes arrive unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file, so callers that depend on the content also check that it is
// not empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Brings the process-wide state that saving touches (clock, user and game configuration, tuner
// mark, view queries, serializer, current header) to a known point before each test and clears it
// again afterwards. Derived fixtures build on this order: base set-up first, base tear-down last.
class SaveRequestTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because m_pApp, which is asked for the documents folder
        // below, comes from it.
        GameCoreFixture::SetUp();
        SaveHeader::SetClockForTests(&RequestClock);
        UserConfiguration::Get()->ResetForTests();
        UserConfiguration::Get()->Initialize();
        GameCoreConfiguration::Get()->Reset();
        Tuner2Listener::SetTunerActive(false);
        // The queries are in place before the serializer is initialized and before any request can
        // be filed, so no test depends on a real game view.
        GS::SetViewQueriesForTests(&NotInGameView, &NotInGameView);
        GS::Initialize();
        // Held by pointer so that TearDown decides when the subscriptions end: after the
        // serializer has shut down and before the base fixture is torn down.
        m_pRecorder = new Recorder();
        m_pRecorder->Take(); // nothing of an earlier test in this process
        // The capacity passed to GetDocumentsFolder has to match the array. The array starts
        // zeroed, so it is a terminated string even if nothing is written to it.
        char16_t documents[260] = u"";
        m_pApp->GetDocumentsFolder(documents, 260);
        m_Documents = Platform::Utf16ToUtf8(documents);
    }
    void TearDown() override
    {
        // A test may end with a request still pending or a loaded stream still held. Both are
        // dropped before Shutdown, and the test hooks are taken out after it.
        GS::Reset();
        GS::ReleaseLoadedStream();
        GS::Shutdown();
        GS::SetViewQueriesForTests(nullptr, nullptr);
        SaveHeader::SetClockForTests(nullptr);
        UserConfiguration::Get()->ResetForTests();
        GameCoreConfiguration::Get()->Reset();
        Tuner2Listener::SetTunerActive(false);
        // A loaded save's header (its tuner mark among them) stays the process's current one:
        // a later save would copy it.
        GS::SetCurrentHeader(Data::TypedVariantMap{});
        delete m_pRecorder;
        GameCoreFixture::TearDown();
    }

    std::string Saves() const { return m_Documents + "/Saves"; }

    // Gives the quoted script path without arguments. Callers append a space, the quoted file and
    // any options, then treat exit code 0 from RunPython as a pass. The path starts at the source
    // directory, so the working directory does not matter.
    std::string Checker() const
    {
        return GameCoreTest::Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/vlq6check.py");
    }

    // The load sequence as the load-game view drives it; the first failure.
    int LoadSequence()
    {
        // Stands for "no load was filed", apart from the result codes of the steps below, so a
        // test that expects 0 also proves that RequestLoad left an active load.
        if (GS::GetActiveRequestType() != GS::REQUEST_LOAD)
            return -1;
        // Each step runs only if the one before it returned 0, and the first other value is what
        // the caller gets. A cloud load does not fit here: its StartLoad answers 1 while the fetch
        // is under way, which this chain would take for a failure.
        int result = GS::StartLoad();
        if (result == 0)
            result = GS::LoadGameConfiguration(nullptr);
        if (result == 0)
            result = GS::Unserialize(0, nullptr);
        if (result == 0)
        {
            // Done only after a complete load. If a step fails, the stream is left alone here and
            // TearDown releases it.
            GS::SetAutosaveHousekeepingDone(true);
            GS::ReleaseLoadedStream();
        }
        // Runs on success and on failure, so the serializer is free for the next request; the
        // result was kept in a local variable beforehand.
        GS::Reset();
        return result;
    }

    Recorder* m_pRecorder = nullptr;
    // The documents folder in UTF-8 without a trailing slash; Saves() appends the rest.
    std::string m_Documents;
};

TEST_F(SaveRequestTest, QuickSaveIsStoredCheckedAndLoadedBack)
{
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    // The start turn, the game name and the tuner mark are recognisable values put in before the
    // save. The configuration and the tuner are reset before the load, so the turn and the mark
    // found afterwards must have come from the file.
    GameCoreConfiguration::Get()->SetStartTurn(5);
    GameCoreConfiguration::Get()->GetGameMap()->SetString(ConfigKey::GAME_NAME, "quiet valley");
    Tuner2Listener::SetTunerActive(true);
    // The capture starts before the request because the test expects exactly two lines and checks
    // their order.
    GameCoreTest::SinkCapture log(u"net_connection_debug.log");

    const SaveRequest quick = Local(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_QUICKSAVE);
    ASSERT_TRUE(GS::RequestSave(u"QuickSave", quick, nullptr));
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 0, 1, 2}}));
    const std::string file = Saves() + "/Single/quick/QuickSave.Vlq6Save";
    ASSERT_TRUE(fs::exists(file));
    // The save is written beside its target under a .tmp name first; a finished save must leave
    // nothing there.
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(file) + " --save-time " +
                                      std::to_string(kRequestSaveTime)),
              0);
    EXPECT_FALSE(GS::IsRequestPending());

    // The log lines, in order.
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The options are logged as eight hex digits: the quick save flag appears as 00000002, the
    // same 2 that SaveComplete carries as its second value.
    EXPECT_NE(lines[0].find("]\t Serialization Request. Type: 1, Location Type: 1, Device: 1, Options 00000002\r\n"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("]\t Serialization, writing Game State\r\n"), std::string::npos) << lines[1];

    // Load it back: the saved tree returns, the header is the saved one, the tuner mark too.
    const std::string saved = ReadAll(file);
    GameCoreConfiguration::Get()->Reset();
    Tuner2Listener::SetTunerActive(false);
    ASSERT_TRUE(GS::RequestLoad(u"QuickSave", quick, nullptr));
    // Filing a load only announces it with event 35. Nothing has been read yet, and LoadComplete
    // arrives after LoadSequence has gone through the steps.
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{35, 0, 0, 0}}));
    EXPECT_TRUE(GS::IsLoadActive());
    EXPECT_TRUE(GameCore::IsSaveOrLoadInProgress());
    EXPECT_EQ(LoadSequence(), 0);
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{37, 0, 0, 0}}));
    // The sample's own counter confirms the game state: it must have seen one matching state after
    // Unserialize.
    EXPECT_EQ(Stats(context)->stateMatches.load(), 1);
    EXPECT_EQ(GameCoreConfiguration::Get()->GetStartTurn(), 5);
    EXPECT_TRUE(Tuner2Listener::IsTunerActive());
    Data::TypedVariantMap header;
    GS::GetCurrentHeader(header);
    EXPECT_EQ(header.FindOrNone(SaveHeader::kStartingTurn).m_Value.m_Payload.m_iValue, 5);
    EXPECT_FALSE(GameCore::IsSaveOrLoadInProgress());
    // A load never writes to the file it reads.
    EXPECT_EQ(ReadAll(file), saved);
}

// A load without a game view ends the game itself: the game's unpublished events are
// dropped, what the other systems queued still arrives.
TEST_F(SaveRequestTest, LoadWithoutAGameViewDropsTheEndedGamesEvents)
{
    ASSERT_NE(LoadSample(), nullptr);
    // A listener for a Game Core event that must not arrive. It lives on the stack, so it has to
    // be unsubscribed before the test body ends.
    struct Heard
    {
        int turnBegins = 0;
        void OnTurnBegin(const void*) { ++turnBegins; }
    } heard;
    Events::Subscribe<GameCoreEvent::TurnBegin, &Heard::OnTurnBegin>(&heard);
    {
        // The inner scope ends the Posted object before the write buffer is measured below.
        GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(g_EventSystemGameCore.m_Queue, {});
        ASSERT_TRUE(posted);
    }
    // The 9 marks this event: no save runs in this test, so a recorded {36, 9, 0, 0} can only be
    // the one queued here by hand.
    if (auto saved = Events::Queue<SerialEvent::SaveComplete>())
        saved->m_iResult = 9;
    // Without this check the emptiness after RequestLoad would prove nothing, as the queue might
    // have been empty all along.
    ASSERT_NE(g_EventSystemGameCore.m_Queue.WriteBuffer().m_uSize, 0u);

    ASSERT_TRUE(GS::RequestLoad(u"Anything", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    EXPECT_EQ(g_EventSystemGameCore.m_Queue.WriteBuffer().m_uSize, 0u);
    // Publishing now would deliver the turn event if it were still queued anywhere, so the count
    // of 0 shows it was dropped and not merely delayed.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(heard.turnBegins, 0);
    // The serial queue survives the request and keeps its order: the event queued earlier comes
    // first, the start of the load second.
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 9, 0, 0}, {35, 0, 0, 0}}));
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&Heard::OnTurnBegin>(&heard));
    GS::Reset();
}

TEST_F(SaveRequestTest, RequestsAreFiledOnceAndRefusedWithoutWhatTheyNeed)
{
    // No library: a save has nothing to write, finishes with 4 and frees the serializer.
    const SaveRequest normal = Local(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_NONE);
    // RequestSave still returns true here, because the return value says that the request was
    // filed. The failure is reported through SaveComplete, whose result is 4.
    ASSERT_TRUE(GS::RequestSave(u"Nothing", normal, nullptr));
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 4, 1, 0}}));
    EXPECT_FALSE(GS::IsRequestPending());

    // A pending request refuses the next one and keeps its own.
    GS::SetViewQueriesForTests([] { return true; }, &NotInGameView); // the frame picks requests up
    // Longer than the stored name can be: of the 300 units the first 259 are kept, followed by a
    // terminator. The first unit differs from the rest, so a name cut at the wrong end would be
    // noticed.
    std::u16string longName(300, u'x');
    longName[0] = u'A';
    ASSERT_TRUE(GS::RequestSave(longName.c_str(), normal, nullptr));
    // Differs from the pending request in name and type, so the two checks that follow would
    // reveal any part of it that got through.
    EXPECT_FALSE(GS::RequestSave(u"Second", Local(SAVE_TYPE_HOTSEAT, 0), nullptr));
    char16_t name[GS::kNameCapacity];
    GS::GetCurrentName(name, GS::kNameCapacity);
    EXPECT_EQ(std::u16string(name), longName.substr(0, 259));
    EXPECT_EQ(GS::GetCurrentRequest().m_iType, SAVE_TYPE_SINGLE_PLAYER);
    // The pending request has to go first, otherwise the cases below would be refused because the
    // serializer is busy and not for the reason they test.
    GS::Reset();

    struct Case
    {
        const char* what;
        const char16_t* name;
        int32_t location;
        uint32_t kind;
    };
    const Case refused[] = {
        {"no name", u"", SAVE_LOCATION_LOCAL_STORAGE, GS::REQUEST_SAVE},
        {"null name", nullptr, SAVE_LOCATION_LOCAL_STORAGE, GS::REQUEST_LOAD},
        {"stream save without target", u"x", SAVE_LOCATION_IO_STREAM, GS::REQUEST_SAVE},
        {"stream load without source", u"x", SAVE_LOCATION_IO_STREAM, GS::REQUEST_LOAD},
    };
    for (const Case& c : refused)
    {
        SaveRequest request = normal;
        request.m_iLocation = c.location;
        // Both trailing pointers are null, so a stream save has no target and a stream load has no
        // source. A refusal must also leave nothing pending, or the next case would be refused for
        // that instead.
        EXPECT_FALSE(GS::Request(c.name, c.kind, request, nullptr, nullptr)) << c.what;
        EXPECT_FALSE(GS::IsRequestPending()) << c.what;
    }
}

TEST_F(SaveRequestTest, UnservedLocationsAnswerThree)
{
    ASSERT_NE(LoadSample(), nullptr);
    SaveRequest steam = Local(SAVE_TYPE_SINGLE_PLAYER, 0);
    steam.m_iLocation = SAVE_LOCATION_STEAM_CLOUD;
    // The location is not examined when a load is filed: the request is accepted, and StartLoad is
    // what answers 3 and frees the serializer.
    ASSERT_TRUE(GS::RequestLoad(u"Anything", steam, nullptr));
    EXPECT_EQ(GS::StartLoad(), 3);
    EXPECT_EQ(GS::GetLastResult(), 3u);
    EXPECT_FALSE(GS::IsRequestPending());

    // Throws away the events of the load above, so that the next Take holds those of the save
    // alone.
    m_pRecorder->Take();
    ASSERT_TRUE(GS::RequestSave(u"Anything", steam, nullptr));
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 3, 1, 0}}));
}

TEST_F(SaveRequestTest, SaveWaitsWhileTheGameCoreThreadIsBusy)
{
    // Set before the sample is loaded, and meant to make its update last long enough that the busy
    // checks below run while the thread is still at work.
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "200", 1);
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController* controller = GameCoreController::Get();
    // With the first query answering true, RequestSave only files the request and the explicit
    // GS::Update calls decide when it is tried.
    GS::SetViewQueriesForTests([] { return true; }, &NotInGameView);
    GameCoreTest::SinkCapture log(u"net_connection_debug.log");
    // Starts work on the Game Core thread. The assertion after it guards the whole test: with an
    // idle thread the save would go through at the first Update.
    controller->Update();
    ASSERT_TRUE(controller->IsGameCoreBusy());
    ASSERT_TRUE(GS::RequestSave(u"Busy", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    // Update returns 0 while the request has to wait, and 1 once it has carried it out.
    EXPECT_EQ(GS::Update(), 0u);
    EXPECT_EQ(GS::Update(), 0u);
    EXPECT_EQ(GS::GetWaitReason(), 2);
    controller->WaitForGameCoreIdle();
    EXPECT_EQ(GS::Update(), 1u);
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 0, 1, 0}}));
    // Two Updates found the thread busy, but the waiting line may appear once only: it is not
    // repeated for each frame with the same reason.
    size_t waiting = 0;
    for (const std::string& line : log.Lines())
        if (line.find(" Serialization, waiting for request of type SAVE, reason = 2\r\n") != std::string::npos)
            ++waiting;
    EXPECT_EQ(waiting, 1u);
}

TEST_F(SaveRequestTest, RequestSaveEventReadsAtMost259Units)
{
    ASSERT_NE(LoadSample(), nullptr);
    auto event = Events::Queue<SerialEvent::RequestSave>();
    // The handle gives access to the queued event's payload, which is filled in place before the
    // handle is given up.
    ASSERT_TRUE(event);
    for (char16_t& c : event->m_szName)
        c = u'n'; // no terminator at all
    event->m_uiType = SAVE_TYPE_SINGLE_PLAYER;
    event->m_uiLocation = SAVE_LOCATION_LOCAL_STORAGE;
    event->m_uiOptions = SAVE_OPTION_QUICKSAVE;
    // Assigning an empty handle lets go of the event; it is published after that, with all its
    // fields set.
    event = {};
    // Keeps the request pending after the publish, so its name and fields can still be read back.
    // If it were carried out at once there might be nothing left to inspect.
    GS::SetViewQueriesForTests([] { return true; }, &NotInGameView);
    EventSystem_Serial::Publish();
    char16_t name[GS::kNameCapacity];
    GS::GetCurrentName(name, GS::kNameCapacity);
    // The name array was filled to its end without a terminator, so the reader has to stop by
    // count: 259 units and then its own terminator.
    EXPECT_EQ(std::u16string(name), std::u16string(259, u'n'));
    EXPECT_EQ(GS::GetCurrentRequest().m_iSlot, -1);
}

TEST_F(SaveRequestTest, LuaRequestTables)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    struct Case
    {
        const char* table;
        // Chooses the reader. The named reader insists on a valid Name and refuses the table
        // without one; the other reader does not ask for it.
        bool named;
        bool accepted;
        SaveRequest expected;
        const char16_t* name;
    };
    // Names match in any letter case, and an unknown or empty one gives 0. Numbers are accepted
    // too and lose their fraction, as with Type=2.9. A missing Slot gives -1, and 0/0, which is
    // NaN, gives INT32_MIN. IsPrevious=1 counts as set, as any Lua value but nil and false does.
    // In the last case \255 is a C++ octal escape, a byte that is not valid UTF-8 on its own, so
    // the table is refused.
    const Case cases[] = {
        {"{Location='ombrel_cloud', Type='Hotseat', Directory='demo', IsQuicksave=true}",
         false,
         true,
         {SAVE_TYPE_HOTSEAT, SAVE_LOCATION_OMBREL_CLOUD, SAVE_DIRECTORY_DEMO, SAVE_OPTION_QUICKSAVE, -1},
         nullptr},
        {"{Location=4, Type=2.9, Slot=7, IsAutosave=true, IsPrevious=1}",
         false,
         true,
         {SAVE_TYPE_NETWORK_MULTIPLAYER, SAVE_LOCATION_IO_STREAM, 0, SAVE_OPTION_AUTOSAVE | SAVE_OPTION_PREVIOUS, 7},
         nullptr},
        {"{Location='nowhere', Type='', Slot=0/0}", false, true, {0, 0, 0, 0, INT32_MIN}, nullptr},
        {"{Name='Stone Bridge', Type='single_player'}",
         true,
         true,
         {SAVE_TYPE_SINGLE_PLAYER, 0, 0, 0, -1},
         u"Stone Bridge"},
        {"{Type='single_player'}", true, false, {}, nullptr},
        {"{Name='bad \255 text'}", true, false, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        // The chunk returns its table, which leaves it on top of the stack, where index -1 finds
        // it.
        ASSERT_EQ(luaL_dostring(state, (std::string("return ") + c.table).c_str()), 0) << c.table;
        SaveRequest request;
        char16_t name[GS::kNameCapacity] = u"";
        const bool accepted = c.named ? GS::ReadNamedRequestFromLuaTable(state, -1, name, request)
                                      : GS::ReadRequestFromLuaTable(state, -1, request);
        // The readers leave the table on the stack. It is popped before the refused cases skip
        // ahead, so the stack stays level over the whole loop.
        lua_pop(state, 1);
        EXPECT_EQ(accepted, c.accepted) << c.table;
        // Nothing is promised about the request's fields after a refusal, so they are not
        // compared.
        if (!accepted)
            continue;
        EXPECT_EQ(request.m_iType, c.expected.m_iType) << c.table;
        EXPECT_EQ(request.m_iLocation, c.expected.m_iLocation) << c.table;
        EXPECT_EQ(request.m_iDirectory, c.expected.m_iDirectory) << c.table;
        EXPECT_EQ(request.m_uiOptions, c.expected.m_uiOptions) << c.table;
        EXPECT_EQ(request.m_iSlot, c.expected.m_iSlot) << c.table;
        if (c.name)
        {
            EXPECT_EQ(std::u16string(name), c.name);
        }
    }
    lua_close(state);
}

// ---- local storage ----------------------------------------------------------------------------

TEST_F(SaveRequestTest, NamesBecomePathsInsideTheSaveFolders)
{
    struct Case
    {
        const char16_t* name;
        SaveRequest request;
        std::string expected; // below the documents folder; "" when the request has no place
    };
    // The part after the last slash or backslash is the file name: "C:/Games/MySave" becomes
    // MySave.Vlq6Save. An extension already there in another letter case is kept as written. The
    // previous flag adds "prev" together with the autosave flag and is ignored alone, as "Old"
    // shows. "folder/" leaves no name, and directory 17 is not a known one, so neither has a
    // place.
    const Case cases[] = {
        {u"C:/Games/MySave", Local(SAVE_TYPE_DEFAULT, 0), "Saves/Single/MySave.Vlq6Save"},
        {u"dir\\Map.vlq6save", Local(SAVE_TYPE_SINGLE_PLAYER, 0), "Saves/Single/Map.vlq6save"},
        {u"Island", Local(SAVE_TYPE_WORLDBUILDER_MAP, 0), "Saves/WorldBuilder/Island.Vlq6Map"},
        {u"Turn", Local(SAVE_TYPE_NETWORK_MULTIPLAYER, SAVE_OPTION_AUTOSAVE | SAVE_OPTION_PREVIOUS),
         "Saves/Multi/auto/prev/Turn.Vlq6Save"},
        {u"Old", Local(SAVE_TYPE_HOTSEAT, SAVE_OPTION_PREVIOUS), "Saves/Hotseat/Old.Vlq6Save"},
        {u"Fast", Local(SAVE_TYPE_HOTSEAT, SAVE_OPTION_QUICKSAVE), "Saves/Hotseat/quick/Fast.Vlq6Save"},
        {u"Lesson", Local(SAVE_TYPE_SINGLE_PLAYER, 0, SAVE_DIRECTORY_TUTORIAL), ""},
        {u"Odd", Local(SAVE_TYPE_SINGLE_PLAYER, 0, 17), ""},
        {u"folder/", Local(SAVE_TYPE_SINGLE_PLAYER, 0), ""},
    };
    for (const Case& c : cases)
    {
        const std::u16string folder = GS::BuildSaveFolder(c.request, false);
        const std::u16string file = GS::BuildSaveFileName(c.name, c.request);
        // Folder and file name are built separately and either can be refused; an empty one makes
        // the whole path empty, which the table writes as "".
        const std::string path =
            folder.empty() || file.empty() ? "" : Platform::Utf16ToUtf8(folder) + "/" + Platform::Utf16ToUtf8(file);
        EXPECT_EQ(path, c.expected.empty() ? "" : m_Documents + "/" + c.expected) << Platform::Utf16ToUtf8(c.name);
    }
    // Installed folders are read from the application root.
    const std::string benchmark =
        Platform::Utf16ToUtf8(GS::BuildSaveFolder(Local(SAVE_TYPE_SINGLE_PLAYER, 0, SAVE_DIRECTORY_BENCHMARK), false));
    // The expected root lies three levels above the working directory. weakly_canonical removes
    // the dots so that the two strings can be compared directly.
    EXPECT_EQ(benchmark,
              fs::weakly_canonical(fs::current_path() / "../../..").string() + "/Base/Assets/Benchmark/Saves");
}

TEST_F(SaveRequestTest, FilesWithoutAPlaceAreNeverTouched)
{
    ASSERT_NE(LoadSample(), nullptr);
    const SaveRequest tutorial = Local(SAVE_TYPE_SINGLE_PLAYER, 0, SAVE_DIRECTORY_TUTORIAL);
    const SaveRequest benchmark = Local(SAVE_TYPE_SINGLE_PLAYER, 0, SAVE_DIRECTORY_BENCHMARK);
    // A request that maps to no folder is answered like a missing file: 3 for existence and
    // opening, 0 as the time. Deleting answers 11.
    EXPECT_EQ(GS::LocalSaveExists(u"Lesson", tutorial), 3);
    EXPECT_EQ(GS::OpenLocal(u"Lesson", tutorial, GS::OpenHandler{}), 3);
    EXPECT_EQ(GS::GetLocalModificationTime(u"Lesson", tutorial), 0u);
    EXPECT_EQ(GS::DeleteLocal(u"Lesson", tutorial), 11);
    // The benchmark directory does have a folder to read from, yet deleting there is refused with
    // the same 11, so installed files stay.
    EXPECT_EQ(GS::DeleteSave(u"Benchmark", benchmark), 11);
    SaveRequest steam = tutorial;
    steam.m_iLocation = SAVE_LOCATION_STEAM_CLOUD;
    // The location is looked at first: a store that is not served gives 12 when deleting, while
    // asking for existence gives the usual 3.
    EXPECT_EQ(GS::DeleteSave(u"Lesson", steam), 12);
    EXPECT_EQ(GS::SaveExists(u"Lesson", steam), 3);

    // A benchmark save is written to the documents tree.
    ASSERT_TRUE(GS::RequestSave(u"Bench", benchmark, nullptr));
    // The same benchmark request that reads from the installed assets succeeds as a save, because
    // writing goes to the ordinary Single folder.
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 0, 1, 0}}));
    EXPECT_TRUE(fs::exists(Saves() + "/Single/Bench.Vlq6Save"));

    // A name with another letter case of the extension is found by that name.
    ASSERT_TRUE(GS::RequestSave(u"Map.vlq6save", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    // No second extension is added, and the existence and delete calls must derive the same
    // spelling, since letter case matters in file names on Linux.
    EXPECT_TRUE(fs::exists(Saves() + "/Single/Map.vlq6save"));
    EXPECT_EQ(GS::LocalSaveExists(u"Map.vlq6save", Local(SAVE_TYPE_SINGLE_PLAYER, 0)), 0);
    EXPECT_EQ(GS::DeleteSave(u"Map.vlq6save", Local(SAVE_TYPE_SINGLE_PLAYER, 0)), 0);
    EXPECT_EQ(GS::LocalSaveExists(u"Map.vlq6save", Local(SAVE_TYPE_SINGLE_PLAYER, 0)), 3);
}

TEST_F(SaveRequestTest, ModificationTimeIsAWindowsFileTime)
{
    ASSERT_NE(LoadSample(), nullptr);
    ASSERT_TRUE(GS::RequestSave(u"Timed", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    const std::string file = Saves() + "/Single/Timed.Vlq6Save";
    // A Windows file time counts units of 100 ns from the year 1601. 116444736000000000 such units
    // lie between that start and the Unix epoch, so a file stamped 1000000000 s after the epoch
    // gives 10000000000000000 + 116444736000000000 = 126444736000000000.
    const uint64_t time = GS::GetLocalModificationTime(u"Timed", Local(SAVE_TYPE_SINGLE_PLAYER, 0));
    // Python reads the time as whole nanoseconds and divides with //, so the comparison is exact
    // and does not pass through floating point. The path and the number to check arrive as
    // arguments.
    const std::string script = "-c \"import os,sys; sys.exit(0 if os.stat(sys.argv[1]).st_mtime_ns // 100 + "
                               "116444736000000000 == int(sys.argv[2]) else 1)\" " +
                               GameCoreTest::Quote(file) + " " + std::to_string(time);
    EXPECT_EQ(GameCoreTest::RunPython(script), 0);
    SaveRequest cloud = Local(SAVE_TYPE_SINGLE_PLAYER, 0);
    cloud.m_iLocation = SAVE_LOCATION_OMBREL_CLOUD;
    // A cloud time comes from the listed entries. No listing has run here, so the answer is 0
    // although a local save of that name exists.
    EXPECT_EQ(GS::GetModificationTime(u"Timed", cloud), 0u);
}

// A save that cannot be stored leaves the old one byte for byte and no temporary file.
TEST_F(SaveRequestTest, FailedStoresKeepTheOldSave)
{
    ASSERT_NE(LoadSample(), nullptr);
    const SaveRequest normal = Local(SAVE_TYPE_SINGLE_PLAYER, 0);
    const std::string folder = Saves() + "/Single";
    // The cases plant files and folders before the first save has run, so the save folder must be
    // there already.
    fs::create_directories(folder);
    struct Case
    {
        const char* what;
        // Puts the obstacle in place once the old save has been written; it receives the path of
        // the target file.
        void (*prepare)(const std::string& file);
        bool sizeLimit;
        int expected;
    };
    // The three cases stop the store at different steps. If the temporary file cannot be opened
    // the result is 3. If its bytes cannot all be written, or it cannot take the target's place
    // because a folder is there, the result is 4.
    const Case cases[] = {
        {"a folder at the temporary file", [](const std::string& file) { fs::create_directory(file + ".tmp"); }, false,
         3},
        {"the write does not fit", [](const std::string&) {}, true, 4},
        {"a folder at the target", [](const std::string& file) { fs::create_directory(file); }, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = folder + "/Kept.Vlq6Save";
        // remove_all is used because the previous case may have left a file or a folder under
        // either name.
        fs::remove_all(file);
        fs::remove_all(file + ".tmp");
        const bool folderAtTarget = std::string(c.what) == "a folder at the target";
        if (!folderAtTarget)
        {
            std::ofstream(file, std::ios::binary) << "old save bytes";
        }
        c.prepare(file);
        // In the folder case there is no old save to preserve, so nothing is read and the content
        // checks below are skipped.
        const std::string before = folderAtTarget ? "" : ReadAll(file);
        m_pRecorder->Take();
        if (c.sizeLimit)
        {
            // In a child: a file size limit makes the write fail part way.
            const pid_t child = fork();
            // The limit applies to a whole process, and lowering the hard limit cannot be undone
            // without privileges. A child can take it on and exit while the parent stays
            // unrestricted.
            if (child == 0)
            {
                // Crossing the file size limit raises SIGXFSZ, which would kill the child. With
                // the signal ignored the write returns an error instead, and that error path is
                // what this case is after.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{1024, 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
                GS::RequestSave(u"Kept", normal, nullptr);
                // Passes the result back as the exit status and skips the cleanup of the test
                // framework, which belongs to the parent. An exit status keeps 8 bits, enough for
                // the 4 expected here.
                _exit(int(GS::GetLastResult()));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // Tells a child that ended by itself from one killed by a signal, which would have no
            // exit status to compare.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.expected);
        }
        else
        {
            // The request counts as filed and returns true even though storing it fails; the
            // failure shows in the event.
            ASSERT_TRUE(GS::RequestSave(u"Kept", normal, nullptr));
            EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, c.expected, 1, 0}}));
        }
        if (!folderAtTarget)
        {
            EXPECT_EQ(ReadAll(file), before);
            // Hashes the file from a separate process, so the check does not rely on this
            // program's own view of the file.
            const std::string hashes =
                "-c \"import hashlib,sys; sys.exit(0 if hashlib.sha256(open(sys.argv[1],'rb')"
                ".read()).hexdigest() == hashlib.sha256(b'old save bytes').hexdigest() else 1)\" " +
                GameCoreTest::Quote(file);
            EXPECT_EQ(GameCoreTest::RunPython(hashes), 0);
        }
        EXPECT_TRUE(fs::is_directory(file + ".tmp") == (std::string(c.what) == "a folder at the temporary file"));
        fs::remove_all(file + ".tmp");
        fs::remove_all(file);
    }
}

// ---- autosaves ----------------------------------------------------------------------------------

class AutosaveTest : public SaveRequestTest
{
protected:
    // Writes to the store that SetUp made the source of the user options. A test can call it again
    // between turns, and the next OnPreTurnBegin works with the new values.
    void SetOptions(int32_t frequency, int32_t keep)
    {
        m_Store.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoSaveFrequency"), frequency);
        m_Store.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoSaveKeepCount"), keep);
    }
    // Directory iteration has no defined order, so the names are sorted before comparing. Only
    // regular files count, which keeps the "prev" folder out of the listing of "auto". A folder
    // that does not exist gives an empty list.
    std::vector<std::string> List(const std::string& folder) const
    {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file())
                    names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The store source is a plain function without an object, so it reaches the running test's
    // store through the static pointer.
    static AppHost::Config* Store() { return s_pStore; }
    void SetUp() override
    {
        // The base set-up resets the user configuration, so the store is declared and attached
        // after it.
        SaveRequestTest::SetUp();
        UserConfiguration::DeclareUserOptions(m_Store);
        s_pStore = &m_Store;
        UserConfiguration::SetStoreSourceForTests(&AutosaveTest::Store);
    }
    void TearDown() override
    {
        // The source is detached before the pointer is cleared and before m_Store is destroyed
        // with the fixture, so the configuration cannot reach for a store that is gone.
        UserConfiguration::SetStoreSourceForTests(nullptr);
        s_pStore = nullptr;
        SaveRequestTest::TearDown();
    }
    AppHost::Config m_Store;
    static inline AppHost::Config* s_pStore = nullptr;
};

TEST_F(AutosaveTest, RotationAndExpiryOverTwentyTurns)
{
    ASSERT_NE(LoadSample(), nullptr);
    SetOptions(5, 3);
    const std::string autos = Saves() + "/Single/auto";
    fs::create_directories(autos + "/prev");
    std::ofstream(autos + "/AutoSave_0003.Vlq6Save") << "earlier run";
    std::ofstream(autos + "/prev/AutoSave_0001.Vlq6Save") << "older run";
    for (int32_t turn = 1; turn <= 20; ++turn)
        GS::OnPreTurnBegin(turn);
    // With a frequency of 5 and a keep count of 3, the newest three multiples of five up to turn
    // 20 remain: 10, 15 and 20.
    EXPECT_EQ(List(autos),
              (std::vector<std::string>{"AutoSave_0010.Vlq6Save", "AutoSave_0015.Vlq6Save", "AutoSave_0020.Vlq6Save"}));
    // The leftover 0003 was moved here when this run began saving, and the 0001 that lay here
    // before had to make room. The run's own expired saves do not end up here.
    EXPECT_EQ(List(autos + "/prev"), (std::vector<std::string>{"AutoSave_0003.Vlq6Save"}));
}

TEST_F(AutosaveTest, NoAutosaveWhenSwitchedOff)
{
    ASSERT_NE(LoadSample(), nullptr);
    // Three separate reasons for no autosave follow: a frequency of 0, a negative frequency, and
    // saving disabled in the game configuration. The last is tried with frequency 1, where turn 5
    // would otherwise be saved.
    SetOptions(0, 3);
    for (int32_t turn = 1; turn <= 3; ++turn)
        GS::OnPreTurnBegin(turn);
    SetOptions(-2, 3);
    GS::OnPreTurnBegin(4);
    SetOptions(1, 3);
    GameCoreConfiguration::Get()->GetGameMap()->SetBool(ConfigKey::DISABLE_SAVING, true);
    GS::OnPreTurnBegin(5);
    // Not even the folder may be created, so the decision has to fall before any preparation on
    // disk.
    EXPECT_FALSE(fs::exists(Saves() + "/Single/auto"));
    // No event is expected. Each one that does arrive is reported by its numbers, which says more
    // than a failed size comparison.
    for (const Completion& c : m_pRecorder->Take())
        ADD_FAILURE() << "event " << c.event << " result " << c.result;
}
} // namespace SaveRequestTests

// ---- save lists ---------------------------------------------------------------------------------

namespace SaveRequestTests
{
// One finished list query as the callback saw it: the id it was queued with and the bare file
// names in the order of the results.
struct Finished
{
    uint32_t id;
    std::vector<std::string> files;
};

// A global because OnListed is a plain function. It outlives each test, so SaveListTest clears it
// in SetUp, and some tests clear it again between steps.
std::vector<Finished> g_Finished;

// The first parameter is the pointer handed over when queueing, null in these tests. The results
// are reduced to names here and copied, so the record stays valid after the query is closed.
void OnListed(void*, const std::vector<SaveListEntry>& results, uint32_t id)
{
    Finished finished{id, {}};
    for (const SaveListEntry& entry : results)
        finished.files.push_back(fs::path(Platform::Utf16ToUtf8(entry.m_Path)).filename().string());
    g_Finished.push_back(finished);
}

class SaveListTest : public SaveRequestTest
{
protected:
    void SetUp() override
    {
        SaveRequestTest::SetUp();
        g_Finished.clear();
    }
    void TearDown() override
    {
        // Queries still open, perhaps waiting for an answer, are closed while the serializer is
        // still initialized.
        GS::CloseAllQueries();
        SaveRequestTest::TearDown();
    }
    // Creates a file below the save folder together with its parent folders. The default bytes are
    // no save at all, which is enough where names are listed without their headers.
    void Touch(const std::string& relative, const std::string& bytes = "not a save")
    {
        const fs::path path = Saves() + "/" + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void Run()
    {
        // Handling one event can queue the next, for instance when a finished query makes way for
        // another. Four rounds let such a chain run to its end within one call.
        for (int i = 0; i < 4; ++i)
            EventSystem_Serial::Publish();
    }
};

TEST_F(SaveListTest, SourcesAreListedInOrder)
{
    Touch("Single/b.Vlq6Save");
    Touch("Single/A.vlq6save");
    Touch("Single/notes.txt");
    Touch("Single/quick/QuickSave.Vlq6Save");
    Touch("Single/auto/AutoSave_0001.Vlq6Save");
    // The order of the sources decides the order of the results: QuickSave comes after both normal
    // saves. The autosave folder is not among the sources and notes.txt has no save extension, so
    // neither file appears.
    const std::vector<SaveRequest> sources = {Local(SAVE_TYPE_SINGLE_PLAYER, 0),
                                              Local(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_QUICKSAVE)};
    ASSERT_TRUE(GS::QueueSaveListQuery(sources, &OnListed, nullptr, 3));
    SaveRequest steam = sources[0];
    steam.m_iLocation = SAVE_LOCATION_STEAM_CLOUD;
    ASSERT_TRUE(GS::QueueSaveListQuery({steam}, &OnListed, nullptr, 4)); // no path serves it
    ASSERT_TRUE(GS::QueueSaveListQuery({sources[1]}, &OnListed, nullptr, 5));
    Run();
    ASSERT_EQ(g_Finished.size(), 3u);
    EXPECT_EQ(g_Finished[0].id, 3u);
    // b was created before A, so the expected order shows that names are sorted within a source.
    EXPECT_EQ(g_Finished[0].files, (std::vector<std::string>{"A.vlq6save", "b.Vlq6Save", "QuickSave.Vlq6Save"}));
    EXPECT_EQ(g_Finished[1].id, 4u);
    // A location that nothing serves still finishes its query, with an empty list, and the queries
    // after it are not held up.
    EXPECT_TRUE(g_Finished[1].files.empty());
    EXPECT_EQ(g_Finished[2].id, 5u);
    EXPECT_TRUE(GS::IsQueryComplete(3) && GS::IsQueryComplete(4) && GS::IsQueryComplete(5));
    const SaveListQuery* newest = GS::GetNewestQuery();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->m_uiId, 5u);
    // An entry is looked up by query id and entry id together; an entry id taken from query 5
    // finds nothing in query 3.
    const SaveListEntry* entry = GS::GetQueryEntry(3, newest->m_Results.front().m_uiId);
    EXPECT_EQ(entry, nullptr); // that entry belongs to query 5
    EXPECT_NE(GS::GetQueryEntry(5, newest->m_Results.front().m_uiId), nullptr);
}

TEST_F(SaveListTest, MostRecentOnlyReadsOneHeader)
{
    ASSERT_NE(LoadSample(), nullptr);
    ASSERT_TRUE(GS::RequestSave(u"Older", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    ASSERT_TRUE(GS::RequestSave(u"AutoSave_0009", Local(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_AUTOSAVE), nullptr));
    ASSERT_TRUE(GS::RequestSave(u"Middle", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    // The three saves are made within moments of each other, so their times are set explicitly. By
    // creation order Middle would be the newest; by the times set here it is the autosave. Paths
    // and times alternate in the arguments, which the slices [1::2] and [2::2] pull apart again.
    const std::string set = "-c \"import os,sys; [os.utime(p, ns=(int(t), int(t))) for p, t in zip(sys.argv[1::2], "
                            "sys.argv[2::2])]\" " +
                            GameCoreTest::Quote(Saves() + "/Single/Older.Vlq6Save") + " 1000000000000000000 " +
                            GameCoreTest::Quote(Saves() + "/Single/auto/AutoSave_0009.Vlq6Save") +
                            " 1300000000000000000 " + GameCoreTest::Quote(Saves() + "/Single/Middle.Vlq6Save") +
                            " 1200000000000000000";
    ASSERT_EQ(GameCoreTest::RunPython(set), 0);
    const uint32_t options = SAVE_OPTION_MOST_RECENT_ONLY | SAVE_OPTION_LOAD_METADATA;
    GS::QueueSaveListQuery(
        {Local(SAVE_TYPE_SINGLE_PLAYER, options), Local(SAVE_TYPE_SINGLE_PLAYER, options | SAVE_OPTION_AUTOSAVE)},
        &OnListed, nullptr, 8);
    Run();
    const SaveListQuery* query = GS::GetNewestQuery();
    ASSERT_NE(query, nullptr);
    // The choice is made across all sources: two sources with the flag give one result, not one
    // each.
    ASSERT_EQ(query->m_Results.size(), 1u);
    EXPECT_EQ(fs::path(Platform::Utf16ToUtf8(query->m_Results[0].m_Path)).filename(), "AutoSave_0009.Vlq6Save");
    // The file's time in nanoseconds becomes units of 100 ns and is moved to the Windows starting
    // point: 13000000000000000 + 116444736000000000 = 129444736000000000.
    EXPECT_EQ(query->m_Results[0].m_uiTime, 1300000000000000000ull / 100 + 116444736000000000ull);
    EXPECT_NE(query->m_Results[0].m_Header.Find(SaveHeader::kDisplayName), nullptr);
}

TEST_F(SaveListTest, BrokenFilesGiveEmptyHeaders)
{
    ASSERT_NE(LoadSample(), nullptr);
    ASSERT_TRUE(GS::RequestSave(u"Good", Local(SAVE_TYPE_SINGLE_PLAYER, 0), nullptr));
    const std::string good = ReadAll(Saves() + "/Single/Good.Vlq6Save");
    // Three kinds of damage made from one good save: cut off after 20 bytes, other first four
    // bytes, and a 32-bit word at offset 8 raised to its largest value, 4294967295.
    Touch("Single/Cut.Vlq6Save", good.substr(0, 20));
    Touch("Single/Wrong.Vlq6Save", "VLQ5" + good.substr(4));
    std::string lying = good;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(lying.data() + 8, &huge, 4);
    Touch("Single/Lying.Vlq6Save", lying);
    GS::QueueSaveListQuery({Local(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_LOAD_METADATA)}, &OnListed, nullptr, 9);
    Run();
    const SaveListQuery* query = GS::GetNewestQuery();
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(query->m_Results.size(), 4u);
    // Broken files keep their place in the list, so there are four results. What sets them apart
    // is an empty header, and only Good may have entries in its own.
    for (const SaveListEntry& entry : query->m_Results)
    {
        const bool isGood = fs::path(Platform::Utf16ToUtf8(entry.m_Path)).filename() == "Good.Vlq6Save";
        EXPECT_EQ(entry.m_Header.GetCount() != 0, isGood) << Platform::Utf16ToUtf8(entry.m_Path);
    }
}

TEST_F(SaveListTest, CloudSaveWaitsForTheListingWithReasonFour)
{
    ASSERT_NE(LoadSample(), nullptr);
    // This fixture does not start the client by itself, unlike CloudSaveTest, so the test starts
    // it and stops it at the end.
    ASSERT_NE(GameCoreTest::StartKeyValueClient(m_Home + "/keyvalue"), nullptr);
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    ASSERT_NE(client, nullptr);
    SaveRequest cloud = Local(SAVE_TYPE_SINGLE_PLAYER, 0);
    cloud.m_iLocation = SAVE_LOCATION_OMBREL_CLOUD;
    GS::QueueSaveListQuery({cloud}, &OnListed, nullptr, 11);
    Run();
    // The client answers in its own Update, which has not been called yet, so the listing is sure
    // to be still open when the save is requested.
    ASSERT_TRUE(GS::IsQueryProcessing());
    GameCoreTest::SinkCapture log(u"net_connection_debug.log");
    ASSERT_TRUE(GS::RequestSave(u"Cloudy", cloud, nullptr));
    // A cloud save needs the listing's outcome to choose its slot. It is kept pending with reason
    // 4 and not refused.
    EXPECT_EQ(GS::Update(), 0u);
    EXPECT_EQ(GS::GetWaitReason(), 4);
    EXPECT_TRUE(m_pRecorder->Take().empty());
    // The listing's answer arrives with the client's frame.
    client->Update();
    EventSystem_LocalMachine::Publish();
    ASSERT_EQ(g_Finished.size(), 1u);
    EXPECT_TRUE(g_Finished[0].files.empty());
    // The listing has finished, so this Update starts the save. Its return of 1 means the writes
    // have gone out; SaveComplete waits for the store's answers.
    EXPECT_EQ(GS::Update(), 1u);
    // Saved once the store has answered both writes.
    EXPECT_TRUE(m_pRecorder->Take().empty());
    // A second client frame is needed because the writes were requested after the first one had
    // run.
    client->Update();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 0, 1, 0}}));
    EXPECT_TRUE(fs::exists(m_Home + "/keyvalue/V6GAME_SINGLE_00"));
    size_t waiting = 0;
    for (const std::string& line : log.Lines())
        waiting += line.find(" Serialization, waiting for request of type SAVE, reason = 4\r\n") != std::string::npos;
    EXPECT_EQ(waiting, 1u);
    GameCoreTest::StopKeyValueClient();
}

// The made metadata entry is made once a process and kept: the case that checks it is not
// there before the first make runs in a process of its own, whatever made it before.
class SaveListFirstMetaDataTest : public SaveListTest
{
};
AUREVANT_OWN_PROCESS_SUITE(SaveListFirstMetaDataTest);

TEST_F(SaveListFirstMetaDataTest, ClosingAndMadeMetaData)
{
    EXPECT_EQ(GS::GetQueryEntry(0, 0), nullptr);
    // Queued before any file exists, so its result is empty. The query queued below under the same
    // id 7 finds one file, which lets the test tell the two apart.
    GS::QueueSaveListQuery({Local(SAVE_TYPE_SINGLE_PLAYER, 0)}, &OnListed, nullptr, 7);
    Run();
    Touch("Single/Later.Vlq6Save");
    GS::QueueSaveListQuery({Local(SAVE_TYPE_SINGLE_PLAYER, 0)}, &OnListed, nullptr, 7);
    Run();
    // Closes one query of that id, the older one. The id stays complete until the second call has
    // closed the other.
    GS::CloseQuery(7);
    ASSERT_TRUE(GS::IsQueryComplete(7));
    EXPECT_EQ(GS::GetNewestQuery()->m_Results.size(), 1u); // the later one stayed
    GS::CloseQuery(7);
    EXPECT_FALSE(GS::IsQueryComplete(7));

    std::vector<SaveListEntry>& made = GS::MakeSaveGameMetaData();
    ASSERT_EQ(made.size(), 1u);
    // Query id 0 leads to the made entry, and the entry id does not matter there: 12345 is
    // arbitrary. Before the first make the same lookup gives null, as checked at the top.
    EXPECT_EQ(GS::GetQueryEntry(0, 12345), &made.front());
    EXPECT_EQ(made.front().m_Request.m_iSlot, -1);
    EXPECT_NE(made.front().m_Header.Find(SaveHeader::kCurrentTurn), nullptr);
}
} // namespace SaveRequestTests

// ---- cloud slots ---------------------------------------------------------------------------------

namespace SaveRequestTests
{
// One answer of the key-value client. The recorder numbers them 77 for the key list, 78 for data,
// 79 for an error and 80 for a finished transfer; fields an event does not carry stay empty or 0.
struct KeyValueAnswer
{
    int event;
    std::string key;
    std::string data;
    uint32_t success;
    int32_t error;
    bool operator==(const KeyValueAnswer&) const = default;
};

// The client's answers as they are raised or published.
class KeyValueRecorder
{
public:
    KeyValueRecorder()
    {
        // Unlike Recorder this class does not publish anything. Tests drive the client's Update
        // and the LocalMachine queue themselves, because when an answer arrives is part of what
        // they check.
        Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyListResult, &KeyValueRecorder::OnList>(this);
        Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataResult, &KeyValueRecorder::OnData>(this);
        Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataError, &KeyValueRecorder::OnError>(this);
        Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataTransferResult, &KeyValueRecorder::OnTransfer>(this);
    }
    ~KeyValueRecorder()
    {
        Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyListResult>(
            Events::ListenerDelegate::Bind<&KeyValueRecorder::OnList>(this));
        Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataResult>(
            Events::ListenerDelegate::Bind<&KeyValueRecorder::OnData>(this));
        Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataError>(
            Events::ListenerDelegate::Bind<&KeyValueRecorder::OnError>(this));
        Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataTransferResult>(
            Events::ListenerDelegate::Bind<&KeyValueRecorder::OnTransfer>(this));
    }
    KeyValueRecorder(const KeyValueRecorder&) = delete;
    KeyValueRecorder& operator=(const KeyValueRecorder&) = delete;
    void OnList(const LocalMachineEvent::KeyListResultData* data)
    {
        m_Answers.push_back({77, "", "", data->m_bSuccess, 0});
    }
    void OnData(const LocalMachineEvent::KeyDataResultData* data)
    {
        // Copies the payload byte for byte and also notes its fields as numbers. The two pointers
        // are kept as plain values for the layout check and are not followed later.
        m_LastData.assign(reinterpret_cast<const char*>(data), sizeof *data);
        m_LastFields = {reinterpret_cast<uintptr_t>(data->m_pKey), reinterpret_cast<uintptr_t>(data->m_pData),
                        data->m_uSize, data->m_uRequestId, data->m_bSuccess};
        // The data is copied by its stated size, since stored values are binary and may contain
        // zero bytes.
        m_Answers.push_back({78, data->m_pKey, std::string(static_cast<const char*>(data->m_pData), data->m_uSize),
                             data->m_bSuccess, 0});
    }
    void OnError(const LocalMachineEvent::KeyDataErrorData* data)
    {
        m_Answers.push_back({79, "", "", data->m_bSuccess, data->m_iErrorFlags});
    }
    void OnTransfer(const LocalMachineEvent::KeyListResultData* data)
    {
        // Uses the same payload type as the key list answer, so the number 80 is what tells the
        // two apart.
        m_Answers.push_back({80, "", "", data->m_bSuccess, 0});
    }
    std::vector<KeyValueAnswer> m_Answers;
    // The last payload of 78 as bytes, and its fields as the record names them.
    std::string m_LastData;
    std::vector<uint64_t> m_LastFields;
};

// Adds a client that keeps each key as a file below m_Root, with a fake behind it that can refuse,
// fail or drop. Requests are accepted at once but worked off in the client's Update, so tests
// advance them with Frames.
class CloudSaveTest : public SaveListTest
{
protected:
    void SetUp() override
    {
        SaveListTest::SetUp();
        m_Root = m_Home + "/keyvalue";
        m_pFake = GameCoreTest::StartKeyValueClient(m_Root);
        ASSERT_NE(m_pFake, nullptr);
        m_pClient = AppOmbrelLiveClient::Get();
        ASSERT_NE(m_pClient, nullptr);
    }
    void TearDown() override
    {
        GS::SetCloudClockForTests(nullptr);
        // The fake is released and the client pointer cleared before the client stops, so nothing
        // in the fixture holds on to either of them afterwards.
        m_pFake.reset();
        m_pClient = nullptr;
        GameCoreTest::StopKeyValueClient();
        SaveListTest::TearDown();
    }
    // The client's frames and the queues they feed.
    void Frames(int count = 3)
    {
        // One round lets the client do the requested work, delivers its answers and then publishes
        // what those answers queued. A listing needs more than one round: first the key list comes
        // in, then the metadata that was requested because of it.
        for (int i = 0; i < count; ++i)
        {
            m_pClient->Update();
            EventSystem_LocalMachine::Publish();
            Run();
        }
    }
    void Put(const std::string& key, const std::string& value)
    {
        // Goes straight to the fake's store, past the client's requests, so the key is there at
        // once and no update has to wait for a frame.
        ASSERT_TRUE(m_pFake->PutKey(key.c_str(), value.data(), value.size()));
    }
    // Each key is a file of the same name, so reading the file shows what is stored. A missing key
    // gives an empty string.
    std::string Value(const std::string& key) const { return ReadAll(m_Root + "/" + key); }
    // A slot of -1 leaves the choice to the serializer; 0 and above name one slot, so 7 stands for
    // the key ending in _07.
    static SaveRequest Cloud(int32_t type, uint32_t options = 0, int32_t slot = -1)
    {
        SaveRequest request = Local(type, options);
        request.m_iLocation = SAVE_LOCATION_OMBREL_CLOUD;
        request.m_iSlot = slot;
        return request;
    }
    const SaveListQuery* List(uint32_t id, uint32_t options = SAVE_OPTION_LOAD_METADATA)
    {
        // Queues a query, starts it with Run and answers it with Frames. The pointer returned is
        // the newest query, which belongs to the serializer and is valid until that query is
        // closed.
        GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER, options)}, &OnListed, nullptr, id);
        Run();
        Frames();
        return GS::GetNewestQuery();
    }
    // "My Game" of the running sample, saved to the cloud.
    void SaveMyGame()
    {
        // A failed ASSERT in a helper leaves the helper and not the test that called it; the test
        // then carries on and fails at its own checks.
        ASSERT_TRUE(GS::RequestSave(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER), nullptr));
        ASSERT_TRUE(m_pRecorder->Take().empty()); // complete on the store's answers
        Frames(1);
        ASSERT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 0, 1, 0}}));
    }

    AppOmbrelLiveClient* m_pClient = nullptr;
    std::shared_ptr<OmbrelLive::FakeOmbrelLive> m_pFake;
    std::string m_Root;
};

// A snapshot entry as slot selection needs it: the key stands in the path, and the display name is
// compared with the name being saved.
SaveListEntry CloudEntry(const char* key, const char16_t* name = u"")
{
    SaveListEntry entry;
    entry.m_Request.m_iType = SAVE_TYPE_SINGLE_PLAYER;
    entry.m_Request.m_iLocation = SAVE_LOCATION_OMBREL_CLOUD;
    entry.m_Path = Platform::Utf8ToUtf16(key);
    entry.m_DisplayName = name;
    return entry;
}

TEST_F(CloudSaveTest, SlotChoiceFollowsTheSnapshot)
{
    std::vector<const char*> twenty;
    static const char* const kTwenty[20] = {
        "V6GAME_SINGLE_00", "V6GAME_SINGLE_01", "V6GAME_SINGLE_02", "V6GAME_SINGLE_03", "V6GAME_SINGLE_04",
        "V6GAME_SINGLE_05", "V6GAME_SINGLE_06", "V6GAME_SINGLE_07", "V6GAME_SINGLE_08", "V6GAME_SINGLE_09",
        "V6GAME_SINGLE_10", "V6GAME_SINGLE_11", "V6GAME_SINGLE_12", "V6GAME_SINGLE_13", "V6GAME_SINGLE_14",
        "V6GAME_SINGLE_15", "V6GAME_SINGLE_16", "V6GAME_SINGLE_17", "V6GAME_SINGLE_18", "V6GAME_SINGLE_19"};
    twenty.assign(std::begin(kTwenty), std::end(kTwenty));
    struct Case
    {
        std::vector<const char*> keys;
        SaveRequest request;
        const char* expected;        // null: no slot
        const char* named = nullptr; // the key whose entry is called "My Game"
    };
    // The next number is the first gap after the lowest one in use: 00, 01, 03 give 02, while 01,
    // 02 give 03 and not 00. Quick saves count on their own. A requested slot is taken as it is.
    // Twenty used slots leave none, unless an entry already has the name, whose slot is then
    // reused. A twelve-digit number is not counted as a slot, while 999999999 is and leads to
    // 1000000000.
    const std::vector<Case> cases = {
        {{"V6GAME_SINGLE_00", "V6GAME_SINGLE_01", "V6GAME_SINGLE_03"},
         Cloud(SAVE_TYPE_SINGLE_PLAYER),
         "V6GAME_SINGLE_02"},
        {{"V6GAME_SINGLE_01", "V6GAME_SINGLE_02"}, Cloud(SAVE_TYPE_SINGLE_PLAYER), "V6GAME_SINGLE_03"},
        {{"V6GAME_SINGLE_00", "V6GAME_SINGLE_QUICK_00", "V6GAME_SINGLE_01"},
         Cloud(SAVE_TYPE_SINGLE_PLAYER),
         "V6GAME_SINGLE_02"},
        {{"V6GAME_SINGLE_00", "V6GAME_SINGLE_QUICK_00", "V6GAME_SINGLE_01"},
         Cloud(SAVE_TYPE_SINGLE_PLAYER, SAVE_OPTION_QUICKSAVE),
         "V6GAME_SINGLE_QUICK_01"},
        {{}, Cloud(SAVE_TYPE_HOTSEAT), "V6GAME_HOT_00"},
        {{"V6GAME_SINGLE_00"}, Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 7), "V6GAME_SINGLE_07"},
        {{}, Cloud(SAVE_TYPE_DEFAULT), nullptr},
        {twenty, Cloud(SAVE_TYPE_SINGLE_PLAYER), nullptr},
        {twenty, Cloud(SAVE_TYPE_SINGLE_PLAYER), "V6GAME_SINGLE_13", "V6GAME_SINGLE_13"},
        {{"V6GAME_SINGLE_00", "V6GAME_SINGLE_000000000007"}, Cloud(SAVE_TYPE_SINGLE_PLAYER), "V6GAME_SINGLE_01"},
        {{"V6GAME_SINGLE_999999999"}, Cloud(SAVE_TYPE_SINGLE_PLAYER), "V6GAME_SINGLE_1000000000"},
    };
    for (const Case& c : cases)
    {
        std::vector<SaveListEntry> snapshot;
        for (const char* key : c.keys)
            snapshot.push_back(CloudEntry(key, c.named && std::strcmp(key, c.named) == 0 ? u"My Game" : u"Other"));
        GS::SetSaveListSnapshotForTests(snapshot);
        std::string key;
        const bool chosen = GS::ChooseCloudSlot(key, u"My Game", c.request);
        const std::string expected = c.expected ? c.expected : "";
        EXPECT_EQ(chosen, c.expected != nullptr) << expected;
        // The key is compared only after a slot was chosen; nothing is expected of it otherwise.
        if (chosen)
        {
            EXPECT_EQ(key, expected);
        }
    }
    // The snapshot belongs to the serializer and would outlast this test, so it is emptied again.
    GS::SetSaveListSnapshotForTests({});
}

TEST_F(CloudSaveTest, FolderClientRefusesBadKeysAndAnswersFromItsFrame)
{
    KeyValueRecorder answers;
    GameCoreTest::SinkCapture clientLog(u"OmbrelLive.log");
    const char data[] = "value";
    // Keys become file names, so path separators are refused, as are the empty key and the .tmp
    // ending. The last key has 64 characters, which is too long.
    for (const char* key :
         {"../x", "a/b", "", "x.tmp", "0123456789012345678901234567890123456789012345678901234567890123"})
        EXPECT_FALSE(m_pClient->KVPDataUpdate(key, data, 5)) << key;
    EXPECT_FALSE(m_pClient->KVPDataUpdate(nullptr, data, 5));
    EXPECT_FALSE(m_pClient->KVPDataUpdate("Good", nullptr, 5));
    EXPECT_FALSE(m_pClient->KVPDataUpdate("Good", data, 0));
    EXPECT_FALSE(m_pClient->KVPDataRetrieve("../x"));
    EXPECT_FALSE(m_pClient->KVPDataRemove("a/b"));
    ASSERT_TRUE(m_pClient->KVPDataUpdate("Good-Key_1", data, 5));
    // Asking for a key that does not exist is accepted, as the client looks for it only in its
    // frame. The miss then shows as the answer 79 with error 7.
    ASSERT_TRUE(m_pClient->KVPDataRetrieve("Missing"));
    // Nothing happens before the frame.
    EXPECT_FALSE(fs::exists(m_Root + "/Good-Key_1"));
    m_pClient->Update();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(Value("Good-Key_1"), "value");
    // Answers come in the order of the requests: the stored update first, the failed fetch second.
    EXPECT_EQ(answers.m_Answers, (std::vector<KeyValueAnswer>{{80, "", "", 1, 0}, {79, "", "", 0, 7}}));
    answers.m_Answers.clear();

    ASSERT_TRUE(m_pClient->KVPDataRetrieve("Good-Key_1"));
    m_pClient->Update(); // raised at once
    EXPECT_EQ(answers.m_Answers, (std::vector<KeyValueAnswer>{{78, "Good-Key_1", "value", 1, 0}}));
    answers.m_Answers.clear();
    {
        // The payload of 78 read back with the online service's layout: two pointers, two
        // 32-bit words, a byte, little-endian, at 0, 8, 16, 20 and 24.
        const std::string payload = m_Home + "/payload78.bin";
        std::ofstream(payload, std::ios::binary) << answers.m_LastData;
        const std::string script = m_Home + "/payload78.py";
        // The format '<QQIIB' has no padding, so its size is 8 + 8 + 4 + 4 + 1 = 25. The C++
        // struct may be longer because of padding at its end, hence the test for at least 25
        // bytes.
        std::ofstream(script)
            << "import struct, sys\n"
               "data = open(sys.argv[1], 'rb').read()\n"
               "fields = struct.unpack_from('<QQIIB', data)\n"
               "expected = tuple(int(x) for x in sys.argv[2:])\n"
               "sys.exit(0 if struct.calcsize('<QQIIB') == 25 and len(data) >= 25 and fields == expected else 1)\n";
        std::string arguments = GameCoreTest::Quote(script) + " " + GameCoreTest::Quote(payload);
        for (uint64_t field : answers.m_LastFields)
            arguments += " " + std::to_string(field);
        EXPECT_EQ(GameCoreTest::RunPython(arguments), 0) << arguments;
        EXPECT_EQ(answers.m_LastFields[2], 5u);
        EXPECT_EQ(answers.m_LastFields[4], 1u);
    }
    // The list is requested before the two keys are put in, and they still appear: the client
    // reads its folder in the frame, not at the time of the request.
    ASSERT_TRUE(m_pClient->RequestKeyList());
    Put("B_key", "b");
    Put("A_key", "a");
    m_pClient->Update();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_pClient->keyList, (std::vector<KeyListEntry>{{"A_key", 1}, {"B_key", 1}, {"Good-Key_1", 5}}));
    EXPECT_EQ(answers.m_Answers, (std::vector<KeyValueAnswer>{{77, "", "", 1, 0}}));
    ASSERT_TRUE(m_pClient->KVPDataRemove("A_key"));
    m_pClient->Update();
    EXPECT_FALSE(fs::exists(m_Root + "/A_key"));

    // Test hooks: refuse, fail, drop, log off.
    m_pFake->RefuseRequest();
    // The three hooks act at different points. A refused request returns false at once, a failed
    // one is accepted and answered with 79, and a dropped one is accepted and not answered at all.
    // So the two accepted fetches below leave a single answer.
    EXPECT_FALSE(m_pClient->KVPDataRetrieve("B_key"));
    answers.m_Answers.clear();
    m_pFake->FailNextAnswer();
    ASSERT_TRUE(m_pClient->KVPDataRetrieve("B_key"));
    m_pFake->DropNextAnswer();
    ASSERT_TRUE(m_pClient->KVPDataRetrieve("B_key"));
    m_pClient->Update();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(answers.m_Answers, (std::vector<KeyValueAnswer>{{79, "", "", 0, 7}}));
    m_pFake->connected = false;
    EXPECT_FALSE(m_pClient->KVPDataRetrieve("B_key"));
    EXPECT_FALSE(m_pClient->RequestKeyList());

    // Only keys ever reach the folder.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(m_Root))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B_key", "Good-Key_1"}));
    std::string log;
    for (const std::string& line : clientLog.Lines())
        log += line;
    // The update is the first request the client accepted and has id 1, so the refused calls
    // before it used up no ids.
    EXPECT_NE(log.find("KVPData update success, requestID = 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("KVPData retrieve failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("KVPData remove success"), std::string::npos) << log;

    // Without a root the client is off.
    m_pFake->SetKeyValueRoot("");
    EXPECT_FALSE(m_pClient->IsConnected());
    EXPECT_FALSE(m_pClient->KVPDataUpdate("Good", data, 5));
    EXPECT_FALSE(m_pClient->RequestKeyList());
}

TEST_F(CloudSaveTest, SaveListLoadAndDeleteThroughSlots)
{
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    SaveMyGame();
    const std::string slot = Value("V6GAME_SINGLE_00");
    const std::string meta = Value("V6GAME_SINGLE_00_META");
    ASSERT_FALSE(meta.empty());
    ASSERT_GT(slot.size(), meta.size());
    // The metadata value is the opening part of the slot value, byte for byte. A listing can
    // therefore show a save by fetching the small key alone.
    EXPECT_EQ(slot.compare(0, meta.size(), meta), 0);
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(m_Root + "/V6GAME_SINGLE_00_META") +
                                      " --header-only"),
              0);
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(m_Root + "/V6GAME_SINGLE_00")), 0);

    // The UI's IsAtMaxSaveCount over a request table (or something that is none).
    lua_State* lua = luaL_newstate();
    ASSERT_NE(lua, nullptr);
    lua_register(lua, "IsAtMaxSaveCount", &GS::LuaIsAtMaxSaveCount);
    // Answers in words so that a script error or a result that is no boolean stays distinct from
    // both true and false.
    auto atMax = [lua](const char* argument) {
        const std::string chunk = std::string("return IsAtMaxSaveCount(") + argument + ")";
        if (luaL_dostring(lua, chunk.c_str()) != 0 || !lua_isboolean(lua, -1))
            return std::string("error");
        const bool full = lua_toboolean(lua, -1) != 0;
        lua_settop(lua, 0);
        return std::string(full ? "full" : "room");
    };
    // Nothing completed yet.
    EXPECT_TRUE(GS::IsCloudFull());
    EXPECT_EQ(atMax("{Location='OMBREL_CLOUD'}"), "full");
    EXPECT_EQ(atMax("{Location=3, Type='SINGLE_PLAYER'}"), "full");
    EXPECT_EQ(atMax("{Location='LOCAL_STORAGE'}"), "room");
    EXPECT_EQ(atMax("{}"), "room");
    EXPECT_EQ(atMax("5"), "full");
    EXPECT_EQ(atMax(""), "full");
    // Deleting before any listing answers 13. Once a listing is there, an unknown slot answers 11
    // and a known one 0, as checked further down.
    EXPECT_EQ(GS::DeleteSave(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 0)), 13);

    const SaveListQuery* query = List(21);
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(g_Finished.size(), 1u);
    ASSERT_EQ(query->m_Results.size(), 1u);
    EXPECT_EQ(query->m_Results[0].m_DisplayName, u"My Game");
    EXPECT_EQ(query->m_Results[0].m_Request.m_iSlot, 0);
    EXPECT_FALSE(GS::IsCloudFull());
    EXPECT_EQ(atMax("{Location='OMBREL_CLOUD'}"), "room");
    lua_close(lua);
    // For the cloud the time is the save time from the header, unconverted, unlike the Windows
    // file time of local saves.
    EXPECT_EQ(GS::GetModificationTime(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 0)), uint64_t(kRequestSaveTime));
    EXPECT_EQ(GS::GetModificationTime(u"My Game", Local(SAVE_TYPE_SINGLE_PLAYER, 0)), 0u);

    // Saving the same name again reuses its slot.
    GS::TakeSaveListSnapshot();
    std::string key;
    // The name is already in the snapshot, so its slot is used again; a new name would have been
    // given 01.
    ASSERT_TRUE(GS::ChooseCloudSlot(key, u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER)));
    EXPECT_EQ(key, "V6GAME_SINGLE_00");

    // Load it back: pending until the client's frame, then the usual steps.
    GameCoreConfiguration::Get()->Reset();
    const SaveRequest slot0 = Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 0);
    ASSERT_TRUE(GS::RequestLoad(u"My Game", slot0, nullptr));
    m_pRecorder->Take();
    // 1 means that the fetch is under way. The configuration and the game state may be read only
    // after a client frame has turned the last result into 0.
    EXPECT_EQ(GS::StartLoad(), 1);
    Frames(1);
    EXPECT_EQ(GS::GetLastResult(), 0u);
    EXPECT_EQ(GS::LoadGameConfiguration(nullptr), 0);
    EXPECT_EQ(GS::Unserialize(0, nullptr), 0);
    GS::ReleaseLoadedStream();
    GS::Reset();
    EXPECT_EQ(Stats(context)->stateMatches.load(), 1);

    // Delete: both keys go; an unknown slot, a local request.
    EXPECT_EQ(GS::DeleteSave(u"Nothing", Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 5)), 11);
    // A result of 0 means the removals were requested. The files disappear in the client's next
    // frame.
    EXPECT_EQ(GS::DeleteSave(u"My Game", slot0), 0);
    Frames(1);
    EXPECT_FALSE(fs::exists(m_Root + "/V6GAME_SINGLE_00"));
    EXPECT_FALSE(fs::exists(m_Root + "/V6GAME_SINGLE_00_META"));
    SaveRequest steam = slot0;
    steam.m_iLocation = SAVE_LOCATION_STEAM_CLOUD;
    EXPECT_EQ(GS::DeleteSave(u"My Game", steam), 12);
}

TEST_F(CloudSaveTest, RefusedUpdatesFailTheSave)
{
    ASSERT_NE(LoadSample(), nullptr);
    m_pFake->RefuseRequest(); // the metadata update
    ASSERT_TRUE(GS::RequestSave(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER), nullptr));
    // With the first write refused there is no answer to wait for, so the save completes with 4
    // inside the request, without a client frame.
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 4, 1, 0}}));
    Frames(1);
    // The folder itself is missing, which shows that neither of the two writes reached the store.
    EXPECT_FALSE(fs::exists(m_Root));

    // The metadata goes out, the slot is refused: the metadata key is taken back.
    m_pFake->RefuseRequest(1);
    // The argument 1 given to RefuseRequest lets one request pass and refuses the next: the
    // metadata goes out and the slot does not.
    ASSERT_TRUE(GS::RequestSave(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER), nullptr));
    EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, 4, 1, 0}}));
    // The metadata write and its removal are both queued at the client by now; one frame works
    // them off in that order.
    Frames(1);
    EXPECT_FALSE(fs::exists(m_Root + "/V6GAME_SINGLE_00_META"));
    EXPECT_FALSE(fs::exists(m_Root + "/V6GAME_SINGLE_00"));
    const SaveListQuery* query = List(22);
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->m_Results.empty());
    EXPECT_EQ(GS::GetCloudState(), 0);
}

// Moves only when a test adds to it, so timeouts happen without waiting. It keeps its value from
// test to test, which does no harm because only the time that has passed counts.
int64_t g_CloudNow = 1000;
int64_t CloudNow()
{
    return g_CloudNow;
}

// Both writes go out; the store's answers decide: a refusal fails the save (SaveComplete
// carries 4), is logged once and leaves neither key behind.
TEST_F(CloudSaveTest, TheStoresAnswersCompleteTheSave)
{
    ASSERT_NE(LoadSample(), nullptr);
    GS::SetCloudClockForTests(&CloudNow);
    struct Case
    {
        const char* name;
        void (*arrange)(OmbrelLive::FakeOmbrelLive&, const std::string& root);
        int frames; // client frames before the clock moves on 60 s
        int result;
    };
    // The metadata is written first, so failing or dropping the next answer hits the metadata.
    // With 0 frames the client does not get to run before the clock moves on, and the save has to
    // end by timeout.
    const Case cases[] = {
        {"both stored", [](OmbrelLive::FakeOmbrelLive&, const std::string&) {}, 1, 0},
        {"the store refuses the metadata",
         [](OmbrelLive::FakeOmbrelLive& fake, const std::string&) { fake.FailNextAnswer(); }, 1, 4},
        // A folder where the slot's file would go: the slot's write fails.
        {"the store refuses the slot",
         [](OmbrelLive::FakeOmbrelLive&, const std::string& root) {
             fs::create_directories(root + "/V6GAME_SINGLE_00");
         },
         1, 4},
        {"an answer never comes", [](OmbrelLive::FakeOmbrelLive& fake, const std::string&) { fake.DropNextAnswer(); },
         1, 4},
        {"no answer at all", [](OmbrelLive::FakeOmbrelLive&, const std::string&) {}, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Root);
        GameCoreTest::SinkCapture log(u"net_connection_debug.log");
        c.arrange(*m_pFake, m_Root);
        ASSERT_TRUE(GS::RequestSave(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER), nullptr));
        EXPECT_TRUE(m_pRecorder->Take().empty());
        Frames(c.frames);
        // Applied to every case, including those already finished: for them the timeout must not
        // bring a second completion, which the comparison with a single event below would show.
        g_CloudNow += GS::kCloudSaveTimeoutSeconds;
        GS::Update();
        Frames(1); // the removals
        EXPECT_EQ(m_pRecorder->Take(), (std::vector<Completion>{{36, c.result, 1, 0}}));
        EXPECT_EQ(GS::GetLastResult(), uint32_t(c.result));
        // Asks for a regular file and not for mere existence, because one case puts a folder under
        // the slot's name.
        EXPECT_EQ(fs::is_regular_file(m_Root + "/V6GAME_SINGLE_00_META"), c.result == 0);
        EXPECT_EQ(fs::is_regular_file(m_Root + "/V6GAME_SINGLE_00"), c.result == 0);
        size_t failures = 0;
        for (const std::string& line : log.Lines())
            failures += line.find(" Serialization, cloud save of V6GAME_SINGLE_00 failed: ") != std::string::npos;
        EXPECT_EQ(failures, c.result == 0 ? 0u : 1u);
    }
}

// The listing looks the metadata keys up itself: a client may answer its keys in any order.
TEST_F(CloudSaveTest, ListingNeedsNoSortedKeyList)
{
    ASSERT_NE(LoadSample(), nullptr);
    SaveMyGame();
    Put("V6GAME_SINGLE_01", Value("V6GAME_SINGLE_00"));
    Put("V6GAME_SINGLE_01_META", Value("V6GAME_SINGLE_00_META"));
    GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER)}, &OnListed, nullptr, 50);
    Run();
    // State 1 means the key list has been requested and is awaited, the point at which the
    // hand-made list below can take its place.
    ASSERT_EQ(GS::GetCloudState(), 1);
    // The order is deliberately wrong: metadata before its slot and 01 before 00. The results must
    // follow this order, which shows that the lookup does not depend on sorted keys or on
    // neighbours.
    m_pClient->keyList = {
        {"V6GAME_SINGLE_01_META", 1}, {"V6GAME_SINGLE_00_META", 1}, {"V6GAME_SINGLE_01", 1}, {"V6GAME_SINGLE_00", 1}};
    LocalMachineEvent::KeyListResultData listed{1, 0};
    GS::OnKeyListResult(&listed);
    Frames();
    ASSERT_EQ(g_Finished.size(), 1u);
    const SaveListQuery* query = GS::GetNewestQuery();
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(query->m_Results.size(), 2u);
    EXPECT_EQ(query->m_Results[0].m_Path, u"V6GAME_SINGLE_01");
    EXPECT_EQ(query->m_Results[1].m_Path, u"V6GAME_SINGLE_00");
}

TEST_F(CloudSaveTest, ListingSkipsBrokenSlotsAndNeverBlocks)
{
    ASSERT_NE(LoadSample(), nullptr);
    SaveMyGame();
    const std::string meta = Value("V6GAME_SINGLE_00_META");
    Put("V6GAME_SINGLE_01", Value("V6GAME_SINGLE_00"));
    // Half of the metadata makes the header unreadable while the slot itself is whole. The slot
    // stays in the list with its key and an empty header.
    Put("V6GAME_SINGLE_01_META", meta.substr(0, meta.size() / 2));
    // A slot without a metadata key, in a folder type of its own: it is left out, so two results
    // remain and not three.
    Put("V6GAME_MULTI_05", "x");
    GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER), Cloud(SAVE_TYPE_NETWORK_MULTIPLAYER)}, &OnListed, nullptr,
                           30);
    Run();
    Frames();
    ASSERT_EQ(g_Finished.size(), 1u);
    const SaveListQuery* query = GS::GetNewestQuery();
    ASSERT_EQ(query->m_Results.size(), 2u);
    EXPECT_EQ(query->m_Results[0].m_DisplayName, u"My Game");
    EXPECT_NE(query->m_Results[0].m_Header.GetCount(), 0u);
    EXPECT_EQ(query->m_Results[1].m_Path, u"V6GAME_SINGLE_01");
    EXPECT_EQ(query->m_Results[1].m_Header.GetCount(), 0u);

    // An answer in state 0 is ignored.
    LocalMachineEvent::KeyListResultData stray{1, 0};
    GS::OnKeyListResult(&stray);
    EXPECT_EQ(g_Finished.size(), 1u);

    // Every prefix and 500 seeded corruptions of a metadata value: an empty or partial
    // header, never a crash.
    uint32_t seed = 12345;
    // Below meta.size() the index is the length of a prefix, starting with the empty one; the 500
    // rounds after that each change one byte. The seed is fixed, so a failing round can be
    // repeated.
    for (size_t i = 0; i < meta.size() + 500; ++i)
    {
        std::string bad = meta;
        if (i < meta.size())
            bad.resize(i);
        else
        {
            seed = seed * 1664525u + 1013904223u;
            // The mask lies between 1 and 255 and can never be 0, so the byte is sure to change: a
            // top byte of 255 gives 1 + 255 % 255 = 1. The position comes from the bits above the
            // lowest eight.
            bad[(seed >> 8) % bad.size()] ^= char(1 + (seed >> 24) % 255);
        }
        SaveListEntry entry;
        GS::ReadCloudMetadata(entry, bad.data(), uint32_t(bad.size()));
        EXPECT_LE(entry.m_DisplayName.size(), 255u);
        // Only a shortened value must leave the header empty. A changed byte may still allow some
        // or all of it to be read, so those rounds check just the length of the name.
        if (i < meta.size())
        {
            EXPECT_EQ(entry.m_Header.GetCount(), 0u) << i;
        }
    }

    // Logged off, then no root: the cloud query ends empty and the local one after it runs.
    for (int round = 0; round < 2; ++round)
    {
        g_Finished.clear();
        if (round == 0)
            m_pFake->connected = false;
        else
            m_pFake->SetKeyValueRoot("");
        GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER)}, &OnListed, nullptr, 31);
        GS::QueueSaveListQuery({Local(SAVE_TYPE_SINGLE_PLAYER, 0)}, &OnListed, nullptr, 32);
        Run();
        // Both queries finish within Run, without a client frame: when the key list cannot be
        // requested there is no answer to wait for.
        ASSERT_EQ(g_Finished.size(), 2u) << round;
        EXPECT_TRUE(g_Finished[0].files.empty());
        EXPECT_EQ(g_Finished[1].id, 32u);
    }
}

TEST_F(CloudSaveTest, LostAndFailedAnswersEndTheWait)
{
    ASSERT_NE(LoadSample(), nullptr);
    SaveMyGame();
    GS::SetCloudClockForTests(&CloudNow);

    // An error while metadata is fetched ends the query.
    GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER)}, &OnListed, nullptr, 40);
    Run();
    Frames(1); // the key list; the metadata fetch goes out
    // State 2 means that the key list has arrived and the metadata is being fetched.
    ASSERT_EQ(GS::GetCloudState(), 2);
    m_pFake->SetKeyValueRoot(m_Root); // forget the fetch...
    LocalMachineEvent::KeyDataErrorData error{0, 7, 1};
    GS::OnKeyDataError(&error); // ...and fail it
    ASSERT_EQ(g_Finished.size(), 1u);
    EXPECT_EQ(GS::GetCloudState(), 0);

    // A dropped answer: the next query finishes it after 60 s.
    g_Finished.clear();
    // The next answer due is the key list, so the query that follows stays in its first wait.
    m_pFake->DropNextAnswer();
    GS::QueueSaveListQuery({Cloud(SAVE_TYPE_SINGLE_PLAYER)}, &OnListed, nullptr, 41);
    Run();
    Frames();
    EXPECT_TRUE(g_Finished.empty());
    GS::QueueSaveListQuery({Local(SAVE_TYPE_SINGLE_PLAYER, 0)}, &OnListed, nullptr, 42);
    Run();
    // The local query needs nothing from the cloud, but queries run one after another, so it has
    // to wait behind 41.
    EXPECT_TRUE(g_Finished.empty());
    g_CloudNow += 60;
    // The timeout is noticed when the next query is to be started: 41 is ended first, then 42 gets
    // its turn.
    GS::ProcessNextQuery();
    Run();
    ASSERT_EQ(g_Finished.size(), 2u);
    EXPECT_EQ(g_Finished[0].id, 41u);
    EXPECT_EQ(g_Finished[1].id, 42u);

    // A missing slot fails the open; a "_META" answer during an open is ignored.
    ASSERT_TRUE(GS::RequestLoad(u"Gone", Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 9), nullptr));
    EXPECT_EQ(GS::StartLoad(), 1);
    const char bytes[] = "VLQ6";
    // Carries the metadata key of the very slot being opened. It must not pass for the slot's
    // value, so the last result stays at 1 until the client's real answer turns it into 3.
    LocalMachineEvent::KeyDataResultData stray{"V6GAME_SINGLE_09_META", bytes, 4, 0, 1};
    GS::OnKeyDataResult(&stray);
    EXPECT_EQ(GS::GetLastResult(), 1u);
    Frames(1);
    EXPECT_EQ(GS::GetLastResult(), 3u);
    GS::Reset();
}

TEST_F(CloudSaveTest, DamagedSlotValuesLoadNothing)
{
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    GameCoreConfiguration::Get()->SetStartTurn(5);
    SaveMyGame();
    const std::string good = Value("V6GAME_SINGLE_00");
    std::vector<std::string> damaged;
    // Cuts the value at 64, 128, 192 bytes and so on. The bound is strict, so the complete value
    // is not among the damaged ones.
    for (size_t cut = 64; cut < good.size(); cut += 64)
        damaged.push_back(good.substr(0, cut));
    // A first gameplay chunk whose length lies (70000, over the 64 KiB chunk limit): found as
    // the first length word followed by a zlib header, and confirmed by the check's answer.
    const size_t meta = Value("V6GAME_SINGLE_00_META").size();
    // The slot value starts with the metadata bytes, so the search for gameplay chunks begins
    // right behind them.
    size_t chunk = meta;
    for (; chunk + 6 <= good.size(); ++chunk)
    {
        uint32_t length = 0;
        // Copied with memcpy because the offset may fall on any byte, where reading a 32-bit
        // number directly would not be allowed.
        std::memcpy(&length, good.data() + chunk, 4);
        const auto cmf = uint8_t(good[chunk + 4]);
        const auto flg = uint8_t(good[chunk + 5]);
        // A zlib stream starts with two bytes that, read as one big-endian number, are divisible
        // by 31. For example 0x78 0x9C gives 30876 = 31 * 996. Together with a length of 1 to
        // 65536 before them, this makes a chance match unlikely.
        if (length >= 1 && length <= 65536 && cmf == 0x78 && (cmf * 256 + flg) % 31 == 0)
            break;
    }
    // If nothing was found, chunk has run past the last position that leaves six bytes, and this
    // stops the test before a wrong place is overwritten.
    ASSERT_LT(chunk + 6, good.size());
    std::string lying = good;
    const uint32_t tooLong = 70000;
    std::memcpy(lying.data() + chunk, &tooLong, 4);
    Serialization::PackageMemoryStream lyingReader(reinterpret_cast<const uint8_t*>(lying.data()), lying.size());
    const GS::StreamCheck lyingCheck = GS::CheckStream(lyingReader);
    EXPECT_EQ(lyingCheck.m_iResult, 5);
    EXPECT_STREQ(lyingCheck.m_pszSection, "gameplay chunk");
    // The reported offset must be the one found by the search, which proves that the length word
    // of a real chunk was changed.
    EXPECT_EQ(lyingCheck.m_uiOffset, chunk);
    damaged.push_back(lying);
    for (const std::string& value : damaged)
    {
        Put("V6GAME_SINGLE_00", value);
        // The good save holds 5. Setting 9 before each attempt reveals a load that has applied
        // part of a damaged value before failing.
        GameCoreConfiguration::Get()->SetStartTurn(9);
        ASSERT_TRUE(GS::RequestLoad(u"My Game", Cloud(SAVE_TYPE_SINGLE_PLAYER, 0, 0), nullptr));
        ASSERT_EQ(GS::StartLoad(), 1);
        Frames(1);
        int result = int(GS::GetLastResult());
        // Damage may be found when the slot value arrives or later when the configuration is read.
        // Either is accepted, so the second step runs only if the first found nothing.
        if (result == 0)
            result = GS::LoadGameConfiguration(nullptr);
        EXPECT_NE(result, 0) << value.size();
        EXPECT_EQ(GameCoreConfiguration::Get()->GetStartTurn(), 9);
        // Each round has to let go of its stream and its request, or the next RequestLoad would be
        // refused.
        GS::ReleaseLoadedStream();
        GS::Reset();
    }
    EXPECT_EQ(Stats(context)->stateMatches.load(), 0);
}
} // namespace SaveRequestTests
