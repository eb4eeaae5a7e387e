// Vlq6App: PreInit, InitialInit and its steps, the application ticket.
#include "App/Vlq6App.h"

#include "App/AppUI.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Saves/GameCore_ApplicationSupport.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "App/Options/AppOptions.h"
#include "App/SteamCallbacks.h"
#include "AppHost/WritableFolder.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Localization/Localization.h"
#include "Network/SocketRegistry.h"
#include "Platform/Crash/MiniDump.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/Thread.h"
#include "Platform/Utf.h"
#include "Store/Steam.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace App
{
namespace
{
// Brings the application up in two stages. PreInit makes sure the product folder can be written
// to, loads the options and turns them into the settings; InitialInit then runs named steps in a
// fixed order and returns 1 at the first required step that fails. Nothing is undone here on
// failure: the steps leave marks such as m_bEventsRegistered and m_bFileSystemStarted, which
// FinalShutdown reads to decide what to take down. The application ticket is only requested during
// start-up; its answer arrives later in OnAppTicketReceived.
constexpr uint32_t kNetworkSleepInterval = 250; // VLQ6_NETWORK_SLEEP_INTERVAL

int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}

void CopyWide(char16_t* destination, size_t capacity, const std::u16string& text)
{
    // One place is kept for the terminator, so longer text is cut: with a capacity of 4, "abcdef"
    // is stored as "abc" and the terminator goes to index 3. The capacity must be at least 1,
    // because the unsigned subtraction would wrap at 0.
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(destination, n);
    destination[n] = u'\0';
}

void StartupLine(const char* text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    Platform::LogLinePrintf(u"Startup.log", "%s", text);
}

// Announces a step, runs it and logs its failure.
template <typename Step> bool RunStep(const char* name, Step step)
{
    // The name is logged before the step runs, so lines the step logs itself appear beneath it.
    // The result is only reported back: the caller decides whether a failure ends start-up.
    Platform::LogLinePrintf(u"Startup.log", " Running %s ...\r\n", name);
    if (step())
        return true;
    Platform::LogLinePrintf(u"Startup.log", " %s failed.\r\n", name);
    return false;
}

// Creates the folder (and its parents) readable by its owner only.
bool CreatePrivateFolder(const std::string& path)
{
    // Walks the path one slash at a time. For "/a/b" the first piece is empty and skipped, then
    // "/a" and "/a/b" are created in turn. On failure errno is left set, since UseUserDumpFolder
    // puts its text in the report.
    std::string partial;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        // EEXIST counts as success, so parents that are already there pass and keep the mode they
        // have.
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    struct stat info
    {
    };
    // EEXIST is also what mkdir gives for a plain file of that name, so the type still has to be
    // checked.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
    {
        errno = ENOTDIR; // something else stands in its place; it is left alone
        return false;
    }
    // mkdir does not touch the mode of a folder that already existed, so the mode is set
    // explicitly here. Only the last folder is changed, not its parents.
    return ::chmod(path.c_str(), 0700) == 0;
}
} // namespace

