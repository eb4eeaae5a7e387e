// The "Options" library over the application's option stores, called from a context of the
// script system with its whole installation; files go to a temporary documents folder.
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Input/DefaultBindings.h"
#include "App/Options/AppOptions.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Libraries/LuaOptionsLibrary.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "D3D12/D3D12Test.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace OptionsLibraryTests
{
struct OptionEvents
{
    // Holds the option set's number and the entry's name, in delivery order. The tests expect 1
    // for app options, 2 for audio, 3 for graphics and 5 for user options.
    std::vector<std::pair<uint32_t, std::string>> changed;
    int reverted = 0;
    int saved = 0;
    int reset = 0;
    void OnChanged(const void* payload)
    {
        // The payload arrives untyped, so this handler must be subscribed to OptionChanged only.
        // The name is copied into a std::string, and the record stays valid once the payload is
        // gone.
        const auto* data = static_cast<const LocalMachineEvent::OptionChangedData*>(payload);
        changed.emplace_back(data->m_uOptionSet, data->m_Name.c_str());
    }
    void OnReverted(const void*) { ++reverted; }
    void OnSaved(const void*) { ++saved; }
    void OnReset(const void*) { ++reset; }
};

// Every test gets a fresh application, script system and event recorder, so option values and
// event counts never carry over from one test to the next. Within one test they do, and many
// tables below rely on it.
class OptionsLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_documentsFolder = std::make_unique<ScriptTestSupport::TempDocuments>("options-lib");
        m_documents = m_documentsFolder->Path();
        // A failed ASSERT in SetUp makes the framework skip the test body but still run TearDown,
        // so TearDown has to cope with members that were never filled.
        ASSERT_FALSE(m_documents.empty());
        m_folder = m_documents + "/My Games/Aurevant VI";
        std::filesystem::create_directories(m_folder);

        LocalMachineEventSystem::RegisterEvents();
        // The subscriptions keep the address of m_events. It is a fixture member and therefore
        // outlives the event systems, which TearDown destroys.
        Events::Subscribe<LocalMachineEvent::OptionChanged, &OptionEvents::OnChanged>(&m_events);
        Events::Subscribe<LocalMachineEvent::OptionsReverted, &OptionEvents::OnReverted>(&m_events);
        Events::Subscribe<LocalMachineEvent::OptionsSaved, &OptionEvents::OnSaved>(&m_events);
        Events::Subscribe<LocalMachineEvent::OptionsReset, &OptionEvents::OnReset>(&m_events);
        Platform::StandInTrace::Enable();

        m_pApp = std::make_unique<App::Vlq6App>();
        const std::u16string documents = Platform::Utf8ToUtf16(m_documents);
        // The comparison is strict because copy() writes no terminator: at least one element of
        // the fixed buffer must remain after the text.
        ASSERT_LT(documents.size(), std::size(m_pApp->m_machine.documentsFolder));
        documents.copy(m_pApp->m_machine.documentsFolder, documents.size());
        App::RegisterAppOptions(m_pApp->GetAppOptions(), nullptr);
        AudioOptions::DeclareEntries(m_pApp->GetSoundOptions());
        GraphicsOptions().Register(&m_pApp->GetGraphicsOptions());
        // An entry of the tests' own whose default, "warm", differs from the value set later, so
        // that reading the value and reading the default can be told apart.
        m_pApp->GetGraphicsOptions().AddString("Test", "Palette", "warm", "");
        AppHost::Config& user = m_pApp->GetUserOptions();
        user.AddString("Test", "Motto", "", "");
        user.AddInt("Test", m_longName.c_str(), 0, "");

        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        // The context is owned here, while the system that made it is ended through the static
        // Delete(). The context must therefore be released first, as TearDown does.
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    // Takes things down roughly in reverse: the script context before its system, then the
    // application, then the process-wide state. The temporary folder goes last, after the
    // application that was pointed at it.
    void TearDown() override
    {
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        m_pApp.reset();
        Platform::StandInTrace::Disable();
        Events::DestroySystems();
        Graphics::ReleaseAdaptersAndDevices();
        D3D12Test::ResetOutputs();
        // Undoes the node count that one test forces. It runs after every test, so the override
        // cannot leak even if that test stops early.
        Graphics::Renderer::OutputTest::SetNodeCount(-1);
        m_documentsFolder.reset();
    }

    // "<number of results>:<first result>", or "error: <message>" when the call raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        // The helper first() counts the results with select('#') and cuts them to one with the
        // parentheses. A call that returns 1024 gives n = 1, v = 1024 and "1:1024"; one that
        // returns nothing gives "0:nil", and one that returns a single nil gives "1:nil". When
        // pcall fails, the message sits in n, not v.
        const std::string code = "local function first(...) return select('#', ...), (...) end "
                                 "local ok, n, v = pcall(function() return first(" +
                                 call +
                                 ") end) "
                                 "if ok then r = n .. ':' .. tostring(v) else r = 'error: ' .. tostring(n) end";
        // A chunk that does not run never assigns the global r, which would still hold the
        // previous call's text. Returning here keeps that stale text from passing as this call's
        // result.
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "run failed";
        // Taken only once the chunk has finished, to cover the direct use of the Lua stack below.
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null. The text is copied before the pop, since Lua may free the
        // string once it leaves the stack.
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    // Library calls only post their events; the handlers run here. Call it before checking
    // m_events, and also before clearing it, or older events will be counted later.
    void Publish() { EventSystem_LocalMachine::Publish(); }

    std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the bytes unchanged, so the text can be edited and written back
        // without altering anything else. A file that cannot be opened reads as empty text.
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::unique_ptr<ScriptTestSupport::TempDocuments> m_documentsFolder;
    std::string m_documents, m_folder;
    // Longer than the name an option event carries: the event is expected to show 127 of these 200
    // characters.
    const std::string m_longName = std::string(200, 'n');
    OptionEvents m_events;
    std::unique_ptr<App::Vlq6App> m_pApp;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

// The rows run in order against one application, so each read shows what the sets before it left
// behind.
TEST_F(OptionsLibraryTest, EntriesAreReadAndSetByTypeWithOneEventPerChange)
{
    const std::string longName = "Options.SetUserOption('Test', '" + m_longName + "', 4)";
    // A record the graphics options' store never gives: the set below derives the settings again.
    GraphicsOptions marker;
    // The value is reported as the current render settings and must be gone at the end of the
    // table, where the 'Palette' row is the only graphics set.
    marker.leaderQuality = -7;
    RenderGlobals::ReportSettings(marker);
    const struct
    {
        std::string call;
        std::string expected;
    } cases[] = {
        {"Options.GetAppOption('Video', 'RenderWidth')", "1:1024"},
        {"Options.SetAppOption('Video', 'PlayIntroVideo', false)", "0:nil"},
        {"Options.GetAppOption('Video', 'PlayIntroVideo')", "1:0"},
        {"Options.SetAppOption('Video', 'PlayIntroVideo', true)", "0:nil"},
        {"Options.GetAppOption('Video', 'PlayIntroVideo')", "1:1"},
        {"Options.SetAppOption('Video', 'RenderWidth', 2.7)", "0:nil"},
        {"Options.GetAppOption('Video', 'RenderWidth')", "1:2"},
        {"Options.SetAppOption('Video', 'RenderWidth', 0/0)", "0:nil"},
        {"Options.GetAppOption('Video', 'RenderWidth')", "1:0"},
        // Trailing blanks do not name another entry; the section does not select it.
        {"Options.GetAppOption('Other', 'RenderHeight ')", "1:768"},
        {"Options.GetAppOption('Video', 'NoSuchEntry')", "0:nil"},
        {"Options.GetUserOption('Test', 'Motto')", "1:nil"},
        {"Options.SetUserOption('Test', 'Motto', 'steady')", "0:nil"},
        {"Options.GetUserOption('Test', 'Motto')", "1:steady"},
        {"Options.SetGraphicsOption('Test', 'Palette', 'cold')", "0:nil"},
        {"Options.GetGraphicsOption('Test', 'Palette')", "1:cold"},
        {"Options.GetGraphicsDefault('Test', 'Palette')", "1:warm"},
        {"Options.GetAudioOption('Sound', 'Music Volume')", "1:100"},
        {longName, "0:nil"},
    };
    // The rows also pin the conversions: false and true are stored as 0 and 1, 2.7 is cut to 2,
    // and 0/0, which is not a number, becomes 0.
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    Publish();
    // One event per successful set: 4 app, 1 user, 1 graphics, 1 with the long name.
    ASSERT_EQ(m_events.changed.size(), 7u);
    // Events keep the order of the calls. The four app sets take indexes 0 to 3, so the user set
    // 'Motto' is at 4, the graphics set at 5 and the long name at 6.
    EXPECT_EQ(m_events.changed[0], std::make_pair(1u, std::string("PlayIntroVideo")));
    EXPECT_EQ(m_events.changed[4], std::make_pair(5u, std::string("Motto")));
    EXPECT_EQ(m_events.changed[5], std::make_pair(3u, std::string("Palette")));
    // Only the name in the event is cut. The set itself succeeded with all 200 characters, the
    // name under which the entry was registered.
    EXPECT_EQ(m_events.changed[6], std::make_pair(5u, std::string(127, 'n')));
    EXPECT_NE(RenderGlobals::GetSettings().leaderQuality, -7) << "the graphics set applied the options";

    // Refusals leave the entry alone and post nothing.
    m_events.changed.clear();
    // Acceptance depends on the entry's type. A boolean is fine for 'PlayIntroVideo' above but
    // refused for 'UIUpscale', which holds fractions such as 0.5.
    const struct
    {
        const char* call;
        const char* message;
    } refusals[] = {
        {"Options.SetAppOption('Video', 'UIUpscale', true)", "Invalid argument type."},
        {"Options.SetAppOption('Video', 'RenderWidth', 'wide')", "Invalid argument type."},
        {"Options.SetAppOption('Video', 'RenderWidth')", "Invalid argument type."},
        {"Options.SetUserOption('Test', 'Motto', 3)", "Invalid argument type."},
        {"Options.SetAppOption('Video', 'Nothing', 1)", "[Video] Nothing is not a registered option."},
        {"Options.SetAudioOption('Sound', 'Music Volume', 5)", "bad argument #4"},
    };
    for (const auto& refusal : refusals)
    {
        const std::string result = Call(refusal.call);
        // rfind with position 0 tests for a prefix. The message is then searched for anywhere in
        // the text, because Lua may put a chunk position in front of it.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << refusal.call << " -> " << result;
        EXPECT_NE(result.find(refusal.message), std::string::npos) << refusal.call << " -> " << result;
    }
    EXPECT_EQ(Call("Options.GetAppOption('Video', 'UIUpscale')"), "1:0");
    // The 0 is what the 0/0 row left, so neither 'wide' nor the missing value changed it.
    EXPECT_EQ(Call("Options.GetAppOption('Video', 'RenderWidth')"), "1:0");
    EXPECT_EQ(Call("Options.GetUserOption('Test', 'Motto')"), "1:steady");
    Publish();
    EXPECT_TRUE(m_events.changed.empty());
}

// A graphics option set derives the renderer's settings again: a performance profile sets the
// detail options it covers, and with the profile at -1 the detail options stand as set.
TEST_F(OptionsLibraryTest, SettingAGraphicsOptionDerivesTheRenderSettingsFromTheProfiles)
{
    // The order of the rows matters. While profile 4 is active, setting 'EnableShadows' to 0 has
    // no effect, and going to -1 afterwards still shows shadows on: the profile has overwritten
    // the stored detail option rather than merely hidden it. Only a set made after the -1 row
    // sticks.
    const struct
    {
        const char* call;
        bool shadows, bloom;
        int32_t reflections;
    } cases[] = {
        {"Options.SetGraphicsOption('Video', 'PerformanceImpact', 0)", false, false, 0},
        {"Options.SetGraphicsOption('Video', 'PerformanceImpact', 4)", true, true, 4},
        // The profile decides while it is set.
        {"Options.SetGraphicsOption('Shadows', 'EnableShadows', 0)", true, true, 4},
        {"Options.SetGraphicsOption('Video', 'PerformanceImpact', -1)", true, true, 4},
        {"Options.SetGraphicsOption('Shadows', 'EnableShadows', 0)", false, true, 4},
        {"Options.SetGraphicsOption('General', 'SSReflectPasses', 1)", false, true, 1},
    };
    for (const auto& c : cases)
    {
        // Stops at the first failure, because later rows build on the profile set by earlier ones.
        ASSERT_EQ(Call(c.call), "0:nil") << c.call;
        const GraphicsOptions& settings = RenderGlobals::GetSettings();
        EXPECT_EQ(settings.shadowsEnabled, c.shadows) << c.call;
        EXPECT_EQ(settings.bloomEnabled, c.bloom) << c.call;
        EXPECT_EQ(settings.ssReflectPasses, c.reflections) << c.call;
    }
}

TEST_F(OptionsLibraryTest, SaveRevertAndResetGoThroughTheFiles)
{
    const std::string appPath = m_folder + "/AppOptions.txt";
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'RenderWidth', 1280)"), "0:nil");
    // Category 1 is the app options, so this writes AppOptions.txt.
    EXPECT_EQ(Call("Options.SaveOptions(1)"), "0:nil");
    // An outside reader of the file sees the value.
    const std::string reader = "python3 -c \"import sys\nfor line in open(sys.argv[1], encoding='latin-1'):\n"
                               " parts = line.split()\n"
                               " if parts and parts[0] == 'RenderWidth': print(parts[1])\" '" +
                               appPath + "'";
    // The child process splits each line on blanks and prints the second field of the line that
    // starts with RenderWidth. This checks the file's layout without using the application's own
    // parser.
    FILE* python = popen(reader.c_str(), "r");
    ASSERT_NE(python, nullptr);
    char value[32] = {};
    ASSERT_NE(std::fgets(value, sizeof(value), python), nullptr);
    // pclose waits for the child and returns its exit status, so a script error fails here even if
    // some output was printed.
    EXPECT_EQ(pclose(python), 0);
    EXPECT_EQ(std::string(value), "1280\n");

    // A hand edit is read back by a revert of that category.
    std::string text = ReadFile(appPath);
    const size_t at = text.find("1280");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 4, "1600");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the revert below reads it.
    std::ofstream(appPath, std::ios::binary) << text;
    EXPECT_EQ(Call("Options.RevertOptions(1)"), "0:nil");
    EXPECT_EQ(Call("Options.GetAppOption('Video', 'RenderWidth')"), "1:1600");

    // Category 4 and numbers that are no category do nothing.
    Publish();
    // Starts the counts from zero after the Publish above has drained the events of the earlier
    // save and revert.
    m_events = OptionEvents();
    for (const char* call :
         {"Options.RevertOptions(4)", "Options.RevertOptions(7)", "Options.SaveOptions(4)", "Options.SaveOptions(-1)"})
        EXPECT_EQ(Call(call), "0:nil") << call;
    EXPECT_EQ(Call("Options.RevertOptions()"), "0:nil");
    Publish();
    // Comes from the call without an argument alone: it reverts all categories yet posts a single
    // event, and the four calls in the loop post none.
    EXPECT_EQ(m_events.reverted, 1);
    EXPECT_EQ(m_events.saved, 0);

    // Reset keeps the render size, full screen and UI scale, and resets the rest.
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'RenderHeight', 900)"), "0:nil");
    // The values set here differ from the defaults, so that after the reset a kept entry can be
    // told from a restored one.
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'FullScreen', 2)"), "0:nil");
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'UIUpscale', 0.5)"), "0:nil");
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'PlayIntroVideo', 0)"), "0:nil");
    EXPECT_EQ(Call("Options.SetUserOption('Test', 'Motto', 'calm')"), "0:nil");
    const std::string keys = m_folder + "/InputSettings.json";
    App::SetupInputBindings(m_pApp->GetInputBindings(), Platform::Utf8ToUtf16(m_folder));
    // The key file has to exist first; otherwise its absence after the reset would prove nothing.
    ASSERT_TRUE(m_pApp->GetInputBindings().Save());
    ASSERT_TRUE(std::filesystem::exists(keys));
    EXPECT_EQ(Call("Options.ResetOptions()"), "0:nil");
    EXPECT_FALSE(std::filesystem::exists(keys));
    // A full save after the reset must not bring the key file back. The reset leaves the bindings
    // with saving suppressed, which is checked further down.
    EXPECT_EQ(Call("Options.SaveOptions()"), "0:nil");
    EXPECT_FALSE(std::filesystem::exists(keys));
    const struct
    {
        const char* call;
        const char* expected;
    } afterReset[] = {
        {"Options.GetAppOption('Video', 'RenderWidth')", "1:1600"},
        {"Options.GetAppOption('Video', 'RenderHeight')", "1:900"},
        {"Options.GetAppOption('Video', 'FullScreen')", "1:2"},
        {"Options.GetAppOption('Video', 'UIUpscale')", "1:0.5"},
        {"Options.GetAppOption('Video', 'PlayIntroVideo')", "1:1"},
        {"Options.GetUserOption('Test', 'Motto')", "1:nil"},
    };
    // The width of 1600 is the hand-edited value, kept through both the revert and the reset,
    // while 'PlayIntroVideo' goes from 0 back to 1.
    for (const auto& entry : afterReset)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    EXPECT_TRUE(m_pApp->GetInputBindings().IsSaveSuppressed());

    // One of the four at -1: all four go back to their defaults.
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'RenderHeight', -1)"), "0:nil");
    // The height of -1 spoils the whole group: the width returns from 1600 to 1024 and full screen
    // from 2 to 1, although both held usable values.
    EXPECT_EQ(Call("Options.ResetOptions()"), "0:nil");
    EXPECT_EQ(Call("Options.GetAppOption('Video', 'RenderWidth')"), "1:1024");
    EXPECT_EQ(Call("Options.GetAppOption('Video', 'FullScreen')"), "1:1");
    Publish();
    EXPECT_EQ(m_events.reset, 2);
    // The single save event belongs to SaveOptions() after the first reset. The earlier
    // SaveOptions(1) was counted before the recorder was cleared.
    EXPECT_EQ(m_events.saved, 1);
}

