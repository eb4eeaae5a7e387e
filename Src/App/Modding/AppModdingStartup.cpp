/*
 * Starts modding up and takes it down again, and loads the gameplay library. The constructor sets
 * up the framework and its services, finds the mods, repairs the enabled set, subscribes the
 * listeners and then bootstraps the library and the gameplay database; the destructor unwinds
 * this. The remaining methods resolve and reload the library and keep the lists of scripts,
 * interfaces and import files that mods and the tuner add. All users of the framework share one
 * recursive lock, which lives outside the instance.
 */
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Graphics/ModArtLoader.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingComponentDiscoveryService.h"
#include "App/Modding/ModdingDatabaseHandlers.h"
#include "App/Modding/ModdingFileHandlers.h"
#include "App/Modding/ModdingIconsHandlers.h"
#include "App/Modding/ModdingLocalizedTextService.h"
#include "App/Modding/ModdingLogger.h"
#include "App/Modding/ModdingMapHandlers.h"
#include "App/Modding/ModdingScriptHandlers.h"
#include "App/Modding/ModdingUISettingHandler.h"
#include "AppHost/MachineFacts.h"
#include "Database/GameplayDatabase.h"
#include "Database/ModdingDatabase.h"
#include "Events/Events_Base.h"
#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "KilnUI/Manager/UIManager.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Modding/ModAssociationService.h"
#include "Modding/ModDiscoveryService.h"
#include "Modding/ModLoaderService.h"
#include "Modding/PropertiesService.h"
#include "Modding/SubscriptionService.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

#include <unistd.h>

#include <strings.h>

#include <charconv>
#include <string>