// m_machine must be filled in before this call: the processor count, the file version and the
// documents folder are read from it. Returns 0, or -1 when the product folder cannot be used.
int32_t Vlq6App::PreInit()
{
    // Options, logs and dumps all live in the product folder: a run that cannot write there
    // would end looking like a success with nothing saved, so it ends here instead.
    const std::string folder = GetProductFolder();
    std::string reason;
    if (!AppHost::PrepareWritableFolder(folder, reason))
    {
        AppHost::ReportUnusablePath("product folder", folder, reason);
        return -1;
    }
    // The options are registered and the file is loaded before the first Option call below;
    // otherwise the settings would miss the user's values.
    RegisterAppOptions(m_AppOptions, &m_machine);
    LoadOptionsFile(m_AppOptions, folder, "AppOptions.txt", &m_machine);

    AppHost::Config& options = m_AppOptions;
    const uint32_t video = AppHost::Config::SectionId("Video");
    int32_t width = Option(options, "Video", "RenderWidth");
    int32_t height = Option(options, "Video", "RenderHeight");
    // A size below 1 is replaced by the option's default and written back to the store, so later
    // readers of the options see the same size as the settings.
    if (height < 1)
    {
        height = options.GetDefaultInt(video, AppHost::Config::KeyId("RenderHeight"));
        options.SetInt(video, AppHost::Config::KeyId("RenderHeight"), height);
    }
    if (width < 1)
    {
        width = options.GetDefaultInt(video, AppHost::Config::KeyId("RenderWidth"));
        options.SetInt(video, AppHost::Config::KeyId("RenderWidth"), width);
    }
    const int32_t fullScreen = Option(options, "Video", "FullScreen");
    int32_t threads = Option(options, "Performance", "MaxJobThreads");

    // ShutdownAudio tests the same bit and calls StopAudio only when it is still set.
    if (Option(options, "Debug", "EnableAudio") == 0)
        m_uSystemInitFlags &= ~kSystemInitAudio;
    if (Option(options, "Debug", "EnableMemoryTracker") == 1)
        m_uFlags |= kFlagMemoryTracker;

    // -1 asks for one thread fewer than there are processors, and the result is then held between
    // 2 and 16. With 8 processors that gives 7, with 1 it gives 0 and so 2, and with 32 it gives
    // 31 and so 16.
    if (threads == -1)
        threads = static_cast<int32_t>(m_machine.processorCount) - 1;
    threads = threads < 2 ? 2 : threads > 16 ? 16 : threads;

    AppHost::Settings& settings = m_settings;
    settings.renderWidth = width;
    settings.renderHeight = height;
    settings.windowScale = 1.0f;
    settings.jobThreadCount = threads;
    // A value other than 1 or 2 falls back to mode 0.
    settings.windowMode = (fullScreen == 1 || fullScreen == 2) ? fullScreen : 0;
    settings.tickInterval = Option(options, "Performance", "TickIntervalInMS");
    settings.inactiveTickInterval = Option(options, "Performance", "InactiveTickIntervalInMS");
    settings.throttleWhileInactive = Option(options, "Performance", "ThrottleWhileInactive") == 1;
    settings.bugCollectionEnabled = Option(options, "Debug", "EnableBugCollection") != 0;
    settings.logCollectionEnabled = Option(options, "Debug", "EnableLogCollection") != 0;
    settings.collectLocalBuildBugs = Option(options, "Debug", "EnableLocalBuildCollection") != 0;
    settings.localBuild = m_machine.fileVersion.changelist == 0;
    settings.mouseGrab = Option(options, "Video", "MouseGrab");
    settings.startHidden = false;
    settings.clearLogFolderAtStart = true;
    settings.tempHeapSize = 0x1000000;
    settings.displayOrientations = 12;
    m_uChangelist = static_cast<uint32_t>(m_machine.fileVersion.changelist);
    CopyWide(settings.caption, AppHost::kCaptionCapacity, u"Aurevant VI (DX12)");
    CopyWide(settings.logFolder, AppHost::kPathCapacity, Platform::Utf8ToUtf16(folder + "/Logs"));
    CopyWide(settings.dumpFolder, AppHost::kPathCapacity, Platform::Utf8ToUtf16(folder + "/Dumps"));
    // Dumps may hold stack bytes with credentials in them: they go to the user's own Dumps
    // folder (owner only), never to a shared or read-only folder.
    UseUserDumpFolder();
    m_uLoadGameTickInterval = static_cast<uint32_t>(Option(options, "Performance", "LoadGameTickIntervalInMS"));
    // Command line only: never an options-file key, never settable by scripts or mods.
    m_bAcceptEULA = IsArgumentPresent("-AcceptEULA");
    return 0;
}

