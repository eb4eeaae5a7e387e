/*
 * Builds and tears down the application object and answers its basic questions about folders,
 * version and command line. The constructor publishes the object through a file-local pointer and
 * installs the service implementations; the destructor takes everything down in a matching order
 * and withdraws the pointer last. The folder getters share one path: GetProductFolder builds it in
 * UTF-8 and GetDocumentsFolder converts that to UTF-16 for fixed buffers. Folder, version and
 * argument answers come from m_machine, so they are only as complete as that record is at the time
 * of the call.
 */
#include "App/Vlq6App.h"

#include "App/AppJobs.h"
#include "App/ApplicationServicesLocal.h"
#include "App/GameCoreSupport/UI/AudioGameQueriesLocal.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/Modding/ModdingServicesLocal.h"
#include "App/Network/NetworkServicesLocal.h"
#include "App/Online/Game/GameTelemetryFiller.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ScriptingServicesLocal.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/StartupState.h"
#include "App/SteamCallbacks.h"
#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Thread.h"
#include "Platform/Utf.h"
#include "Store/Steam.h"

#include <cstdio>
#include <cstring>

#ifndef AUREVANT_SECOND_EDITION_APPID
#define AUREVANT_SECOND_EDITION_APPID 0
#endif
#ifndef AUREVANT_SECOND_EDITION_WORD
#define AUREVANT_SECOND_EDITION_WORD ""
#endif

namespace App
{
namespace
{
Vlq6App* g_app = nullptr;

// The store's application id when the store runs, else 0.
uint32_t CurrentAppId()
{
    ISteamUtils* utils = SteamUtils();
    return utils ? utils->GetAppID() : 0;
}
} // namespace

Vlq6App::Vlq6App() : m_pJobs(std::make_unique<AppJobs>())
{
    // Set before the installs, so Get() already returns this object while they run.
    g_app = this;
    m_uMainThreadId = Platform::GetCurrentThreadId();
    ApplicationServicesLocal::Install(this);
    ModdingServicesLocal::Install();
    NetworkServicesLocal::Install();
    ScriptingServicesLocal::Install();
    AudioGameQueriesLocal::Install();
    OnlineGame::InstallGameTelemetry();
}

Vlq6App::~Vlq6App()
{
    // The telemetry's experience options read this store; it goes with the app.
    if (App::OmbrelLive::Telemetry::PlayerExperience::GetOptionsStore() == &m_AppOptions)
        App::OmbrelLive::Telemetry::PlayerExperience::SetOptionsStore(nullptr);
    // Reverse order of the members that own something.
    m_pJobs.reset();
    m_AppTicket.clear();
    m_pStoreCallbacks.reset();
    // A state that was never created is null here, and deleting null does nothing. The pointers
    // are cleared afterwards so that the getters return null, not a dangling state, during the
    // removals below.
    delete m_pGameViewState;
    delete m_pLoadGameState;
    delete m_pMainMenuState;
    delete m_pInitScreenState;
    delete m_pStartupState;
    m_pGameViewState = nullptr;
    m_pLoadGameState = nullptr;
    m_pMainMenuState = nullptr;
    m_pInitScreenState = nullptr;
    m_pStartupState = nullptr;
    // The services go in the reverse of the constructor's order, while Get() still returns this
    // object.
    OnlineGame::UninstallGameTelemetry();
    AudioGameQueriesLocal::Remove();
    ScriptingServicesLocal::Remove();
    NetworkServicesLocal::Remove();
    ModdingServicesLocal::Remove();
    ApplicationServicesLocal::Remove(this);
    // Cleared only if it still names this object, so destroying one instance cannot withdraw
    // another that was published later.
    if (g_app == this)
        g_app = nullptr;
}

Vlq6App* Vlq6App::Get()
{
    return g_app;
}

void Vlq6App::ReportError(const char16_t* text, const AppHost::ErrorInfo& error)
{
    (void)text;
    (void)error;
}

std::string Vlq6App::GetProductFolder() const
{
    std::string folder = Platform::Utf16ToUtf8(m_machine.documentsFolder);
    folder += "/My Games/Aurevant VI";
    const uint32_t secondEdition = AUREVANT_SECOND_EDITION_APPID;
    // CurrentAppId gives 0 without the store, so the test for a nonzero id keeps a build with no
    // second edition from matching 0 with 0.
    if (secondEdition != 0 && CurrentAppId() == secondEdition && AUREVANT_SECOND_EDITION_WORD[0] != '\0')
    {
        folder += ' ';
        folder += AUREVANT_SECOND_EDITION_WORD;
    }
    return folder;
}

void Vlq6App::GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const
{
    // A capacity of 0 must stop here, because capacity - 1 would wrap to 4294967295 below.
    if (!buffer || capacity == 0)
        return;
    const std::u16string folder = Platform::Utf8ToUtf16(GetProductFolder());
    size_t n = folder.size() < capacity - 1 ? folder.size() : capacity - 1;
    folder.copy(buffer, n);
    buffer[n] = u'\0';
}

void Vlq6App::GetVersionString(char* out, uint32_t capacity) const
{
    const AppHost::FileVersion& v = m_machine.fileVersion;
    char text[512];
    const int n =
        std::snprintf(text, sizeof text, "%d.%d.%d.%d (%d)", v.major, v.minor, v.build, v.revision, v.changelist);
    if (n < 0 || static_cast<uint32_t>(n) >= capacity || !out)
        return;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
}

bool Vlq6App::GetAppRootFullPath(char* buffer, uint32_t capacity) const
{
    if (!buffer || capacity < 260)
        return false;
    return Platform::GetFullPath("../../..", buffer, capacity);
}
bool Vlq6App::IsArgumentPresent(const char* argument) const
{
    // Starts at 1 because entry 0 is by convention the program's name. The match is exact and
    // case-sensitive.
    for (int32_t i = 1; i < m_machine.argumentCount; ++i)
    {
        if (m_machine.argumentVector[i] && std::strcmp(m_machine.argumentVector[i], argument) == 0)
            return true;
    }
    return false;
}

} // namespace App
