// The front-end view states driven tick by tick outside the application: the start-up
// state with fake movies and the audio recorder, the main menu and the init screen.
#include "App/Automation/Automation.h"
#include "App/InitScreenState.h"
#include "App/MainMenuState.h"
#include "App/StartupState.h"
#include "AppHost/AppHost.h"
#include "AppHost/Devices.h"
#include "AppHost/HostEvent.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "KilnUI/Context.h"
#include "KilnUI/Managers/UILog.h"
#include "App/Tests/ConsoleOutput.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "Lighting/Lighting.h"
#include "Movie/MovieEvents.h"
#include "Movie/MovieFakeMovies.h"
#include "Movie/Movie_API.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{
// What the states asked of the application, and what was queued for the local machine.
struct Calls
{
    int mainMenu = 0;
    int saves = 0;
    int quits = 0;
    int userOptions = 0;
    int playIntroVideo = 1;
    std::vector<std::string> log; // in order, with the trace lines of interest

    // The callbacks hold a pointer to this object, so it must stay at the same address for as long
    // as the state that got them lives. Resetting it by assignment, as the start-up scenarios do
    // before they call Make, keeps them valid; copying it elsewhere would leave them counting in
    // the old object.
    App::FrontEndCalls Make()
    {
        App::FrontEndCalls calls;
        // Each action is both counted and written to the trace. The count gives totals, while the
        // "App " trace line, which Collect keeps, shows where the action fell among the UI and
        // audio calls.
        calls.goToMainMenu = [this] {
            ++mainMenu;
            Platform::StandInTrace::Record("App", "GoToMainMenu");
        };
        calls.saveAppOptions = [this] {
            ++saves;
            Platform::StandInTrace::Record("App", "SaveAppOptions");
            return true;
        };
        calls.requestQuit = [this] {
            ++quits;
            Platform::StandInTrace::Record("App", "RequestQuit");
        };
        calls.applyUserOptions = [this] {
            ++userOptions;
            Platform::StandInTrace::Record("App", "ApplyUserOptions");
        };
        // Any option other than Video/PlayIntroVideo reads as 0, so a state that asks for a
        // further option gets 0 here until a case is added.
        calls.appOption = [this](const char* section, const char* key) {
            return std::strcmp(section, "Video") == 0 && std::strcmp(key, "PlayIntroVideo") == 0 ? playIntroVideo : 0;
        };
        return calls;
    }
};

// Counts the local-machine events the states queue, as they are published.
struct Queued
{
    // These rise when the local-machine queue is published, not when a state queues the event, so
    // a count is complete only after a last Publish.
    int accepts = 0;
    int confirmedCloses = 0;
    void OnAccept(const void*) { ++accepts; }
    void OnConfirmedClose(const void*) { ++confirmedCloses; }
};

// A UI manager that reads the "../../Assets/" names of the front end from a temporary
// content folder holding the subtitle and init-screen layouts.
class FrontEndUIManager : public KilnUI::KilnUI_UIManager
{
public:
    FrontEndUIManager()
    {
        char pattern[] = "/tmp/frontend-ui-XXXXXX";
        // mkdtemp replaces the six X characters in the array itself, which is why the pattern is a
        // writable array and is copied only on success.
        if (mkdtemp(pattern))
            m_folder = pattern;
        std::filesystem::create_directories(m_folder + "/UI/FrontEnd");
        std::ofstream(m_folder + "/UI/SubtitleContext.xml") << "<Context><Label ID=\"SubtitleText\"/></Context>";
        std::ofstream(m_folder + "/UI/FrontEnd/InitScreen.xml") << "<Context/>";
        // Widening one char at a time is right for ASCII only, which holds for the fixed
        // "/tmp/frontend-ui-" prefix and its generated suffix.
        const std::u16string root(m_folder.begin(), m_folder.end());
        AddContentRoot(root.c_str());
    }
    ~FrontEndUIManager() override
    {
        // The overload with an error code reports a failed removal through its argument, where the
        // other would throw out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // Swaps the prefix for the temporary folder and leaves the rest to the base class:
    // "../../Assets/UI/SubtitleContext.xml" becomes "<folder>/UI/SubtitleContext.xml". Names
    // without the prefix pass on unchanged, and a null name is passed on as an empty one.
    bool RedirectFilePath(const char16_t* name, char16_t* out, size_t size) override
    {
        std::u16string text(name ? name : u"");
        const std::u16string prefix = u"../../Assets/";
        if (text.rfind(prefix, 0) == 0)
            text = std::u16string(m_folder.begin(), m_folder.end()) + u"/" + text.substr(prefix.size());
        return KilnUI_UIManager::RedirectFilePath(text.c_str(), out, size);
    }

private:
    std::string m_folder;
};

// Compares addresses, not names, so a different context that carries the same name does not count.
bool IsRootContext(KilnUI::KilnUI_UIManager* manager, KilnUI::ContextBase* context)
{
    for (size_t i = 0; i < manager->GetRootContextCount(); ++i)
        if (manager->GetRootContext(i) == context)
            return true;
    return false;
}

// The movie module's "Movie.log" lines of opens, closes and clip ends, each without its time
// stamp, leading space and line end.
std::mutex g_FrontEndMovieLogLock;
// Filled by the log callback and emptied by Collect; both hold the lock, so the callback may run
// on another thread than the test.
std::vector<std::string> g_FrontEndMovieLog;
// Turns one raw log entry into a comparable line. "[12.5]\t Movie closed\n" loses its line end,
// then the seven characters up to and including the tab, then the space, and is stored as "Movie
// closed". The filter below matches at the start of the line, so it has to come after this
// trimming.
void CaptureFrontEndMovieLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name == nullptr || std::u16string_view(name) != u"Movie.log" || text == nullptr)
        return;
    // The text comes with a length, and the string is built from that, so no terminating zero is
    // needed.
    std::string line(static_cast<const char*>(text), length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Only a line that opens with '[' is cut, so a "]\t" further on in an unstamped line does no
    // harm.
    if (const size_t stamp = line.find("]\t"); !line.empty() && line.front() == '[' && stamp != std::string::npos)
        line.erase(0, stamp + 2);
    if (!line.empty() && line.front() == ' ')
        line.erase(0, 1);
    // The calls of interest: opens, closes and clip ends.
    if (line.rfind("Movie opened", 0) != 0 && line.rfind("Movie not opened", 0) != 0 &&
        line.rfind("Movie closed", 0) != 0 && line.rfind("Movie clip finished", 0) != 0)
        return;
    std::lock_guard<std::mutex> guard(g_FrontEndMovieLogLock);
    g_FrontEndMovieLog.push_back(line);
}

class FrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event types are registered first, because the subscriptions at the end of SetUp and
        // the states themselves use them.
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        EventSystem_Movie::RegisterEvents();
        KilnUI::UIEventSystem::ResetForTests();
        Platform::StandInTrace::Enable();
        // Read before the capture is installed, so that TearDown can put back whatever callback
        // was there.
        m_previousLog = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&CaptureFrontEndMovieLog);
        AudioJournalTrace::Start();
        MovieTest::Clear();
        Automation::SetActiveForTests(false);
        // The capacity belongs to the class, not to one manager, and outlives a test. -1 is the
        // value each test starts from; some cases set 0 to make the creation of contexts fail.
        KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("en_US");
        m_manager = new FrontEndUIManager();
        KilnUI::KilnUI_UIManager::SetGlobal(m_manager);
        // Starts at 0 so that the 14 checked after a state's Begin must have been set by that
        // Begin.
        AppHost::SetTickInterval(0);
        // The subscription holds the address of m_queued. The scenarios reset it by assigning a
        // fresh Queued, which clears the counts and leaves the subscription valid.
        Events::Subscribe<LocalMachineEvent::UserAcceptsEULA, &Queued::OnAccept>(&m_queued);
        Events::Subscribe<LocalMachineEvent::UserConfirmedClose, &Queued::OnConfirmedClose>(&m_queued);
    }
    // Runs also when an ASSERT has left a test early, so anything global that a test may have
    // changed is put back here and not only at the end of the test body.
    void TearDown() override
    {
        delete m_manager;
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(nullptr);
        KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
        Automation::SetActiveForTests(false);
        MovieTest::Clear();
        // Ends the audio that the main-menu test starts. The other tests do not call
        // AudioAppTest::Start, but they pass through here as well.
        AudioAppTest::Stop();
        Platform::StandInTrace::Disable();
        EXP_SetLogEventCallback(m_previousLog);
        Events::DestroySystems();
        // A capacity limit left behind would make the next test's contexts fail, so the value is
        // checked once everything is torn down.
        EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), -1);
    }

    // Moves the trace lines of interest into the log, then the movie module's log lines and,
    // when the state's blitter drew since the last call, "Movie blit <texture> mode <mode>".
    void Collect(const App::StartupState* state = nullptr)
    {
        // Matched at the start of a line. The space in "App " keeps it to the lines recorded by
        // Calls; without it "AppHost" and "AppUIManager" would match there too and their own
        // entries would be pointless.
        static const char* const kKept[] = {"App ",
                                            "Script ",
                                            "LLAudio",
                                            "AudioSoundbanks",
                                            "UIManager AddRootContext",
                                            "UIManager RemoveRootContext",
                                            "TextControl",
                                            "UIManager SetClearPrimaryTarget",
                                            "UIManager PopAllInterrupts",
                                            "AppHost",
                                            "GameAudio",
                                            "AppUIManager",
                                            "TutorialManager"};
        for (const std::string& line : Platform::StandInTrace::Take())
        {
            for (const char* kept : kKept)
            {
                if (line.rfind(kept, 0) == 0)
                {
                    m_calls.log.push_back(line);
                    // Stops at the first matching prefix, so a line is stored at most once even if
                    // the list gains overlapping entries.
                    break;
                }
            }
        }
        {
            std::lock_guard<std::mutex> guard(g_FrontEndMovieLogLock);
            // Movie lines go after all the trace lines of the same call. The order within each
            // group is kept but the order between them is not, so checks on movie lines look at
            // the tick they fall in, not at their place among the trace lines.
            m_calls.log.insert(m_calls.log.end(), g_FrontEndMovieLog.begin(), g_FrontEndMovieLog.end());
            g_FrontEndMovieLog.clear();
        }
        // At most one blit line results from each call, however often the blitter drew, and it
        // shows the last texture and mode. A tick without drawing leaves the count as it was and
        // adds nothing.
        if (state != nullptr && state->GetBlitter().GetBlitCount() != m_uBlits)
        {
            m_uBlits = state->GetBlitter().GetBlitCount();
            m_calls.log.push_back("Movie blit " + std::to_string(state->GetBlitter().GetLastMovieTexture()) + " mode " +
                                  std::to_string(state->GetBlitter().GetLastMode()));
        }
    }

    // Each line, the last included, ends with a line feed, so a check can search for two lines
    // that must directly follow one another.
    std::string Log() const
    {
        std::string text;
        for (const std::string& line : m_calls.log)
            text += line + "\n";
        return text;
    }

    // Owned by the fixture: created in SetUp, deleted in TearDown. The states reach it through the
    // global that SetUp sets.
    KilnUI::KilnUI_UIManager* m_manager = nullptr;
    Platform::LogEventCallback m_previousLog = nullptr;
    // The blit count seen by the last Collect. It must go back to 0 for each new state, as a new
    // state brings its own blitter.
    uint32_t m_uBlits = 0;
    Calls m_calls;
    Queued m_queued;
};

