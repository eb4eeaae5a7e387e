// The application driven through the real host inside a child process (one per scenario):
// a clock installed in the host runs the scenario's step between ticks, on the main thread,
// where it queues events, sends host events and reads the application's state.
#include "App/Tests/TestTimeLimits.h"
#include "App/AppUI.h"
#include "App/Audio/GameAudioXref.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/Network/NetworkManager.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/StartupState.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "AppHost/HostEvent.h"
#include "Audio/AudioXrefHost.h"
#include "Audio/MusicState.h"
#include "Audio/Tests/JournalTrace.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "D3D12/D3D12Test.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/SerialBatching.h"
#include "Events/Systems/SerialPayloads.h"
#include "Events/Tests/TelemetryCapture.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "GameCore/Sample/SampleStats.h"
#include "GameCore/Sample/SampleStats.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/DeviceDatabase.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Types/Math/HexMath.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/DebugContext.h"
#include "LuaSystem/LuaThread.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetMessageFactory.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"
#include "Platform/Crash/MiniDump.h"
#include "Platform/StandInTrace.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using App::Vlq6App;

namespace
{
// Failures found inside the child; printed and turned into its exit code.
std::vector<std::string> g_failures;

void Check(bool ok, const std::string& what)
{
    if (!ok)
        g_failures.push_back(what);
}

// Returns true when the scenario is finished (the step has asked for the end itself).
using Step = std::function<bool(Vlq6App& app, uint64_t step)>;

// Seconds of play each frame of a scenario lasts, whatever the frame took; 0 plays by the real
// clock. A stepped clock plays the game's seconds without waiting for them (its waits still
// sleep, and count as played), so a scenario can watch a long scene to its end in a few frames.
double g_frameStepSeconds = 0.0;

int64_t ScenarioMonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Only a backstop for a scenario that never ends: a run takes seconds, and some thousands of
// frames on a loaded machine, whose jobs (a game's load, the world view's layout) take the
// same work in fewer, longer frames or in many quick ones. No frame count bounds that.
constexpr int64_t kScenarioLimitSeconds = 120;

class ScenarioClock final : public AppHost::ITimeSource
{
public:
    ScenarioClock(Vlq6App& app, Step step) : m_app(app), m_step(std::move(step)) {}
    int64_t GetCounter() override
    {
        // Once per frame, after the frame's Update, before the next.
        if (m_app.GetCurrentState() && m_app.GetFrameNumber() != m_lastFrame && !m_done)
        {
            m_lastFrame = m_app.GetFrameNumber();
            m_done = m_step(m_app, m_steps++);
            if (!m_done &&
                ScenarioMonotonicNanoseconds() - m_started > AppTestTime::Scaled(kScenarioLimitSeconds) * 1000000000)
            {
                g_failures.push_back("scenario did not end within " +
                                     std::to_string(AppTestTime::Scaled(kScenarioLimitSeconds)) + " s (" +
                                     std::to_string(m_steps) + " frames)");
                m_done = true;
                AppHost::RequestQuit(99);
            }
        }
        if (g_frameStepSeconds > 0.0)
        {
            if (m_app.GetFrameNumber() != m_steppedFrame)
            {
                m_steppedFrame = m_app.GetFrameNumber();
                m_steppedNow += static_cast<int64_t>(g_frameStepSeconds * 1e9);
            }
            return m_steppedNow;
        }
        return ScenarioMonotonicNanoseconds();
    }
    int64_t GetFrequency() override { return 1000000000; }
    void Sleep(uint32_t milliseconds) override
    {
        m_steppedNow += int64_t{milliseconds} * 1000000;
        usleep(milliseconds * 1000);
    }

private:
    Vlq6App& m_app;
    Step m_step;
    uint64_t m_lastFrame = ~0ull;
    uint64_t m_steps = 0;
    const int64_t m_started = ScenarioMonotonicNanoseconds();
    bool m_done = false;
    uint64_t m_steppedFrame = ~0ull;
    int64_t m_steppedNow = 0;
};

fs::path g_home;

fs::path Product()
{
    return g_home / "Documents" / "My Games" / "Aurevant VI";
}

// Runs the program in this (child) process; returns the host's exit code.
int RunApplication(std::vector<std::string> arguments, const Step& step, const std::string& optionsFile = "")
{
    char pattern[] = "/tmp/aurevant6-scenario-XXXXXX";
    g_home = mkdtemp(pattern);
    setenv("HOME", g_home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("AUREVANT_TEST_FAIL");
    if (!optionsFile.empty())
    {
        fs::create_directories(Product());
        std::ofstream(Product() / "AppOptions.txt", std::ios::binary) << optionsFile;
    }
    // Three job threads, as a small machine has, unless the scenario picks its own: one per core
    // made every run start a dozen workers that each fault in their stacks and heap caches.
    if (std::find(arguments.begin(), arguments.end(), "-MaxJobThreads") == arguments.end())
        arguments.insert(arguments.end(), {"-MaxJobThreads", "3"});
    arguments.insert(arguments.begin(), "App_Tests");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Vlq6App* app = new Vlq6App();
    ScenarioClock clock(*app, step);
    AppHost::SetTimeSource(&clock);
    const int result = AppHost::Run(static_cast<int>(arguments.size()), argv.data(), app);
    AppHost::SetTimeSource(nullptr);
    delete app;
    return result;
}

// Ends the child: 0 when nothing failed and the exit code was the expected one.
[[noreturn]] void Finish(int exitCode, int expected)
{
    Check(exitCode == expected, "exit code " + std::to_string(exitCode) + ", expected " + std::to_string(expected));
    for (const std::string& failure : g_failures)
        std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
    std::error_code ignored;
    fs::remove_all(g_home, ignored);
    std::exit(g_failures.empty() ? 0 : 1);
}

template <typename Body> void RunChild(Body body)
{
    body();
}
// The body runs in a child process and ends it with Finish.
#define SCENARIO(...) EXPECT_EXIT(RunChild(([&] __VA_ARGS__)), ::testing::ExitedWithCode(0), "")

// Which of the five states a pointer is.
std::string StateName(Vlq6App& app, const App::ViewState* state)
{
    if (!state)
        return "none";
    if (state == reinterpret_cast<const App::ViewState*>(app.GetInitScreenState()))
        return "init";
    if (state == reinterpret_cast<const App::ViewState*>(app.GetStartupState()))
        return "startup";
    if (state == reinterpret_cast<const App::ViewState*>(app.GetMainMenuState()))
        return "menu";
    if (state == reinterpret_cast<const App::ViewState*>(app.GetLoadGameState()))
        return "load";
    if (state == reinterpret_cast<const App::ViewState*>(app.GetGameViewState()))
        return "game";
    return "?";
}

std::string Current(Vlq6App& app)
{
    return StateName(app, app.GetCurrentState());
}

void QueueSequenceResult(int which, int32_t value)
{
    switch (which)
    {
    case 2:
        if (auto e = Events::Queue<SequenceEvent::MainMenuStateDone>())
            e->m_iResult = value;
        break;
    case 3:
        if (auto e = Events::Queue<SequenceEvent::LoadGameViewStateDone>())
            e->m_iResult = value;
        break;
    case 4:
        if (auto e = Events::Queue<SequenceEvent::GameViewStateDone>())
            e->m_iResult = value;
        break;
    }
}

void QueueClose()
{
    Events::Queue<LocalMachineEvent::UserConfirmedClose>();
}

// A host event of the kind, typed and sized as the host sends it.
template <typename Event> Event HostEventOf(AppHost::HostEventType type)
{
    Event event{};
    event.type = type;
    event.size = sizeof event;
    return event;
}

bool SendClose(Vlq6App& app)
{
    auto close = HostEventOf<AppHost::HostEventClose>(AppHost::HostEventType::Close);
    return app.HandleEvent(close) && close.keepRunning;
}

// Ends the run at once, without the close request.
void QuitNow()
{
    AppHost::RequestQuit(0);
}

// The step of a scenario that acts in the main menu: once it is current, `then` runs and the run
// ends (by the close request unless another end is given).
Step AtMainMenu(std::function<void(Vlq6App&)> then, void (*end)() = &QueueClose)
{
    return [then, end](Vlq6App& app, uint64_t) {
        if (Current(app) != "menu")
            return false;
        then(app);
        end();
        return true;
    };
}

// Waits (without -AcceptEULA) for the startup state, then runs `then` from there.
Step FromStartup(std::function<bool(Vlq6App&, uint64_t)> then)
{
    auto started = std::make_shared<uint64_t>(0);
    return [then, started](Vlq6App& app, uint64_t step) {
        if (*started == 0)
        {
            if (Current(app) != "startup")
                return false;
            *started = step;
        }
        return then(app, step - *started);
    };
}

std::vector<std::string> ReadFileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// How many lines of a file in "Logs" hold every one of the parts.
size_t LogLinesWith(const std::string& log, std::initializer_list<std::string_view> parts)
{
    const std::vector<std::string> lines = ReadFileLines(Product() / "Logs" / log);
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [parts](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(),
                           [&line](std::string_view part) { return line.find(part) != std::string::npos; });
    }));
}

// The last phase of most scenarios: once the main menu is current, the run closes.
bool CloseAtMenu(Vlq6App& app)
{
    if (Current(app) != "menu")
        return false;
    QueueClose();
    return true;
}

// ---- Transitions.

struct TransitionCase
{
    const char* name;
    // Events to queue from the main menu, in one frame: (kind, value); kinds 2-4 are the
    // sequence results, 5 StartLoadRequest, 6 LoadScreenClose.
    std::vector<std::pair<int, int>> fromMenu;
    const char* expected; // the state once the frame has switched
};
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << c.name;
}

void QueueTransition(const std::pair<int, int>& e)
{
    if (e.first >= 2 && e.first <= 4)
        QueueSequenceResult(e.first, e.second);
    else if (e.first == 5)
        Events::Queue<SerialEvent::StartLoadRequest>();
    else if (e.first == 6)
        Events::Queue<SequenceEvent::LoadScreenClose>();
}

class TransitionTest : public ::testing::TestWithParam<TransitionCase>
{
};

TEST_P(TransitionTest, EventSetsPendingStateSwitchedOncePerUpdate)
{
    const TransitionCase c = GetParam();
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [c](Vlq6App& app, uint64_t) {
            static int phase = 0;
            if (phase == 0 && Current(app) == "menu")
            {
                for (const auto& e : c.fromMenu)
                    QueueTransition(e);
                phase = 1;
                return false;
            }
            if (phase == 1)
            {
                // The load-game state ends itself here (LoadGameViewStateDone 0) at its first
                // tick, so only the state right after the switch counts.
                Check(Current(app) == c.expected, std::string(c.name) + ": " + Current(app));
                QueueClose();
                phase = 2;
                return true;
            }
            return false;
        });
        Finish(code, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Events, TransitionTest,
                         ::testing::Values(TransitionCase{"MainMenuDone0", {{2, 0}}, "load"},
                                           TransitionCase{"MainMenuDone1", {{2, 1}}, "menu"},
                                           TransitionCase{"StartLoadRequest", {{5, 0}}, "load"},
                                           TransitionCase{"GameViewDone1", {{4, 1}}, "load"},
                                           TransitionCase{"GameViewDone2", {{4, 2}}, "menu"},
                                           TransitionCase{"LoadScreenCloseOutsideLoading", {{6, 0}}, "menu"},
                                           // The later handler wins: StartLoadRequest (serial) is published after the
                                           // sequence events of the same frame.
                                           TransitionCase{"TwoInOneFrameLaterWins", {{2, 0}, {4, 0}}, "menu"},
                                           TransitionCase{"TwoInOneFrameSerialLast", {{4, 0}, {5, 0}}, "load"}),
                         [](const ::testing::TestParamInfo<TransitionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AppScenario, LoadScreenCloseInLoadingStartsGameAndChainEndsAtMenu)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            switch (phase)
            {
            case 0:
                if (Current(app) != "menu")
                    return false;
                // MainMenuStateDone(0) and, in the same frame, LoadScreenClose: the close
                // is published first, while the menu is still current, and is ignored.
                QueueSequenceResult(2, 0);
                Events::Queue<SequenceEvent::LoadScreenClose>();
                phase = 1;
                return false;
            case 1:
                Check(Current(app) == "load", "after MainMenuStateDone(0): " + Current(app));
                Events::Queue<SequenceEvent::LoadScreenClose>();
                phase = 2;
                return false;
            case 2:
                Check(Current(app) == "game", "after LoadScreenClose while loading: " + Current(app));
                QueueSequenceResult(4, 0);
                phase = 3;
                return false;
            default:
                Check(Current(app) == "menu", "after GameViewStateDone(0): " + Current(app));
                QueueClose();
                return true;
            }
        });
        Finish(code, 0);
    });
}

TEST(AppScenario, StartupChainsToMainMenuWithinOneSwitch)
{
    // AppInitComplete → startup; once the start-up screen shows (the movies cannot be
    // opened here, so they count as skipped), accepting the agreement → the main menu,
    // whose Begin runs ApplyUserOptions; the init screen is never current again.
    SCENARIO({
        const int code =
            RunApplication({}, FromStartup([](Vlq6App& app, uint64_t step) {
                               static bool accepted = false;
                               if (step == 0)
                                   Check((app.GetFlags() & Vlq6App::kFlagInitComplete) != 0, "init complete flag");
                               if (!accepted)
                               {
                                   if (app.GetStartupState()->GetPhase() != 2)
                                       return false;
                                   Check(Current(app) == "startup", "before UserAcceptsEULA: " + Current(app));
                                   Events::Queue<LocalMachineEvent::UserAcceptsEULA>();
                                   accepted = true;
                                   return false;
                               }
                               Check(Current(app) == "menu", "after UserAcceptsEULA: " + Current(app));
                               QueueClose();
                               return true;
                           }));
        Finish(code, 0);
    });
}

// A chain set by Begin: the load-game state gets a one-line script, and the test's console
// sink acts on each line as the state's Begin runs it: "close" is the load screen closing
// (pending = game view, the load-game state being current). One MainMenuStateDone(0) must
// then walk the chain menu -> load -> game in one switch. (The game view runs its own script
// through its own console handler, so it cannot be sent back from a script line.)
std::vector<std::string> ProfileMarks()
{
    std::vector<std::string> marks;
    for (const std::string& line : ReadFileLines(Product() / "Logs" / "Profile.csv"))
        if (line.find("****") != std::string::npos)
            marks.push_back(line.substr(line.find("****")));
    return marks;
}

void ChainCommand(const char* line, uint32_t length, void* user)
{
    Vlq6App& app = *static_cast<Vlq6App*>(user);
    const std::string command(line, length);
    Platform::StandInTrace::Record("Script", command.c_str());
    if (command == "close")
        app.OnLoadScreenClose(nullptr);
    else if (command == "menu")
        app.GoToMainMenu();
}

TEST(AppScenario, ChainSetByBeginIsFollowedWithinOneSwitch)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            static size_t marksBefore = 0;
            static App::ViewState::ConsoleSink sink{};
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                const fs::path load = g_home / "load.script";
                std::ofstream(load, std::ios::binary) << "close\r\n";
                app.GetLoadGameState()->SetScriptFile(load.c_str());
                sink = {&ChainCommand, nullptr, &app};
                App::ViewState::SetConsoleSink(&sink);
                Platform::StandInTrace::Enable();
                marksBefore = ProfileMarks().size();
                QueueSequenceResult(2, 0);
                phase = 1;
                return false;
            }
            // One update later: menu → load (→ game), the load's Begin setting the next.
            Check(Current(app) == "game", "after the chain: " + Current(app));
            Check(app.GetPendingState() == nullptr, "a state is still pending");
            const std::vector<std::string> marks = ProfileMarks();
            const size_t first = std::min(marksBefore, marks.size());
            const std::vector<std::string> chain(marks.begin() + static_cast<std::ptrdiff_t>(first), marks.end());
            const std::vector<std::string> expected = {"****LoadGameViewState Begin****",
                                                       "****LoadGameViewState End****", "****GameViewState Begin****"};
            std::string seen;
            for (const std::string& mark : chain)
                seen += mark + " ";
            Check(chain == expected, "Begin/End order: " + seen);
            // The scripts ran inside the switch, which synchronised the renderer once at its end.
            // The main menu marks nothing in "Profile.csv": its End and Begin show in the UI
            // trace as the "FrontEnd" context going and coming back.
            std::vector<std::string> steps;
            for (const std::string& line : Platform::StandInTrace::Take())
                if (line.rfind("Script ", 0) == 0 || line == "Vlq6App WaitForGPUIdle" ||
                    line == "UIManager RemoveRootContext FrontEnd" || line == "UIManager AddRootContext FrontEnd")
                    steps.push_back(line);
            Check(steps == std::vector<std::string>{"UIManager RemoveRootContext FrontEnd", "Script close",
                                                    "Vlq6App WaitForGPUIdle"},
                  "menu end, script and renderer sync out of order or repeated");
            Platform::StandInTrace::Disable();
            App::ViewState::SetConsoleSink(nullptr);
            QueueClose();
            phase = 2;
            return true;
        });
        Finish(code, 0);
    });
}

// ---- Close requests.

struct CloseCase
{
    const char* name;
    const char* where; // "init", "startup", "menu", "load"
    bool exitOnClose;
    const char* expected; // "quit" (flag set at once), "confirm" (UserConfirmedClose queued), "ask"
};
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseTest : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(CloseTest, CloseRequestQuitsAsksOrConfirms)
{
    const CloseCase c = GetParam();
    SCENARIO({
        const int code = RunApplication({}, [c](Vlq6App& app, uint64_t) {
            static int phase = 0;
            if (phase == 0)
            {
                if (std::string(c.where) == "init")
                {
                    // Before the init job has completed (the first frame).
                    Check((app.GetFlags() & Vlq6App::kFlagInitComplete) == 0, "init already complete");
                }
                else if (Current(app) == "startup" && std::string(c.where) != "startup")
                {
                    Events::Queue<LocalMachineEvent::UserAcceptsEULA>();
                    return false;
                }
                else if (Current(app) == "menu" && std::string(c.where) == "load")
                {
                    QueueSequenceResult(2, 0);
                    return false;
                }
                else if (Current(app) != c.where)
                    return false;
                app.SetExitOnClose(c.exitOnClose);
                Check(SendClose(app), "close not handled");
                const bool quit = (app.GetFlags() & Vlq6App::kFlagQuit) != 0;
                Check(quit == (std::string(c.expected) == "quit"),
                      std::string("quit flag ") + (quit ? "set" : "clear"));
                phase = 1;
                return quit;
            }
            // "confirm" ends by itself once published; "ask" needs the UI's answer.
            if (std::string(c.expected) == "ask")
            {
                Check((app.GetFlags() & Vlq6App::kFlagQuit) == 0, "asked close quit without confirmation");
                QueueClose();
                return true;
            }
            // A load in progress holds the LocalMachine publish until its job has ended, so the
            // confirmation may take some frames to arrive.
            static int waited = 0;
            if (++waited < 500)
                return false;
            Check(false, "UserConfirmedClose did not quit");
            return true;
        });
        Finish(code, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, CloseTest,
                         ::testing::Values(CloseCase{"BeforeInit", "init", false, "quit"},
                                           CloseCase{"MainMenu", "menu", false, "ask"},
                                           CloseCase{"MainMenuExitOnClose", "menu", true, "quit"},
                                           CloseCase{"Loading", "load", false, "confirm"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(AppScenario, KeysSwallowedWhileOverlayShownAndTenUpdatesAfter)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            static int sinceHidden = 0;
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                if (auto e = Events::Queue<LocalMachineEvent::SteamOverlayStatusUpdated>())
                    e->m_bValue = 1;
                phase = 1;
                return false;
            }
            auto key = HostEventOf<AppHost::HostEventKeyDown>(AppHost::HostEventType::KeyDown);
            key.keyCode = 1;
            if (phase == 1)
            {
                Check(app.IsKeyboardSwallowed() && app.HandleEvent(key), "overlay shown: key not swallowed");
                if (auto e = Events::Queue<LocalMachineEvent::SteamOverlayStatusUpdated>())
                    e->m_bValue = 0;
                phase = 2;
                return false;
            }
            // Published in the update after phase 1; swallowed through 10 more updates.
            ++sinceHidden;
            // The update that publishes the hidden state starts the count of 10; the tenth
            // update after it clears the switch.
            if (sinceHidden <= 10)
            {
                Check(app.IsKeyboardSwallowed() && app.HandleEvent(key),
                      "swallow ended early at " + std::to_string(sinceHidden));
                return false;
            }
            Check(!app.IsKeyboardSwallowed(), "still swallowed after 10 updates");
            QueueClose();
            return true;
        });
        Finish(code, 0);
    });
}