// The parts run in sequence: audio on, audio off, no adapter open, then two simulated outputs. The
// checks on render size rely on the defaults still being in place.
TEST_F(OptionsLibraryTest, AudioDisplayAndMachineFacts)
{
    AudioAppTest::Start();
    AudioOptions::MarkAudioSetUp();
    // Drops what starting the audio recorded, so the next Take holds only the three calls below.
    Platform::StandInTrace::Take();
    // An unknown audio name is ignored without an error, unlike an unknown app option. In the next
    // two calls the last argument decides about storing: with 1 the volume is applied and stored,
    // with 0 it is only applied.
    EXPECT_EQ(Call("Options.SetAudioOption('Sound', 'Bells', 5, 0)"), "0:nil");
    EXPECT_EQ(Call("Options.SetAudioOption('Sound', 'Master Volume', 40, 1)"), "0:nil");
    EXPECT_EQ(Call("Options.SetAudioOption('Sound', 'Music Volume', 30, 0)"), "0:nil");
    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    const std::string master = "LLAudio SetRTPCValue " + AudioJournalTrace::Id("GAMEMASTER_BUS_VOLUME") + " 40";
    const std::string music = "LLAudio SetRTPCValue " + AudioJournalTrace::Id("MASTER_MUSIC_BUS_VOLUME") + " 30";
    EXPECT_EQ(trace, (std::vector<std::string>{master, music}));
    EXPECT_EQ(AudioOptions::GetRemembered().master, 40) << "the focus handling restores it";
    EXPECT_EQ(Call("Options.GetAudioOption('Sound', 'Master Volume')"), "1:40");
    // Still 100, although the trace shows that 30 reached the audio engine: the call with 0 left
    // the option itself alone.
    EXPECT_EQ(Call("Options.GetAudioOption('Sound', 'Music Volume')"), "1:100");
    Publish();
    // Only the stored change is announced. Neither the unknown name nor the volume that was merely
    // applied posts an event.
    ASSERT_EQ(m_events.changed.size(), 1u);
    EXPECT_EQ(m_events.changed[0], std::make_pair(2u, std::string("Master Volume")));
    AudioAppTest::Stop();
    // Audio off: no id, nothing set.
    Platform::StandInTrace::Take();
    EXPECT_EQ(Call("Options.SetAudioOption('Sound', 'Master Volume', 10, 0)"), "0:nil");
    EXPECT_TRUE(Platform::StandInTrace::Take().empty());
    EXPECT_EQ(LLAudio::GetIDFromString("GAMEMASTER_BUS_VOLUME"), LLAudio::kInvalidId);

    // The modes of format 28 of the open adapter's outputs, from 1024x768 up.
    const char* modes = "(function() local t = {} for _, m in ipairs(Options.GetAvailableDisplayModes()) do "
                        "t[#t + 1] = m.Width .. 'x' .. m.Height .. '@' .. m.RefreshRate end "
                        "return table.concat(t, ' ') end)()";
    EXPECT_EQ(Call(modes), "1:") << "no adapter open";
    // The refresh rate is a fraction in DXGI; a denominator of 1 makes it whole hertz.
    auto mode = [](UINT width, UINT height, UINT hertz, DXGI_FORMAT format) {
        return DXGI_MODE_DESC{
            width, height, {hertz, 1}, format, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_UNSPECIFIED};
    };
    // Of the first output's three modes, 800x600 is too small and 2560x1440 has another format, so
    // only 1024x768 may be listed. The second output adds 1920x1080 at 144.
    D3D12Test::OutputSetup outputs[2] = {
        {u"First",
         {mode(800, 600, 60, DXGI_FORMAT_R8G8B8A8_UNORM), mode(1024, 768, 60, DXGI_FORMAT_R8G8B8A8_UNORM),
          mode(2560, 1440, 60, DXGI_FORMAT_B8G8R8A8_UNORM)}},
        {u"Second", {mode(1920, 1080, 144, DXGI_FORMAT_R8G8B8A8_UNORM)}}};
    D3D12Test::SetOutputs(outputs, 2);
    // The simulated outputs must be in place before the device information is cached, and the
    // cache must be filled before adapters are selected.
    Graphics::CacheAllDeviceInfo();
    ASSERT_TRUE(Graphics::SelectAdaptersAndDevices({{0, -1}, {1, 1}}));
    EXPECT_EQ(Call(modes), "1:1024x768@60 1920x1080@144");
    EXPECT_EQ(Call("Options.IsUIUpscaleAllowed()"), "1:0");
    // At the default size of 1024x768 the upscale was just refused. Raising both dimensions to
    // 2048x1536 is what turns the answer to 1.
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'RenderWidth', 2048)"), "0:nil");
    EXPECT_EQ(Call("Options.SetAppOption('Video', 'RenderHeight', 1536)"), "0:nil");
    EXPECT_EQ(Call("Options.IsUIUpscaleAllowed()"), "1:1");
    EXPECT_EQ(Call("Options.IsMultiNodeGPU()"), "1:0");
    Graphics::Renderer::OutputTest::SetNodeCount(2);
    EXPECT_EQ(Call("Options.IsMultiNodeGPU()"), "1:1");
    EXPECT_EQ(Call("Options.IsAppInMainMenuState()"), "1:0");
    EXPECT_EQ(Call("type(Options.GetAvailableDisplayAdapters())"), "1:table");
    // The display width is read from the application's machine record at the time of the call, so
    // changing the field is enough.
    m_pApp->m_machine.screenWidth = 2560;
    EXPECT_EQ(Call("Options.GetDisplayWidth()"), "1:2560");
}