// ---- Start-up state.

AppHost::HostEventKeyDown KeyDown(int32_t code)
{
    // The braces zero every field that is not set below, so no event carries leftover values.
    AppHost::HostEventKeyDown event{};
    event.type = AppHost::HostEventType::KeyDown;
    event.size = sizeof event;
    event.keyCode = code;
    return event;
}

// The callers pass action 4 for the right button and 3 for a double click.
AppHost::HostEventMouseButton Button(int32_t action)
{
    AppHost::HostEventMouseButton event{};
    event.type = AppHost::HostEventType::MouseButton;
    event.size = sizeof event;
    event.action = action;
    return event;
}

AppHost::HostEventPointer PointerDown()
{
    AppHost::HostEventPointer event{};
    event.type = AppHost::HostEventType::PointerDown;
    event.size = sizeof event;
    return event;
}

// One tick as the application runs it: host events, publish, movie tick, state tick.
struct Tick
{
    // Phase and delay are read after the state's tick, and the calls cover everything since the
    // tick before, including what the host events and the publish set off.
    int32_t phase;
    int32_t delay;
    std::vector<std::string> calls;
};

// What one scenario left behind, gathered while it runs and handed to its check at the end. The
// vector of ticks counts from 0 but the ticks from 1, so ticks[6] is the 7th tick.
struct StartupRun
{
    std::vector<Tick> ticks;
    std::vector<bool> consumed; // one per host event sent, in order
    std::string begin;          // calls of Begin
    std::string end;            // calls of End
    int accepts = 0;
    int mainMenu = 0;
    int saves = 0;
};

// One row of the table. The setup runs before the state is built and may be null; the other two
// functions are called without a test for null, so every row needs them.
struct StartupScenario
{
    // Not only a label: the runner recognises the close-request row by the start of this text and
    // checks the confirmed close for it, so renaming that row would drop the check without a
    // failure.
    const char* name;
    std::function<void()> setup;
    int playIntroVideo;
    int ticks;
    float frameTime;
    // Before the tick's publish: host events to send, other things to do. Returns whether
    // the tick publishes the local-machine queue.
    std::function<bool(int tick, App::StartupState& state, std::vector<bool>& consumed)> before;
    // Called after End and after the last publish, when the state is already destroyed, so it can
    // only use what the run has recorded.
    std::function<void(const StartupRun& run)> check;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "; ";
    return text;
}