TEST(AppScenario, HostKeysReachTheUIKeyTable)
{
    SCENARIO({
        const int code =
            RunApplication({"-AcceptEULA"}, AtMainMenu([](Vlq6App& app) {
                               auto down = HostEventOf<AppHost::HostEventKeyDown>(AppHost::HostEventType::KeyDown);
                               down.keyCode = AppHost::KEY_SHIFT;
                               app.HandleEvent(down);
                               Check(App::IsUIKeyDown(AppHost::KEY_SHIFT), "Shift down not in the UI's key table");
                               auto up = HostEventOf<AppHost::HostEventKeyUp>(AppHost::HostEventType::KeyUp);
                               up.keyCode = AppHost::KEY_SHIFT;
                               app.HandleEvent(up);
                               Check(!App::IsUIKeyDown(AppHost::KEY_SHIFT), "Shift still down after its key-up");
                               auto button =
                                   HostEventOf<AppHost::HostEventMouseButton>(AppHost::HostEventType::MouseButton);
                               button.action = 10; // an X button: the UI never takes it
                               Check(!app.HandleEvent(button), "X button taken");
                           }));
        Finish(code, 0);
    });
}

// ---- Start-up and options.

TEST(AppScenario, InitialInitSetsExitPromptFromShippedText)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            const std::u16string prompt = app.m_settings.exitPrompt;
            Check(!prompt.empty() && prompt != u"Are you sure you want to exit?  Any unsaved progress will be lost.",
                  "exit prompt not from the localization database");
            // Cross-check with the sqlite3 shell on the staged database.
            const std::string database = fs::canonical("../../Assets/Text/Localization.sqlite").string();
            FILE* pipe = popen(("sqlite3 -noheader '" + database +
                                "' \"SELECT Text FROM LocalizedText WHERE Tag='LOC_CONFIRM_EXIT_TXT' AND "
                                "Language='en_US';\"")
                                   .c_str(),
                               "r");
            std::string shell;
            char buffer[1024];
            while (pipe && std::fgets(buffer, sizeof buffer, pipe))
                shell += buffer;
            if (pipe)
                pclose(pipe);
            while (!shell.empty() && (shell.back() == '\n' || shell.back() == '\r'))
                shell.pop_back();
            std::string narrow;
            for (char16_t ch : prompt)
                narrow += static_cast<char>(ch); // the shipped text is ASCII
            Check(shell == narrow, "prompt \"" + narrow + "\" vs database \"" + shell + "\"");
            AppHost::RequestQuit(0);
            return true;
        });
        Finish(code, 0);
    });
}

TEST(AppScenario, TickIntervalChangedAtMainMenuIsStoredLimiterUnchanged)
{
    SCENARIO({
        const auto inMenu = [](Vlq6App& app) {
            const int32_t limiter = AppHost::GetTickInterval();
            app.GetAppOptions().SetInt(AppHost::Config::SectionId("Performance"),
                                       AppHost::Config::KeyId("TickIntervalInMS"), 33);
            Check(app.ApplyOptionChanges(), "ApplyOptionChanges failed");
            Check(app.m_settings.tickInterval == 33, "interval not stored");
            Check(AppHost::GetTickInterval() == limiter, "limiter changed at the main menu");
        };
        const int code = RunApplication({"-AcceptEULA"}, AtMainMenu(inMenu, &QuitNow));
        Finish(code, 0);
    });
}

TEST(AppScenario, RejectedMsaaCountIsWrittenBack)
{
    SCENARIO({
        const auto inMenu = [](Vlq6App& app) {
            const uint32_t video = AppHost::Config::SectionId("Video");
            AppHost::Config& graphics = app.GetGraphicsOptions();
            const int32_t before = graphics.GetInt(video, AppHost::Config::KeyId("MSAA"));
            graphics.SetInt(video, AppHost::Config::KeyId("MSAA"), 3); // no such count
            Check(app.ApplyOptionChanges(), "ApplyOptionChanges failed");
            Check(graphics.GetInt(video, AppHost::Config::KeyId("MSAA")) == before,
                  "MSAA 3 kept: " + std::to_string(graphics.GetInt(video, AppHost::Config::KeyId("MSAA"))));
            Check(app.GetRenderTargets().msaaSamples == before, "render targets use a rejected count");
        };
        const int code = RunApplication({"-AcceptEULA"}, AtMainMenu(inMenu, &QuitNow));
        Finish(code, 0);
    });
}

TEST(AppScenario, UIUpscaleOneAtFullHdGivesScaleOne)
{
    SCENARIO({
        const auto inMenu = [](Vlq6App& app) {
            // 1920 / 2 < 1024: the UI falls back to scale 1.
            Check(!app.IsUIResolutionSupported(1920, 1080, 2.0f), "1920x1080 at scale 2 supported");
            app.GetAppOptions().SetFloat(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("UIUpscale"), 1.0);
            Check(app.ApplyOptionChanges(), "ApplyOptionChanges failed");
            Check(App::GetUIPixelScale() == 1.0f, "UI scale " + std::to_string(App::GetUIPixelScale()));
        };
        const int code = RunApplication({"-AcceptEULA"}, AtMainMenu(inMenu, &QuitNow));
        Finish(code, 0);
    });
}

// ---- Frames.

struct AppUpdateCounter
{
    int count = 0;
    void OnAppUpdate(const LocalMachineEvent::AppUpdateData*) { ++count; }
};

TEST(AppFrames, NoAppUpdateWhileLocalMachineLockHeldFrameStillAdvances)
{
    SCENARIO({
        static AppUpdateCounter counter;
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            static uint64_t frame = 0;
            uint32_t& word = g_EventSystemLocalMachine.m_uPublishLock;
            switch (phase)
            {
            case 0:
                if (Current(app) != "menu")
                    return false;
                Events::Subscribe<LocalMachineEvent::AppUpdate, &AppUpdateCounter::OnAppUpdate>(&counter);
                phase = 1;
                return false;
            case 1:
                Check(counter.count == 1, "one AppUpdate per frame: " + std::to_string(counter.count));
                Check(Events::TryTakePublishLock(word), "lock word busy");
                frame = app.GetFrameNumber();
                counter.count = 0;
                phase = 2;
                return false;
            case 2:
            case 3:
            case 4:
                ++phase;
                return false;
            case 5:
                Check(app.GetFrameNumber() == frame + 4, "frame number did not advance while locked");
                Events::ReleasePublishLock(word);
                phase = 6;
                return false;
            default:
                // Nothing was queued while the lock was held: only this frame's event came.
                Check(counter.count == 1, "AppUpdate events after unlock: " + std::to_string(counter.count));
                Events::Unsubscribe<LocalMachineEvent::AppUpdate>(
                    Events::ListenerDelegate::Bind<&AppUpdateCounter::OnAppUpdate>(&counter));
                QueueClose();
                return true;
            }
        });
        Finish(code, 0);
    });
}

// The publish steps of one frame, from the trace.
std::vector<std::string> PublishSteps(const std::vector<std::string>& trace)
{
    std::vector<std::string> steps;
    for (const std::string& line : trace)
        if (line.rfind("Vlq6App Publish", 0) == 0 || line.rfind("Vlq6App Raise", 0) == 0)
            steps.push_back(line.substr(8));
    return steps;
}

TEST(AppFrames, PublishOrderGameCoreOnlyAfterInitComplete)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App&, uint64_t step) {
            if (step == 0)
            {
                Platform::StandInTrace::Enable();
                return false;
            }
            // Every frame until initialisation completes leaves the game-core queue alone; on a
            // busy machine the init job may already be done by the first frame, so the frame
            // that first publishes it is recognised by its steps, not by its number.
            const std::vector<std::string> steps = PublishSteps(Platform::StandInTrace::Take());
            if (std::find(steps.begin(), steps.end(), "Publish GameCore") == steps.end())
            {
                Check(steps == std::vector<std::string>{"Publish Sequencer", "Publish NonSerial", "Publish Serial",
                                                        "Publish LocalMachine"},
                      "frame before init publishes no game-core queue");
                return false;
            }
            Check(steps == std::vector<std::string>{"Publish Sequencer", "Publish GameCore",
                                                    "Raise GameCoreEventPublishComplete", "Publish NonSerial",
                                                    "Publish Serial", "Publish LocalMachine"},
                  "publish order after init");
            QueueClose();
            return true;
        });
        Finish(code, 0);
    });
}

TEST(AppFrames, NoRenderStatisticsAfterHundredFrames)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA", "-TickIntervalInMS", "2"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            static int frames = 0;
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                fs::remove("NoRenderFrame.log");
                Check(!app.SetRenderingSuspended(true) == false, "was not rendering");
                // The hundred updates are counted, not timed: without the menu's 14 ms limiter
                // they do not sleep most of the run away.
                AppHost::SetTickInterval(1);
                phase = 1;
                return false;
            }
            if (phase == 1)
            {
                if (++frames < 100)
                    return false;
                app.SetRenderingSuspended(false);
                phase = 2;
                return false;
            }
            const std::vector<std::string> lines = ReadFileLines("NoRenderFrame.log");
            Check(lines.size() == 5, "NoRenderFrame.log lines: " + std::to_string(lines.size()));
            if (lines.size() == 5)
            {
                Check(lines[0] == "NumUpdates = 100.000000", lines[0]);
                const char* labels[] = {
                    "NumUpdates = ", "MinFrameTime = ", "MaxFrameTime = ", "AccumulatedTime = ", "AvgTime = "};
                for (int i = 0; i < 5; ++i)
                    Check(lines[i].rfind(labels[i], 0) == 0, lines[i]);
            }
            fs::remove("NoRenderFrame.log");
            QueueClose();
            return true;
        });
        Finish(code, 0);
    });
}

// ---- Screenshots.

void RequestScreenshot(const char16_t* name)
{
    if (auto e = Events::Queue<LocalMachineEvent::ScreenShotRequested>())
    {
        e->m_bHideUI = 0;
        e->m_bColorKey = 0;
        e->m_Name.Assign(name);
    }
}

std::vector<std::string> ListFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AppScreenshots, NumberedDefaultsPlainNamesAndHostileNamesStayInside)
{
    SCENARIO({
        // A small monitor keeps the dozen encoded frames cheap; the names are what is checked.
        setenv("AUREVANT_HEADLESS_DISPLAY", "320x200", 1);
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            // Each name with the file it must give; empty: the next numbered name. 126 units are
            // kept; a 127th (the most the event carries) makes the name refused, not cut.
            struct Named
            {
                std::u16string name;
                std::string file;
            };
            static const std::vector<Named> hostile = {
                {u"../x", ""},
                {u"a/b", ""},
                {u"C:x", ""},
                {u"..", ""},
                {u".hidden", ""},
                {u"bad\u0007name", ""},
                {u"back\\slash", ""},
                {std::u16string(126, u'n'), std::string(126, 'n') + ".tga"},
                {std::u16string(127, u'n'), ""},
                {std::u16string(300, u'n'), ""},
                {u"../" + std::u16string(200, u'n'), ""},
            };
            const fs::path shots = Product() / "Screenshots";
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                fs::create_directories(shots);
                std::ofstream(shots / "Vlq6Screen0000.tga") << "x";
                std::ofstream(shots / "Vlq6Screen0001.tga") << "x";
                RequestScreenshot(u"");
                phase = 1;
                return false;
            }
            if (phase == 1)
            {
                // Published this frame, taken at the end of the next.
                phase = 2;
                return false;
            }
            if (phase == 2)
            {
                Check(fs::exists(shots / "Vlq6Screen0002.tga"), "empty name did not write Vlq6Screen0002.tga");
                const std::string check = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/check_tga.py";
                // The presented frame's size: the device's output offers no mode as small as the
                // monitor, and the screenshot copies the frame the window shows.
                const std::string size = std::to_string(Graphics::Renderer::GetBackBufferWidth()) + " " +
                                         std::to_string(Graphics::Renderer::GetBackBufferHeight());
                const int status = std::system(
                    ("python3 '" + check + "' '" + (shots / "Vlq6Screen0002.tga").string() + "' " + size).c_str());
                Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "TGA check failed");
                RequestScreenshot(u"plain name");
                phase = 3;
                return false;
            }
            if (phase == 3)
            {
                phase = 4;
                return false;
            }
            if (phase == 4)
            {
                Check(fs::exists(shots / "plain name.tga"), "plain name not used");
                phase = 5;
                return false;
            }
            // One hostile name per two frames.
            static size_t next = 0;
            static bool waiting = false;
            if (waiting)
            {
                waiting = false;
                return false;
            }
            if (next < hostile.size())
            {
                RequestScreenshot(hostile[next++].name.c_str());
                waiting = true;
                return false;
            }
            // Every refused name gave a numbered file inside the folder, nothing else.
            std::vector<std::string> expected = {"Vlq6Screen0000.tga", "Vlq6Screen0001.tga", "Vlq6Screen0002.tga",
                                                 "plain name.tga"};
            unsigned numbered = 3;
            for (const Named& n : hostile)
            {
                if (!n.file.empty())
                {
                    expected.push_back(n.file);
                    continue;
                }
                char name[32];
                std::snprintf(name, sizeof name, "Vlq6Screen%04u.tga", numbered++);
                expected.push_back(name);
            }
            std::sort(expected.begin(), expected.end());
            const std::vector<std::string> found = ListFolder(shots);
            std::string list;
            for (const std::string& n : found)
                list += "[" + n + "]";
            Check(found == expected, "screenshot folder: " + list);
            Check(!fs::exists(Product() / "x.tga") && !fs::exists(Product() / "Screenshots" / "a") &&
                      !fs::exists(Product() / ".tga"),
                  "a file escaped the folder");
            for (const auto& entry : fs::recursive_directory_iterator(g_home))
                Check(entry.path().extension() != ".tga" || entry.path().parent_path() == shots,
                      "a file escaped the folder: " + entry.path().string());
            // One log line per refused name.
            const size_t refusals = LogLinesWith("Startup.log", {" Screenshot name refused; using a numbered name."});
            Check(refusals == numbered - 3, "refusal lines: " + std::to_string(refusals));
            QueueClose();
            return true;
        });
        Finish(code, 0);
    });
}

// ---- Device selection.

DXGI_ADAPTER_DESC1 Adapter(const char16_t* name, uint32_t deviceId, uint32_t flags)
{
    DXGI_ADAPTER_DESC1 desc = D3D12Test::GetDefaultAdapter();
    std::u16string text = name;
    std::fill(std::begin(desc.Description), std::end(desc.Description), u'\0');
    text.copy(desc.Description, 127);
    desc.DeviceId = deviceId;
    desc.Flags = flags;
    return desc;
}

struct DeviceCase
{
    const char* name;
    std::vector<DXGI_ADAPTER_DESC1> adapters;
    int32_t storedId;    // -1: none given
    const char* display; // AUREVANT_HEADLESS_DISPLAY
    uint32_t selectedId;
    int32_t width, height, windowMode; // the host's render size and mode after GUIInit
    int32_t optionFullScreen, optionFullScreenDefault;
    int32_t tickInterval; // the host's tick interval (-1: not checked)
    const char* logLine;  // expected in "Startup.log" ("" for none)
};
void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceSelectionTest : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(DeviceSelectionTest, SelectsAdapterAndAdjustsDisplayOptions)
{
    const DeviceCase c = GetParam();
    SCENARIO({
        // The device table rates the adapters: the cases' flags become its rows' flags, the
        // platform's software flag its software-adapter flag.
        std::vector<Graphics::DeviceDatabaseEntry> rows;
        for (const DXGI_ADAPTER_DESC1& desc : c.adapters)
        {
            const uint32_t flags = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) ? 0x40u : desc.Flags;
            rows.push_back({desc.VendorId, desc.DeviceId, 0, 0, 0, flags});
        }
        Graphics::DeviceDatabaseTest::AddRows(rows.data(), static_cast<uint32_t>(rows.size()));
        D3D12Test::SetAdapters(c.adapters.data(), static_cast<UINT>(c.adapters.size()));
        setenv("AUREVANT_HEADLESS_DISPLAY", c.display, 1);
        std::vector<std::string> args;
        if (c.storedId >= 0)
            args = {"-DeviceID", std::to_string(c.storedId)};
        const int code = RunApplication(args, [c](Vlq6App& app, uint64_t) {
            const uint32_t video = AppHost::Config::SectionId("Video");
            Check(app.GetSelectedAdapter().deviceId == c.selectedId,
                  "selected " + std::to_string(app.GetSelectedAdapter().deviceId));
            Check(app.GetAppOptions().GetInt(video, AppHost::Config::KeyId("DeviceID")) ==
                      static_cast<int32_t>(c.selectedId),
                  "DeviceID option");
            Check(app.m_settings.renderWidth == c.width && app.m_settings.renderHeight == c.height,
                  "render size " + std::to_string(app.m_settings.renderWidth) + "x" +
                      std::to_string(app.m_settings.renderHeight));
            Check(app.m_settings.windowMode == c.windowMode,
                  "window mode " + std::to_string(app.m_settings.windowMode));
            Check(app.GetAppOptions().GetInt(video, AppHost::Config::KeyId("FullScreen")) == c.optionFullScreen,
                  "FullScreen option");
            Check(app.GetAppOptions().GetDefaultInt(video, AppHost::Config::KeyId("FullScreen")) ==
                      c.optionFullScreenDefault,
                  "FullScreen default");
            if (c.tickInterval >= 0)
            {
                const uint32_t performance = AppHost::Config::SectionId("Performance");
                Check(app.m_settings.tickInterval == c.tickInterval &&
                          app.m_settings.inactiveTickInterval == c.tickInterval,
                      "tick intervals " + std::to_string(app.m_settings.tickInterval));
                Check(app.GetAppOptions().GetDefaultInt(performance, AppHost::Config::KeyId("TickIntervalInMS")) ==
                          c.tickInterval,
                      "tick interval default");
            }
            if (*c.logLine)
                Check(LogLinesWith("Startup.log", {c.logLine}) > 0, std::string("missing log line: ") + c.logLine);
            // Not found: the id of the device chosen instead is saved. (A found id came from the
            // command line here, and command-line values are not written to the file.)
            if (c.storedId != static_cast<int32_t>(c.selectedId))
            {
                bool saved = false;
                for (const std::string& line : ReadFileLines(Product() / "AppOptions.txt"))
                    saved = saved || line == "DeviceID " + std::to_string(c.selectedId);
                Check(saved, "AppOptions.txt does not hold the selected device");
            }
            AppHost::RequestQuit(0);
            return true;
        });
        Finish(code, 0);
    });
}