int32_t Vlq6App::InitialInit()
{
    // Records the calling thread as the main one, so this method has to be called on the main
    // thread.
    m_uMainThreadId = Platform::GetCurrentThreadId();
    StartupLine(" Vlq6App::InitialInit start.\r\n");
    // The graphics modules register the application's network messages through this table.
    SetNetApplicationMessageCreators(&NetAppMessageCreators());
    Platform::LogLinePrintf(u"Startup.log", " CMake_CHANGELIST is %u\r\n", 1u);

    if (!RunStep("SetupErrorHandling()", [this] { return SetupErrorHandling(); }))
        return 1;
    if (!RunStep("DoGraphicsDeviceSelection()", [this] { return DoGraphicsDeviceSelection(); }))
        return 1;
    if (!RunStep("RegisterEvents()", [this] { return RegisterEvents(); }))
        return 1;
    if (!RunStep("SetupNetworkLobbyService()", [this] { return SetupNetworkLobbyService(); }))
        return 1;
    RunStep("SetupMemoryTracker()", [] { return true; });
    if (!RunStep("SetupFileSystem()", [this] { return SetupFileSystem(); }))
        return 1;
    RunStep("SetupLogging()", [] { return true; });
    // GUIShutdown tests the same option before it shuts the tuner listeners down, while
    // FinalShutdown calls Network::Shutdown whether or not this step ran.
    if (Option(m_AppOptions, "Debug", "EnableTuner") != 0)
    {
        if (!RunStep("Network::Startup(VLQ6_NETWORK_SLEEP_INTERVAL)",
                     [] { return Network::Startup(kNetworkSleepInterval); }))
            return 1;
    }
    RunStep("SetupDedicatedServer()", [] { return true; });
    if (!RunStep("SetupNetwork()", [this] { return SetupNetwork(); }))
        return 1;
    if (!RunStep("SetupDatabase()", [this] { return SetupDatabase(); }))
        return 1;
    if (!RunStep("SetupLocalization()", [this] { return SetupLocalization(); }))
        return 1;

    // The lookup has to follow SetupLocalization. The text is converted from UTF-8 and cut to fit
    // the fixed buffer in the settings.
    const std::string exitText = Localization::Lookup("LOC_CONFIRM_EXIT_TXT").toUTF8();
    CopyWide(m_settings.exitPrompt, AppHost::kExitPromptCapacity, Platform::Utf8ToUtf16(exitText));

    if (!RunStep("GameCore::InitializeApplicationSupport()", [] { return GameCore::InitializeApplicationSupport(); }))
        return 1;
    RenderResourceRegistry::Create();
    // Sent before the live client is created. Steam delivers the answer only when its callbacks
    // are run, and OnAppTicketReceived checks that the client exists before handing the ticket
    // over.
    RequestAppTicket();
    // The player's experience options pick the telemetry ruleset.
    App::OmbrelLive::Telemetry::PlayerExperience::SetOptionsStore(&m_AppOptions);
    OmbrelLiveClient::CreateAndStart(0, static_cast<uint32_t>(m_machine.fileVersion.changelist));

    StartupLine(" Vlq6App::InitialInit end.\r\n");
    return 0;
}

bool Vlq6App::SetupErrorHandling()
{
    // Starts at 1 because argument 0 is the program's own name. The switches may come in any
    // order, and unknown ones are passed over.
    for (int32_t i = 1; i < m_machine.argumentCount; ++i)
    {
        const char* argument = m_machine.argumentVector[i];
        if (!argument)
            continue;
        if (std::strcmp(argument, "-NoAsserts") == 0)
        {
            // Crash handling itself is installed at program start; the dump location stays
            // the user's own Dumps folder rather than the executable's folder, which may be
            // shared with other users or read-only.
            UseUserDumpFolder();
        }
        else if (std::strcmp(argument, "-FullDump") == 0)
        {
            Platform::MiniDump::SetFullDump(true);
        }
    }
    return true;
}