// Finding the prefix at position 0 with rfind is a starts-with test, so text in the middle of a
// line does not count.
bool Has(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
    {
        if (call.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The first tick whose calls hold the prefix; -1 when none.
int FirstTick(const StartupRun& run, const std::string& prefix)
{
    // The + 1 turns the index into the tick number: a match in ticks[6] gives 7.
    for (size_t t = 0; t < run.ticks.size(); ++t)
    {
        if (Has(run.ticks[t].calls, prefix))
            return static_cast<int>(t) + 1;
    }
    return -1;
}

int CountIn(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character after the last match, so overlapping matches would count
    // too; the long phrases passed here cannot overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const std::u16string kLogos = App::StartupState::kLogosMovie;
const std::u16string kCinematic = App::StartupState::kCinematicMovie;

TEST_F(FrontEndTest, StartupScenariosTickByTick)
{
    const StartupScenario scenarios[] = {
        {"without movies the start-up screen comes in the 7th tick", nullptr, 1, 10, 0.016f,
         [](int, App::StartupState&, std::vector<bool>&) { return true; },
         [](const StartupRun& run) {
             // The text table is loaded in Begin even though no movie can be opened, so an unload
             // must follow later. The runner compares the two counts for every scenario.
             EXPECT_NE(run.begin.find("AudioSoundbanks LoadTextTable FMV"), std::string::npos);
             EXPECT_NE(run.begin.find("Movie not opened: ../../Assets/logos.bk2"), std::string::npos);
             EXPECT_EQ(FirstTick(run, "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Cinematic_Intro") + " on 1"),
                       1);
             // With no cinematic to play, the sound started in tick 1 is stopped in tick 2. The
             // screen follows five ticks later, 2 + 5 = 7, the same distance as after a skipped
             // cinematic (12 to 17).
             EXPECT_EQ(FirstTick(run, "LLAudio PostEvent " + AudioJournalTrace::Id("Stop_Cinematic_Intro") + " on 1"),
                       2);
             EXPECT_EQ(FirstTick(run, "UIManager AddRootContext ../../Assets/UI/FrontEnd/StartupScreen"), 7);
             EXPECT_EQ(FirstTick(run, "AudioSoundbanks UnloadBankGroup FMV"), 7);
             EXPECT_EQ(FirstTick(run, "LLAudio UnregisterGameObject 1"), 7);
             EXPECT_EQ(run.ticks[6].phase, 2);
             // Nothing in this scenario queues an acceptance, so phase 2 must hold to the last
             // tick.
             EXPECT_EQ(run.ticks[9].phase, 2) << "the start-up screen waits for the agreement";
             EXPECT_EQ(FirstTick(run, "Movie blit"), -1);
             // The object was already unregistered in tick 7, so End must not do it a second time.
             EXPECT_EQ(run.end.find("LLAudio UnregisterGameObject"), std::string::npos) << "released once";
         }},
        {"automation accepts after five seconds, every frame until the phase changes",
         [] { Automation::SetActiveForTests(true); }, 1, 16, 0.5f,
         [](int tick, App::StartupState&, std::vector<bool>&) { return tick >= 14; },
         [](const StartupRun& run) {
             // Under automation Begin goes straight to the start-up screen: no movie, no bank
             // group and no audio object, which is also why the load and unload counts are both 0
             // here.
             EXPECT_EQ(run.begin.find("Movie opened"), std::string::npos);
             EXPECT_EQ(run.begin.find("AudioSoundbanks"), std::string::npos);
             EXPECT_EQ(run.begin.find("LLAudio"), std::string::npos);
             EXPECT_NE(run.begin.find("UIManager AddRootContext ../../Assets/UI/FrontEnd/StartupScreen"),
                       std::string::npos);
             // 10 frames make exactly 5.0 s: the 11th is the first past it; 11, 12 and 13
             // queue one each, delivered at the publish of tick 14.
             EXPECT_EQ(run.accepts, 3);
             // The publish comes before the state's tick, so the three waiting acceptances are
             // handled first and the phase has moved on when the state ticks. That is why tick 14
             // does not queue a fourth.
             EXPECT_EQ(run.ticks[13].phase, 4);
             EXPECT_EQ(run.mainMenu, 2) << "three acceptances ask for the main menu twice";
             EXPECT_EQ(run.saves, 3) << "and save the options three times";
         }},
        {"a skip key during the logos is consumed once; without the intro video the screen waits",
         [] {
             // A fake movie is given as its name, its length and its subtitle cues. A length of 12
             // makes the clip finish in tick 12. The cinematic is left out, as this scenario must
             // not reach it.
             MovieTest::SetFakeMovies({{kLogos, 12, {}}});
         },
         0, 20, 0.016f,
         [](int tick, App::StartupState& state, std::vector<bool>& consumed) {
             // The same key is sent in two ticks running, to show that only the first press is
             // taken.
             if (tick == 3 || tick == 4)
             {
                 auto key = KeyDown(AppHost::KEY_SPACE);
                 consumed.push_back(state.HandleEvent(key));
             }
             return true;
         },
         [](const StartupRun& run) {
             EXPECT_EQ(run.consumed, (std::vector<bool>{true, false}));
             EXPECT_EQ(FirstTick(run, "Movie clip finished"), 12) << "the logos play to their end";
             // Tick 11, the last before the logos end: the accepted skip has not changed the
             // phase.
             EXPECT_EQ(run.ticks[10].phase, 0);
             EXPECT_TRUE(Has(run.ticks[10].calls, "Movie blit 100 mode 0"));
             // Four ticks after the logos end in tick 12. The cinematic of the next scenario opens
             // at the same distance from its logos, 2 + 4 = 6.
             EXPECT_EQ(FirstTick(run, "UIManager AddRootContext ../../Assets/UI/FrontEnd/StartupScreen"), 16);
             EXPECT_EQ(FirstTick(run, "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Cinematic_Intro")), -1);
             EXPECT_EQ(run.ticks[19].phase, 2);
             // End releases what the phases kept: the bank group and the audio object.
             EXPECT_NE(run.end.find("AudioSoundbanks UnloadBankGroup FMV"), std::string::npos);
             EXPECT_NE(run.end.find("LLAudio UnregisterGameObject 1"), std::string::npos);
         }},
        {"a skip during the cinematic stops it; TAB, right button, double click and other clips do not",
         [] {
             // A language other than the default, so the code seen in the "Movie opened" line must
             // have come from the display language.
             KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("pt_BR");
             // The cues show "First words" at 2 and hide it at 4, counted from the cinematic's own
             // start. It opens in tick 6, so the text is set in tick 6 + 2 = 8.
             MovieTest::SetFakeMovies({{kLogos, 2, {}}, {kCinematic, 100, {{2, true, "First words"}, {4, false, ""}}}});
         },
         1, 24, 0.016f,
         [](int tick, App::StartupState& state, std::vector<bool>& consumed) {
             // The event is taken by non-const reference, which cannot bind to a temporary, so
             // each event below needs a variable of its own.
             auto send = [&](AppHost::HostEvent& event) { consumed.push_back(state.HandleEvent(event)); };
             if (tick == 10)
             {
                 auto tab = KeyDown(AppHost::KEY_TAB);
                 auto right = Button(4);
                 auto doubleClick = Button(3);
                 send(tab);
                 send(right);
                 send(doubleClick);
                 // The state's address stands in for the handle of some other clip; it only has to
                 // differ from the cinematic's handle.
                 MovieEvent::ClipFinishedData other{reinterpret_cast<MovieHandle*>(&state)};
                 Events::Raise<MovieEvent::ClipFinished>(other);
             }
             if (tick == 12)
             {
                 auto pointer = PointerDown();
                 send(pointer);
             }
             return true;
         },
         [](const StartupRun& run) {
             // In sending order: TAB, right button and double click are refused, the pointer press
             // is taken.
             EXPECT_EQ(run.consumed, (std::vector<bool>{false, false, false, true}));
             EXPECT_EQ(FirstTick(run, "Movie opened: ../../Assets/vlq6_cinematic.bk2 subtitles pt_BR"), 6);
             EXPECT_EQ(FirstTick(run, "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Cinematic_Intro") + " on 1"),
                       6);
             EXPECT_EQ(FirstTick(run, "TextControl SetText SubtitleText First words"), 8);
             // ticks[10] is tick 11, the one after the refused input and the foreign clip end, so
             // the cinematic must still be running.
             EXPECT_TRUE(Has(run.ticks[10].calls, "Movie blit")) << "the cinematic is drawn";
             EXPECT_EQ(run.ticks[10].phase, 1) << "another clip's end is ignored";
             EXPECT_EQ(FirstTick(run, "LLAudio PostEvent " + AudioJournalTrace::Id("Stop_Cinematic_Intro") + " on 1"),
                       12);
             EXPECT_TRUE(Has(run.ticks[11].calls, "Movie closed"));
             // From the skip until the screen appears nothing may be drawn, the tick of the skip
             // included.
             for (int t = 12; t <= 17; ++t)
                 EXPECT_FALSE(Has(run.ticks[t - 1].calls, "Movie blit")) << "tick " << t;
             // Here the bank group and the audio object go in the tick that brings up the screen,
             // while after logos without an intro video they are kept until End.
             EXPECT_EQ(FirstTick(run, "AudioSoundbanks UnloadBankGroup FMV"), 17);
             EXPECT_EQ(FirstTick(run, "LLAudio UnregisterGameObject 1"), 17);
             EXPECT_EQ(FirstTick(run, "UIManager AddRootContext ../../Assets/UI/FrontEnd/StartupScreen"), 17);
         }},
        {"a Chinese display language sets the subtitle font size",
         [] { KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("zh_Hans_CN"); }, 1, 3, 0.016f,
         [](int, App::StartupState&, std::vector<bool>&) { return true; },
         [](const StartupRun& run) {
             EXPECT_EQ(FirstTick(run, "TextControl SetFontSize SubtitleText 32"), 1);
             // The logos could not be opened in Begin, so the cinematic is already tried in the
             // first tick.
             EXPECT_EQ(FirstTick(run, "Movie not opened: ../../Assets/vlq6_cinematic.bk2"), 1)
                 << "no subtitles asked for";
         }},
        {"a close request is confirmed at once", nullptr, 1, 3, 0.016f,
         [](int tick, App::StartupState&, std::vector<bool>&) {
             // Queued ahead of this tick's publish, so the request reaches the state in tick 1.
             if (tick == 1)
                 Events::Queue<LocalMachineEvent::UserRequestClose>();
             return true;
         },
         [](const StartupRun& run) { EXPECT_EQ(run.mainMenu, 0); }},
        {"with no context blocks the phases still advance",
         [] { KilnUI::KilnUI_UIManager::SetContextBlockCapacity(0); }, 1, 9, 0.016f,
         [](int tick, App::StartupState&, std::vector<bool>&) {
             // The acceptance goes out in the publish of tick 8, one tick after the state has
             // reached phase 2 and waits for it.
             if (tick == 8)
                 Events::Queue<LocalMachineEvent::UserAcceptsEULA>();
             return true;
         },
         [](const StartupRun& run) {
             // The same tick as in the first scenario, which does have contexts: the timing must
             // not depend on the screen having been created.
             EXPECT_EQ(run.ticks[6].phase, 2);
             EXPECT_EQ(FirstTick(run, "UIManager AddRootContext"), -1);
             EXPECT_EQ(run.ticks[8].phase, 3);
             EXPECT_EQ(run.mainMenu, 1);
         }},
    };
    // All scenarios share one fixture, so each pass has to clear the traces, logs and counters of
    // the one before and undo its setup at the end.
    for (const StartupScenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        AudioJournalTrace::Start(); // game objects count from 1 again
        if (s.setup)
            s.setup();
        // Has to come before Make, as the assignment also replaces the log and the intro video
        // setting that the callbacks work with.
        m_calls = Calls{};
        m_calls.playIntroVideo = s.playIntroVideo;
        m_queued = Queued{};
        StartupRun run;
        // Throws away trace lines left by the setup or the previous scenario, which would
        // otherwise show up as calls of Begin.
        Platform::StandInTrace::Take();
        {
            std::lock_guard<std::mutex> guard(g_FrontEndMovieLogLock);
            g_FrontEndMovieLog.clear();
        }
        m_uBlits = 0;
        {
            // The inner scope destroys the state before the last publish below, so what is still
            // queued then is counted without a live state to react to it.
            App::StartupState state(m_calls.Make());
            state.Begin();
            EXPECT_EQ(AppHost::GetTickInterval(), 14);
            Collect();
            run.begin = Log();
            App::GameViewFrameInfo frame{};
            frame.frameTime = s.frameTime;
            for (int tick = 1; tick <= s.ticks; ++tick)
            {
                // Cleared before the host events and the publish, so whatever those cause is
                // credited to this tick.
                m_calls.log.clear();
                if (s.before(tick, state, run.consumed))
                    EventSystem_LocalMachine::Publish();
                // The movies advance before the state, so the state's tick already sees a clip end
                // or subtitle change of the same tick. Swapping the two calls would move the
                // expected tick numbers.
                Movie_Tick();
                state.Tick(frame);
                Collect(&state);
                run.ticks.push_back({state.GetPhase(), state.GetSkipDelay(), m_calls.log});
            }
            m_calls.log.clear();
            state.End();
            Collect();
            run.end = Log();
            // After End the state must hold no audio object and no context, whatever phase it was
            // stopped in.
            EXPECT_EQ(state.GetAudioObject(), LLAudio::kInvalidId);
            EXPECT_EQ(state.GetSubtitleContext(), nullptr);
            EXPECT_EQ(state.GetStartupScreen(), nullptr);
            EXPECT_EQ(m_manager->GetRootContextCount(), 0u);
        }
        EventSystem_LocalMachine::Publish();
        run.accepts = m_queued.accepts;
        run.mainMenu = m_calls.mainMenu;
        run.saves = m_calls.saves;
        // Put into the scoped trace below, so that a failed check prints every tick with its
        // phase, delay and calls.
        std::ostringstream transcript;
        transcript << "begin: " << run.begin;
        for (size_t t = 0; t < run.ticks.size(); ++t)
            transcript << "tick " << t + 1 << " phase " << run.ticks[t].phase << " delay " << run.ticks[t].delay << ": "
                       << Joined(run.ticks[t].calls) << "\n";
        transcript << "end: " << run.end;
        SCOPED_TRACE(transcript.str());
        s.check(run);
        if (std::string(s.name).rfind("a close request", 0) == 0)
        {
            EXPECT_EQ(m_queued.confirmedCloses, 1);
        }
        // Unloads may fall in any tick or in End, so both are added up and compared with the loads
        // made in Begin.
        int unloads = CountIn(run.end, "AudioSoundbanks UnloadBankGroup");
        for (const Tick& t : run.ticks)
            unloads += CountIn(Joined(t.calls), "AudioSoundbanks UnloadBankGroup");
        EXPECT_EQ(unloads, CountIn(run.begin, "AudioSoundbanks LoadTextTable"))
            << "each bank group loaded is unloaded once";
        // Gives the movie module one more tick after End before the open movies are counted.
        Movie_Tick();
        EXPECT_EQ(MovieTest::GetOpenCount(), 0u) << "every movie closed";
        MovieTest::Clear();
        // The setups only change these settings and do not restore them, so all are reset here,
        // whichever scenario ran.
        Automation::SetActiveForTests(false);
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("en_US");
        KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
    }
}

// ---- Main menu.

void QueueConsoleLine(const char* text)
{
    // The record is filled only when Queue returns one; the publish below happens either way.
    if (auto record = Events::Queue<UIEvent::DebugConsoleInput>())
    {
        record->m_uWordCount = 1;
        std::strncpy(record->m_szText, text, sizeof record->m_szText - 1);
    }
    // Publishing at once means the state has handled the line when this function returns. What it
    // printed in answer is then fetched with TakeConsoleOutput.
    KilnUI::UIEventSystem::Publish();
}

TEST_F(FrontEndTest, MainMenuBeginEndConsoleAndClose)
{
    App::MainMenuState menu(m_calls.Make());
    // The state's script: its lines are queued to the console as Begin runs it.
    char pattern[] = "/tmp/aurevant6-menu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string script = std::string(pattern) + "/menu.script";
    {
        FILE* file = std::fopen(script.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // One line ends with CR LF and the other with LF alone; both must reach the console
        // without any line end.
        std::fputs("first line\r\nsecond line\n", file);
        std::fclose(file);
    }
    menu.SetScriptFile(script.c_str());
    App::ViewState::ConsoleSink sink{[](const char* line, uint32_t length, void* user) {
                                         (void)user;
                                         Platform::StandInTrace::Record("Script", std::string(line, length).c_str());
                                     },
                                     nullptr, &m_calls};
    // The sink is a local object registered by address, so it has to be taken out again before
    // this test returns; that is done right after Begin.
    App::ViewState::SetConsoleSink(&sink);
    struct MenuEvents
    {
        int begun = 0;
        void OnBeginMainMenu(const void*) { ++begun; }
    } serial;
    Events::Subscribe<SerialEvent::BeginMainMenu, &MenuEvents::OnBeginMainMenu>(&serial);
    AudioAppTest::Start(); // the menu's music and bank group need the catalogue ready
    Platform::StandInTrace::Take();
    // ShowCursor returns the new value of a counter, and the cursor is hidden below zero, so this
    // loop runs until it is. From 0, a single call gives -1 and ends it.
    while (Window::ShowCursor(false) >= 0)
    {
    }
    // Reads the counter by lowering it once more and adding the 1 back: from -1 the call returns
    // -2, so hidden is -1. The next line undoes the extra step. If Begin shows the cursor once,
    // the counter is 0, and the ShowCursor(false) in the check further down returns -1 again.
    const int32_t hidden = Window::ShowCursor(false) + 1; // the counter at -1: hidden
    Window::ShowCursor(true);
    ASSERT_FALSE(Window::IsCursorVisible());
    menu.Begin();
    Collect();
    App::ViewState::SetConsoleSink(nullptr);
    // Begin has already run the script, so the file can go; the folder must be empty before rmdir
    // can remove it.
    std::remove(script.c_str());
    rmdir(pattern);
    // In order: user options, "FrontEnd" added as a root before it is built, the cursor, the
    // main-menu event, the script, the front-end audio, the listeners, 14 ms.
    const std::vector<std::string> expected = {
        "App ApplyUserOptions",
        "UIManager AddRootContext ",
        "AppUIManager SetUICursor 0",
        "UIManager SetClearPrimaryTarget 1",
        "TutorialManager SetState 0",
        "Script first line",
        "Script second line",
        "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Menu_Music") + " on 1",
        "AudioSoundbanks LoadTextTable Menu",
    };
    // Compares the whole log, so an added, missing or moved call fails, provided its prefix is
    // among those Collect keeps. The context's name is still empty in its AddRootContext line,
    // because it is added before it is loaded.
    EXPECT_EQ(m_calls.log, expected) << Log();
    // Begin only queues the event, so the counter stays 0 until this publish.
    EventSystem_Serial::Publish();
    EXPECT_EQ(serial.begun, 1) << "SerialEvent::BeginMainMenu queued once";
    EXPECT_TRUE(Window::IsCursorVisible());
    EXPECT_EQ(Window::ShowCursor(false), hidden) << "Begin showed the cursor once";
    Window::ShowCursor(true);
    EXPECT_EQ(AppHost::GetTickInterval(), 14);
    ASSERT_NE(menu.GetContext(), nullptr);
    EXPECT_TRUE(IsRootContext(m_manager, menu.GetContext()));
    EXPECT_EQ(menu.GetContext()->GetType(), KilnUI::ControlBase::TYPE_LUA_CONTEXT) << "an application context";

    // The console: "help" prints the seven lines, other commands nothing.
    AppTest::TakeConsoleOutput();
    QueueConsoleLine("loadgame x");
    QueueConsoleLine("mapseed 1, 2, 3");
    EXPECT_TRUE(AppTest::TakeConsoleOutput().empty());
    // Mixed case, to show that the command is matched without regard to case.
    QueueConsoleLine("HeLp");
    const std::vector<std::string> help = AppTest::TakeConsoleOutput();
    // An ASSERT, since the entries at 1 and 6 are read next and a shorter list would be read past
    // its end.
    ASSERT_EQ(help.size(), 7u);
    EXPECT_EQ(help[1], "MainMenuState CONSOLE COMMANDS");
    EXPECT_EQ(help[6],
              "   loadmap {filenamewithoutextension} : load a WorldBuilder map file (this does not start a game)");

    // Each acceptance of a device warning saves the options once.
    Events::Queue<LocalMachineEvent::UserAcceptsUnknownDevice>();
    Events::Queue<LocalMachineEvent::UserAcceptsOutdatedDriver>();
    Events::Queue<LocalMachineEvent::UserAcceptsUnknownDevice>();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_calls.saves, 3);

    // A confirmed close asks to quit at the next Tick, not in the handler.
    App::GameViewFrameInfo frame{};
    // A tick before the close request, so that the later quit can only come from the request.
    menu.Tick(frame);
    Events::Queue<LocalMachineEvent::UserConfirmedClose>();
    EventSystem_LocalMachine::Publish();
    // The handler only sets a flag; the quit callback is still uncalled here and runs in the tick
    // that follows.
    EXPECT_TRUE(menu.IsQuitRequested());
    EXPECT_EQ(m_calls.quits, 0);
    menu.Tick(frame);
    EXPECT_EQ(m_calls.quits, 1);

    // A second Begin replaces the context: the first one is unloaded first.
    KilnUI::ContextBase* first = menu.GetContext();
    (void)first;
    // The log and the trace are both emptied, so that index 0 is the first call of the second
    // Begin and the fixed indexes below hold.
    m_calls.log.clear();
    Platform::StandInTrace::Take();
    menu.Begin();
    Collect();
    ASSERT_GE(m_calls.log.size(), 5u);
    EXPECT_EQ(m_calls.log[1], "UIManager PopAllInterrupts");
    EXPECT_EQ(m_calls.log[2], "UIManager SetClearPrimaryTarget 0");
    // By now the context has its name, unlike in the AddRootContext line that follows for its
    // successor.
    EXPECT_EQ(m_calls.log[3], "UIManager RemoveRootContext FrontEnd");
    EXPECT_EQ(m_calls.log[4], "UIManager AddRootContext ") << "added again before it is loaded";
    // Still a single root: the new context has taken the place of the old one and is not stacked
    // on top.
    EXPECT_EQ(m_manager->GetRootContextCount(), 1u);

    // End unloads and removes the listeners; the tick interval stays.
    AppHost::SetTickInterval(14);
    menu.End();
    EXPECT_EQ(menu.GetContext(), nullptr);
    EXPECT_EQ(m_manager->GetRootContextCount(), 0u);
    EXPECT_EQ(AppHost::GetTickInterval(), 14);
    // Remembered so that the next acceptance can be shown to change nothing; the same event raised
    // the count while the state was listening.
    const int saves = m_calls.saves;
    Events::Queue<LocalMachineEvent::UserAcceptsUnknownDevice>();
    EventSystem_LocalMachine::Publish();
    QueueConsoleLine("help");
    EXPECT_EQ(m_calls.saves, saves) << "no listener after End";
    EXPECT_TRUE(AppTest::TakeConsoleOutput().empty());
    // Without a block the state runs without its context.
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(0);
    // The capacity is 0 here, so no context can be made. Begin must cope with that, and so must
    // the End after it, which has no context to unload. TearDown lifts the limit again.
    menu.Begin();
    EXPECT_EQ(menu.GetContext(), nullptr);
    menu.End();
}