// Without any adapter (or with only the platform's software adapter, refused by default)
// start-up stops at the device selection with its message.
TEST(AppScenario, NoUsableAdapterStopsAtDeviceSelection)
{
    for (const bool softwareOnly : {false, true})
    {
        SCOPED_TRACE(softwareOnly);
        SCENARIO({
            DXGI_ADAPTER_DESC1 software = D3D12Test::GetDefaultAdapter();
            software.VendorId = 0x1414;
            software.DeviceId = 0x008C;
            const Graphics::DeviceDatabaseEntry row{0x1414, 0x008C, 0, 0, 0, 0x40};
            Graphics::DeviceDatabaseTest::AddRows(&row, 1);
            D3D12Test::SetAdapters(&software, softwareOnly ? 1 : 0);
            bool stepped = false;
            const int code = RunApplication({"-AcceptEULA"}, [&stepped](Vlq6App&, uint64_t) {
                stepped = true;
                AppHost::RequestQuit(0);
                return true;
            });
            Check(!stepped, "the application ran without an adapter");
            Check(LogLinesWith("Startup.log", {" No compatible graphics device found."}) > 0,
                  "no message about the missing device");
            Finish(code, 1);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, DeviceSelectionTest,
    ::testing::Values(
        // Found on the primary: the defaults stay (full screen, render size from the options).
        DeviceCase{"StoredFound",
                   {Adapter(u"A", 10, 0), Adapter(u"B", 20, 0)},
                   10,
                   "1920x1080",
                   10,
                   1920,
                   1080,
                   1,
                   1,
                   1,
                   -1,
                   ""},
        DeviceCase{"StoredMissing",
                   {Adapter(u"A", 10, 0), Adapter(u"B", 20, 0)},
                   99,
                   "1920x1080",
                   10,
                   1920,
                   1080,
                   1,
                   1,
                   1,
                   -1,
                   " Graphics device with ID: 99 not found.  Defaulting to device index: 0."},
        // Found but not the primary: borderless becomes the default only.
        DeviceCase{"NonPrimaryFound",
                   {Adapter(u"A", 10, 0), Adapter(u"B", 20, 0)},
                   20,
                   "1920x1080",
                   20,
                   1920,
                   1080,
                   1,
                   1,
                   2,
                   -1,
                   " Graphics device is not the primary.  Defaulting to borderless"},
        // The software adapter is skipped, so the first usable one is not the primary.
        DeviceCase{"NonPrimaryNotFound",
                   {Adapter(u"SW", 5, 2), Adapter(u"B", 20, 0)},
                   -1,
                   "1920x1080",
                   20,
                   1920,
                   1080,
                   2,
                   2,
                   2,
                   -1,
                   " Graphics device is not the primary.  Defaulting to borderless"},
        DeviceCase{
            "LimitedDisplaySmallScreen", {Adapter(u"A", 10, 0x80)}, -1, "1366x768", 10, 1366, 768, 2, 2, 2, -1, ""},
        DeviceCase{
            "LimitedDisplayLargeScreen", {Adapter(u"A", 10, 0x80)}, -1, "1920x1080", 10, 1024, 768, 0, 0, 0, -1, ""},
        DeviceCase{"FrameCapped", {Adapter(u"A", 10, 0x100)}, -1, "1920x1080", 10, 1920, 1080, 1, 1, 1, 49, ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// ---- Store language.

struct LanguageCase
{
    const char* name;
    const char* storeLanguage;
    const char* steam; // "SteamLanguage" after start-up
    const char* display;
    const char* audio;
};
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoreLanguageTest : public ::testing::TestWithParam<LanguageCase>
{
};

std::string Sqlite(const std::string& query)
{
    const std::string database = fs::canonical("../../Assets/Text/Localization.sqlite").string();
    FILE* pipe = popen(("sqlite3 -noheader '" + database + "' \"" + query + "\"").c_str(), "r");
    std::string out;
    char buffer[1024];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_P(StoreLanguageTest, SyncsLanguageOptionsWithShippedDatabase)
{
    const LanguageCase c = GetParam();
    SCENARIO({
        setenv("AUREVANT_STORE_LANGUAGE", c.storeLanguage, 1);
        // A file from an earlier run in German, the store language seen then "english".
        const std::string file =
            ";\r\nVersion 15\r\n\r\n[Language]\r\nSteamLanguage english\r\nDisplayLanguage de_DE\r\n"
            "AudioLanguage German\r\n";
        const int code = RunApplication(
            {},
            [c](Vlq6App& app, uint64_t) {
                const uint32_t language = AppHost::Config::SectionId("Language");
                auto text = [&](const char* key) {
                    const char* value = app.GetAppOptions().GetString(language, AppHost::Config::KeyId(key));
                    return std::string(value ? value : "");
                };
                std::string display = c.display;
                std::string audio = c.audio;
                if (display == "?")
                {
                    // The rows the sync must have used, read with the sqlite3 shell.
                    display = Sqlite(std::string("SELECT Locale FROM SteamLanguages WHERE SteamLanguage='") +
                                     c.storeLanguage + "' LIMIT 1;");
                    audio = Sqlite("SELECT AudioLanguage FROM DefaultAudioLanguages WHERE Locale='" + display +
                                   "' LIMIT 1;");
                    Check(!display.empty() && !audio.empty(), "no rows for the store language");
                }
                Check(text("SteamLanguage") == c.steam, "SteamLanguage " + text("SteamLanguage"));
                Check(text("DisplayLanguage") == display,
                      "DisplayLanguage " + text("DisplayLanguage") + " vs " + display);
                Check(text("AudioLanguage") == audio, "AudioLanguage " + text("AudioLanguage") + " vs " + audio);
                AppHost::RequestQuit(0);
                return true;
            },
            file);
        Finish(code, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, StoreLanguageTest,
                         ::testing::Values(LanguageCase{"CaseOnlyDifference", "ENGLISH", "english", "de_DE", "German"},
                                           LanguageCase{"Unknown", "klingon", "klingon", "en_US", "English(US)"},
                                           LanguageCase{"Known", "french", "french", "?", "?"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- PreInit.

struct PreInitCase
{
    const char* name;
    uint32_t processors;
    std::vector<std::string> args;
    int32_t threads, windowMode, width;
};
void PrintTo(const PreInitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreInitTest : public ::testing::TestWithParam<PreInitCase>
{
};

TEST_P(PreInitTest, FillsHostSettings)
{
    const PreInitCase c = GetParam();
    SCENARIO({
        char pattern[] = "/tmp/aurevant6-preinit-XXXXXX";
        g_home = mkdtemp(pattern);
        Vlq6App app;
        std::vector<std::string> arguments = c.args;
        arguments.insert(arguments.begin(), "aurevant6");
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        app.m_machine.argumentCount = static_cast<int32_t>(argv.size());
        app.m_machine.argumentVector = argv.data();
        app.m_machine.processorCount = c.processors;
        app.m_machine.screenWidth = 1920;
        app.m_machine.screenHeight = 1080;
        const std::u16string documents = (g_home / "Documents").u16string();
        documents.copy(app.m_machine.documentsFolder, documents.size());
        Check(app.PreInit() == 0, "PreInit result");
        Check(app.m_settings.jobThreadCount == c.threads, "threads " + std::to_string(app.m_settings.jobThreadCount));
        Check(app.m_settings.windowMode == c.windowMode, "window mode " + std::to_string(app.m_settings.windowMode));
        Check(app.m_settings.renderWidth == c.width, "width " + std::to_string(app.m_settings.renderWidth));
        const uint32_t video = AppHost::Config::SectionId("Video");
        Check(app.GetAppOptions().GetInt(video, AppHost::Config::KeyId("RenderWidth")) == c.width,
              "RenderWidth not stored");
        Check(fs::is_directory(Product() / "Dumps") &&
                  (fs::status(Product() / "Dumps").permissions() & fs::perms::all) == fs::perms::owner_all,
              "Dumps folder not private");
        // The crash handler writes into that folder, and "-NoAsserts" (read by the error-handling
        // step) leaves it there.
        const auto dumpsIn = [](const char* when) {
            const fs::path dump = Platform::MiniDump::GetDumpPath();
            Check(dump.parent_path() == Product() / "Dumps", std::string("dump path ") + when + ": " + dump.string());
        };
        dumpsIn("after PreInit");
        Check(app.SetupErrorHandling(), "SetupErrorHandling");
        dumpsIn("after SetupErrorHandling");
        Finish(0, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Settings, PreInitTest,
                         ::testing::Values(PreInitCase{"AutoThreadsOn2", 2, {}, 2, 1, 1920},
                                           PreInitCase{"AutoThreadsOn32", 32, {}, 16, 1, 1920},
                                           PreInitCase{"OneThread", 8, {"-MaxJobThreads", "1"}, 2, 1, 1920},
                                           PreInitCase{"FortyThreads", 8, {"-MaxJobThreads", "40"}, 16, 1, 1920},
                                           PreInitCase{"FullScreen3", 8, {"-FullScreen", "3"}, 7, 0, 1920},
                                           PreInitCase{"FullScreen2", 8, {"-FullScreen", "2"}, 7, 2, 1920},
                                           PreInitCase{"RenderWidthZero", 8, {"-RenderWidth", "0"}, 7, 1, 1920},
                                           PreInitCase{"NoAsserts", 8, {"-NoAsserts"}, 7, 1, 1920}),
                         [](const ::testing::TestParamInfo<PreInitCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Display-mode changes.

class FailingDisplay final : public AppHost::IDisplayHooks
{
public:
    int calls = 0;
    int32_t SetScreenMode(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, bool, Window::Handle) override
    {
        ++calls;
        return 1;
    }
    void ViewResized(int32_t, int32_t) override {}
    void OnAppActivated() override {}
    void OnAppDeactivated() override {}
};

TEST(AppScenario, UnchangedResolutionDoesNothingDoubleFailureQuitsWithOne)
{
    SCENARIO({
        static FailingDisplay display;
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                AppHost::SetDisplayHooks(&display);
                Check(app.ApplyOptionChanges(), "unchanged options failed");
                Check(display.calls == 0, "unchanged options changed the display mode");
                Check(!app.ValidateMSAA(-1, 0) && !app.ValidateMSAA(1, -1) && app.ValidateMSAA(1, 0),
                      "ValidateMSAA with -1");
                app.GetAppOptions().SetInt(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("RenderWidth"),
                                           1280);
                Check(!app.ApplyOptionChanges(), "double failure reported success");
                Check(display.calls == 2, "display mode attempts: " + std::to_string(display.calls));
                phase = 1;
                return true;
            }
            return true;
        });
        AppHost::SetDisplayHooks(nullptr);
        Finish(code, 1);
    });
}

// The renderer's own hooks: a resolution change resizes the swap chain and frames go on.
TEST(AppScenario, ResolutionChangeResizesTheSwapChain)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            if (phase == 0)
            {
                if (Current(app) != "menu")
                    return false;
                const uint32_t video = AppHost::Config::SectionId("Video");
                app.GetAppOptions().SetInt(video, AppHost::Config::KeyId("RenderWidth"), 1280);
                app.GetAppOptions().SetInt(video, AppHost::Config::KeyId("RenderHeight"), 800);
                Check(app.ApplyOptionChanges(), "the resolution change failed");
                // In a window the buffers take the client area; in fullscreen the output's mode
                // nearest to it (the software output has 1280x720 and 1920x1080).
                const bool fullscreen = Graphics::Renderer::GetFullscreenFlag();
                const uint32_t width = fullscreen ? 1280 : uint32_t(app.m_machine.clientWidth);
                const uint32_t height = fullscreen ? 720 : uint32_t(app.m_machine.clientHeight);
                Check(Graphics::Renderer::GetBackBufferWidth() == width &&
                          Graphics::Renderer::GetBackBufferHeight() == height,
                      std::string(fullscreen ? "fullscreen" : "windowed") + " back buffer " +
                          std::to_string(Graphics::Renderer::GetBackBufferWidth()) + "x" +
                          std::to_string(Graphics::Renderer::GetBackBufferHeight()) + ", client " +
                          std::to_string(app.m_machine.clientWidth) + "x" + std::to_string(app.m_machine.clientHeight));
                phase = 1;
                return false;
            }
            if (++phase < 4)
                return false; // a few frames on the new buffers
            Check(D3D12Test::TakeDeviceErrors().empty(), "device errors after the resize");
            QueueClose();
            return true;
        });
        Finish(code, 0);
    });
}

// A present DXGI refuses fails the frame: the run ends with the display-failure message.
TEST(AppScenario, RefusedPresentEndsTheRunWithTheDisplayFailure)
{
    SCENARIO({
        static bool refused = false;
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            if (Current(app) != "menu")
                return false;
            TelemetryTest::Clear(); // the capture listens from here on
            D3D12Test::SetPresentResult(DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG);
            refused = true;
            return true; // the run ends by itself
        });
        Check(refused, "the menu was never reached");
        Check(LogLinesWith("Startup.log", {"Display device has failed."}) > 0, "no display-failure message");
        Check(LogLinesWith("Renderer.log", {"Renderer::Present(): DXGI Error: Device Hung"}) > 0,
              "no present failure line");
        const std::vector<Telemetry::EventRecord> sent = TelemetryTest::Named("Error", "PresentFail");
        Check(sent.size() == 1, "PresentFail sent " + std::to_string(sent.size()) + " times");
        if (!sent.empty())
            Check(sent[0].GetUInt64("Session") == EXP_GetTelemetrySessionHash(), "PresentFail session hash");
        D3D12Test::SetPresentResult(S_OK);
        Finish(code, 0);
    });
}
} // namespace

// ---- Hot keys through the host.

struct InputEvents
{
    std::vector<int32_t> triggered;
    std::vector<int32_t> recorded;
    void OnTriggered(const LocalMachineEvent::Int32Data* data) { triggered.push_back(data->m_iValue); }
    void OnRecorded(const LocalMachineEvent::Int32Data* data) { recorded.push_back(data->m_iValue); }
};

void PostKey(Window::Handle window, uint64_t virtualKey)
{
    Window::PostMessage(window, Window::WM_KEYDOWN, virtualKey, 0);
    Window::PostMessage(window, Window::WM_KEYUP, virtualKey, 0);
}

TEST(AppScenario, HotKeysReachTheScriptsAsLocalMachineEvents)
{
    SCENARIO({
        static InputEvents events;
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            uint32_t vkT = 0;
            Window::FindVirtualKey("VK_T", vkT);
            const Window::Handle window = app.m_machine.mainWindow;
            // Messages posted in a step are dispatched before the next update and their
            // events published by the update after it: every other step only waits.
            const int step = phase++;
            if (step % 2 == 1)
                return false;
            switch (step / 2)
            {
            case 0:
                if (Current(app) != "menu")
                {
                    phase = 0;
                    return false;
                }
                Check(fs::exists(Product() / "InputSettings.json"), "bindings file written at start-up");
                Events::Subscribe<LocalMachineEvent::InputActionTriggered, &InputEvents::OnTriggered>(&events);
                Events::Subscribe<LocalMachineEvent::InputGestureRecorded, &InputEvents::OnRecorded>(&events);
                app.GetInputBindings().PushActiveContext(16);
                PostKey(window, vkT);
                return false;
            case 1:
                Check(events.triggered == std::vector<int32_t>{1}, "T gave ToggleTechTree once");
                Window::PostMessage(window, Window::WM_KEYDOWN, Window::VK_CONTROL, 0);
                PostKey(window, vkT);
                Window::PostMessage(window, Window::WM_KEYUP, Window::VK_CONTROL, 0);
                PostKey(window, Window::VK_ESCAPE);
                return false;
            case 2:
                Check(events.triggered.size() == 1, "CONTROL+T or ESCAPE triggered an action");
                app.GetInputBindings().BeginRecordingGestures();
                PostKey(window, vkT);
                return false;
            case 3:
                Check(events.recorded == std::vector<int32_t>{0}, "the recorded gesture's index");
                Check(events.triggered.size() == 1, "a recorded key triggered an action");
                // Activation clears the held keys: the CONTROL still "down" no longer counts.
                Window::PostMessage(window, Window::WM_KEYDOWN, Window::VK_CONTROL, 0);
                Window::PostMessage(window, Window::WM_ACTIVATE, 1, 0);
                PostKey(window, vkT);
                return false;
            default:
                Check(events.triggered == (std::vector<int32_t>{1, 1}), "T after activation");
                Events::Unsubscribe<LocalMachineEvent::InputActionTriggered>(
                    Events::ListenerDelegate::Bind<&InputEvents::OnTriggered>(&events));
                Events::Unsubscribe<LocalMachineEvent::InputGestureRecorded>(
                    Events::ListenerDelegate::Bind<&InputEvents::OnRecorded>(&events));
                QueueClose();
                return true;
            }
        });
        Finish(code, 0);
    });
}

TEST(AppScenario, MainMenuLimitsFramesAndTheFrontEndIsTheOnlyRoot)
{
    SCENARIO({
        const int code = RunApplication(
            {"-AcceptEULA"}, AtMainMenu([](Vlq6App& app) {
                Check(AppHost::GetTickInterval() == 14, "tick interval " + std::to_string(AppHost::GetTickInterval()));
                Check(app.GetMainMenuState()->GetContext() != nullptr, "no front-end context");
                // The debug context and the framework's console stay (hidden) roots for the whole run.
                const KilnUI::DebugContext* console = KilnUI::KilnUI_UIManager::GetGlobal()->GetDebugContext();
                const uint32_t roots =
                    1u + (App::DebugUI::GetContext() ? 1u : 0u) + (console && console->IsInitialized() ? 1u : 0u);
                Check(KilnUI::KilnUI_UIManager::GetGlobal()->GetRootContextCount() == roots,
                      "the init screen, start-up screen or subtitles are still roots");
                Check(Window::IsCursorVisible(), "cursor hidden");
            }));
        Finish(code, 0);
    });
}

namespace
{
struct LoadResults
{
    int32_t last = -1;
    void OnDone(const void* data) { last = static_cast<const SequenceEvent::StateResultData*>(data)->m_iResult; }
};

// Arguments of a scenario that plays a game: frames at the UI's smallest resolution, since
// every frame and terrain bake runs on the software device, and at full screen size the
// sanitized runs spent most of their time filtering mip levels. The loading screen ticks
// without its 16 ms limiter: its hundreds of frames (the world view's set-up on its job, then
// a frame per batch of terrain bakes) otherwise spent most of a load asleep. Three job threads,
// as a small machine has (a two-core one gets two): one per core of a large machine spun idle
// for every frame's few jobs, taking twice the scenario's own time from the cases beside it.
std::vector<std::string> GameRunArguments(std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments = {"-AcceptEULA", "-TickIntervalInMS", "1", "-LoadGameTickIntervalInMS", "1",
                                          "-MaxJobThreads", "3",
                                          // A small window: the software device shades the world and the UI
                                          // every frame, and a window keeps the render size (full screen takes
                                          // the output's 1280 x 720).
                                          "-FullScreen", "0", "-RenderWidth", "640", "-RenderHeight", "360",
                                          // The low profile: the game's flow is under test, not its detail.
                                          "-PerformanceImpact", "0", "-MemoryImpact", "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Phases 0 and 1 of a scenario that starts a new game from the main menu: waits for the menu,
// asks for the game and closes the load screen once the load reports success (phase 2 then).
// True when the load failed and the run was closed.
bool StepIntoNewGame(Vlq6App& app, LoadResults& results, int& phase)
{
    if (phase == 0)
    {
        if (Current(app) != "menu")
            return false;
        Events::Subscribe<SequenceEvent::LoadGameViewStateDone, &LoadResults::OnDone>(&results);
        QueueSequenceResult(2, 0);
        phase = 1;
        return false;
    }
    if (results.last == 0)
    {
        Check(false, "the load failed");
        QueueClose();
        return true;
    }
    if (results.last != 1)
        return false;
    Check(Current(app) == "load", "load reported done in " + Current(app));
    Events::Queue<SequenceEvent::LoadScreenClose>();
    phase = 2;
    return false;
}

// What a frame of a game scenario asks for once the game is under way.
enum class InGame
{
    Stay,  // another frame
    Leave, // back to the main menu, where the run closes
    Close, // the run closes from here
};

// The frame of the game view a game scenario's `play` runs in: its number among the game
// view's frames (1 at the first), and among those `play` saw at the current phase (1 at the
// first frame of a phase, whether the load or `play` moved it there).
struct GameFrame
{
    int number = 0;
    int ofPhase = 0;
};

// The steps of a scenario that plays a new game: into it from the main menu (StepIntoNewGame),
// then `play` on each frame of the game view with the phase (2 at first; it may move it on)
// until it leaves or closes; a step while another state is current (the load screen still
// closing) waits. Leaving queues ExitToMainMenu; once the main menu is current `atMenu` runs and
// the run closes. `eachStep` runs first on every step, from the first, with the phase.
Step PlayNewGame(std::function<InGame(Vlq6App&, int& phase, GameFrame frame)> play,
                 std::function<void(Vlq6App&)> atMenu = nullptr,
                 std::function<void(Vlq6App&, int phase)> eachStep = nullptr)
{
    return [play, atMenu, eachStep](Vlq6App& app, uint64_t) {
        static LoadResults results;
        static int phase = 0;
        static bool leaving = false;
        static GameFrame frame;
        static int framePhase = 0;
        if (eachStep)
            eachStep(app, phase);
        if (phase < 2)
            return StepIntoNewGame(app, results, phase);
        if (leaving)
        {
            if (atMenu && Current(app) == "menu")
                atMenu(app);
            return CloseAtMenu(app);
        }
        if (Current(app) != "game")
            return false;
        ++frame.number;
        frame.ofPhase = phase == framePhase ? frame.ofPhase + 1 : 1;
        framePhase = phase;
        switch (play(app, phase, frame))
        {
        case InGame::Stay:
            return false;
        case InGame::Close:
            QueueClose();
            return true;
        case InGame::Leave:
            break;
        }
        Events::Queue<LocalMachineEvent::ExitToMainMenu>();
        leaving = true;
        return false;
    };
}
} // namespace

// A new game from the main menu: the menu's script and the load screen's would queue the two
// events this test queues; the game then plays thirty frames (each frame clears the
// software back buffer, which dominates under the sanitizers) and goes back.
namespace
{
// The world view's terrain build made the 64 material records (the defaults: no terrain art
// ships) and holds them while the game runs; its shutdown released them.
void CheckTerrainTable(bool built)
{
    const TerrainAssetManager& terrain = TerrainAssetManager::Get();
    const TerrainMaterialSet& set = terrain.GetMaterialSet();
    Check(((set.GetFlags() & TerrainMaterialSet::kFlagTableBuilt) != 0) == built,
          built ? "no terrain material table while the game runs" : "the terrain material table outlived the game");
    Check(terrain.GetBuildCount() == (built ? 1u : 0u),
          "terrain builds alive: " + std::to_string(terrain.GetBuildCount()));
    uint32_t records = 0;
    for (uint32_t k = 0; k < kTerrainMaterialRecordCount; ++k)
        records += set.GetGPUMaterials()[k].blendLevel == 1 && set.GetGPUMaterials()[k].baseColor == 0 ? 1 : 0;
    Check(records == kTerrainMaterialRecordCount, "terrain material records: " + std::to_string(records));
    Check(set.GetMaterialCount() == kTerrainFixedMaterialCount, "terrain materials without art");
}
} // namespace

namespace
{
// The systems of a game with its world view that are built, not stand-ins: the first word of a
// trace line names its writer, and none of these may write one.
constexpr const char* kBuiltTraceWriters[] = {
    "FarmSystem",
    "DynamicSystem",
    "DynamicManager",
    "FencingSystem",
    "GreatWallSystem",
    "DynGeoVisSystem",
    "TerrainBuilder",
    "PlotLandmarkState",
    "ArtDefListener",
    "ClutterArtConsumer",
    "AsyncUpdateManager",
    "GameCamera",
    "UIPreview",
    "WorldView",
    "Movie",
    "MovieBlitter",
    "RenderGlobals",
    "RenderTarget",
    "RenderResourceRegistry",
    "SceneSupport",
    "VisualEffectSystem",
};
} // namespace

TEST(AppScenario, NewGamePlaysAndReturnsToTheMainMenu)
{
    SCENARIO({
        Platform::StandInTrace::Enable();
        // The game the headless main job plays, with its routes and its city.
        setenv("AUREVANT_SAMPLE_MESSAGES",
               (std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt").c_str(), 1);
        const auto play = [](Vlq6App& app, int&, GameFrame frame) {
            Check(app.GetGameViewState()->IsRunning(), "no game running in the game view");
            if (frame.number < 30)
                return InGame::Stay;
            CheckTerrainTable(true);
            // No "WaterSettings" art ships: the map's water is refused and stays out of
            // every frame.
            Check(!WaterContext::Get().IsCreated() && WaterContext::Get().GetMainStream() == nullptr,
                  "water made without any water art");
            // The texture sources, each found under its name as the object that serves it.
            const RenderResourceRegistry* registry = RenderResourceRegistry::Get();
            Check(registry != nullptr, "no render-resource registry");
            const KilnUI::KilnUI_UIManager* ui = KilnUI::KilnUI_UIManager::GetGlobal();
            Check(ui && ui->GetTextureLoader() && registry->Find("UITexture") == ui->GetTextureLoader(),
                  "\"UITexture\" is not the UI's texture loader");
            Check(registry->Find("OverlayTexture") == &WorldViewInternal::GetWorldViewState().overlayList,
                  "\"OverlayTexture\" is not the world view's overlay list");
            const AssetLibrary* fog = AssetLibraryRegistry::Get().FindLibrary("FOWTexture");
            Check(fog && registry->Find("FOWTexture") == fog && registry->Find("FOWSprite") == fog,
                  "\"FOWTexture\" and \"FOWSprite\" are not the fog's texture library");
            return InGame::Leave;
        };
        const auto atMenu = [](Vlq6App& app) {
            Check(!app.GetGameViewState()->IsRunning(), "the game still runs in the menu");
            CheckTerrainTable(false);
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play, atMenu));
        Check(GameCoreController::Get()->GetTurnReadyCount() > 0, "no turn-ready request sent");
        // The first city's blocks lie on the grounding material of its owner's era.
        Check(LogLinesWith("Renderer.log", {" Landmark records at shutdown: "}) == 1 &&
                  LogLinesWith("Renderer.log", {", 0 block decals on grounding materials"}) == 0,
              "no block decal on a grounding material");
        // Built systems write nothing to the stand-in trace: no line starts with one of their
        // names.
        const std::vector<std::string> trace = Platform::StandInTrace::Take();
        Check(!trace.empty(), "the trace recorded nothing");
        for (const char* writer : kBuiltTraceWriters)
            Check(std::none_of(trace.begin(), trace.end(),
                               [writer](const std::string& line) {
                                   return line.rfind(writer, 0) == 0 && line.size() > std::strlen(writer) &&
                                          line[std::strlen(writer)] == ' ';
                               }),
                  std::string(writer) + " is traced as a stand-in");
        // Nor the scripted objects and the wonder movies, not even as art listeners.
        Check(std::none_of(trace.begin(), trace.end(),
                           [](const std::string& line) {
                               return line.find("GenericObjectSystem") != std::string::npos ||
                                      line.find("WonderMovieSystem") != std::string::npos;
                           }),
              "the generic objects or the wonder movies are traced as stand-ins");
        std::string script = __FILE__;
        script = script.substr(0, script.rfind('/')) + "/Fixtures/check_game_logs.py";
        const std::string command = "python3 '" + script + "' '" + (Product() / "Logs").string() + "' 1>&2";
        Check(std::system(command.c_str()) == 0, "the logs do not hold the game's lines");
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        Finish(code, 0);
    });
}

namespace
{
struct SerialResults
{
    int32_t saved = -1;
    int32_t loaded = -1;
    int32_t loadsDone = 0;
    int32_t lastLoadDone = -1;
    void OnSaved(const void* data) { saved = static_cast<const int32_t*>(data)[0]; }
    void OnLoaded(const void* data) { loaded = static_cast<const int32_t*>(data)[0]; }
    void OnLoadDone(const void* data)
    {
        ++loadsDone;
        lastLoadDone = static_cast<const SequenceEvent::StateResultData*>(data)->m_iResult;
    }
};
} // namespace

namespace
{
// Two aurevants of other players with music themes of their own.
constexpr uint32_t kMetAurevants[] = {0x5EA0A001u, 0x5EA0A002u};

// Their themes, 701 and 702, ahead of the game's own cross-references.
int32_t ScenarioMetAurevantTheme(uint32_t aurevant)
{
    for (uint32_t i = 0; i < 2; ++i)
        if (aurevant == kMetAurevants[i])
            return 701 + int32_t(i);
    return GameAudio::GetAurevantAudioId(aurevant);
}
constexpr LLAudio::XrefLookups kScenarioXrefLookups{&ScenarioMetAurevantTheme, &GameAudio::GetPlayerAudioEntry,
                                                    &GameAudio::GetEraAudioId};

// The local player declares war on players 1 and 2, as the gameplay library reports it.
void MeetTwoAurevants()
{
    for (int32_t player = 1; player <= 2; ++player)
    {
        const uint32_t aurevant = kMetAurevants[player - 1];
        GameCoreConfiguration::Get()->GetPlayer(player)->GetMap()->SetUInt(ConfigKey::AUREVANT_TYPE_ID, aurevant);
        LLAudio::SetXrefLookups(&kScenarioXrefLookups);
        GameCoreEvent::DiplomacyDeclareWar::Data payload;
        const int32_t players[2] = {GameCore::GetLocalPlayerID(), player};
        std::memcpy(reinterpret_cast<uint8_t*>(&payload) + 8, players, sizeof players);
        GameCoreEventQueue::Posted<GameCoreEvent::DiplomacyDeclareWar> posted(g_EventSystemGameCore.CurrentQueue(),
                                                                              payload);
    }
}

bool KnowsBothAurevants()
{
    const auto& known = MusicState::Get().m_KnownAurevants;
    return known.size() == 2 && known.count(kMetAurevants[0]) && known.count(kMetAurevants[1]);
}
} // namespace

// A game saved in the game view comes back through the load-game state: the save request is
// the in-game menu's, the load request the load menu's; the load screen's close is queued as
// its script would. The aurevants met before the save are known again after the load, and
// each end of loading entered the game view's music.
TEST(AppScenario, SavedGameLoadsBackThroughTheLoadState)
{
    SCENARIO({
        static SerialResults results;
        static int frames = 0;
        static int32_t turnReadyBeforeLoad = 0;
        AudioJournalTrace::Mirror(true);
        Platform::StandInTrace::Enable();
        const int code = RunApplication(GameRunArguments(), [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            SaveRequest request;
            request.m_iType = SAVE_TYPE_SINGLE_PLAYER;
            request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
            switch (phase)
            {
            case 0:
                if (Current(app) != "menu")
                    return false;
                Events::Subscribe<SequenceEvent::LoadGameViewStateDone, &SerialResults::OnLoadDone>(&results);
                Events::Subscribe<SerialEvent::SaveComplete, &SerialResults::OnSaved>(&results);
                Events::Subscribe<SerialEvent::LoadComplete, &SerialResults::OnLoaded>(&results);
                QueueSequenceResult(2, 0);
                phase = 1;
                return false;
            case 1:
            case 4:
                if (results.lastLoadDone == 0)
                {
                    Check(false, "a load failed");
                    QueueClose();
                    return true;
                }
                if (results.loadsDone != (phase == 1 ? 1 : 2))
                    return false;
                Events::Queue<SequenceEvent::LoadScreenClose>();
                frames = 0;
                phase = phase == 1 ? 2 : 5;
                return false;
            case 2:
                if (Current(app) != "game" || ++frames < 5)
                    return false;
                if (frames == 5)
                    MeetTwoAurevants();
                if (!KnowsBothAurevants())
                    return false;
                Check(GameCoreSerializer::RequestSave(u"Checkpoint", request, nullptr), "save refused");
                phase = 3;
                return false;
            case 3:
                if (results.saved < 0)
                    return false;
                Check(results.saved == 0, "save result " + std::to_string(results.saved));
                turnReadyBeforeLoad = GameCoreController::Get()->GetTurnReadyCount();
                Check(GameCoreSerializer::RequestLoad(u"Checkpoint", request, nullptr), "load refused");
                phase = 4;
                return false;
            case 5:
                if (Current(app) != "game" || ++frames < 5)
                    return false;
                // The loaded game runs on this machine's own session, whose host asks the turn on.
                if (GameCoreController::Get()->GetTurnReadyCount() == turnReadyBeforeLoad && frames < 60)
                    return false;
                Check(GameCoreController::Get()->GetTurnReadyCount() > turnReadyBeforeLoad,
                      "no turn-ready request sent after the load");
                Check(NetworkManager::IsHost() && NetworkManager::GetLocalPlayerID() == 0,
                      "the loaded game is not hosted on this machine's session");
                Check(app.GetGameViewState()->IsRunning(), "no game running after the load");
                Check(results.loaded == 0, "load result " + std::to_string(results.loaded));
                Check(KnowsBothAurevants(), "the met aurevants were not restored");
                Check(MusicState::Get().m_bRestored, "the known aurevants are not marked as restored");
                Events::Queue<LocalMachineEvent::ExitToMainMenu>();
                phase = 6;
                return false;
            default:
                return CloseAtMenu(app);
            }
        });
        Check(fs::exists(Product() / "Saves" / "Single" / "Checkpoint.Vlq6Save"), "no save file");
        const std::vector<std::string> trace = Platform::StandInTrace::Take();
        AudioJournalTrace::Mirror(false);
        const std::string normalView =
            "LLAudio SetState " + AudioJournalTrace::Id("GAME_VIEWS") + " " + AudioJournalTrace::Id("NORMAL_VIEW");
        const std::string ambience = "LLAudio PostEvent " + AudioJournalTrace::Id("Play_Map_Ambience") + " on ";
        Check(std::count(trace.begin(), trace.end(), normalView) == 2, "the game view's music was not entered twice");
        Check(std::count_if(trace.begin(), trace.end(),
                            [&ambience](const std::string& line) { return line.rfind(ambience, 0) == 0; }) == 2,
              "the map ambience did not start at each end of loading");
        Finish(code, 0);
    });
}

// ---- Graphics options telemetry.

// The event's values: names, order and types.
static void CheckGraphicsOptionsRecord(const Telemetry::EventRecord& record)
{
    using R = Telemetry::EventRecord;
    static constexpr const char* kIntNames[] = {"RenderWidth",
                                                "RenderHeight",
                                                "PixelScale",
                                                "WindowMode",
                                                "RefreshRateInHz",
                                                "AnimatedTimeOfDay",
                                                "PerformanceImpact",
                                                "MemoryImpact",
                                                "VSync",
                                                "TickIntervalInMS",
                                                "MSAASamples",
                                                "MSAAQuality",
                                                "ReducedAssetTextures",
                                                "VFXDetailLevel",
                                                "AOEnabled",
                                                "AODepthResolution",
                                                "AORenderResolution",
                                                "BloomEnabled",
                                                "DynamicLightingEnabled",
                                                "ShadowsEnabled",
                                                "ShadowmapResolution",
                                                "OverlayResolution",
                                                "ScreenSpaceOverlayEnabled",
                                                "FOWMaskResolution",
                                                "TerrainQuality",
                                                "TerrainSynthesisDetailLevel",
                                                "ReducedTerrainMaterials",
                                                "LowQualityTerrainShading",
                                                "ClutterDetailLevel",
                                                "UseLowResWater",
                                                "LowQualityWaterShading",
                                                "SSReflectPasses",
                                                "Leaders.quality"};
    Check(record.kind == 4, "kind " + std::to_string(record.kind));
    Check(std::string(record.category) == "Options", std::string("category ") + record.category);
    Check(record.slots[4].type == R::kUInt64 && std::string(record.slots[4].name) == "Session", "slot 4 not Session");
    Check(record.GetUInt64("Session") == EXP_GetTelemetrySessionHash(), "session hash");
    Check(record.slots[5].type == R::kText && std::string(record.slots[5].name) == "Device", "slot 5 not Device");
    for (size_t i = 0; i < std::size(kIntNames); ++i)
    {
        const R::Slot& slot = record.slots[6 + i];
        Check(slot.type == R::kInt64 && std::string(slot.name) == kIntNames[i],
              "slot " + std::to_string(6 + i) + " is " + slot.name + ", expected " + kIntNames[i]);
    }
    Check(record.slots[6 + std::size(kIntNames)].type == R::kFree, "more than 35 values");
    Check(record.GetInt64("RenderWidth") > 0 && record.GetInt64("MSAASamples") >= 1, "render values missing");
}

TEST(AppScenario, GraphicsOptionsSentOncePerOptionsFileWhenTheLoadScreenCloses)
{
    SCENARIO({
        const int code = RunApplication({"-AcceptEULA"}, [](Vlq6App& app, uint64_t) {
            static int phase = 0;
            const auto sent = [] { return TelemetryTest::Named("Options", "GraphicsOptions"); };
            switch (phase)
            {
            case 0:
                if (Current(app) != "menu")
                    return false;
                TelemetryTest::Clear();
                QueueSequenceResult(2, 0);
                phase = 1;
                return false;
            case 1:
                Check(Current(app) == "load", "not loading: " + Current(app));
                Check(sent().empty(), "sent before the load screen closed");
                Events::Queue<SequenceEvent::LoadScreenClose>();
                phase = 2;
                return false;
            case 2:
            {
                Check(Current(app) == "game", "after LoadScreenClose: " + Current(app));
                const std::vector<Telemetry::EventRecord> records = sent();
                Check(records.size() == 1, "GraphicsOptions sent " + std::to_string(records.size()) + " times");
                if (!records.empty())
                    CheckGraphicsOptionsRecord(records[0]);
                const std::vector<std::string> lines = ReadFileLines(Product() / "AppOptions.txt");
                Check(std::find(lines.begin(), lines.end(), "TelemetryUploadNecessary 0") != lines.end(),
                      "the saved options still ask for the upload");
                QueueSequenceResult(4, 1); // back to loading
                phase = 3;
                return false;
            }
            case 3:
                Check(Current(app) == "load", "not loading again: " + Current(app));
                Events::Queue<SequenceEvent::LoadScreenClose>();
                phase = 4;
                return false;
            default:
                Check(Current(app) == "game", "after the second close: " + Current(app));
                Check(sent().size() == 1, "GraphicsOptions sent again by the second load");
                QueueClose();
                return true;
            }
        });
        Finish(code, 0);
    });
}

// ---- Benchmark, end to end.

// The game view's script starts a 100-frame benchmark once the game runs; its CSV holds the
// measured frame times and the results panel shows.
TEST(AppScenario, GameViewScriptBenchmarkWritesItsFrameTimes)
{
    const std::string script = "/tmp/aurevant6-bench-" + std::to_string(getpid()) + ".script";
    std::ofstream(script, std::ios::binary) << "benchmark bench1 8\n";
    SCENARIO({
        Platform::StandInTrace::Enable();
        static std::vector<float> measured;
        const auto play = [](Vlq6App&, int&, GameFrame frame) {
            if (BenchmarkSystem::GetState() != BenchmarkSystem::kResults)
            {
                if (frame.number > 400)
                {
                    Check(false, "the benchmark did not finish");
                    return InGame::Close;
                }
                return InGame::Stay;
            }
            measured = BenchmarkSystem::GetFrameTimesMs();
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments({"-gameviewscript", script}), PlayNewGame(play));
        Check(measured.size() == 8, "measured " + std::to_string(measured.size()) + " frames");
        const fs::path expected = g_home / "expected.txt";
        {
            std::ofstream out(expected);
            char line[32];
            for (float ms : measured)
            {
                std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(ms));
                out << line;
            }
        }
        std::string checker = __FILE__;
        checker = checker.substr(0, checker.rfind('/')) + "/Fixtures/benchmark_csv.py";
        const std::string command = "python3 '" + checker + "' '" + (Product() / "Logs" / "bench1.csv").string() +
                                    "' '" + expected.string() + "' 1>&2";
        Check(std::system(command.c_str()) == 0, "Logs/bench1.csv does not hold the measured frame times");
        const std::vector<std::string> trace = Platform::StandInTrace::Lines();
        Check(std::find(trace.begin(), trace.end(), "BenchmarkSystem ShowPanel 2") != trace.end(),
              "the results panel was not shown");
        Check(!BenchmarkSystem::IsRunning() && BenchmarkSystem::GetState() == BenchmarkSystem::kIdle,
              "the run did not end with the game");
        Finish(code, 0);
    });
    std::remove(script.c_str());
}

// The game view's script reaches the world view's console: its help comes out as console
// lines and its time of day is set. The start-up registrations were made once.
TEST(AppScenario, GameViewScriptRunsWorldViewCommands)
{
    const std::string script = "/tmp/aurevant6-console-" + std::to_string(getpid()) + ".script";
    std::ofstream(script, std::ios::binary) << "help\ntod set 7.5\ntoggle ssoverlay\nclutter log\n";
    SCENARIO({
        static std::vector<std::string> printed;
        static int32_t clutterPlots[2] = {0, 0};
        static uint32_t clutterPatches = ~0u;
        static float timeOfDay = -1.0f;
        static bool screenSpaceOverlay = false;
        static const Events::ListenerDelegate listener(&printed, [](void* object, const void* payload) {
            const auto* output = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
            static_cast<std::vector<std::string>*>(object)->emplace_back(
                output->m_szText, strnlen(output->m_szText, sizeof output->m_szText));
        });
        const auto listen = [](Vlq6App&, int phase) {
            if (phase == 0)
                Events::Subscribe<UIEvent::DebugConsoleOutput>(listener);
        };
        const auto play = [](Vlq6App& app, int&, GameFrame frame) {
            if (frame.number < 5)
                return InGame::Stay;
            timeOfDay = WorldView_GetAmbientTimeOfDay();
            clutterPlots[0] = WorldViewInternal::GetWorldViewState().clutter.Plots().GetWidth();
            clutterPlots[1] = WorldViewInternal::GetWorldViewState().clutter.Plots().GetHeight();
            clutterPatches = WorldViewInternal::GetWorldViewState().clutter.System().GetLiveCount();
            screenSpaceOverlay = app.GetRenderSettings() && app.GetRenderSettings()->screenSpaceOverlayEnabled;
            Events::Unsubscribe<UIEvent::DebugConsoleOutput>(listener);
            return InGame::Leave;
        };
        // The low profile, whose screen-space overlay starts off for the toggle to turn on.
        const int code = RunApplication(GameRunArguments({"-gameviewscript", script, "-PerformanceImpact", "0"}),
                                        PlayNewGame(play, nullptr, listen));
        Check(timeOfDay == 7.5f, "the time of day is " + std::to_string(timeOfDay));
        // The clutter covers the sample map; the run tree's forest art (the "Forest" foliage set
        // of the forest feature) makes one patch on each forest plot, every third column of the
        // sample map, and "clutter log" writes its table.
        Check(clutterPlots[0] == GameCoreSample::kDefaultMapWidth &&
                  clutterPlots[1] == GameCoreSample::kDefaultMapHeight,
              "clutter plots " + std::to_string(clutterPlots[0]) + " x " + std::to_string(clutterPlots[1]));
        // A forest on every third column, but none on the sea.
        const uint32_t seaForestColumns = uint32_t(GameCoreSample::kSeaEast / 3 - (GameCoreSample::kSeaWest - 1) / 3);
        const uint32_t forestPlots =
            uint32_t((GameCoreSample::kDefaultMapWidth + 2) / 3 * GameCoreSample::kDefaultMapHeight) -
            seaForestColumns * uint32_t(GameCoreSample::kSeaNorth - GameCoreSample::kSeaSouth + 1);
        Check(clutterPatches == forestPlots,
              "clutter patches: " + std::to_string(clutterPatches) + ", forest plots " + std::to_string(forestPlots));
        const std::string clutterText = FileText(Product() / "Logs" / "Clutter.log");
        Check(clutterText.find("Logging clutter instance data...") != std::string::npos, "no Clutter.log");
        Check(screenSpaceOverlay, "the application's screen-space overlay flag stayed off");
        const auto has = [](const char* line) {
            return std::find(printed.begin(), printed.end(), line) != printed.end();
        };
        Check(has("WorldView CONSOLE COMMANDS"), "the world view's help was not printed");
        Check(has("     greatpeople"), "the help's overlay names were not printed");
        for (uint32_t id = 0; id < 4; ++id)
        {
            const std::unique_ptr<FNetMessage> message = FNetMessageFactory::CreateMessage(id);
            Check(message && message->m_uiMessageID == id, "message " + std::to_string(id) + " is not registered");
        }
        Finish(code, 0);
    });
    std::remove(script.c_str());
}

// The game view's script takes the free camera to a place of its choosing and back: the world's
// render view looks from there while it lasts, then from the game camera again, and
// Renderer.log has the placed view once.
TEST(AppScenario, GameViewScriptLooksThroughThePlacedFreeCamera)
{
    const std::string script = "/tmp/aurevant6-freecam-" + std::to_string(getpid()) + ".script";
    std::ofstream(script, std::ios::binary)
        // Looking south, away from the map: the placement is what is checked, and a view of sky
        // alone draws quickly.
        << "camera free\ncamera lookat 0 -2600 1200 0 -4000 0\nwait 4\ncamera leave\n";
    SCENARIO({
        static int freeFrames = 0;
        static ZhqVector4 freeEye = {}, backEye = {}, gameEye = {};
        // Phase 2 until the free camera's first frame, 3 while it lasts, 4 the first frame after.
        const auto play = [](Vlq6App& app, int& phase, GameFrame frame) {
            App::GameViewState& view = *app.GetGameViewState();
            if (view.GetCamera().IsFreeCamActive())
            {
                ++freeFrames;
                freeEye = view.GetRenderView().camera.mRow3;
                phase = 3;
                return InGame::Stay;
            }
            if (phase == 3)
            {
                phase = 4;
                return InGame::Stay;
            }
            if (phase == 4)
            {
                // A frame on, whatever the order of the script and the render view in a frame.
                backEye = view.GetRenderView().camera.mRow3;
                ZhqMatrixRow world;
                ZhqMatrixRow::InverseRigid(world, view.GetCamera().GetView());
                gameEye = world.mRow3;
                return InGame::Leave;
            }
            return frame.number > 600 ? InGame::Leave : InGame::Stay;
        };
        const int code = RunApplication(GameRunArguments({"-gameviewscript", script}), PlayNewGame(play));
        Check(freeFrames >= 3, "frames of the free camera: " + std::to_string(freeFrames));
        const auto near = [](const ZhqVector4& a, float x, float y, float z) {
            return std::fabs(a.x - x) < 0.01f && std::fabs(a.y - y) < 0.01f && std::fabs(a.z - z) < 0.01f;
        };
        Check(near(freeEye, 0.0f, -2600.0f, 1200.0f), "the free camera's frames looked from " +
                                                          std::to_string(freeEye.x) + ", " + std::to_string(freeEye.y) +
                                                          ", " + std::to_string(freeEye.z));
        Check(near(backEye, gameEye.x, gameEye.y, gameEye.z) && !near(backEye, 0.0f, -2600.0f, 1200.0f),
              "after the free camera the world looked from " + std::to_string(backEye.x) + ", " +
                  std::to_string(backEye.y) + ", " + std::to_string(backEye.z));
        Check(LogLinesWith("Renderer.log", {"Game view: the free camera's view, "}) == 1,
              "Renderer.log does not have the free camera's view once");
        Finish(code, 0);
    });
    std::remove(script.c_str());
}

// The UI table's time-of-day calls reach the world view's clock: a time set through them runs
// on while the game plays, and the table and the debug panel's "Rendered TOD:" line show it.
TEST(AppScenario, UITableTimeOfDayRunsOnTheWorldViewClock)
{
    SCENARIO({
        static std::string before;
        static std::string after;
        static std::string ambient;
        static std::string label;
        static std::string rendered;
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            static std::unique_ptr<LuaSystem::LuaThread> ui;
            if (phase == 2)
            {
                if (frame.number < 3)
                    return InGame::Stay;
                ui.reset(App::AppLuaScriptSystem::Get()->CreateContext(0));
                App::AppLuaScriptSystem::Get()->InitializeContext(ui.get());
                // 600 hours a minute: a tenth of an hour every 10 ms of frame time.
                Check(LuaSystem::RunString(ui->GetThread(), "UI.SetAmbientTimeOfDay(23.5) "
                                                            "UI.SetAmbientTimeOfDaySpeed(600) "
                                                            "UI.SetAmbientTimeOfDayAnimating(true)"),
                      "the UI table's setters failed");
                before = ScriptTestSupport::EvalToString(ui->GetThread(), "UI.GetAmbientTimeOfDay()");
                // The debug panel writes its labels while it is shown.
                Events::Raise<UIEvent::ToggleDebugUI>();
                phase = 3;
                return InGame::Stay;
            }
            if (frame.number < 13)
                return InGame::Stay;
            after = ScriptTestSupport::EvalToString(ui->GetThread(), "UI.GetAmbientTimeOfDay()");
            ambient = std::to_string(WorldView_GetAmbientTimeOfDay());
            if (auto* text = static_cast<KilnUI::TextControl*>(App::DebugUI::Handle(App::DebugUI::Slot::RenderedTOD)))
                label = text->GetText();
            char line[64];
            std::snprintf(line, sizeof line, "Rendered TOD: %.2f",
                          static_cast<double>(WorldView_GetRenderedTimeOfDay()));
            rendered = line;
            Events::Raise<UIEvent::ToggleDebugUI>();
            ScriptTestSupport::EvalToString(ui->GetThread(), "UI.SetAmbientTimeOfDayAnimating(false)");
            ui.reset();
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        Check(before == "23.5", "the table read back " + before);
        Check(after != before && after != "<error>", "the time did not run on: " + after);
        Check(std::to_string(std::stof(after == "<error>" ? "-1" : after)) == ambient,
              "the table and the world view differ: " + after + " and " + ambient);
        Check(label == rendered, "the debug panel shows '" + label + "', not '" + rendered + "'");
        Finish(code, 0);
    });
}

// The sample map's sea breaks on its cliffs: on the shore the game's messages reveal, the waves'
// crash effects spawn particles, which the effect statistics and the debug panel's "Particles
// Simulated:" line show. Every crest is put just before its crash line once the game runs, so the
// test need not wait out a wave's cycle of several seconds.
TEST(AppScenario, TheShoresCrashEffectsShowInTheDebugPanelsParticleLine)
{
    SCENARIO({
        // The headless run's game, player 0 watching it (so its revealed plots are the ones seen).
        setenv("AUREVANT_SAMPLE_MESSAGES",
               (std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt").c_str(), 1);
        setenv("AUREVANT_SAMPLE_OBSERVER", "0", 1);
        static uint32_t waves = 0, crashPoints = 0, applied = 0, refused = 0;
        static int32_t particles = 0;
        static std::string label;
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            switch (phase)
            {
            case 2:
            {
                // A few frames first: the waves cull their crash points at their first update, and
                // the messages reveal the shore over the first update steps.
                if (frame.number < 3)
                    return InGame::Stay;
                if (WorldView_GetHost().GetPlotVisibility(33, 25) != 2 && frame.number < 200)
                    return InGame::Stay;
                CoastalWaves::CoastalWaveSystem& system = WorldViewInternal::GetWorldViewState().waves.System();
                waves = system.GetWaveCount();
                for (size_t j = 0; j < system.GetCrashLists().size(); ++j)
                {
                    const CoastalWaves::WaveCrashList& list = system.GetCrashLists()[j];
                    float first = CoastalWaves::kNoCrash;
                    for (uint32_t k = 0; k < list.count; ++k)
                        first = std::min(first, list.points[k].crashTime);
                    crashPoints += list.count;
                    if (first != CoastalWaves::kNoCrash)
                        system.GetStates()[j].elapsed = first - 1e-3f;
                }
                Events::Raise<UIEvent::ToggleDebugUI>();
                KilnUI::ControlBase* grid =
                    App::DebugUI::Handle(App::DebugUI::Slot::VFX_StatsStack)->GetParent()->GetParent();
                if (grid->IsHidden())
                    static_cast<KilnUI::CheckBoxControl*>(App::DebugUI::Handle(App::DebugUI::Slot::ShowVFXStats))
                        ->DoCallback(KilnUI::BUTTON_eLClick);
                phase = 3;
                return InGame::Stay;
            }
            default:
            {
                Graphics::VisualEffectStats stats;
                WorldView_GetVFXStats(stats);
                particles = stats.simulatedParticles;
                applied = stats.requestsApplied;
                refused = stats.requestsRefused;
                if (auto* text = static_cast<KilnUI::TextControl*>(
                        App::DebugUI::Handle(App::DebugUI::Slot::VFX_SimulatedParticles)))
                    label = text->GetText();
                if ((particles == 0 || label != "Particles Simulated: " + std::to_string(particles)) &&
                    frame.number < 20)
                    return InGame::Stay;
                Events::Raise<UIEvent::ToggleDebugUI>();
                return InGame::Leave;
            }
            }
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        unsetenv("AUREVANT_SAMPLE_OBSERVER");
        Check(waves > 0 && crashPoints > 0,
              "waves " + std::to_string(waves) + ", crash points " + std::to_string(crashPoints));
        Check(particles > 0, "no particle simulated after the crashes: " + std::to_string(applied) +
                                 " effect requests applied, " + std::to_string(refused) + " refused");
        Check(label == "Particles Simulated: " + std::to_string(particles),
              "the debug panel shows '" + label + "' for " + std::to_string(particles) + " particles");
        Finish(code, 0);
    });
}

// The game plays with the real fog of war: its mask stream records the mask and the coastline
// mask, its decoration stream the coastlines, the sprites and, as the base art places compass
// roses, the compass lines; a "FOWConfig" without roses (configured and then announced as the
// art reload would) leaves the compass lines out.
TEST(AppScenario, TheGameDrawsTheFogOfWarPasses)
{
    SCENARIO({
        static std::vector<std::string> plain, decorated;
        const auto play = [](Vlq6App& app, int& phase, GameFrame frame) {
            switch (phase)
            {
            case 2:
            {
                if (frame.number < 3)
                    return InGame::Stay;
                App::GameViewState& view = *app.GetGameViewState();
                plain = view.GetFogContext().GetSubmittedSets();
                const auto element = [](const std::string& name, const std::string& values,
                                        const std::string& children) {
                    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
                           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
                };
                AssetObjects::ArtDefSet art;
                Check(ArtTest::MergeDocuments(
                          {ArtTest::ArtDefDocument(
                              "FOWConfig",
                              ArtTest::CollectionXml(
                                  "FOWConfig",
                                  element("Default", ArtTest::FloatXml("CompassLine_SeperationAngle", 90.0f), "")))},
                          art),
                      "the fog art did not read");
                view.GetFogSystem().Configure(art);
                WorldViewInternal::GetWorldViewState().fogArt.OnArtDefsChanged(0);
                phase = 3;
                return InGame::Stay;
            }
            default:
                if (frame.number < 5)
                    return InGame::Stay;
                decorated = app.GetGameViewState()->GetFogContext().GetSubmittedSets();
                return InGame::Leave;
            }
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        const std::vector<std::string> order = {"ClearRT",          "ClearRT",       "FOWMask",
                                                "FOWCoastlineMask", "FOWCoastlines", "FOWSprites"};
        std::vector<std::string> withRoses = order;
        withRoses.push_back("FOWCompassLines");
        Check(plain == withRoses, "the fog's sets with the base art's roses: " + ::testing::PrintToString(plain));
        Check(decorated == order, "the fog's sets without roses: " + ::testing::PrintToString(decorated));
        Finish(code, 0);
    });
}

// The minimap in a played game: drawn on every game frame, its cached picture drawn again only
// on frames whose published events changed the map (the sample's turns reveal plots and found
// a city), and again after a terrain change posted by hand. The first
// frame's line in "Renderer.log" names the minimap's pass.
TEST(AppScenario, TheMinimapDrawsEveryFrameAndItsPictureOnlyAfterMapEvents)
{
    SCENARIO({
        static uint32_t gameFrames = 0, drawnFrames = 0, renders = 0, rendersWithoutEvents = 0;
        static uint32_t postedRenders = 0, postedEvents = 0;
        static MinimapStats last;
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            gameFrames = uint32_t(frame.number);
            const MinimapStats now = Minimap_GetStats();
            if (frame.number > 1)
            {
                drawnFrames += now.frames - last.frames;
                const uint32_t drawn = now.mapRenders - last.mapRenders;
                renders += drawn;
                if (drawn && now.dirtyingEvents == last.dirtyingEvents)
                    ++rendersWithoutEvents;
                if (phase == 3)
                {
                    // The frames after the hand-posted change: the game core publishes
                    // it once its library is idle.
                    postedRenders += drawn;
                    postedEvents += now.dirtyingEvents - last.dirtyingEvents;
                }
            }
            last = now;
            if (phase == 2 && frame.number == 40)
            {
                GameCoreEvent::TerrainTypeChanged::Data terrain{};
                GameCoreEventQueue::Posted<GameCoreEvent::TerrainTypeChanged> posted(
                    g_EventSystemGameCore.CurrentQueue(), terrain);
                phase = 3;
                return InGame::Stay;
            }
            return phase == 3 && frame.ofPhase > 20 ? InGame::Leave : InGame::Stay;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        Check(drawnFrames + 1 >= gameFrames && drawnFrames > 0,
              "minimap frames " + std::to_string(drawnFrames) + " of " + std::to_string(gameFrames) + " game frames");
        Check(rendersWithoutEvents == 0, std::to_string(rendersWithoutEvents) + " pictures drawn without a map event");
        Check(renders < drawnFrames, "the picture was drawn on every frame: " + std::to_string(renders));
        Check(postedEvents >= 1 && postedRenders >= 1 && postedRenders <= postedEvents,
              "pictures drawn after the posted terrain change: " + std::to_string(postedRenders) + " for " +
                  std::to_string(postedEvents) + " map events");
        Check(LogLinesWith("Renderer.log",
                           {"Minimap: the game's first frame recorded the minimap pass", "Minimap Frustum"}) > 0,
              "no first-frame line of the minimap in Renderer.log");
        Finish(code, 0);
    });
}

TEST(AppScenario, TheStrategicViewArtIsConfiguredInTheGame)
{
    SCENARIO({
        static bool propertiesRead = false;
        static size_t terrainTypes = 0;
        static uint32_t definitions = 0;
        static std::vector<std::string> unconfigured;
        const auto play = [](Vlq6App&, int&, GameFrame) {
            const StrategicView::StrategicViewArtConsumers& art = StrategicView::GetArtConsumers();
            propertiesRead =
                art.properties.Get().terrainTiling[0][0] > 0.0f && art.properties.Get().hexGridColour[0] > 0.0f;
            terrainTypes = art.terrainTypes.Types().size();
            definitions = art.sprites.DefinitionCount();
            // The base art names a file for each of the eight; the game's pass configured them.
            for (const StrategicView::StrategicViewConsumerRow& row : StrategicView::ConsumerRows())
                if (!ArtDefManager::Get()->IsConsumerLoaded(&row.consumer(StrategicView::GetArtConsumers())))
                    unconfigured.push_back(row.name);
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        Check(propertiesRead, "the strategic view's properties were not configured");
        Check(terrainTypes == 5, "terrain types configured: " + std::to_string(terrainTypes));
        Check(definitions > 0, "no sprite definitions configured");
        Check(unconfigured.empty(),
              "strategic-view consumers not configured: " + ::testing::PrintToString(unconfigured));
        // The load says so in "Renderer.log", with what the lists hold.
        Check(LogLinesWith("Renderer.log", {" Strategic view art: 8 of 8 consumers configured (5 terrain types, ",
                                            " 1 overlay fills"}) > 0,
              "no line of the eight configured strategic-view consumers in Renderer.log");
        Finish(code, 0);
    });
}

// The headless game's first city at (40, 26) fills with the base art's sample city blocks: the
// sample library reports the city's centre district right after the city, as a founding does,
// and the melee beside the city is fought meanwhile.
TEST(AppScenario, TheHeadlessGamesFirstCityFillsWithCityBlocks)
{
    SCENARIO({
        setenv("AUREVANT_SAMPLE_MESSAGES",
               (fs::path(AUREVANT_SOURCE_DIR) / "Data" / "Headless" / "game_messages.txt").c_str(), 1);
        static bool cityFound = false;
        static uint32_t districts = 0;
        static uint64_t districtPlot = 0;
        // Player 0's city 1, as the game's references pack it: player, component type 2, id.
        static constexpr uint64_t kFirstCity = uint64_t{2} << 16 | uint64_t{1} << 32;
        static std::atomic<int> melees{0};
        struct MeleeListener
        {
            static void OnBegin(const void*) { ++melees; }
        };
        const auto listen = [](Vlq6App&, int) {
            static bool listening = false;
            if (!listening)
                Events::Subscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&MeleeListener::OnBegin));
            listening = true;
        };
        const auto play = [](Vlq6App&, int&, GameFrame frame) {
            // The district joins the city at the world view's first frame update after its job,
            // the layout runs on the next job and the update after it builds the visuals: a few
            // frames after the city on an idle machine, hundreds on a loaded one. The game stays
            // until the district's work is done (read while the job, which writes it, is idle)
            // and the melee has begun.
            auto& state = WorldViewInternal::GetWorldViewState();
            const CityRecord* city = state.landmarks.FindCity(kFirstCity);
            cityFound = cityFound || city != nullptr;
            if (city)
                districts = city->districts.Count();
            if (city && city->districts.Count() > 0)
                districtPlot = (*city->districts.begin())->plot;
            const bool laidOut = city && city->districts.Count() > 0 && !state.asyncUpdates.IsJobRunning() &&
                                 ((*city->districts.begin())->work & (kWorkLayout | kWorkVisuals)) == 0;
            if (frame.number < 40 || !laidOut || melees == 0)
                return InGame::Stay;
            Events::Unsubscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&MeleeListener::OnBegin));
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play, nullptr, listen));
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        Check(cityFound, "the first city never reached the landmark system");
        Check(districts == 1, "districts of the first city: " + std::to_string(districts));
        Check(districtPlot == (uint64_t{26} << 32 | 40u), "the centre district is not on the city's plot (40, 26)");
        // The melee beside the city was shown while the blocks were laid out.
        Check(LogLinesWith("Renderer.log",
                           {" World view events: listeners removed;", "SerialEvent::CombatVisBegin 1"}) > 0,
              "the melee was not shown");
        Check(LogLinesWith("Renderer.log", {" Landmarks art: 0 landmarks, 1 districts, 1 generators"}) > 0,
              "the base art's district and city generator were not read");
        const std::vector<std::string> renderer = ReadFileLines(Product() / "Logs" / "Renderer.log");
        uint32_t placed = 0;
        std::string layoutLines;
        for (const std::string& line : renderer)
        {
            const size_t at = line.find(" Landmark layout regenerated city blocks: ");
            if (at != std::string::npos)
                layoutLines += line.substr(at) + ";";
            unsigned cities = 0, blocks = 0, culled = 0;
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at,
                            " Landmark layout regenerated city blocks: %u cities, %u blocks placed, %u culled", &cities,
                            &blocks, &culled) == 3)
                placed = std::max(placed, blocks);
        }
        Check(placed > 0, "the first city's centre placed no city blocks:" + layoutLines);
        Finish(code, 0);
    });
}

// ---- UI input through the application.

TEST(AppScenario, AModalControlTakesThePointerFromTheApplication)
{
    SCENARIO({
        const int code = RunApplication(
            {"-AcceptEULA"}, AtMainMenu([](Vlq6App& app) {
                KilnUI::KilnUI_UIManager* ui = KilnUI::KilnUI_UIManager::GetGlobal();
                Check(ui != nullptr, "no UI manager");
                // A screen-sized modal that takes pointer moves and buttons, but no keys.
                KilnUI::ContextBase* blocker = KilnUI::ContextBase::Create();
                Check(blocker != nullptr, "no context");
                blocker->SetSizeVal(4096, 4096);
                blocker->SetConsumeMouseOver(true);
                blocker->SetConsumeMouseButton(true);
                ui->PushModal(blocker, false);
                auto move = HostEventOf<AppHost::HostEventMouseMove>(AppHost::HostEventType::MouseMove);
                move.x = 20;
                move.y = 20;
                Check(app.HandleEvent(move), "the modal did not take the move");
                auto button = HostEventOf<AppHost::HostEventMouseButton>(AppHost::HostEventType::MouseButton);
                button.action = 1;
                Check(app.HandleEvent(button), "the modal did not take the button");
                button.action = 2;
                app.HandleEvent(button);
                auto key = HostEventOf<AppHost::HostEventKeyDown>(AppHost::HostEventType::KeyDown);
                key.keyCode = AppHost::KEY_SHIFT;
                app.HandleEvent(key);
                Check(App::IsUIKeyDown(AppHost::KEY_SHIFT), "the key table missed Shift");
                auto up = HostEventOf<AppHost::HostEventKeyUp>(AppHost::HostEventType::KeyUp);
                up.keyCode = AppHost::KEY_SHIFT;
                app.HandleEvent(up);
                // The pop hides it at once and takes it off the stack at the next update.
                ui->PopModal(blocker);
                Check(blocker->IsHidden() && ui->GetPendingModalPopCount() == 1, "the pop is not pending");
                ui->PopAllInterrupts();
                blocker->DestroyControl();
                Check(ui->IsModalStackEmpty(), "the modal stack still holds the blocker");
            }));
        Finish(code, 0);
    });
}

// ---- The game-core UI manager's unit rules while the game view is the current view state.

namespace
{
// LensUpdateSelectedPosition and LensClear records as delivered, decoded at their byte
// offsets: {layer u8 @0, art u32 @4, kind u8 @8, three 32-bit values @12, @16, @20}.
struct SelectedPositionSeen
{
    uint8_t layer, kind;
    uint32_t art;
    int32_t values[3];
};
struct RulesSeen
{
    std::vector<SelectedPositionSeen> positions;
    std::vector<std::string> clears;
};
RulesSeen& RulesRecords()
{
    static RulesSeen seen;
    return seen;
}
void NoteSelectedPosition(void*, const void* payload)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    SelectedPositionSeen seen{};
    std::memcpy(&seen.layer, bytes, 1);
    std::memcpy(&seen.art, bytes + 4, 4);
    std::memcpy(&seen.kind, bytes + 8, 1);
    std::memcpy(seen.values, bytes + 12, 12);
    RulesRecords().positions.push_back(seen);
}
void NoteRulesClear(void*, const void* payload)
{
    const auto* clear = static_cast<const SerialEvent::LensClearData*>(payload);
    RulesRecords().clears.push_back(std::to_string(clear->m_uLayer) + " " + std::to_string(clear->m_uCount) + " " +
                                    std::to_string(clear->m_bWholeLayer));
}
int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}
// The records reach the manager's listeners at once (the game holds its game-core queue
// while its own update runs, so a posted record would wait for the game).
void RaiseUnitActivity(GameCore::ComponentRef unit, uint32_t activity, uint32_t operation)
{
    GameCoreEvent::UnitActivityChanged::Data payload{};
    auto* data = reinterpret_cast<uint8_t*>(&payload);
    std::memcpy(data + 8, &unit.playerId, 2);
    std::memcpy(data + 10, &unit.type, 2);
    std::memcpy(data + 12, &unit.id, 4);
    std::memcpy(data + 16, &activity, 4);
    std::memcpy(data + 20, &operation, 4);
    Events::Raise<GameCoreEvent::UnitActivityChanged>(payload);
}
void RaiseSimPosition(GameCore::ComponentRef unit, float x, float y, float z)
{
    SerialEvent::UnitSimPositionChanged::Data payload{};
    payload.m_Unit.m_sKey = unit.playerId;
    payload.m_Unit.m_usClass = static_cast<uint16_t>(unit.type);
    payload.m_Unit.m_iID = unit.id;
    payload.m_fX = x;
    payload.m_fY = y;
    payload.m_fZ = z;
    Events::Raise<SerialEvent::UnitSimPositionChanged>(payload);
}
void RaiseUnitSelection(int32_t unit, bool selected, int32_t x, int32_t y)
{
    SerialEvent::UnitSelectionChanged::Data payload{};
    payload.m_Unit.m_sKey = 0;
    payload.m_Unit.m_usClass = GameCore::kComponentUnit;
    payload.m_Unit.m_iID = unit;
    payload.m_bSelected = selected ? 1 : 0;
    payload.m_iX = x;
    payload.m_iY = y;
    Events::Raise<SerialEvent::UnitSelectionChanged>(payload);
}
} // namespace

// Rules A and C act only while the game view is current, so they run inside a game, on the
// sample's units 0 (the head) and 1 of the local player, neither ready to act. The records
// the rules post are checked once the next frames have delivered them.
TEST(AppScenario, GameCoreUIRulesFollowTheHeadUnitInTheGameView)
{
    SCENARIO({
        using App::GameCoreUIManager;
        // Phase 2 sets the rules off at the game's third frame, phase 3 reads their records three
        // frames on.
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            const GameCore::ComponentRef head{0, GameCore::kComponentUnit, 0};
            const GameCore::ComponentRef other{0, GameCore::kComponentUnit, 1};
            constexpr uint32_t kArt = 0x00C0FFEEu;
            constexpr uint32_t kWaitActivity = 0x490CC8E1u;
            constexpr uint32_t kWaitOperation = 0x1D60E778u;
            GameCoreUIManager* ui = GameCoreUIManager::GetInstance();
            if (!ui || frame.ofPhase < 3)
                return InGame::Stay;
            if (phase == 2)
            {
                auto* stats = static_cast<GameCoreSample::SampleStats*>(
                    GameCoreController::Get()->GetHeldContext()->Query(GameCoreSample::kSampleStatsId));
                Check(stats != nullptr, "the game is not the sample");
                Check(ui->IsSubscribed(), "the game view did not start the manager");
                if (!stats)
                    return InGame::Close;
                for (int32_t u = 0; u < 2; ++u)
                {
                    stats->unitX[0][u] = 5 + 2 * u;
                    stats->unitY[0][u] = 5;
                    stats->unitReady[0][u] = false;
                }
                ui->GetSelectedUnits().clear();
                ui->SelectUnit(head, false);
                const auto timerAfter = [ui](float before, const std::function<void()>& raise) {
                    ui->SetCycleAdvanceTimer(before);
                    raise();
                    return ui->GetCycleAdvanceTimer();
                };
                // Rule A: the head told to wait raises a short timer to 1.5 s; a ready head, an
                // idle timer or other activities keep it; another unit stops it.
                const struct
                {
                    const char* name;
                    GameCore::ComponentRef unit;
                    bool ready;
                    uint32_t activity;
                    float before, after;
                } ruleA[] = {{"head waits", head, false, kWaitActivity, 1.2f, 1.5f},
                             {"head waits, timer at 1.5", head, false, kWaitActivity, 1.5f, 1.5f},
                             {"head waits, timer idle", head, false, kWaitActivity, 0.0f, 0.0f},
                             {"head ready", head, true, kWaitActivity, 1.2f, 1.2f},
                             {"head, other activity", head, false, 0x1234u, 1.2f, 1.2f},
                             {"another unit", other, false, kWaitActivity, 1.2f, 0.0f}};
                for (const auto& c : ruleA)
                {
                    stats->unitReady[0][0] = c.ready;
                    const float after =
                        timerAfter(c.before, [&c] { RaiseUnitActivity(c.unit, c.activity, kWaitOperation); });
                    Check(after == c.after, std::string("rule A, ") + c.name + ": timer " + std::to_string(after));
                }
                stats->unitReady[0][0] = false;

                // Rule C: the head moved; a short timer becomes the default delay and the
                // selected position follows in world coordinates; another unit stops the timer.
                Events::Subscribe<SerialEvent::LensUpdateSelectedPosition>(
                    Events::ListenerDelegate(nullptr, &NoteSelectedPosition));
                Events::Subscribe<SerialEvent::LensClear>(Events::ListenerDelegate(nullptr, &NoteRulesClear));
                RulesRecords() = RulesSeen{};
                ui->SetSelectedUnitUIArt(kArt);
                float after = timerAfter(0.3f, [head] { RaiseSimPosition(head, 1.5f, -2.25f, 3.0f); });
                Check(after == ui->GetDefaultCycleAdvanceDelay() && after == 0.7f,
                      "rule C on the head: timer " + std::to_string(after));
                after = timerAfter(0.3f, [other] { RaiseSimPosition(other, 0.0f, 0.0f, 0.0f); });
                Check(after == 0.0f, "rule C on another unit: timer " + std::to_string(after));

                // Rule B: a unit's selection posts its hex; a deselection nothing.
                RaiseUnitSelection(1, true, 4, -6);
                RaiseUnitSelection(1, false, 8, 8);

                // Rule C without a head: the selection layer is cleared and the timer stops.
                ui->GetSelectedUnits().clear();
                after = timerAfter(0.4f, [head] { RaiseSimPosition(head, 0.0f, 0.0f, 0.0f); });
                Check(after == 0.0f, "rule C without a head: timer " + std::to_string(after));
                phase = 3;
                return InGame::Stay;
            }
            // The records posted above, delivered by the frames since; last, rule B on the head's
            // own selection (its record was delivered after the art was set).
            const RulesSeen& seen = RulesRecords();
            Check(seen.positions.size() == 3, "rules B and C posted " + std::to_string(seen.positions.size()));
            if (seen.positions.size() == 3)
            {
                const SelectedPositionSeen& world = seen.positions[0];
                Check(world.layer == 41 && world.art == kArt && world.kind == 1, "rule C's record header");
                Check(world.values[0] == FloatBits(1.5f) && world.values[1] == FloatBits(-2.25f) &&
                          world.values[2] == FloatBits(3.0f),
                      "rule C's world position");
                const SelectedPositionSeen& hex = seen.positions[1];
                Check(hex.layer == 41 && hex.art == kArt && hex.kind == 0 && hex.values[0] == 4 &&
                          hex.values[1] == -6 && hex.values[2] == 0,
                      "rule B's hex record");
                const SelectedPositionSeen& selected = seen.positions[2];
                Check(selected.kind == 0 && selected.values[0] == 5 && selected.values[1] == 5,
                      "rule B on the head's selection");
            }
            Check(seen.clears == std::vector<std::string>{"41 0 1"},
                  "rule C without a head cleared " + std::to_string(seen.clears.size()) + " times");
            Events::Unsubscribe<SerialEvent::LensUpdateSelectedPosition>(
                Events::ListenerDelegate(nullptr, &NoteSelectedPosition));
            Events::Unsubscribe<SerialEvent::LensClear>(Events::ListenerDelegate(nullptr, &NoteRulesClear));
            return InGame::Leave;
        };
        // Back in the menu the game view has stopped the manager.
        const auto atMenu = [](Vlq6App&) {
            GameCoreUIManager* ui = GameCoreUIManager::GetInstance();
            Check(ui && !ui->IsSubscribed(), "the manager still listens after the game view ended");
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play, atMenu));
        Finish(code, 0);
    });
}

// ---- Lens paths and highlights on the main road.

namespace
{
// What one map copy's render of an overlay recorded: its set's name, target and draws.
struct CapturedSet
{
    std::string name;
    uint16_t target = 0;
    size_t draws = 0;
};

// Stands in the overlay list for a world-view overlay, renders through it and keeps what the
// render recorded (the frame's streams are reset before a scenario step could read them).
class OverlayCapture final : public Overlay
{
public:
    explicit OverlayCapture(Overlay& real) : m_Real(real) {}
    const char* GetName() const override { return m_Real.GetName(); }
    Graphics::CommandStream* CreateCommandStream() override { return m_Real.CreateCommandStream(); }
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override { m_Real.ConfigureArt(collection); }
    uint32_t Render(const OverlayRenderContext& context) override
    {
        const uint32_t set = m_Real.Render(context);
        if (set == Graphics::kNoRecord || set >= context.stream->GetSetCount())
            return set;
        const Graphics::CommandSet& record = context.stream->GetSets()[set];
        CapturedSet captured{record.name ? record.name : "", record.surface.targets[0], 0};
        for (uint32_t r = record.surface.firstRange; r < record.surface.endRange; ++r)
            captured.draws += GraphicsTest::RecordedFrame::ReadRange(context.stream->GetRanges()[r]).draws.size();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Last = captured;
        return set;
    }
    CapturedSet Last()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Last;
    }

private:
    Overlay& m_Real;
    std::mutex m_Mutex;
    CapturedSet m_Last;
};

std::string OverlayArtElement(const std::string& name, const std::string& collection, const std::string& child)
{
    return "<Element><m_ChildCollections>" + ArtTest::CollectionXml(collection, child) +
           "</m_ChildCollections><m_Name text=\"" + name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
}
} // namespace