// Returns false and leaves the dump location alone when there is no documents folder or the folder
// cannot be made private; only the second case is reported. Both callers ignore the result, so
// start-up goes on either way. Calling it twice is fine, because an existing folder is accepted.
bool Vlq6App::UseUserDumpFolder()
{
    if (m_machine.documentsFolder[0] == u'\0')
        return false;
    const std::string dumps = GetProductFolder() + "/Dumps";
    if (!CreatePrivateFolder(dumps))
    {
        AppHost::ReportUnusablePath("dump folder", dumps, std::strerror(errno),
                                    "crash dumps stay in the system's temporary folder");
        return false;
    }
    Platform::MiniDump::SetDumpFolder(dumps.c_str());
    return true;
}

bool Vlq6App::RegisterEvents()
{
    // While a system registers its instance number is held at 0.
    auto registerSystem = [](uint32_t& instance, void (*registration)()) {
        // The instance number is put back afterwards, so registering does not change which
        // instance is current. A null registration only sets the number to 0 and restores it.
        const uint32_t saved = instance;
        instance = 0;
        if (registration)
            registration();
        instance = saved;
    };
    registerSystem(g_EventSystemSequencer.m_uCurrentInstance, &SequenceEventSystem::RegisterEvents);
    registerSystem(g_EventSystemNonSerial.m_uCurrentInstance, nullptr);
    registerSystem(g_EventSystemSerial.m_uCurrentInstance, &SerialEventSystem::RegisterEvents);
    registerSystem(g_EventSystemLocalMachine.m_uCurrentInstance, &LocalMachineEventSystem::RegisterEvents);
    registerSystem(g_EventSystemGameCore.m_uCurrentInstance, &GameCoreEventSystem::RegisterEvents);
    g_EventSystemSerial.m_uSystemId = 22;
    g_EventSystemLocalMachine.m_uSystemId = 23;
    g_EventSystemGameCore.m_uSystemId = 24;
    App::SetUIEventSystemId(25);
    // Set once every system is registered. FinalShutdown logs the queue sizes and destroys the
    // event systems only when this is true, then clears it.
    m_bEventsRegistered = true;
    return true;
}

bool Vlq6App::SetupNetworkLobbyService()
{
    StartupLine(" SetupNetworkLobbyService()\r\n");
    NetworkManager* manager = NetworkManager::Create();
    if (manager->InitSteamAPI())
    {
        // The overlay position is a nicety: without the utils interface the step still succeeds.
        if (ISteamUtils* utils = SteamUtils())
            utils->SetOverlayNotificationPosition(k_EPositionBottomLeft);
        // An existing callbacks object is kept if this step runs again. FinalShutdown releases it
        // before it destroys the network manager.
        if (!m_pStoreCallbacks)
            m_pStoreCallbacks = std::make_unique<SteamCallbacks>();
        return true;
    }
    AppHost::ShowErrorMessage(u"Steam is required to run the game. Please start Steam and try again.");
    StartupLine(" ERROR: Steam API failed to initialize. Make sure that you're running Steam.\r\n");
    return false;
}

bool Vlq6App::SetupFileSystem()
{
    // Both candidates are relative to the working directory, and the first one found wins. With
    // neither present the step still succeeds, but nothing is mounted and m_bFileSystemStarted
    // stays as it was, so FinalShutdown skips the catalogs.
    const char* root = nullptr;
    if (Platform::FileExists("../../Assets"))
        root = "../../Assets";
    else if (Platform::FileExists("assets"))
        root = "assets";
    if (!root)
        return true;
    return MountCatalogs(root);
}