// Covers the length limit and the category numbers of the path builder directly, then checks which
// files a full save creates.
TEST_F(OptionsLibraryTest, PathsThatDoNotFitLeaveTheFilesAlone)
{
    // Documents folder + file name past 2,047 characters would name another file once cut.
    std::u16string path;
    const std::u16string deep = u"/tmp/" + std::u16string(2100, u'd');
    EXPECT_FALSE(LuaOptionsLibrary::BuildOptionPath(deep.c_str(), 1, path));
    EXPECT_TRUE(path.empty());
    // "/AppOptions.txt" has 15 characters, so a folder of 2032 gives a path of exactly 2047, the
    // longest accepted. One more character in the folder must be refused.
    const std::u16string edge(2047 - 15, u'e');
    EXPECT_TRUE(LuaOptionsLibrary::BuildOptionPath(edge.c_str(), 1, path));
    EXPECT_EQ(path.size(), 2047u);
    EXPECT_FALSE(LuaOptionsLibrary::BuildOptionPath((edge + u"e").c_str(), 1, path));
    EXPECT_TRUE(LuaOptionsLibrary::BuildOptionPath(u"/d", 5, path));
    EXPECT_EQ(path, u"/d/UserOptions.txt");
    // The sum is 7, which is no category, so no path is built however short the folder is.
    EXPECT_FALSE(LuaOptionsLibrary::BuildOptionPath(u"/d", 4 + 3, path));

    // The library's saves and reverts land in the application's documents folder only.
    EXPECT_EQ(Call("Options.SaveOptions()"), "0:nil");
    for (const char* name : {"AppOptions.txt", "SoundOpts.txt", "GraphicsOptions.txt", "UserOptions.txt"})
        EXPECT_TRUE(std::filesystem::exists(m_folder + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/Keymap.txt"));
    Publish();
    // One save event covers the whole call, not one for each of the four files written.
    EXPECT_EQ(m_events.saved, 1);
}

// The script system outlives the application here, so the library has to cope with finding none at
// the time of each call.
TEST_F(OptionsLibraryTest, WithoutTheApplicationNothingIsTouched)
{
    // TearDown resets this pointer again, which does nothing on an empty unique_ptr.
    m_pApp.reset();
    for (const char* call :
         {"Options.GetAppOption('Video', 'RenderWidth')", "Options.GetDisplayWidth()",
          "Options.SetAppOption('Video', 'RenderWidth', 5)", "Options.SaveOptions()", "Options.ResetOptions()"})
    {
        const std::string result = Call(call);
        // Only the count is compared: each of these calls must return no values at all, and raise
        // no error.
        EXPECT_EQ(result.rfind("0:", 0), 0u) << call << " -> " << result;
    }
    // This query differs from the others: without an application it still returns a value, 0.
    EXPECT_EQ(Call("Options.IsAppInMainMenuState()"), "1:0");
}
} // namespace OptionsLibraryTests