// A unit is selected and the UI posts its movement path and the movement highlight as the UI
// table does; the world view's overlays then draw the path's step markers, the selected
// position's marker and the highlight batch into the overlay target.
TEST(AppScenario, ASelectedUnitsPathAndHighlightAreDrawnIntoTheOverlayTarget)
{
    SCENARIO({
        Platform::StandInTrace::Enable();
        static OverlayCapture* highlightCapture = nullptr;
        static OverlayCapture* pathCapture = nullptr;
        static Overlay* kept[13] = {};
        // Phase 2 posts the path and the highlight at the game's third frame, phase 3 reads what
        // was drawn three frames on.
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            using App::GameCoreUIManager;
            WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
            GameCoreUIManager* ui = GameCoreUIManager::GetInstance();
            if (!ui || frame.ofPhase < 3)
                return InGame::Stay;
            const int32_t width = state.createInfo.mapWidth;
            if (phase == 2)
            {
                auto* stats = static_cast<GameCoreSample::SampleStats*>(
                    GameCoreController::Get()->GetHeldContext()->Query(GameCoreSample::kSampleStatsId));
                Check(stats != nullptr, "the game is not the sample");
                Check(width >= 8 && state.createInfo.mapHeight >= 6, "the map is too small for the path");
                Check(state.overlayList.GetCount() == 13, "the overlay list is not whole");
                if (!stats || width < 8 || state.overlayList.GetCount() != 13)
                    return InGame::Close;
                // The captures take the highlight's and the path's places in the list.
                highlightCapture = new OverlayCapture(state.hexHighlight);
                pathCapture = new OverlayCapture(state.pathOverlay);
                Overlay* list[13];
                for (uint32_t i = 0; i < 13; ++i)
                {
                    kept[i] = state.overlayList.Get(i);
                    list[i] = i == 0 ? highlightCapture : i == 3 ? pathCapture : kept[i];
                }
                state.overlayRenderer.Release();
                state.overlayList.Register(list, 13);
                state.overlayRenderer.Init(&state.overlayList, 8191, OverlayRenderer::kMaxViews);

                // The art: a turning step rectangle, a hexagon for the selection, a movement fill.
                PathOverlay::SetTextureResolver([](const AssetObjects::ValueSet&) -> uint16_t { return 4; });
                const std::string step = ArtTest::ElementXml(
                    "PathStep", "<Element class=\"AssetObjects::BoolValue\"><m_bValue>true</m_bValue>"
                                "<m_ParamName text=\"RotateToAlign\"/></Element>"
                                "<Element class=\"AssetObjects::Coord2DValue\"><m_x>20</m_x><m_y>8</m_y>"
                                "<m_ParamName text=\"RectDims\"/></Element>");
                const std::string hex = ArtTest::ElementXml(
                    "SelectedHex", "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"HEX_GEO\"/>"
                                   "<m_ParamName text=\"GeomType\"/></Element>");
                const std::string fill =
                    ArtTest::ElementXml("Fill", "<Element class=\"AssetObjects::IntValue\"><m_nValue>96</m_nValue>"
                                                "<m_ParamName text=\"FillColor_Alpha\"/></Element>");
                AssetObjects::ArtDefSet art;
                Check(
                    ArtTest::MergeDocuments(
                        {ArtTest::ArtDefDocument(
                            "Overlay", ArtTest::CollectionXml(
                                           "Overlays", OverlayArtElement("MovementPath", "Texture", step) +
                                                           OverlayArtElement("SelectionMarker", "Texture", hex) +
                                                           OverlayArtElement("MovementHexHighlight", "Filled", fill)))},
                        art),
                    "the overlay art did not read");
                state.overlayList.ConfigureCollection(art.FindCollection("Overlay", "Overlays"));

                // The head unit is selected; its selection posts its hex with the unit's marker.
                stats->unitX[0][0] = 5;
                stats->unitY[0][0] = 5;
                ui->GetSelectedUnits().clear();
                ui->SetSelectedUnitUIArt(Platform::HashString("SelectionMarker"));
                ui->SelectUnit(GameCore::ComponentRef{0, GameCore::kComponentUnit, 0}, false);
                RaiseUnitSelection(0, true, 5, 5);
                // Its path east and the movement highlight of the two plots ahead.
                const int32_t path[3] = {5 * width + 5, 5 * width + 6, 5 * width + 7};
                Check(ui->GetLensManager().IsEnabled(), "the lens manager is off in the game");
                ui->GetLensManager().SetLayerHexesPath(37, 0, path, 3, nullptr, 0, Platform::HashString("MovementPath"),
                                                       0);
                Check(Events::PostHexHighlight(Events::kMovementHighlightMode, true, path + 1, 2, width) == 1,
                      "the highlight was not posted");
                phase = 3;
                return InGame::Stay;
            }
            // The records were delivered and drawn by the frames since.
            const CapturedSet drawnPath = pathCapture->Last();
            const CapturedSet drawnHighlight = highlightCapture->Last();
            const uint16_t overlayTarget = WorldView_GetRenderTargets().primaryOverlay;
            Check(overlayTarget != 0, "no overlay target");
            Check(state.pathOverlay.GetCell(5, 5).size() == 1 && state.pathOverlay.GetCell(6, 5).size() == 1,
                  "the path's steps are not in the path overlay");
            Check(state.pathOverlay.GetSelected().size() == 1, "the selected position has no marker");
            Check(drawnPath.name == "PathOverlay" && drawnPath.target == overlayTarget,
                  "the path overlay drew '" + drawnPath.name + "' into " + std::to_string(drawnPath.target));
            Check(drawnPath.draws == 3, "path markers drawn: " + std::to_string(drawnPath.draws));
            Check(state.hexHighlight.GetCell(6, 5).size() == 1 && state.hexHighlight.GetCell(7, 5).size() == 1,
                  "the highlight is not in the hex highlight overlay");
            Check(drawnHighlight.name == "HexHighlightOverlay" && drawnHighlight.target == overlayTarget,
                  "the highlight drew '" + drawnHighlight.name + "' into " + std::to_string(drawnHighlight.target));
            Check(drawnHighlight.draws == 1, "highlight batches drawn: " + std::to_string(drawnHighlight.draws));
            state.overlayRenderer.Release();
            state.overlayList.Register(kept, 13);
            state.overlayRenderer.Init(&state.overlayList, 8191, OverlayRenderer::kMaxViews);
            PathOverlay::SetTextureResolver(nullptr);
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        // The overlays drawn here are real: none is traced as a stand-in.
        const std::vector<std::string> trace = Platform::StandInTrace::Take();
        for (const char* standIn :
             {"LensPathAreaOverlay", "HexHighlightOverlay", "HexGridOverlay", "OverlayEffectHolder"})
            Check(std::none_of(trace.begin(), trace.end(),
                               [standIn](const std::string& line) { return line.rfind(standIn, 0) == 0; }),
                  std::string(standIn) + " is traced as a stand-in");
        delete highlightCapture;
        delete pathCapture;
        Finish(code, 0);
    });
}