bool Vlq6App::MountCatalogs(const char* assetRoot)
{
    // The name tables and the base catalog come first, since AddCatalogRoot does nothing without a
    // base catalog. FinalShutdown takes them down the other way round, the name tables last.
    FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
    FileSystem::CatalogManager::CreateBaseCatalog();
    const char16_t* scenarios = u"*/Scenarios/*";
    AddCatalogRoot(assetRoot, FileSystem::kCatalogReplace, scenarios);
    AddCatalogRoot("../../../Base/Assets", FileSystem::kCatalogReplace, scenarios);
    AddCatalogRoot("../../../Base/ArtDefs", FileSystem::kCatalogKeepFirst, nullptr);
    AddCatalogRoot("../../../Base/Platforms/Windows", FileSystem::kCatalogKeepFirst, nullptr);
    AddCatalogRoot("../../../Base/Platforms/Windows/Audio", FileSystem::kCatalogKeepFirst, nullptr);
    AddCatalogRoot("../../../Base/Platforms/Windows/ARX", FileSystem::kCatalogKeepFirst, nullptr);
    // Set even if some roots were absent, because the name tables and the catalog need shutting
    // down in any case.
    m_bFileSystemStarted = true;
    return true;
}

void Vlq6App::AddCatalogRoot(const char* root, uint32_t mode, const char16_t* exclusions)
{
    // A root that does not exist is skipped without an error, so an installation may lack some of
    // the folders MountCatalogs lists.
    FileSystem::Catalog* base = FileSystem::CatalogManager::GetBaseCatalog();
    if (!base || !Platform::FileExists(root))
        return;
    base->Mount(Platform::Utf8ToUtf16(root).c_str(), mode, exclusions);
}

bool Vlq6App::SetupNetwork()
{
    // InitSteamAPI has succeeded by now: SetupNetworkLobbyService runs earlier and ends start-up
    // otherwise.
    NetworkManager* manager = NetworkManager::Create();
    manager->Initialize();
    manager->RegisterCallbacks();
    manager->CheckBootInvite(m_machine.argumentCount, m_machine.argumentVector);
    return true;
}

void Vlq6App::RequestAppTicket()
{
    // Without a Steam user there is no request and no error; start-up goes on without a ticket.
    ISteamUser* user = SteamUser();
    if (!user)
        return;
    const char* text = OmbrelLiveClient::GetAccountClientID();
    // The client ID is sent along as the data to be included in the ticket, its length counted
    // without the terminator.
    const SteamAPICall_t call = user->RequestEncryptedAppTicket(text, static_cast<int32_t>(std::strlen(text)));
    if (!m_pTicketResult)
        m_pTicketResult = std::make_unique<TicketCallResult>();
    // The call result holds a pointer to this object, so it must not outlive it; FinalShutdown
    // resets it.
    m_pTicketResult->result.Set(call, this, &Vlq6App::OnAppTicketReceived);
}

void Vlq6App::OnAppTicketReceived(EncryptedAppTicketResponse_t* response, bool ioFailure)
{
    // On any failure here or below, m_AppTicket keeps its earlier value and the live client is not
    // told.
    if (!response || ioFailure || response->m_eResult != k_EResultOK)
        return;
    ISteamUser* user = SteamUser();
    if (!user)
        return;
    uint8_t ticket[1024];
    uint32_t size = 0;
    // The reported size is checked against the buffer because the loop below reads that many bytes
    // from it.
    if (!user->GetEncryptedAppTicket(ticket, sizeof ticket, &size) || size > sizeof ticket)
        return;
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (uint32_t i = 0; i < size; ++i)
    {
        // The high half of the byte comes first, so 0x4F becomes "4f" and the text is twice as
        // long as the ticket.
        hex += kHex[ticket[i] >> 4];
        hex += kHex[ticket[i] & 0xF];
    }
    m_AppTicket = std::move(hex);
    // The ticket is a credential: it is handed on, never logged.
    if (OmbrelLiveClient::Exists())
        OmbrelLiveClient::SetServicePlatformTicket(m_AppTicket.c_str());
}
} // namespace App
