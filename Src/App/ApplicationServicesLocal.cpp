/*
 * Gives code that knows only the ApplicationServices interface access to the running application.
 * One static object holds a pointer to the application and is published by Install and withdrawn
 * by Remove. Most calls go straight to that pointer without a null test, so they are valid only
 * between those two steps. The automation, benchmark and tuner calls and the UI time use
 * process-wide state instead and do not touch the pointer.
 */
#include "App/ApplicationServicesLocal.h"

#include "App/AppUIManager.h"
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"

namespace App
{
namespace
{
// Static storage keeps the published address valid for as long as the program runs its normal
// code; only the pointer inside changes.
ApplicationServicesLocal g_local;
} // namespace

void ApplicationServicesLocal::Install(Vlq6App* app)
{
    // The pointer is set before the object is published, so nobody can obtain the services while
    // they still lack an application.
    g_local.m_pApp = app;
    ApplicationServices::Install(&g_local);
}

void ApplicationServicesLocal::Remove(Vlq6App* app)
{
    // Only the application installed last may withdraw the services. If A installs, then B, A's
    // removal does nothing and B stays in place.
    if (g_local.m_pApp != app)
        return;
    // Withdrawn before the pointer is cleared, the reverse of Install, so the published object
    // never holds a null application.
    ApplicationServices::Install(nullptr);
    g_local.m_pApp = nullptr;
}

uint32_t ApplicationServicesLocal::GetMainThreadId() const
{
    return m_pApp->GetMainThreadId();
}

const AppHost::MachineInfo& ApplicationServicesLocal::GetMachine() const
{
    // A reference into the application object itself, so it must not be kept beyond the
    // application's life.
    return m_pApp->m_machine;
}

void ApplicationServicesLocal::GetVersionString(char* out, uint32_t capacity) const
{
    // The buffer and its capacity are passed on unchanged; any cutting or termination is up to the
    // application's method.
    m_pApp->GetVersionString(out, capacity);
}

void ApplicationServicesLocal::GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const
{
    m_pApp->GetDocumentsFolder(buffer, capacity);
}

bool ApplicationServicesLocal::GetAppRootFullPath(char* buffer, uint32_t capacity) const
{
    return m_pApp->GetAppRootFullPath(buffer, capacity);
}

std::string ApplicationServicesLocal::GetProductFolder() const
{
    return m_pApp->GetProductFolder();
}

AppHost::Config& ApplicationServicesLocal::GetUserOptions()
{
    // The caller gets the application's own configuration object, not a copy, so a change made
    // through it is seen by every other user of these options.
    return m_pApp->GetUserOptions();
}

AppHost::Config& ApplicationServicesLocal::GetAppOptions()
{
    return m_pApp->GetAppOptions();
}

AppHost::Config& ApplicationServicesLocal::GetGraphicsOptions()
{
    return m_pApp->GetGraphicsOptions();
}

AppHost::Config& ApplicationServicesLocal::GetSoundOptions()
{
    return m_pApp->GetSoundOptions();
}

bool ApplicationServicesLocal::ApplyOptionChanges()
{
    return m_pApp->ApplyOptionChanges();
}

void ApplicationServicesLocal::ReloadOptions()
{
    m_pApp->ReloadOptions();
}

bool ApplicationServicesLocal::IsUIResolutionSupported(int32_t width, int32_t height, float scale) const
{
    return m_pApp->IsUIResolutionSupported(width, height, scale);
}

GraphicsOptions* ApplicationServicesLocal::GetRenderSettings() const
{
    // The pointers returned here and by the getters below are handed on as they come, without a
    // null test. Ownership is not taken here.
    return m_pApp->GetRenderSettings();
}

const SelectedGraphicsAdapter& ApplicationServicesLocal::GetGraphicsAdapter() const
{
    return m_pApp->GetGraphicsAdapter();
}

InputBindings& ApplicationServicesLocal::GetInputBindings()
{
    return m_pApp->GetInputBindings();
}

FullTextSearch* ApplicationServicesLocal::GetSearchEngine() const
{
    return m_pApp->GetSearchEngine();
}

ConfigurationDatabase* ApplicationServicesLocal::GetConfigurationDatabase() const
{
    return m_pApp->GetConfigurationDatabase();
}

GameplayDatabase* ApplicationServicesLocal::GetGameplayDatabase() const
{
    return m_pApp->GetGameplayDatabase();
}

LocalizationDatabase* ApplicationServicesLocal::GetLocalizationDatabase() const
{
    return m_pApp->GetLocalizationDatabase();
}

Database::IDatabaseConnection1* ApplicationServicesLocal::GetConfigurationDatabaseConnection() const
{
    // The connection is fetched from the application on each call and not cached here, so callers
    // see a replaced connection on their next call.
    return m_pApp->GetConfigurationDatabaseConnection();
}

Database::IDatabaseConnection1* ApplicationServicesLocal::GetGameplayDatabaseConnection() const
{
    return m_pApp->GetGameplayDatabaseConnection();
}

Database::IDatabaseConnection1* ApplicationServicesLocal::GetLocalizationDatabaseConnection() const
{
    return m_pApp->GetLocalizationDatabaseConnection();
}

SteamStats* ApplicationServicesLocal::GetAchievements() const
{
    return m_pApp->GetAchievements();
}

const SelectedAdapter& ApplicationServicesLocal::GetSelectedAdapter() const
{
    return m_pApp->GetSelectedAdapter();
}

const DeviceFindings& ApplicationServicesLocal::GetDeviceFindings() const
{
    return m_pApp->GetDeviceFindings();
}

bool ApplicationServicesLocal::ValidateMSAA(int32_t samples, int32_t quality) const
{
    return m_pApp->ValidateMSAA(samples, quality);
}

void ApplicationServicesLocal::SetExitOnClose(bool on)
{
    m_pApp->SetExitOnClose(on);
}

void ApplicationServicesLocal::RequestQuitWithExitCode(int32_t exitCode)
{
    m_pApp->RequestQuitWithExitCode(exitCode);
}

bool ApplicationServicesLocal::IsGameViewCurrent() const
{
    // The null test comes first so that a missing game view cannot match a missing current state.
    // The cast turns the game view into its ViewState base, so both sides of the comparison are
    // pointers to the same type.
    return m_pApp->GetGameViewState() &&
           m_pApp->GetCurrentState() == static_cast<const ViewState*>(m_pApp->GetGameViewState());
}

bool ApplicationServicesLocal::IsLoadGameViewCurrent() const
{
    return m_pApp->IsLoadGameViewCurrent();
}

bool ApplicationServicesLocal::IsInGameView() const
{
    return m_pApp->IsInGameView();
}

bool ApplicationServicesLocal::IsInGameOrLoading() const
{
    return m_pApp->IsInGameOrLoading();
}

bool ApplicationServicesLocal::IsInMainMenu() const
{
    return m_pApp->IsInMainMenu();
}

GameViewServices* ApplicationServicesLocal::GetGameView() const
{
    // Converted on return to the GameViewServices interface, so callers need not know the concrete
    // state class. Having a game view does not make it the current state; IsGameViewCurrent tests
    // that.
    return m_pApp->GetGameViewState();
}

double ApplicationServicesLocal::GetUITime() const
{
    // The time belongs to the application's own manager class, hence the cast. With no manager, or
    // one of another type, the answer is 0.0, so a caller cannot tell that case from a clock that
    // has not advanced.
    const auto* manager = dynamic_cast<const AppUIManager*>(KilnUI::KilnUI_UIManager::GetGlobal());
    return manager ? manager->GetUITime() : 0.0;
}

bool ApplicationServicesLocal::IsUserSetupWarningSet() const
{
    // Tests one bit of the application's flags; the comparison turns the masked value into a plain
    // bool whichever bit it is.
    return (m_pApp->GetFlags() & Vlq6App::kFlagUserSetupWarning) != 0;
}

bool ApplicationServicesLocal::IsAutomationPaused() const
{
    // Asked of Automation directly. Pausing and being active are separate questions, and neither
    // answer is derived from the other here.
    return Automation::IsPaused();
}

bool ApplicationServicesLocal::IsAutomationActive() const
{
    return Automation::IsActive();
}

void ApplicationServicesLocal::RegisterAutomationLuaFunctions(lua_State* state)
{
    // The Lua state is passed through and not kept by this object.
    Automation::RegisterLuaFunctions(state);
}

void ApplicationServicesLocal::UnloadAutomationScripts()
{
    Automation::UnloadScripts();
}

bool ApplicationServicesLocal::IsBenchmarkMeasuring() const
{
    return BenchmarkSystem::IsMeasuring();
}

void ApplicationServicesLocal::RegisterBenchmarkLua(lua_State* mainState, lua_State* thread)
{
    // Both the main state and the thread are handed on in that order. They have the same type, so
    // the compiler would not notice a swap.
    BenchmarkSystem::RegisterLua(mainState, thread);
}

bool ApplicationServicesLocal::IsTunerActive() const
{
    return Tuner2Listener::IsTunerActive();
}

void ApplicationServicesLocal::SetTunerActive(bool active)
{
    // Changes the listener's process-wide flag, so the setting is not tied to the installed
    // application and is left alone by Remove.
    Tuner2Listener::SetTunerActive(active);
}
} // namespace App