// ---- Telemetry on the main road.

namespace
{
// The online client's sends of the run, as the fake records them ("AnalyticsAdd <category> <name> ..."
// or "MyZephBusinessEvent <name> ..."), with the channel and the name only.
std::vector<std::string> TelemetrySends(const OmbrelLive::FakeOmbrelLive& fake)
{
    std::vector<std::string> sends;
    for (const std::string& call : fake.calls)
    {
        std::istringstream words(call);
        std::string channel, first, second;
        words >> channel >> first >> second;
        if (channel == "AnalyticsAdd")
            sends.push_back("analytics " + second);
        else if (channel == "MyZephBusinessEvent")
            sends.push_back("business " + first);
    }
    return sends;
}

// Start-up, the main menu, a new game of a few frames and back to the menu, then close.
Step ShortGame(const std::function<void()>& eachStep)
{
    const auto play = [](Vlq6App&, int&, GameFrame frame) { return frame.number < 5 ? InGame::Stay : InGame::Leave; };
    return PlayNewGame(play, nullptr, [eachStep](Vlq6App&, int) { eachStep(); });
}
} // namespace

// The records the program queues itself leave through a connected client, each once, on the
// channel the built-in rulesets give it (all of these go to analytics: listed with flags 4, or
// unlisted and sent with their own default flags 4 under the blacklisting default ruleset).
TEST(AppScenario, ProgramTelemetryReachesAConnectedClientOnItsChannel)
{
    SCENARIO({
        // The program-wide objects as the program's entry makes them (the telemetry queue among them).
        Vlq6App::RegisterStatics();
        OmbrelLive::FakeOmbrelLive::Install();
        const int code = RunApplication(GameRunArguments(), ShortGame([] {
                                            if (auto fake = OmbrelLive::FakeOmbrelLive::Latest())
                                                fake->connected = true;
                                        }));
        const auto fake = OmbrelLive::FakeOmbrelLive::Latest();
        Check(fake != nullptr, "the program made no online client");
        if (fake)
        {
            const std::vector<std::string> sends = TelemetrySends(*fake);
            for (const char* expected : {"analytics Timings", "analytics Graphics_DX12", "analytics GraphicsOptions",
                                         "analytics StartupGameTimings"})
                Check(std::count(sends.begin(), sends.end(), expected) > 0, std::string(expected) + " not sent");
            // Judged once: no record goes out twice (the timing records of one name differ in their values).
            std::vector<std::string> calls = fake->calls;
            std::sort(calls.begin(), calls.end());
            const auto repeated = std::adjacent_find(calls.begin(), calls.end(), [](const auto& a, const auto& b) {
                return a == b && (a.rfind("AnalyticsAdd", 0) == 0 || a.rfind("MyZephBusinessEvent", 0) == 0);
            });
            Check(repeated == calls.end(), "sent twice: " + (repeated == calls.end() ? "" : *repeated));
            // The game's own reports (the end of this game among them) are made for the business channel.
            Check(std::none_of(sends.begin(), sends.end(),
                               [](const std::string& send) {
                                   return send.rfind("business ", 0) == 0 && send != "business GameEnd" &&
                                          send.find("Progression") == std::string::npos;
                               }),
                  "a program record went to the business channel");
        }
        OmbrelLive::FakeOmbrelLive::Uninstall();
        Finish(code, 0);
    });
}