// ---- Init screen.

TEST_F(FrontEndTest, InitScreenLightsTheKeyboardAndLoadsItsContextOnlyWhenFlagged)
{
    Lighting::Fake::Options options;
    options.led = true;
    // The fake has to be in place before the probe on the next line, which then finds an LED
    // device.
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    // Drops the calls made by the probe, as the check below compares the complete list with the
    // one call expected from Begin.
    Lighting::Fake::ClearCalls();
    {
        App::InitScreenState plain;
        plain.Begin();
        EXPECT_EQ(plain.GetContext(), nullptr) << "without the context flag";
        // The numbers agree with value * 100 / 256 cut to a whole number: 26 gives 10.2, 92 gives
        // 35.9 and 148 gives 57.8, so 10, 35 and 57. Dividing by 255 would give 36 and 58 for the
        // last two.
        EXPECT_EQ(Lighting::Fake::GetCalls(), std::vector<std::string>{"LogiLedSetLighting(10,35,57)"})
            << "26, 92, 148 as LED percentages";
        plain.End();

        App::InitScreenState screen;
        // This flag alone makes the difference to the state above: with it Begin creates the
        // context, without it the lighting is all that changes.
        screen.SetFlags(App::ViewState::kFlagOwnsUIContext);
        Platform::StandInTrace::Take();
        screen.Begin();
        ASSERT_NE(screen.GetContext(), nullptr);
        KilnUI::ContextBase* first = screen.GetContext();
        EXPECT_EQ(first->GetName(), "../../Assets/UI/FrontEnd/InitScreen");
        EXPECT_TRUE(first->IsInitialized() && IsRootContext(m_manager, first));
        EXPECT_TRUE(m_manager->GetClearPrimaryTarget());
        // A second Begin without an End between them must replace the context and not add another.
        screen.Begin();
        Collect();
        // One search string for both lines, so the removal must be followed directly by the new
        // addition with no other kept call in between.
        EXPECT_NE(Log().find("UIManager RemoveRootContext ../../Assets/UI/FrontEnd/InitScreen\n"
                             "UIManager AddRootContext ../../Assets/UI/FrontEnd/InitScreen\n"),
                  std::string::npos)
            << Log();
        EXPECT_EQ(m_manager->GetRootContextCount(), 1u);
        screen.End();
        EXPECT_EQ(screen.GetContext(), nullptr);
        // Begin switched clearing on, so End has to switch it off along with removing the context.
        EXPECT_FALSE(m_manager->GetClearPrimaryTarget());
        EXPECT_EQ(m_manager->GetRootContextCount(), 0u);
    }
    // The reverse of the set-up: the lighting is released while the fake is still installed, and
    // only then is the fake removed. Both states are already destroyed by the closing scope above.
    AppHost::ReleaseDeviceLighting();
    Lighting::Fake::Remove();
}
} // namespace