namespace
{
// Counts characters without the terminator, hence the "+ 1" on the buffers below. UTF-8 paths are
// measured in bytes and wide ones in UTF-16 units.
constexpr size_t kMaxPathLength = 259;
constexpr char16_t kLibrarySuffix[] = u"_FinalRelease";

// Mod folders the discovery looks in, before the user's own; relative to the working folder.
constexpr const char* kShippedSearchPaths[] = {
    "../../Assets/Mods/",
    "../../Assets/Scenarios/",
    "../../Assets/Maps/",
    "../../../DLC/",
};

// The application's component and setting handlers, registered under the hash of their type
// names. The store's, file, script, interface, art and map handlers join this table.
struct HandlerRow
{
    const char* typeName;
    Modding::IComponentHandler* (*component)();
    Modding::SettingHandler* (*setting)();
};
// Each row sets one factory and leaves the other null, so a type with both kinds of handler, such
// as "Icons", takes two rows.
constexpr HandlerRow kHandlerRows[] = {
    {"ModArt", &CreateModArtLoader, nullptr},
    {"UpdateDatabase", &App::CreateUpdateDatabaseHandler, nullptr},
    {"LocalizedText", &App::CreateLocalizedTextHandler, nullptr},
    {"LocalizedText", nullptr, &App::CreateLocalizedTextSettingHandler},
    {"Custom", nullptr, &App::CreateUpdateConfigurationDatabaseHandler},
    {"ImportFiles", &App::CreateImportFilesHandler, nullptr},
    {"GameplayScripts", &App::CreateGameplayScriptsHandler, nullptr},
    {"UserInterface", &App::CreateUserInterfaceHandler, nullptr},
    {"Icons", &App::CreateIconsHandler, nullptr},
    {"UpdateARX", &App::CreateUpdateARXHandler, nullptr},
    {"Icons", nullptr, &App::CreateIconsSettingHandler},
    {"Map", nullptr, &App::CreateMapSettingHandler},
    {"WorldBuilder", nullptr, &App::CreateWorldBuilderSettingHandler},
    {"UpdateAudio", &App::CreateUpdateAudioHandler, nullptr},
    {"ModArt", nullptr, &App::CreateUISettingHandler},
};

// Frame and configure-finished listeners of the instance.
Events::ListenerDelegate AppUpdateDelegate(AppModdingFramework* instance)
{
    return Events::ListenerDelegate::Bind<&AppModdingFramework::OnAppUpdate>(instance);
}

struct ConfigureFinishedListener
{
    void OnEvent(const void* data) { AppModdingFramework::OnConfigureFinished(data); }
};

Events::ListenerDelegate ConfigureFinishedDelegate()
{
    // The delegate needs an object to bind to although the handler itself is static. One static
    // listener gives subscribing and unsubscribing the same address.
    static ConfigureFinishedListener listener;
    return Events::ListenerDelegate::Bind<&ConfigureFinishedListener::OnEvent>(&listener);
}

// Collapses runs of '/' and turns '\' into '/'.
std::string NormalizeSlashes(const std::string& path, bool trailing)
{
    std::string out;
    out.reserve(path.size() + 1);
    for (char c : path)
    {
        // Converted before the test for a repeat, so mixed runs collapse too: "a/\b" becomes
        // "a/b". A leading "//" also shrinks to "/".
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    if (trailing && (out.empty() || out.back() != '/'))
        out.push_back('/');
    return out;
}

// A path that would not fit the framework's path buffers is refused, never cut.
bool FitsPath(Modding::Framework& framework, const std::string& path)
{
    if (path.size() <= kMaxPathLength)
        return true;
    framework.LogError(("Path too long for modding: " + path).c_str());
    return false;
}

// Accepts the decimal number 1 with nothing around it: "1" and "01" pass, while "+1", "1 ", "true"
// and an empty value do not.
bool IsDecimalOne(const std::string& value)
{
    if (value.empty())
        return false;
    int64_t number = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    return ec == std::errc() && ptr == end && number == 1;
}

std::u16string ToU16(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Layouts under any mod folder, found or not by this run, may not load native UI modules: the
// UI manager learns every folder the discovery may look in.
void AddUIModRoots(const std::string& documents)
{
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    // The shipped folders are added even when there is no documents folder; only the user's two
    // folders depend on it.
    for (const char* folder : kShippedSearchPaths)
        manager->AddModRoot(Platform::Utf8ToUtf16(folder).c_str());
    if (documents.empty())
        return;
    for (const char* folder : {"/Saves/WorldBuilder/", "/Mods/"})
        manager->AddModRoot(Platform::Utf8ToUtf16(NormalizeSlashes(documents + folder, true)).c_str());
}

void CopyBounded(const std::u16string& text, char16_t* buffer, uint32_t capacity)
{
    // The test for a zero capacity also keeps "capacity - 1" below from wrapping round to a huge
    // count. A longer text is cut to fit and still terminated.
    if (!buffer || capacity == 0)
        return;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
}
} // namespace

// Runs the whole start-up in one go. If the documents folder, the database or a path is missing or
// refused, the framework is not initialized and no mods are searched for, but the listeners are
// still subscribed and the gameplay library is still bootstrapped.
AppModdingFramework::AppModdingFramework() : m_framework(std::make_unique<Modding::Framework>())
{
    Modding::Framework& framework = *m_framework;
    ModdingDatabase database;
    App::ApplicationServices* app = App::ApplicationServices::Get();
    const std::string documents = app ? app->GetProductFolder() : std::string();
    // With an empty documents folder these would be paths under the file system root, such as
    // "/Mods/". They are used only after the folder has been tested below.
    const std::string modsFolder = NormalizeSlashes(documents + "/Mods/", true);
    const std::string userDataFolder = NormalizeSlashes(documents + "/ModUserData/", true);
    const std::string modsDatabase = NormalizeSlashes(documents + "/Mods.sqlite", false);

    // Set before anything else so that the errors logged below have somewhere to go.
    framework.SetLogger(new App::ModdingLogger());
    // Without the user's documents folder there is nowhere to keep mods: run without them.
    if (documents.empty())
        framework.LogError("No documents folder; mods are not available.");
    else if (database.Open())
    {
        // Stops at the first path that does not fit. The result is needed again below, where it
        // also keeps Initialize from running with a refused path.
        const bool pathsFit =
            FitsPath(framework, modsFolder) && FitsPath(framework, userDataFolder) && FitsPath(framework, modsDatabase);
        if (pathsFit)
        {
            Platform::CreateDirectories(modsFolder.c_str());
            Platform::CreateDirectories(userDataFolder.c_str());
        }
        framework.SetComponentDiscoveryService(new App::ModdingComponentDiscoveryService());
        framework.SetFileService(new Modding::FileService());
        framework.SetModAssociationService(new Modding::ModAssociation());
        framework.SetModDiscoveryService(new Modding::ModDiscovery());
        framework.SetModLoaderService(new Modding::ModLoader());
        framework.SetPropertiesService(new Modding::PropertiesService());
        framework.SetLocalizationService(new App::ModdingLocalizedTextService());
        auto* subscriptions = new Modding::Subscriptions();
        // Store notices arrive on the frame's pump; a content run may be using the framework.
        subscriptions->SetNotificationGuard([] { return Lock(); });
        framework.SetSubscriptionService(subscriptions);

        if (pathsFit && framework.Initialize(database.GetConnection(), modsDatabase.c_str()))
        {
            // The handlers and the search paths wait for a successful Initialize, and the search
            // paths must all be added before DiscoverMods looks through them.
            RegisterHandlers();
            if (Modding::ModDiscoveryService* discovery = framework.GetModDiscoveryService())
            {
                for (const char* folder : kShippedSearchPaths)
                    discovery->AddSearchPath(Modding::FilePath(folder), 0);
                const std::string worldBuilder = NormalizeSlashes(documents + "/Saves/WorldBuilder/", true);
                // A refusal here costs only this one folder. The mods folder added next was
                // already checked above.
                if (FitsPath(framework, worldBuilder))
                    discovery->AddSearchPath(Modding::FilePath(worldBuilder), 0);
                discovery->AddSearchPath(Modding::FilePath(modsFolder), 0);
                discovery->DiscoverMods();
            }
        }
    }
    AddUIModRoots(documents);
    m_downloadWait.SetCallback([this]() { PostDownloadStatus(); });
    // Done before the frame listener is subscribed, so a configure run started from there works on
    // the repaired set.
    RepairEnabledMods();
    Events::Subscribe<LocalMachineEvent::AppUpdate>(AppUpdateDelegate(this));
    Events::Subscribe<SerialEvent::FinishedGameplayContentConfigure>(ConfigureFinishedDelegate());
    BootstrapGameContent();
}

AppModdingFramework::~AppModdingFramework()
{
    DestroyImportCatalog();
    // The listeners go before the library and the framework do, so that a later event does not
    // reach an object that is partly taken down.
    Events::Unsubscribe<LocalMachineEvent::AppUpdate>(AppUpdateDelegate(this));
    Events::Unsubscribe<SerialEvent::FinishedGameplayContentConfigure>(ConfigureFinishedDelegate());
    // The callback captured this object's pointer.
    m_downloadWait.ClearCallback();
    // The controller gives up its context before the library is unloaded; in the other order it
    // would be left holding an object whose code is gone.
    GameCoreController::Get()->ClearGameContext();
    GameCore::UnloadGameplayDll();
    m_framework->Shutdown();
    m_framework.reset();
}

void AppModdingFramework::RegisterHandlers()
{
    for (const HandlerRow& row : kHandlerRows)
    {
        const uint32_t typeKey = GameCore::MakeHash(row.typeName);
        // Component and setting handlers are registered through separate calls, so both kinds can
        // share one type key.
        if (row.component)
            m_framework->RegisterComponentHandler(typeKey, row.component());
        if (row.setting)
            m_framework->RegisterSettingHandler(typeKey, row.setting());
    }
}

// Works in two passes. The first disables the mods whose "DisabledAtStartup" property is 1. The
// second checks whether the remaining enabled mods can coexist; if not, it disables them all,
// enables them again one at a time and checks once more. If that fails too, the mods still enabled
// are disabled as well. Without an association service the second pass is skipped.
void AppModdingFramework::RepairEnabledMods()
{
    Modding::Framework& framework = *m_framework;
    if (!framework.IsInitialized())
        return;
    if (Modding::PropertiesService* properties = framework.GetPropertiesService())
    {
        Modding::RowIdList mods;
        framework.ListMods(mods, false);
        for (uint32_t mod : mods)
        {
            std::string value;
            if (properties->GetModProperty(mod, "DisabledAtStartup", value) && IsDecimalOne(value))
                framework.DisableMod(mod);
        }
    }
    Modding::ModAssociationService* association = framework.GetModAssociationService();
    if (!association)
        return;
    framework.LogMessage("Verifying enabled mods can coexist.");
    Modding::RowIdList enabled;
    // Listed after the pass above, so a mod that was just disabled is not in the list and is not
    // enabled again below.
    framework.ListEnabledMods(enabled);
    // A result of 0 means that the set has no conflict.
    if (association->CheckModSet(enabled, nullptr, nullptr) == 0)
        return;
    framework.LogWarning("There is a problem with the enabled set of mods!");
    framework.LogMessage("Disabling everything and individually re-enabling.");
    framework.DisableMods(enabled);
    for (uint32_t mod : enabled)
        framework.EnableMod(mod, true);
    framework.LogMessage("Double checking that mods can coexist.");
    Modding::RowIdList rebuilt;
    // The set is read back from the framework rather than assumed to equal the old list.
    framework.ListEnabledMods(rebuilt);
    if (association->CheckModSet(rebuilt, nullptr, nullptr) != 0)
    {
        framework.LogMessage("No dice. Disabling all mods.");
        framework.DisableMods(rebuilt);
    }
    else
    {
        framework.LogMessage("Excellent! The enabled mods can now coexist.");
    }
}

// Loads the library, opens the gameplay database and only then initializes the library's context.
// A failed step is logged and makes the result false, but the later steps still run.
bool AppModdingFramework::BootstrapGameContent()
{
    Modding::Framework& framework = *m_framework;
    framework.LogMessage("Bootstrapping game content");
    framework.LogMessage("Loading Vanilla DLL.");
    bool result = ReloadGameplayLibrary(true);

    framework.LogMessage("Building gameplay database.");
    App::ApplicationServices* app = App::ApplicationServices::Get();
    GameplayDatabase* gameplay = app ? app->GetGameplayDatabase() : nullptr;
    if (!gameplay || !gameplay->Open())
    {
        framework.LogError("Failed to rebuild gameplay database.");
        result = false;
    }
    else if (!gameplay->Validate())
    {
        // Unlike a failed open, this leaves the result as it was, so the bootstrap can still
        // report success.
        framework.LogError("Gameplay database failed validation!  See Database.log for additional details.");
    }

    framework.LogMessage("Initializing Vanilla DLL.");
    InitializeGameplayLibrary();
    framework.LogMessage("Instantiate GameCore UI Manager.");
    App::GameCoreUIManager::Instantiate();
    framework.LogMessage("Saving a debug version of the gameplay database.");
    // Only a missing database object skips the copy; it is also attempted after a failed open or
    // validation.
    if (gameplay)
        gameplay->SaveDebugCopy();
    if (result)
        framework.LogMessage("Successfully bootstrapped game content.");
    else
        framework.LogWarning("There were issues bootstrapping game content.");
    return result;
}

// Gives the base name and not the file on disk: ResolveGameplayLibraryPath turns
// "GameCore_Base.dll" into "GameCore_Base_FinalRelease.so".
bool AppModdingFramework::GetGameplayLibraryName(char16_t* buffer, uint32_t capacity)
{
    CopyBounded(u"GameCore_Base.dll", buffer, capacity);
    return true;
}

// Puts the suffix before the extension, swaps ".dll" for ".so" and looks for the file in the two
// places in turn. The buffer is written only when the file is found, so its content means nothing
// after a false return.
bool AppModdingFramework::ResolveGameplayLibraryPath(const char16_t* fileName, char16_t* buffer, uint32_t capacity)
{
    const std::u16string given = ToU16(fileName);
    const size_t slash = given.find_last_of(u"/\\");
    const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = given.rfind(u'.');
    // A dot in a folder part is not an extension. In "../lib/core" the last dot is at 1 and the
    // name starts at 7, so the suffix goes to the end: "../lib/core_FinalRelease".
    if (dot == std::u16string::npos || dot < nameStart)
        dot = given.size();
    std::u16string name = given.substr(0, dot) + kLibrarySuffix + given.substr(dot);
    // The module layer loads the ".so" of a ".dll" name; look for that file.
    if (name.size() >= 4 && Platform::wcsicmp(name.c_str() + name.size() - 4, u".dll") == 0)
        name.replace(name.size() - 4, 4, u".so");
    if (name.empty() || name.size() > kMaxPathLength)
        return false;

    std::u16string candidate = name;
    // An absolute name is tried as it stands. If the working folder cannot be read, a relative
    // name is tried unchanged as well.
    if (candidate[0] != u'/')
    {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            candidate = Platform::Utf8ToUtf16(NormalizeSlashes(std::string(cwd), true)) + name;
    }
    if (candidate.size() <= kMaxPathLength && Platform::FileExists(candidate.c_str()))
    {
        CopyBounded(candidate, buffer, capacity);
        return true;
    }
    const std::string executable = AppHost::GetExecutablePath();
    const size_t cut = executable.rfind('/');
    if (cut == std::string::npos)
        return false;
    // Only the file name is kept, so "a/b.so" is looked for as "b.so" in the executable's folder.
    // For a name without a slash, npos + 1 wraps to 0 and the whole name is taken.
    const std::u16string beside =
        Platform::Utf8ToUtf16(executable.substr(0, cut + 1)) + name.substr(name.find_last_of(u'/') + 1);
    if (beside.size() > kMaxPathLength || !Platform::FileExists(beside.c_str()))
        return false;
    CopyBounded(beside, buffer, capacity);
    return true;
}

// Returns false only when a library file was found but could not be loaded. The previous library
// has already been unloaded by then, so callers cannot count on the old one still being there.
bool AppModdingFramework::ReloadGameplayLibrary(bool force)
{
    char16_t name[64];
    GetGameplayLibraryName(name, 64);
    char16_t path[kMaxPathLength + 1];
    if (!ResolveGameplayLibraryPath(name, path, kMaxPathLength + 1))
    {
        // No library file is not a failure: the game runs without one until it is installed.
        m_framework->LogWarning("Gameplay library not found in the working folder or beside the executable.");
        return true;
    }
    // Zeroed so that an untouched buffer reads as "no library loaded" in the test below.
    char16_t loaded[kMaxPathLength + 1] = {};
    GameCore::GetLoadedGameplayDllPath(loaded, kMaxPathLength + 1);
    // Without force, a library already loaded from the same path is kept, along with its context.
    // The bootstrap passes true and so skips this shortcut.
    if (!force && loaded[0] && Platform::wcsicmp(loaded, path) == 0)
        return true;
    // The same order as in the destructor: the context is let go before the library behind it is
    // unloaded.
    GameCoreController::Get()->ClearGameContext();
    GameCore::UnloadGameplayDll();
    if (!GameCore::LoadGameplayDll(path))
        return false;
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        // Set before the controller receives the context, so that users who reach it through the
        // controller find the host services in place. Each successful GetGameContext in this code
        // is paired with one Release.
        context->SetHostServices(GameCoreHostServices::Get());
        GameCoreController::Get()->SetGameContext(context);
        context->Release();
    }
    return true;
}

// The second half of loading. ReloadGameplayLibrary only connects the context to the host;
// Initialize is called here, which the bootstrap does after it has tried to open the gameplay
// database. Without a library there is no context and nothing happens.
void AppModdingFramework::InitializeGameplayLibrary()
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return;
    context->SetHostServices(GameCoreHostServices::Get());
    context->Initialize();
    GameCoreController::Get()->SetGameContext(context);
    context->Release();
}