// With the product's null client nothing is published: the records of start-up stay queued.
// (Start-up and the menu only: the game's load is the costly part and adds nothing here.)
TEST(AppScenario, ProgramTelemetryWaitsInTheQueueWithTheNullClient)
{
    SCENARIO({
        // Subscribed from the start, but only a flush (which the null client never asks for)
        // hands it records.
        Vlq6App::RegisterStatics();
        TelemetryTest::Capture::Get().Clear();
        const int code =
            RunApplication(GameRunArguments(), AtMainMenu([](Vlq6App&) {
                               std::vector<std::string> waiting;
                               for (const Telemetry::EventRecord& record : TelemetryTest::Capture::Get().Records())
                                   waiting.push_back(record.eventName);
                               for (const char* name : {"Timings", "Graphics_DX12"})
                                   Check(std::count(waiting.begin(), waiting.end(), name) > 0,
                                         std::string(name) + " was not waiting in the queue");
                           }));
        Check(OmbrelLive::FakeOmbrelLive::Latest() == nullptr, "a fake client was made");
        Finish(code, 0);
    });
}

namespace
{
// What a set-up screen would have chosen: a person and a computer, each with its names and a
// difficulty (type indices the sample names "TYPE_n"), speed, size, script and rules.
void ConfigureTwoPlayerGame()
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const char* const aurevants[] = {"AUREVANT_NORTH", "AUREVANT_SOUTH"};
    const char* const leaders[] = {"LEADER_NORTH", "LEADER_SOUTH"};
    for (int slot = 0; slot < 2; ++slot)
    {
        PlayerConfiguration* player = configuration->GetPlayer(slot);
        player->SetSlotStatus(slot == 0 ? SS_TAKEN : SS_COMPUTER);
        player->SetLeaderTypeName(leaders[slot]);
        player->SetHandicapTypeID(40 + static_cast<uint32_t>(slot));
        player->GetMap()->SetString(ConfigKey::AUREVANT_TYPE_NAME, aurevants[slot]);
        player->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID,
                                  GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ"));
    }
    configuration->SetGameSpeedType(50);
    configuration->SetHandicapType(40);
    configuration->SetGameMode(ConfigKey::SINGLEPLAYER);
    configuration->GetMapConfiguration().SetMapSize(60);
    configuration->GetMapConfiguration().SetScript(u"Continents.lua");
    configuration->GetGameMap()->SetString(ConfigKey::RULESET, "RULESET_STANDARD");
}
} // namespace

