// The application's filler of ApplicationServices: there exactly while the application is,
// and each member answers what the application or tool call it replaces answers, whichever
// view state is current.
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/StartupState.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The inner block is the application's whole lifetime: its destructor runs at the closing brace,
// so the same call can be checked before, during and after. The pointer must return to null, or
// later callers would reach a destroyed application.
TEST(ApplicationServicesLocal, InstalledExactlyWhileTheApplicationLives)
{
    // This also requires that no earlier test in the process left an application installed.
    EXPECT_EQ(App::ApplicationServices::Get(), nullptr);
    {
        App::Vlq6App app;
        EXPECT_NE(App::ApplicationServices::Get(), nullptr);
        // No game view before the states are set up.
        EXPECT_EQ(App::ApplicationServices::Get()->GetGameView(), nullptr);
    }
    EXPECT_EQ(App::ApplicationServices::Get(), nullptr);
}

// Each answer is compared with the application's own answer, not with a fixed value, so the test
// holds on any machine. What is proved is agreement: two null database pointers, for instance,
// count as equal.
TEST(ApplicationServicesLocal, AccessorsForwardToTheApplication)
{
    App::Vlq6App app;
    App::ApplicationServices* services = App::ApplicationServices::Get();
    ASSERT_NE(services, nullptr);

    EXPECT_EQ(services->GetMainThreadId(), app.GetMainThreadId());
    // Results returned by reference are compared by address. A service that handed out an equal
    // copy would fail here, and callers that write through the reference would lose their changes.
    EXPECT_EQ(&services->GetMachine(), &app.m_machine);
    EXPECT_EQ(&services->GetUserOptions(), &app.GetUserOptions());
    EXPECT_EQ(services->GetConfigurationDatabase(), app.GetConfigurationDatabase());
    EXPECT_EQ(services->GetGameplayDatabase(), app.GetGameplayDatabase());
    EXPECT_EQ(services->GetLocalizationDatabase(), app.GetLocalizationDatabase());
    EXPECT_EQ(services->GetConfigurationDatabaseConnection(), app.GetConfigurationDatabaseConnection());
    EXPECT_EQ(services->GetGameplayDatabaseConnection(), app.GetGameplayDatabaseConnection());
    EXPECT_EQ(services->GetLocalizationDatabaseConnection(), app.GetLocalizationDatabaseConnection());
    EXPECT_EQ(services->GetProductFolder(), app.GetProductFolder());
    EXPECT_EQ(services->GetAchievements(), app.GetAchievements());
    EXPECT_EQ(services->GetUITime(), 0.0); // no UI manager of the application
    EXPECT_EQ(&services->GetAppOptions(), &app.GetAppOptions());
    EXPECT_EQ(&services->GetGraphicsOptions(), &app.GetGraphicsOptions());
    EXPECT_EQ(&services->GetSoundOptions(), &app.GetSoundOptions());
    EXPECT_EQ(&services->GetInputBindings(), &app.GetInputBindings());
    EXPECT_EQ(services->GetRenderSettings(), app.GetRenderSettings());
    EXPECT_EQ(services->GetSearchEngine(), app.GetSearchEngine());
    // The first two rows differ only in scale, so a service that dropped or fixed the scale could
    // be told apart. The 0 x 0 row covers the degenerate size; no row states which answer is
    // right, only that both sides agree.
    const struct
    {
        int32_t width, height;
        float scale;
    } resolutions[] = {{1920, 1080, 1.0f}, {1920, 1080, 2.0f}, {3840, 2160, 2.0f}, {800, 600, 1.0f}, {0, 0, 1.0f}};
    for (const auto& r : resolutions)
        EXPECT_EQ(services->IsUIResolutionSupported(r.width, r.height, r.scale),
                  app.IsUIResolutionSupported(r.width, r.height, r.scale))
            << r.width << "x" << r.height << " " << r.scale;

    // The two buffers start with different text, so a forwarder that writes nothing leaves "y"
    // against the expected string and fails.
    char expected[64] = "x", actual[64] = "y";
    app.GetVersionString(expected, sizeof expected);
    services->GetVersionString(actual, sizeof actual);
    EXPECT_STREQ(actual, expected);

    // The length here counts char16_t units, 260, where sizeof would give 520 bytes. The buffers
    // are wrapped in std::u16string so that their contents are compared, not the addresses of the
    // arrays.
    char16_t expectedFolder[260] = u"x", actualFolder[260] = u"y";
    app.GetDocumentsFolder(expectedFolder, 260);
    services->GetDocumentsFolder(actualFolder, 260);
    EXPECT_EQ(std::u16string(actualFolder), std::u16string(expectedFolder));

    char expectedRoot[300] = "x", actualRoot[300] = "y";
    const bool expectedFound = app.GetAppRootFullPath(expectedRoot, sizeof expectedRoot);
    EXPECT_EQ(services->GetAppRootFullPath(actualRoot, sizeof actualRoot), expectedFound);
    // The return value is compared in either case, but the text only when a root was found. After
    // a failed call the buffers may still hold their different starting texts, "x" and "y".
    if (expectedFound)
    {
        EXPECT_STREQ(actualRoot, expectedRoot);
    }

    // Here the value is written through the application and read through the services; the
    // exit-on-close loop below goes the other way. Trying both true and false rules out a constant
    // answer.
    for (const bool warning : {true, false})
    {
        app.SetUserSetupWarning(warning);
        EXPECT_EQ(services->IsUserSetupWarningSet(), warning);
    }
    for (const bool exitOnClose : {true, false})
    {
        services->SetExitOnClose(exitOnClose);
        EXPECT_EQ(app.GetExitOnClose(), exitOnClose);
    }
    // The first exit code asked for stays.
    services->RequestQuitWithExitCode(3);
    services->RequestQuitWithExitCode(4);
    // Only the quit bit is masked out, as other flags may be set at the same time.
    EXPECT_NE(app.GetFlags() & App::Vlq6App::kFlagQuit, 0u);
    EXPECT_EQ(app.GetExitCode(), 3);
}