bool AppModdingFramework::AddImportFile(const char16_t* path)
{
    // The catalog is created by the first call and then reused until DestroyImportCatalog, so
    // there is none while no import file has been asked for.
    if (!m_importCatalog)
    {
        m_importCatalog = FileSystem::CatalogManager::CreateCatalog();
        if (m_importCatalog)
            m_importCatalog->SetName(u"Modding Search Path");
    }
    if (!m_importCatalog)
        return false;
    // A null path adds nothing but still returns true, since the catalog exists.
    if (path)
        m_importCatalog->AddFiles(path, FileSystem::kCatalogReplace);
    return true;
}

void AppModdingFramework::DestroyImportCatalog()
{
    if (m_importCatalog)
        FileSystem::CatalogManager::DestroyCatalog(m_importCatalog, true);
    // Cleared so that the next AddImportFile creates a new catalog instead of using the destroyed
    // one.
    m_importCatalog = nullptr;
}

void AppModdingFramework::AddTunerScript(const char16_t* path)
{
    if (!path)
        return;
    for (const std::u16string& listed : m_tunerScripts)
        if (Platform::wcsicmp(listed.c_str(), path) == 0)
            return;
    const std::u16string script(path);
    // A path that is too long is neither listed nor run.
    if (script.size() > kMaxPathLength)
    {
        m_framework->LogError(("Path too long for modding: " + Platform::Utf16ToUtf8(script)).c_str());
        return;
    }
    // Listed before it is run, and also when no library is loaded, so that ReloadTunerScripts can
    // run it later.
    m_tunerScripts.push_back(script);
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        context->RunTunerScript(script.c_str());
        context->Release();
    }
}