// A game reported as a whole: a new game's start records, the first turn, progression at the
// turns the default ruleset lets through, a plain single-player save and a victory, each
// record leaving once through a connected client on the channel it was made for.
TEST(AppScenario, GameTelemetryReportsAGameFromStartToVictory)
{
    SCENARIO({
        static SerialResults results;
        Vlq6App::RegisterStatics();
        OmbrelLive::FakeOmbrelLive::Install();
        const auto connect = [](Vlq6App& app, int phase) {
            if (auto fake = OmbrelLive::FakeOmbrelLive::Latest())
                fake->connected = true;
            if (phase == 0 && Current(app) == "menu")
                ConfigureTwoPlayerGame();
        };
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            switch (phase)
            {
            case 2:
                if (frame.number < 5)
                    return InGame::Stay;
                {
                    // The first turn ends (the sample's local city has a production queue).
                    GameCoreEvent::TurnEnd::Data turnEnd;
                    const int32_t turn = 1;
                    std::memcpy(reinterpret_cast<uint8_t*>(&turnEnd) + 4, &turn, sizeof turn);
                    GameCoreEventQueue::Posted<GameCoreEvent::TurnEnd> posted(g_EventSystemGameCore.CurrentQueue(),
                                                                              turnEnd);
                    GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> begun(g_EventSystemGameCore.CurrentQueue(),
                                                                               GameCoreEvent::TurnBegin::Data());
                }
                Events::Subscribe<SerialEvent::SaveComplete, &SerialResults::OnSaved>(&results);
                {
                    SaveRequest request;
                    request.m_iType = SAVE_TYPE_SINGLE_PLAYER;
                    request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
                    Check(GameCoreSerializer::RequestSave(u"Telemetry", request, nullptr), "save refused");
                }
                phase = 3;
                return InGame::Stay;
            case 3:
                if (results.saved < 0)
                    return InGame::Stay;
                {
                    GameCoreEvent::PlayerVictory::Data victory;
                    const int32_t fields[2] = {0, 3};
                    std::memcpy(reinterpret_cast<uint8_t*>(&victory) + 4, fields, sizeof fields);
                    GameCoreEventQueue::Posted<GameCoreEvent::PlayerVictory> posted(
                        g_EventSystemGameCore.CurrentQueue(), victory);
                }
                phase = 4;
                return InGame::Stay;
            default:
                return frame.ofPhase < 3 ? InGame::Stay : InGame::Leave;
            }
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play, nullptr, connect));
        const auto fake = OmbrelLive::FakeOmbrelLive::Latest();
        Check(fake != nullptr, "the program made no online client");
        if (fake)
        {
            std::vector<std::string> game;
            for (const std::string& send : TelemetrySends(*fake))
            {
                for (const char* name : {"GameStart", "FirstTurn", "Progression", "GameEnd", "Tutorial"})
                    if (send.find(name) != std::string::npos)
                    {
                        game.push_back(send);
                        break;
                    }
            }
            std::string text;
            for (const std::string& send : game)
                text += send + "; ";
            Check(game == std::vector<std::string>{"business GameStartPlayers", "business GameStartPlayers",
                                                   "business GameStart", "analytics FirstTurn",
                                                   "business SaveGameProgression", "business AISaveGameProgression",
                                                   "business GameEnd", "business GameEndProgression",
                                                   "business AIGameEndProgression"},
                  "the game's records: " + text);
        }
        OmbrelLive::FakeOmbrelLive::Uninstall();
        Finish(code, 0);
    });
}

namespace
{
// The combat-first game played with frames of that many seconds, to the combat's end.
void PlayTheCombatFirstGame(double frameStep)
{
    SCENARIO({
        const fs::path fixtures = fs::path(AUREVANT_SOURCE_DIR) / "Src" / "App" / "Tests" / "Fixtures";
        setenv("AUREVANT_SAMPLE_MESSAGES", (fixtures / "combat_first_messages.txt").c_str(), 1);
        setenv("AUREVANT_SAMPLE_OBSERVER", "0", 1);
        g_frameStepSeconds = frameStep;
        static int ends = 0;
        static int framesToTheEnd = 0;
        struct EndListener
        {
            static void OnEnd(const void*) { ++ends; }
        };
        const auto play = [](Vlq6App&, int& phase, GameFrame frame) {
            if (phase == 2)
            {
                Events::Subscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&EndListener::OnEnd));
                phase = 3;
                return InGame::Stay;
            }
            // Closed at the first frame after the combat's end.
            framesToTheEnd = frame.ofPhase;
            if (ends == 0 && frame.ofPhase < 300)
                return InGame::Stay;
            Events::Unsubscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&EndListener::OnEnd));
            return InGame::Close;
        };
        const int code = RunApplication(GameRunArguments({"-autoscript", (fixtures / "combat_vis_log.lua").string()}),
                                        PlayNewGame(play));
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        unsetenv("AUREVANT_SAMPLE_OBSERVER");
        g_frameStepSeconds = 0.0;
        Check(ends == 1, std::to_string(ends) + " combat ends after " + std::to_string(framesToTheEnd) + " frames");
        // The defender's four members each fall to a shot of the bowmen: four shots, each shown,
        // each aimed at a hit location of the defender's body model.
        const fs::path logs = Product() / "Logs";
        const std::string check = "python3 '" + std::string(AUREVANT_SOURCE_DIR) +
                                  "/Data/Headless/check_combat_log.py' '" + (logs / "Combat.log").string() +
                                  "' --combats 1 --shots 4 --shown 4 --aimed 4 1>&2";
        Check(std::system(check.c_str()) == 0, "the combat's shots:\n" + FileText(logs / "Combat.log"));
        const std::string automation = FileText(logs / "Automation.log");
        const std::string begin = "Events.CombatVisBegin 0:1:1 1:1:0", end = "Events.CombatVisEnd 0:1:1 1:1:0";
        const size_t begun = automation.find(begin), ended = automation.find(end);
        Check(begun != std::string::npos && ended != std::string::npos && begun < ended &&
                  automation.find(end, ended + 1) == std::string::npos,
              "the script's combat lines:\n" + automation);
        Finish(code, 0);
    });
}
} // namespace

// The headless run's ranged attack, with the combat first: its bowmen shoot through the real
// participants, and each shot's model is added to the effects and its impact sent before the
// combat ends ("Combat.log": the checker scripts/run uses), which the scene tells as it posts
// "CombatVisEnd", the script's last line ("Automation.log"), as the run ends right after it.
// The clock steps at least the longest frame a combat scene takes each frame, so the combat's
// ten seconds play in some fifty frames. In frames of 1.5 s the models play a whole one-second
// attack in one step, its "FIRE" among the triggers they passed: the shot still leaves.
TEST(AppScenario, TheCombatsShotsShowTheirModelAndImpactBeforeItEnds)
{
    for (const double frameStep : {0.2, 1.5})
    {
        SCOPED_TRACE("frames of " + std::to_string(frameStep) + " s");
        PlayTheCombatFirstGame(frameStep);
    }
}

// The run ends while a new game is still loading: its job sets the world view up, with the
// effects' particle definitions, which lie in the art's effect packages. The job ends before
// the world view is shut down, so nothing of it is set up again after and nothing holds the
// definitions when the art goes (the sanitizers see the old order's use after free at exit).
TEST(AppScenario, TheRunEndsWhileAGameLoadsAndTheWorldViewGoesBeforeTheArt)
{
    SCENARIO({
        static bool loading = false;
        const int code = RunApplication(GameRunArguments(), [](Vlq6App& app, uint64_t) {
            if (!loading)
            {
                if (Current(app) == "menu")
                {
                    QueueSequenceResult(2, 0);
                    loading = true;
                }
                return false;
            }
            if (Current(app) != "load")
                return false;
            AppHost::RequestQuit(0);
            return true;
        });
        Check(loading, "no game was started");
        Check(!WorldView_IsLoaded() && !WorldView_IsCreated(), "the world view outlives the run");
        Finish(code, 0);
    });
}

// ---- The strategic view in a played game.

namespace
{
// The count the strategic view's first-frame line in "Renderer.log" gives a pass; -1 without it.
int64_t FirstFramePassCount(const std::string& pass)
{
    for (const std::string& line : ReadFileLines(Product() / "Logs" / "Renderer.log"))
    {
        if (line.find("Strategic view: the game's first frame recorded ") == std::string::npos)
            continue;
        const std::string name = "\"" + pass + "\" ";
        const size_t at = line.find(name);
        return at == std::string::npos ? -1 : std::strtoll(line.c_str() + at + name.size(), nullptr, 10);
    }
    return -1;
}
// The colours the run tree's strategic-view art gives the sample's terrains (the terrain-type
// textures cmake/AurevantRunTree.cmake writes).
struct StrategicColour
{
    const char* terrain;
    uint8_t rgb[3];
};
constexpr StrategicColour kStrategicColours[] = {
    {"TERRAIN_GRASS", {0x6e, 0xaa, 0x46}},        {"TERRAIN_PLAINS", {0x6e, 0xaa, 0x46}},
    {"TERRAIN_GRASS_UPLAND", {0xa0, 0x96, 0x5a}}, {"TERRAIN_GRASS_PEAK", {0x8c, 0x8c, 0x8c}},
    {"TERRAIN_COAST", {0x50, 0xaa, 0xdc}},        {"TERRAIN_OCEAN", {0x1e, 0x3c, 0x96}},
};

// The pixel of the plot's centre through a view-projection in a width x height frame; false
// when it lies off the frame.
// The pixel of a point of the map, inside the frame's edges.
bool StrategicPointPixel(const ZhqMatrixRow& viewProjection, float wx, float wy, uint32_t width, uint32_t height,
                         uint32_t& px, uint32_t& py)
{
    const ZhqVector4 clip = viewProjection.mRow0 * wx + viewProjection.mRow1 * wy + viewProjection.mRow3;
    if (!(clip.w > 0.0f))
        return false;
    const float sx = (clip.x / clip.w * 0.5f + 0.5f) * float(width);
    const float sy = (0.5f - clip.y / clip.w * 0.5f) * float(height);
    if (!(sx >= 2.0f && sy >= 2.0f && sx < float(width) - 2.0f && sy < float(height) - 2.0f))
        return false;
    px = uint32_t(sx);
    py = uint32_t(sy);
    return true;
}

// The marker colour of the run tree's units ("UnitEntries" of StrategicView.artdef).
constexpr const char* kUnitMarker = "60 100 220";

// An expectation line for each seen unit's marker in the frame of that role.
std::string SeenUnitMarkers(const char* role, const ZhqMatrixRow& viewProjection, uint32_t width, uint32_t height)
{
    std::string lines;
    for (const StrategicView::SpriteRecord& unit :
         StrategicView_GetState().GetSprites().List(StrategicView::kListUnit).Records())
    {
        uint32_t px = 0, py = 0;
        if (unit.Active() &&
            StrategicPointPixel(viewProjection, unit.placement.mRow3.x, unit.placement.mRow3.y, width, height, px, py))
            lines += std::string("unit ") + role + " " + std::to_string(px) + " " + std::to_string(py) + " " +
                     kUnitMarker + "\n";
    }
    return lines;
}

bool StrategicPlotPixel(const ZhqMatrixRow& viewProjection, const ZhqMatrixRow& hexToWorld, int32_t x, int32_t y,
                        uint32_t width, uint32_t height, uint32_t& px, uint32_t& py)
{
    const ZhqMatrixRow centre = StrategicView::StrategicView_PlotCentre(x, y, hexToWorld);
    return StrategicPointPixel(viewProjection, centre.mRow3.x, centre.mRow3.y, width, height, px, py);
}
} // namespace