// Plants a device description in the application, so the reads can be tested without a real
// graphics device.
TEST(ApplicationServicesLocal, DeviceReadsForwardToTheApplication)
{
    App::Vlq6App app;
    App::SelectedAdapter adapter;
    adapter.vendorId = 0x1002;
    adapter.description = "adapter";
    App::Vlq6App::DeviceFindings findings;
    findings.maxMsaaCount = 4;
    findings.outdatedDriver = true;
    // Has to come before the reads below, which expect these planted values and not the defaults.
    app.SetDeviceForTests(adapter, findings);
    const App::ApplicationServices* services = App::ApplicationServices::Get();
    ASSERT_NE(services, nullptr);

    // The address shows that both sides give the same object; the value on the next line shows
    // that this object really holds what was planted.
    EXPECT_EQ(&services->GetSelectedAdapter(), &app.GetSelectedAdapter());
    EXPECT_EQ(services->GetSelectedAdapter().vendorId, 0x1002u);
    EXPECT_EQ(&services->GetDeviceFindings(), &app.GetDeviceFindings());
    EXPECT_EQ(services->GetDeviceFindings().maxMsaaCount, 4);
    // Pairs of arguments in the order ValidateMSAA takes them. With a planted maximum of 4 they
    // cover counts below, at and above it, a second argument of 1, and the odd inputs 0, -1 and 3.
    // Only agreement with the application is asserted, not a particular result.
    const int32_t cases[][2] = {{1, 0}, {2, 0}, {4, 0}, {4, 1}, {8, 0}, {0, 0}, {-1, 0}, {3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(services->ValidateMSAA(c[0], c[1]), app.ValidateMSAA(c[0], c[1])) << c[0] << " " << c[1];
}

// Makes each view state current in turn and checks the state questions twice: against the literal
// flags of the row and against the application's own answers. Agreement alone would miss both
// sides being wrong in the same way.
TEST(ApplicationServicesLocal, ViewStateTestsAnswerAsTheApplicationInEachState)
{
    App::Vlq6App app;
    // The states must exist before the table is built, since the rows copy their pointers once.
    // Asserted, because with null pointers the rows would all look like the "none" row.
    ASSERT_TRUE(app.SetupGameStates());
    App::ApplicationServices* services = App::ApplicationServices::Get();
    ASSERT_NE(services, nullptr);

    struct Row
    {
        const char* name;
        App::ViewState* current;
        bool gameView, loadGame, mainMenu;
    };
    const Row rows[] = {
        {"none", nullptr, false, false, false},
        {"init screen", app.GetInitScreenState(), false, false, false},
        {"start-up", app.GetStartupState(), false, false, false},
        {"main menu", app.GetMainMenuState(), false, false, true},
        {"load game", app.GetLoadGameState(), false, true, false},
        {"game view", app.GetGameViewState(), true, false, false},
    };
    // The cast gives the address of the GameViewServices part of the game view. With several base
    // classes that address can differ from the object's own, so the pointer is converted before it
    // is compared.
    EXPECT_EQ(services->GetGameView(), static_cast<App::GameViewServices*>(app.GetGameViewState()));
    // Kept so that the state that was current after set-up can be put back before the application
    // is destroyed.
    App::ViewState* const initial = app.GetCurrentState();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Only the current state changes from row to row; the game view passed in stays the same.
        // For the "load game" row the three checks below therefore expect false, true, false.
        app.SetGameViewForTests(app.GetGameViewState(), row.current);
        EXPECT_EQ(services->IsGameViewCurrent(), row.gameView);
        EXPECT_EQ(services->IsLoadGameViewCurrent(), row.loadGame);
        EXPECT_EQ(services->IsInMainMenu(), row.mainMenu);
        // The calls they replace.
        EXPECT_EQ(services->IsGameViewCurrent(),
                  app.GetGameViewState() &&
                      app.GetCurrentState() == static_cast<const App::ViewState*>(app.GetGameViewState()));
        EXPECT_EQ(services->IsLoadGameViewCurrent(), app.IsLoadGameViewCurrent());
        EXPECT_EQ(services->IsInMainMenu(), app.IsInMainMenu());
        // These two questions have no column in the table, so they are checked for agreement only.
        EXPECT_EQ(services->IsInGameView(), app.IsInGameView());
        EXPECT_EQ(services->IsInGameOrLoading(), app.IsInGameOrLoading());
    }
    app.SetGameViewForTests(app.GetGameViewState(), initial);
}

namespace
{
// The keys of the table the filler leaves on top of a fresh state.
std::vector<std::string> FilledTableKeys(void (*fill)(lua_State* state))
{
    // luaL_newstate opens no libraries, and the table is new and empty, so the keys found later
    // come from the filler alone.
    lua_State* state = luaL_newstate();
    lua_newtable(state);
    fill(state);
    std::vector<std::string> keys;
    // A nil key asks lua_next for the first entry.
    lua_pushnil(state);
    // lua_next pops the old key and pushes the next key and its value, or pushes nothing and
    // returns 0 at the end. The table is thus at -2 at each call, as long as the body leaves just
    // the key on the stack.
    while (lua_next(state, -2))
    {
        // Removes the value and leaves the key, which the next lua_next call needs.
        lua_pop(state, 1);
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // and lua_next would then be given a key that is not in the table.
        if (lua_type(state, -1) == LUA_TSTRING)
            keys.emplace_back(lua_tostring(state, -1));
    }
    // The key strings belong to the Lua state, so they have been copied into std::string before it
    // closes.
    lua_close(state);
    // lua_next visits keys in no fixed order; sorting makes two lists comparable.
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

// Compares each tool hook with the static tool call behind it. Those tools keep their state
// outside the application, so the test also puts back what it switched.
TEST(ApplicationServicesLocal, ToolHooksAnswerAsTheToolCalls)
{
    App::Vlq6App app;
    App::ApplicationServices* services = App::ApplicationServices::Get();
    ASSERT_NE(services, nullptr);

    // Runs the four combinations of active and paused. A failure prints both flags as digits, for
    // example "10" for active but not paused.
    for (const bool active : {false, true})
        for (const bool paused : {false, true})
        {
            Automation::SetActiveForTests(active);
            Automation::SetPaused(paused);
            EXPECT_EQ(services->IsAutomationPaused(), Automation::IsPaused()) << active << paused;
        }
    // The automation state outlives this application and would otherwise be seen by later tests.
    Automation::SetPaused(false);
    Automation::SetActiveForTests(false);

    // Goes from true to false so that the tuner ends up inactive for the tests that follow.
    for (const bool active : {true, false})
    {
        services->SetTunerActive(active);
        EXPECT_EQ(Tuner2Listener::IsTunerActive(), active);
        EXPECT_EQ(services->IsTunerActive(), Tuner2Listener::IsTunerActive());
    }

    EXPECT_EQ(services->IsBenchmarkMeasuring(), BenchmarkSystem::IsMeasuring());

    // FilledTableKeys takes a plain function pointer, so the lambda below cannot capture the
    // services and reads them from a static. The separate assignment renews the pointer when the
    // test is repeated in one process, where the initialiser does not run again.
    static App::ApplicationServices* s_services = nullptr;
    s_services = services;
    const std::vector<std::string> viaFace =
        FilledTableKeys([](lua_State* state) { s_services->RegisterAutomationLuaFunctions(state); });
    // Two empty lists would compare equal below, so the list must hold something first.
    EXPECT_FALSE(viaFace.empty());
    // Only the names of the registered functions are compared, not what they do.
    EXPECT_EQ(viaFace, FilledTableKeys(&Automation::RegisterLuaFunctions));
    services->UnloadAutomationScripts();
    EXPECT_EQ(Automation::GetInputHandlerCount(), 0u);
}