void AppModdingFramework::ReloadTunerScripts()
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return;
    if (context->HasScriptInterface())
    {
        context->IsTunerReady();
        for (const std::u16string& script : m_tunerScripts)
        {
            // Each script is reset before it is run again, in the order in which the scripts were
            // first added.
            context->ResetTunerScript(script.c_str());
            context->RunTunerScript(script.c_str());
        }
    }
    context->Release();
}

void AppModdingFramework::AddGameplayScript(uint32_t componentRowId, const Modding::FilePath& path)
{
    m_gameplayScripts.push_back({componentRowId, path});
}

void AppModdingFramework::AddUserInterface(uint32_t componentRowId, const char* context,
                                           const Modding::FilePath& filePath, const char* contextPath)
{
    // Null texts are stored as empty strings, because a std::string must not be built from a null
    // pointer.
    m_userInterfaces.push_back({componentRowId, context ? context : "", filePath, contextPath ? contextPath : ""});
}

namespace
{
// Called by FindFiles for each match; data is the vector that ListContentFiles passed in. Folders
// are skipped, and a path that is too long after its slashes are normalized is left out without a
// message.
void CollectContentFile(const char16_t* path, int kind, void* data)
{
    if (kind != Platform::FIND_KIND_FILE)
        return;
    auto* files = static_cast<std::vector<std::u16string>*>(data);
    const std::string normalized = NormalizeSlashes(Platform::Utf16ToUtf8(path), false);
    if (normalized.size() <= kMaxPathLength)
        files->push_back(Platform::Utf8ToUtf16(normalized));
}
} // namespace

uint32_t AppModdingFramework::ListContentFiles(const char* name, std::vector<std::u16string>& files)
{
    // Emptied before the name is tested, so an unknown or null name yields an empty list and not
    // the caller's old content.
    files.clear();
    if (!name || strcasecmp(name, "WorldBuilder/SerializationSchema") != 0)
        return 0;
    Platform::FindFiles(u"../../Assets/WorldBuilder/Data/Schema", u"*.*", true, &CollectContentFile, &files);
    return static_cast<uint32_t>(files.size());
}

namespace
{
std::recursive_mutex& FrameworkMutex()
{
    // Built on first use, which the language makes safe between threads, and independent of the
    // instance, so it can be locked before one exists. It is recursive because a thread inside a
    // content run already holds it and may lock again, for example through the subscription guard.
    static std::recursive_mutex mutex;
    return mutex;
}
} // namespace

AppModdingFramework::ScopedLock AppModdingFramework::Lock()
{
    return ScopedLock(FrameworkMutex());
}

// Does not wait. If another thread holds the mutex, the returned lock owns nothing and the caller
// must leave the framework alone.
AppModdingFramework::ScopedLock AppModdingFramework::TryLock()
{
    return ScopedLock(FrameworkMutex(), std::try_to_lock);
}