// The console's "worldview" flips a played game to the strategic view, whose map the load filled
// from the run tree's art: every plot the game reports revealed lies in cells that hold its
// terrain's texture, a blend and blend corners, and the view's first frame records terrain
// rows, water, the overlay and the fog. Its presented frames show the map flat: at the centre
// of every revealed plot the colour of its terrain (Fixtures/check_strategic_frames.py), where
// the 3D view's frames before and after the flip show other pixels; a plot the game hides again
// leaves the next frames there. The coasts show along the edges between water and land plots in
// their bank and water colours.
TEST(AppScenario, TheStrategicViewShowsTheRevealedPlotsFlatInTheirTerrainColours)
{
    if (std::system("python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with Pillow reads the frames";
    const std::string frames = "/tmp/aurevant6-strategic-frames-" + std::to_string(getpid());
    SCENARIO({
        static uint32_t revealed = 0, drawable = 0;
        static std::string undrawn, expected, misframed;
        // Pixels under a city's or unit's marker; the unit moved while the view is shown, from
        // its pixel to its new plot.
        static std::vector<std::pair<uint32_t, uint32_t>> marked;
        static uint64_t movedUnit = 0; // player 0's unit 0 has key 0
        static bool unitChosen = false;
        static std::pair<uint32_t, uint32_t> unitFrom{0, 0};
        static std::pair<int32_t, int32_t> unitTo{-1, -1};
        // The strategic view's renders so far: each frame either draws it with the flat map's
        // framing or the 3D view with the game camera's (a perspective one).
        static uint32_t flatRenders = 0;
        // Armed, the switch back runs inside the next frame's tick, after that frame's camera was
        // set, as a line of the console's script does.
        static App::GameViewState* switchBack = nullptr;
        StrategicView_SetCallObserver([](const char* entry) {
            flatRenders += std::strcmp(entry, "Render") == 0;
            if (switchBack && std::strcmp(entry, "Update") == 0)
            {
                UIEvent::UIE_DebugConsoleInputData record;
                KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, "worldview");
                std::exchange(switchBack, nullptr)->ExecuteConsoleCommand(&record);
            }
        });
        const auto play = [](Vlq6App& app, int&, GameFrame frame) {
            const int gameFrames = frame.number;
            static uint32_t rendersBefore = 0;
            static std::pair<int32_t, int32_t> hidden{-1, -1};
            App::GameViewState& view = *app.GetGameViewState();
            const ZhqMatrixRow& framing = view.GetRenderView().viewProjection;
            const bool orthographic =
                std::fabs(framing.mRow0.w) + std::fabs(framing.mRow1.w) + std::fabs(framing.mRow2.w) < 1e-6f;
            if ((flatRenders != rendersBefore) != orthographic && misframed.size() < 200)
                misframed +=
                    " " + std::to_string(gameFrames) + (orthographic ? " (3D, flat framing)" : " (flat, 3D camera)");
            rendersBefore = flatRenders;
            const auto console = [&view](const char* line) {
                UIEvent::UIE_DebugConsoleInputData record;
                KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, line);
                view.ExecuteConsoleCommand(&record);
            };
            const std::string presented = std::to_string(D3D12Test::GetPresentImageCount());
            switch (gameFrames)
            {
            case 40: // the sample's messages have revealed the plots round the map's centre by then
                expected += "frame world " + presented + "\n";
                console("worldview");
                Check(view.GetRenderViewSelection() == App::GameViewState::kStrategicView, "no strategic view");
                break;
            case 44:
            {
                expected += "frame strategic " + presented + "\n";
                // The coasts in StrategicView.artdef's colours: the bank, then the water, each
                // visible and revealed.
                expected += "coast bank 200 184 140 150 138 105\ncoast water 96 140 180 72 105 135\n";
                // Never-seen plots under the full fog's parchment (FOWConfig.artdef's package).
                expected += "parchment 216 200 160\n";
                // The fog's decorations over it (FOWConfig.artdef's "FullFogDecoSets": the compass
                // rose and the sea monster) and the compass lines from the roses.
                expected += "decoration 140 110 70\ndecoration 90 120 100\ndecoration 110 80 50\n";
                // The overlay's hex grid (StrategicView.artdef's "HexGridColor") along the plots' edges.
                expected += "grid 40 32 24\n";
                StrategicView::StrategicViewCellGrid& grid = StrategicView_GetState().GetGrid();
                const ZhqMatrixRow viewProjection = view.GetRenderView().viewProjection;
                const ZhqMatrixRow hexToWorld = view.GetWorldGrid().hexToWorld;
                const std::unique_ptr<WorldViewTypeCatalog> types = WorldView_GetHost().AcquireGameplayTypes();
                constexpr int32_t kTerrainKind = 2;
                const uint32_t width = Graphics::Renderer::GetBackBufferWidth();
                const uint32_t height = Graphics::Renderer::GetBackBufferHeight();
                // Each city the game reports, seen, under its marker (StrategicView.artdef's
                // "CityEntries") at its plot's centre.
                for (const StrategicView::SpriteRecord& city :
                     StrategicView_GetState().GetSprites().List(StrategicView::kListCity).Records())
                {
                    uint32_t px = 0, py = 0;
                    if (city.state != 0 && city.shown != 0 &&
                        StrategicPointPixel(viewProjection, city.placement.mRow3.x, city.placement.mRow3.y, width,
                                            height, px, py))
                        expected += "city " + std::to_string(px) + " " + std::to_string(py) + " 200 40 60\n";
                    if (city.state != 0 && city.shown != 0)
                        marked.push_back({px, py});
                }
                // Each unit the game reports, seen, under its marker ("UnitEntries"); the first
                // is moved to another plot while the view is shown.
                expected += SeenUnitMarkers("strategic", viewProjection, width, height);
                for (const StrategicView::SpriteRecord& unit :
                     StrategicView_GetState().GetSprites().List(StrategicView::kListUnit).Records())
                {
                    uint32_t px = 0, py = 0;
                    if (unit.Active() && StrategicPointPixel(viewProjection, unit.placement.mRow3.x,
                                                             unit.placement.mRow3.y, width, height, px, py))
                    {
                        marked.push_back({px, py});
                        if (!unitChosen)
                        {
                            unitChosen = true;
                            movedUnit = unit.key;
                            unitFrom = {px, py};
                        }
                    }
                }
                for (int32_t y = 0; y < StrategicView_GetState().GetMapHeight(); ++y)
                    for (int32_t x = 0; x < StrategicView_GetState().GetMapWidth(); ++x)
                    {
                        const int32_t visibility = WorldView_GetHost().GetPlotVisibility(x, y);
                        if (visibility == 0)
                        {
                            uint32_t px = 0, py = 0;
                            if (StrategicPlotPixel(viewProjection, hexToWorld, x, y, width, height, px, py))
                                expected += "fog " + std::to_string(x) + " " + std::to_string(y) + " " +
                                            std::to_string(px) + " " + std::to_string(py) + "\n";
                            continue;
                        }
                        ++revealed;
                        // The plot's south corner cell: slot 2 is the plot itself.
                        const StrategicView::StrategicViewCell& cell = *grid.GetCell(x + (y & 1), y);
                        const bool textured = cell.m_pVisibleSprite[2] && cell.m_pVisibleSprite[2]->texture != 2 &&
                                              cell.m_pRevealedSprite[2] && cell.m_pRevealedSprite[2]->texture != 2;
                        if (textured && cell.m_fRevealed[2] > 0.0f && StrategicView::StrategicView_IsDrawnCell(cell))
                            ++drawable;
                        else if (undrawn.size() < 200)
                            undrawn += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                        // The terrain the game reports for the plot, by its name in the game's catalogue.
                        WorldViewPlotInfo plot;
                        const char* terrain = WorldView_GetHost().GetPlotInfo(x, y, plot) && types
                                                  ? types->GetTypeName(kTerrainKind, plot.terrain)
                                                  : nullptr;
                        const StrategicColour* colour = nullptr;
                        for (const StrategicColour& c : kStrategicColours)
                            if (terrain && std::strcmp(terrain, c.terrain) == 0)
                                colour = &c;
                        uint32_t px = 0, py = 0;
                        if (!colour || !StrategicPlotPixel(viewProjection, hexToWorld, x, y, width, height, px, py))
                            continue;
                        // A road or railway the game built over a plot's east edge runs from the
                        // plot's centre to that edge's middle: the quarter of the way to the next
                        // plot's centre shows its route art (StrategicView.artdef's "Routes"). Over
                        // a route plot's centre no terrain colour is expected.
                        constexpr uint32_t kEastEdgeRoutes = 0x1Fu;
                        const uint32_t routes = grid.GetPlotRoutes(StrategicView::MakePlotKey(x, y));
                        uint32_t ex = 0, ey = 0;
                        if ((routes & kEastEdgeRoutes) != 0 &&
                            StrategicPlotPixel(viewProjection, hexToWorld, x + 1, y, width, height, ex, ey))
                            expected +=
                                "road " + std::to_string(x) + " " + std::to_string(y) + " " +
                                std::to_string(int(std::lround(float(px) + 0.25f * (float(ex) - float(px))))) + " " +
                                std::to_string(int(std::lround(float(py) + 0.25f * (float(ey) - float(py))))) + "\n";
                        // The hex grid runs along the plot's east edge toward a revealed plot:
                        // at its middle, unless a route of the plot crosses it there.
                        if (routes == 0 && WorldView_GetHost().GetPlotVisibility(x + 1, y) != 0 &&
                            StrategicPlotPixel(viewProjection, hexToWorld, x + 1, y, width, height, ex, ey))
                            expected += "edge " + std::to_string(int(std::lround((float(px) + float(ex)) / 2))) + " " +
                                        std::to_string(int(std::lround((float(py) + float(ey)) / 2))) + "\n";
                        // A cliff the game reports on an edge of the plot toward a revealed plot
                        // runs along that edge on the plot's side (StrategicView.artdef's
                        // "Cliffs"): somewhere on the last fifth of the way from its centre to
                        // the edge's middle. Plots on a route or under a marker are left out.
                        const uint32_t cliffs = grid.GetPlotCliffs(StrategicView::MakePlotKey(x, y));
                        const bool underMarker = std::find(marked.begin(), marked.end(),
                                                           std::pair<uint32_t, uint32_t>{px, py}) != marked.end();
                        for (int32_t d = 0; d < 6 && routes == 0 && !underMarker; ++d)
                        {
                            const HexMath::OffsetPoint n = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, d, x, y);
                            uint32_t nx = 0, ny = 0;
                            if ((cliffs >> d & 1u) == 0 ||
                                WorldView_GetHost().GetPlotVisibility(int32_t(n.x), int32_t(n.y)) == 0 ||
                                !StrategicPlotPixel(viewProjection, hexToWorld, int32_t(n.x), int32_t(n.y), width,
                                                    height, nx, ny))
                                continue;
                            const auto along = [&](float t) {
                                return std::to_string(int(std::lround(float(px) + t * (float(nx) - float(px))))) + " " +
                                       std::to_string(int(std::lround(float(py) + t * (float(ny) - float(py)))));
                            };
                            expected += "cliff " + std::to_string(x) + " " + std::to_string(y) + " " + along(0.4f) +
                                        " " + along(0.5f) + "\n";
                        }
                        // A river along one of the plot's own edges (east, south-east,
                        // south-west), between two revealed plots: the middle of that edge
                        // (unless a road crosses it there) and most of the way to each of its two
                        // corners, where the edge meets the two plots both share; none where a
                        // cliff runs over it.
                        const auto cliffed = [&grid](int64_t cx, int64_t cy) {
                            return grid.GetPlotCliffs(StrategicView::MakePlotKey(int32_t(cx), int32_t(cy))) != 0;
                        };
                        const uint32_t rivers = grid.GetPlotRivers(StrategicView::MakePlotKey(x, y));
                        // The directions round a plot, counter-clockwise from east; the plots
                        // at an edge's corners lie in the directions either side of it.
                        constexpr int32_t kRound[6] = {HexMath::kEast, HexMath::kNorthEast, HexMath::kNorthWest,
                                                       HexMath::kWest, HexMath::kSouthWest, HexMath::kSouthEast};
                        for (const int32_t at : {0, 4, 5})
                        {
                            const int32_t d = kRound[at];
                            const HexMath::OffsetPoint n = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, d, x, y);
                            uint32_t nx = 0, ny = 0;
                            if ((rivers >> d & 1u) == 0 || cliffed(x, y) || cliffed(n.x, n.y) ||
                                WorldView_GetHost().GetPlotVisibility(int32_t(n.x), int32_t(n.y)) == 0 ||
                                !StrategicPlotPixel(viewProjection, hexToWorld, int32_t(n.x), int32_t(n.y), width,
                                                    height, nx, ny))
                                continue;
                            const int32_t opposite = kRound[(at + 3) % 6];
                            const bool crossed =
                                (routes >> (5 * d) & 0x1Fu) != 0 ||
                                (grid.GetPlotRoutes(StrategicView::MakePlotKey(int32_t(n.x), int32_t(n.y))) >>
                                     (5 * opposite) &
                                 0x1Fu) != 0;
                            const float mx = (float(px) + float(nx)) / 2, my = (float(py) + float(ny)) / 2;
                            if (!crossed)
                                expected += "river " + std::to_string(x) + " " + std::to_string(y) + " " +
                                            std::to_string(int(std::lround(mx))) + " " +
                                            std::to_string(int(std::lround(my))) + "\n";
                            for (const int32_t side : {(at + 1) % 6, (at + 5) % 6})
                            {
                                const HexMath::OffsetPoint c =
                                    HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, kRound[side], x, y);
                                uint32_t cx = 0, cy = 0;
                                if (cliffed(c.x, c.y) || !StrategicPlotPixel(viewProjection, hexToWorld, int32_t(c.x),
                                                                             int32_t(c.y), width, height, cx, cy))
                                    continue;
                                const float kx = (float(px) + float(nx) + float(cx)) / 3;
                                const float ky = (float(py) + float(ny) + float(cy)) / 3;
                                expected += "river " + std::to_string(x) + " " + std::to_string(y) + " " +
                                            std::to_string(int(std::lround(mx + 0.7f * (kx - mx)))) + " " +
                                            std::to_string(int(std::lround(my + 0.7f * (ky - my)))) + "\n";
                            }
                        }
                        if (routes != 0)
                            continue;
                        // The game hides the first visible plot again, and the moved unit goes
                        // to the first other revealed one; neither under a marker.
                        const bool free = std::find(marked.begin(), marked.end(),
                                                    std::pair<uint32_t, uint32_t>{px, py}) == marked.end();
                        const bool hide = hidden.first < 0 && visibility == 2 && free;
                        if (hide)
                            hidden = {x, y};
                        else if (unitTo.first < 0 && free)
                            unitTo = {x, y};
                        char line[96];
                        std::snprintf(line, sizeof line, "plot %d %d %u %u %u %u %u %d\n", x, y, px, py, colour->rgb[0],
                                      colour->rgb[1], colour->rgb[2], hide ? 0 : 1);
                        expected += line;
                    }
                if (hidden.first >= 0)
                {
                    GameCoreEvent::PlotVisibilityChanged::Data data{};
                    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 8, &hidden.first, 4);
                    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 12, &hidden.second, 4);
                    GameCoreEventQueue::Posted<GameCoreEvent::PlotVisibilityChanged> posted(
                        g_EventSystemGameCore.CurrentQueue(), data);
                }
                Check(unitChosen && unitTo.first >= 0, "no seen unit and free plot to move it to");
                if (unitChosen && unitTo.first >= 0)
                {
                    GameCoreEvent::UnitTeleported::Data data{};
                    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 8, &movedUnit, 8);
                    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 16, &unitTo.first, 4);
                    std::memcpy(reinterpret_cast<uint8_t*>(&data) + 20, &unitTo.second, 4);
                    GameCoreEventQueue::Posted<GameCoreEvent::UnitTeleported> posted(
                        g_EventSystemGameCore.CurrentQueue(), data);
                }
                break;
            }
            }
            // The game publishes the hidden plot once its library is idle: the frames wait for the
            // view to take it, however many that takes.
            static int hiddenAt = 0;
            if (gameFrames > 44 && hiddenAt == 0 && hidden.first >= 0 &&
                StrategicView_GetState().GetGrid().GetPlotVisibility(
                    StrategicView::MakePlotKey(hidden.first, hidden.second)) == 0)
                hiddenAt = gameFrames;
            if (hiddenAt != 0 && gameFrames == hiddenAt + 3)
            {
                expected += "frame hidden " + presented + "\n";
                // The moved unit's marker, where the view now has it, and not where it stood.
                const uint32_t width = Graphics::Renderer::GetBackBufferWidth();
                const uint32_t height = Graphics::Renderer::GetBackBufferHeight();
                expected += SeenUnitMarkers("hidden", view.GetRenderView().viewProjection, width, height);
                expected += "unitleft hidden " + std::to_string(unitFrom.first) + " " +
                            std::to_string(unitFrom.second) + " " + kUnitMarker + "\n";
                // A script's reference map over the flat map: a plain picture, half seen.
                const std::string picture = "/tmp/aurevant6-strategic-reference-" + std::to_string(getpid()) + ".png";
                const std::string write = "python3 -c \"from PIL import Image; Image.new('RGBA', (4, 4), (200, 0, 200, "
                                          "255)).save('" +
                                          picture + "')\"";
                Check(std::system(write.c_str()) == 0, "no reference picture written");
                Check(StrategicView_ReferenceMapSet(std::u16string(picture.begin(), picture.end()).c_str()),
                      "the reference map refused its picture");
                StrategicView_ReferenceMapSetAlpha(0.5f);
                std::remove(picture.c_str());
            }
            if (hiddenAt != 0 && gameFrames == hiddenAt + 6)
            {
                expected += "frame reference " + presented + "\nreference 200 0 200 50\n";
                StrategicView_ReferenceMapClear();
                switchBack = &view;
            }
            if (hiddenAt != 0 && gameFrames == hiddenAt + 10)
            {
                expected += "frame again " + presented + "\n";
                return InGame::Leave;
            }
            if (gameFrames > 44 + 600)
            {
                Check(false, "the hidden plot never left the strategic view's grid");
                return InGame::Leave;
            }
            return InGame::Stay;
        };
        setenv("AUREVANT_SAMPLE_MESSAGES",
               (std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt").c_str(), 1);
        setenv("AUREVANT_SAMPLE_OBSERVER", "0", 1);
        fs::remove_all(frames);
        fs::create_directories(frames);
        setenv("AUREVANT_PRESENT_PNG", frames.c_str(), 1);
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        StrategicView_SetCallObserver(nullptr);
        Check(misframed.empty(), "frames drawn with the other view's camera, at game frames" + misframed);
        Check(revealed >= 20, "plots revealed: " + std::to_string(revealed));
        Check(drawable == revealed, "revealed plots without drawn art:" + undrawn);
        for (const char* pass : {"Fog", "TerrainRow", "Strategic View Water", "Strategic View Overlay",
                                 "Strategic View Routes", "Strategic View Clutter"})
            Check(FirstFramePassCount(pass) > 0,
                  std::string(pass) + " in the first frame: " + std::to_string(FirstFramePassCount(pass)));
        // The load filled every plot: no terrain refused it.
        Check(LogLinesWith("StrategicView.log", {"Strategic view: terrain "}) == 0, "a terrain refused the load");
        // Every package entry the art names was loaded before the consumers read it.
        Check(LogLinesWith("ArtDef.log", {"StrategicView.artdef", "which no loaded package holds"}) == 0,
              "StrategicView.artdef names entries no loaded package holds");
        const fs::path expectedFile = fs::path(frames) / "strategic-frames.txt";
        std::ofstream(expectedFile) << expected;
        const fs::path check = fs::path(frames) / "check.txt";
        const std::string command = "python3 '" + std::string(AUREVANT_SOURCE_DIR) +
                                    "/Src/App/Tests/Fixtures/check_strategic_frames.py' '" + frames + "' '" +
                                    expectedFile.string() + "' > '" + check.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::string checked = FileText(check);
        std::replace(checked.begin(), checked.end(), '\n', ';');
        Check(status == 0, "the frames: " + checked);
        if (g_failures.empty())
            fs::remove_all(frames);
        Finish(code, 0);
    });
}

namespace
{
// The plot the in-game UI's Lua logged its first-city anchor over; false before that line.
bool AnchoredPlot(int32_t& x, int32_t& y)
{
    for (const std::string& line : ReadFileLines(Product() / "Logs" / "Lua.log"))
    {
        const size_t at = line.find("World anchor: the first city's label over plot ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "World anchor: the first city's label over plot %d,%d", &x, &y) == 2)
            return true;
    }
    return false;
}

// A screenshot as the player gets it: uncompressed 32-bit TGA, rows from the top, BGRA.
struct ShotPixels
{
    uint32_t width = 0, height = 0;
    std::string bytes;
    bool Read(const fs::path& path)
    {
        bytes = FileText(path);
        if (bytes.size() < 18 || bytes[2] != 2 || uint8_t(bytes[16]) != 32)
            return false;
        width = uint8_t(bytes[12]) | uint32_t(uint8_t(bytes[13])) << 8;
        height = uint8_t(bytes[14]) | uint32_t(uint8_t(bytes[15])) << 8;
        return bytes.size() >= 18 + uint8_t(bytes[0]) + size_t(width) * height * 4;
    }
    // R, G, B of pixel (x, y); black off the picture.
    std::array<int, 3> At(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height))
            return {0, 0, 0};
        const size_t at = 18 + uint8_t(bytes[0]) + (size_t(y) * width + size_t(x)) * 4;
        return {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])};
    }
};

// The plate's colour and place in InGame.xml: 72 x 16 UI pixels, its top left at (-36, -44)
// from the anchor.
constexpr std::array<int, 3> kPlateColour = {150, 30, 120};
constexpr int kPlateLeft = -36, kPlateTop = -44, kPlateWidth = 72, kPlateHeight = 16;

bool NearColour(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
}
} // namespace

// The in-game UI puts a plate with a label over the first city's plot (Data/Assets/UI/InGame):
// a screenshot of the game view (the presented frame's copy) shows the plate's colour at its
// corners and the label's light text inside it, placed over the plot's centre projected
// through the frame's camera. The UI's resolution (the render options') differs from the
// window's, as the scenarios' window is 1280 x 720: the UI is scaled onto the frame.
TEST(AppScenario, TheFirstCitysWorldAnchorShowsItsPlateOverThePlotInTheGameView)
{
    SCENARIO({
        setenv("AUREVANT_SAMPLE_MESSAGES",
               (fs::path(AUREVANT_SOURCE_DIR) / "Data" / "Headless" / "game_messages.txt").c_str(), 1);
        static std::string seen;
        static uint32_t px = 0, py = 0;
        const auto play = [](Vlq6App& app, int& phase, GameFrame frame) {
            static int shotFrame = 0;
            const fs::path shot = Product() / "Screenshots" / "Anchor.tga";
            if (phase == 2)
            {
                int32_t x = 0, y = 0;
                if (!AnchoredPlot(x, y))
                {
                    if (frame.number < 600)
                        return InGame::Stay;
                    seen = "no first city's anchor in Lua.log";
                    return InGame::Leave;
                }
                App::GameViewState& view = *app.GetGameViewState();
                const ZhqMatrixRow centre =
                    StrategicView::StrategicView_PlotCentre(x, y, view.GetWorldGrid().hexToWorld);
                if (!StrategicPointPixel(view.GetRenderView().viewProjection, centre.mRow3.x, centre.mRow3.y,
                                         Graphics::Renderer::GetBackBufferWidth(),
                                         Graphics::Renderer::GetBackBufferHeight(), px, py))
                {
                    seen = "the first city's plot is off the frame";
                    return InGame::Leave;
                }
                RequestScreenshot(u"Anchor");
                shotFrame = frame.number;
                phase = 3;
                return InGame::Stay;
            }
            if (!fs::exists(shot))
            {
                if (frame.number - shotFrame < 10)
                    return InGame::Stay;
                seen = "no screenshot";
                return InGame::Leave;
            }
            ShotPixels pixels;
            if (!pixels.Read(shot) || pixels.width != Graphics::Renderer::GetBackBufferWidth() ||
                pixels.height != Graphics::Renderer::GetBackBufferHeight())
            {
                seen = "the screenshot is not the presented frame's size";
                return InGame::Leave;
            }
            // UI pixels to the frame's.
            const App::RenderTargetBlock& ui = app.GetRenderTargets();
            const double sx = double(pixels.width) / ui.width, sy = double(pixels.height) / ui.height;
            const auto framePixel = [&](int ux, int uy) {
                return pixels.At(int64_t(px + ux * sx), int64_t(py + uy * sy));
            };
            // Two UI pixels in from each corner: clear of the edges' rounding.
            for (const int ux : {kPlateLeft + 2, kPlateLeft + kPlateWidth - 3})
                for (const int uy : {kPlateTop + 2, kPlateTop + kPlateHeight - 3})
                {
                    const std::array<int, 3> c = framePixel(ux, uy);
                    if (!NearColour(c, kPlateColour))
                        seen += " plate corner (" + std::to_string(ux) + ", " + std::to_string(uy) + ") is " +
                                std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + ";";
                }
            uint32_t text = 0;
            for (int uy = kPlateTop; uy < kPlateTop + kPlateHeight; ++uy)
                for (int ux = kPlateLeft + 8; ux < kPlateLeft + kPlateWidth - 8; ++ux)
                {
                    const std::array<int, 3> c = framePixel(ux, uy);
                    text += c[0] > 180 && c[1] > 180 && c[2] > 180;
                }
            if (text < 10)
                seen += " the label's text: " + std::to_string(text) + " light pixels on the plate;";
            // Not the plate's colour everywhere: just above it lies the world.
            if (NearColour(framePixel(0, kPlateTop - 4), kPlateColour))
                seen += " the plate's colour above the plate;";
            if (seen.empty())
                seen = "ok";
            return InGame::Leave;
        };
        const int code = RunApplication(GameRunArguments(), PlayNewGame(play));
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        Check(seen == "ok", "the first city's anchor in the screenshot at (" + std::to_string(px) + ", " +
                                std::to_string(py) + "):" + seen);
        Finish(code, 0);
    });
}
