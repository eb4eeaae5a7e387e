// Vlq6App: the glue to the art manager, search engine, modding framework, movies, the model
// kit and audio; the art hot loads and the debug console's commands.
#include "App/Vlq6App.h"

#include "App/AppUI.h"
#include "App/Applet/ArxApplet.h"
#include "App/Audio/AudioApp.h"
#include "App/Audio/AudioOptions.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Graphics/ArtDefProvider.h"
#include "App/Graphics/UIArtConsumer.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Options/AppOptions.h"
#include "App/Tuner/HotLoadBatch.h"
#include "AppHost/MachineFacts.h"
#include "BLP/AssetObjects/Dependencies.h"
#include "Database/FullTextSearch.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "FileSystem/Path.h"
#include "GameCore/GameContext.h"
#include "KilnUI/Manager/UIManager.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/Libraries/MusicThemes.h"
#include "Graphics/Renderer.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Movie/Movie_API.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace App
{
namespace
{

// What the music themes ask of the game: the gameplay host and the live configuration.
bool PlayerCountsForMusicThemes(int32_t playerId)
{
    // The player interface has to be released after use, so the answer is read into a local before
    // Release.
    GameCore::IPlayer* player = GameCore::GetPlayer(playerId);
    // An ID without a player counts for the themes.
    if (!player)
        return true;
    const bool counts = player->CountsForMusicThemes();
    player->Release();
    return counts;
}

// Without a configuration the count is 0, so a loop over the indices has nothing to visit.
int32_t MusicConfigurationCount()
{
    return GameCoreConfiguration::Get() ? 64 : 0;
}

// Gives null when there is no configuration; the queries below turn that into a neutral answer of
// their own.
PlayerConfiguration* MusicConfiguration(int32_t index)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    return configuration ? configuration->GetPlayer(index) : nullptr;
}

// The entries are matched by position, so their order must follow the members of GameQueries.
// SetupAudio hands out the table's address, which stays valid because the table lives as long as
// the program.
constexpr MusicThemes::GameQueries kMusicThemeQueries = {
    &GameCore::GetLocalPlayerID,
    &GameCore::GetLocalObserverID,
    &PlayerCountsForMusicThemes,
    &MusicConfigurationCount,
    [](int32_t index) -> uint32_t {
        // All bits set stands for "no player", since 0 could be taken for a real type.
        const PlayerConfiguration* player = MusicConfiguration(index);
        return player ? player->GetAurevantTypeID() : 0xFFFFFFFFu;
    },
    [](int32_t index) {
        const PlayerConfiguration* player = MusicConfiguration(index);
        return player && player->IsHuman();
    },
    [](int32_t index) {
        const PlayerConfiguration* player = MusicConfiguration(index);
        return player ? static_cast<int32_t>(player->GetID()) : -1;
    },
    &GameCore::HasGameView,
};

bool PathEndsWith(const char* path, const char* suffix)
{
    if (!path || !suffix)
        return false;
    const std::string_view text(path), end(suffix);
    // The length test comes first because the subtraction would wrap for a path shorter than the
    // suffix. For "a.dep" and ".dep" the comparison starts at 5 - 4 = 1. It is case-sensitive, so
    // "a.DEP" doesn't match.
    return end.size() <= text.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Catalog lookup; a path that is not found is used unchanged. Paths that do not fit are refused.
bool ResolveMovieFile(void*, const char16_t* path, char16_t* out, uint32_t capacity)
{
    if (!path || !out || capacity == 0)
        return false;
    // The result may point into this buffer, so it has to live until the copy at the end.
    char16_t found[1024];
    const char16_t* result = path;
    if (FileSystem::CatalogManager::FindFile(path, found, 1024) == 1)
        result = found;
    const std::u16string_view text(result);
    // The capacity includes the terminator: a path of 5 characters needs room for 6.
    if (text.size() + 1 > capacity)
        return false;
    // This copy writes no terminator, so it is added by hand.
    text.copy(out, text.size());
    out[text.size()] = u'\0';
    return true;
}

// Runs a hot load between the game view's content hot-load hooks (while the game view is
// current): the running pass is waited for first when asked, then the body runs, under the
// provider's read lock when asked (the passes inside only read it; a body that writes the
// provider takes its own locks).
template <typename Body>
void RunHotload(GameViewState* game, bool gameCurrent, bool waitFirst, bool readLock, Body body)
{
    if (gameCurrent && game)
        game->OnBeginContentHotload();
    // Waiting here keeps the body from marking or replacing records that a running pass is still
    // using.
    if (ArtDefManager* manager = ArtDefManager::Get(); manager && waitFirst)
        manager->WaitForLoads();
    {
        // Stays empty when no lock is wanted or no provider exists. The enclosing block releases
        // the lock before the end hook runs.
        std::unique_ptr<ArtDefLockGuard> guard;
        if (ArtDefProvider* provider = ArtDefProvider::Get(); provider && readLock)
            guard = provider->AcquireReadLock();
        body();
    }
    // Tests the same condition as the begin hook, so the two are called as a pair.
    if (gameCurrent && game)
        game->OnEndContentHotload();
}

// Changed dependency files: each that is active is taken out and put back in requirement
// order, with the manager's records refreshed in between and after, so the next pass reloads
// whatever they changed. No pass is started here.
void RefreshDependencyFiles(const std::vector<std::u16string>& paths)
{
    ArtDefProvider* provider = ArtDefProvider::Get();
    ArtDefManager* manager = ArtDefManager::Get();
    if (paths.empty() || !provider || !manager)
        return;
    // The files are loaded before the write lock is taken, which keeps the disk work outside it.
    std::vector<ArtFile> files = LoadArtFiles(paths.data(), uint32_t(paths.size()));
    std::vector<ArtFile> removed;
    {
        const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireWriteLock();
        for (ArtFile& file : files)
        {
            // Files the provider doesn't hold are passed over, so a changed but inactive
            // dependency file isn't activated by this. Only files really taken out are kept for
            // putting back.
            if (provider->IsArtFileAdded(file) && provider->RemoveArtFile(file.m_pDependencies->ID))
                removed.push_back(std::move(file));
        }
    }
    // Takes the read lock itself, so it must be called with no write lock held; the blocks around
    // the write locks end before each call.
    const auto refresh = [&] {
        const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireReadLock();
        manager->RefreshLibraries();
        manager->RefreshConsumers();
    };
    // This first refresh lets the manager see the state without the removed files. Without it, a
    // file put back under the same ID could look unchanged.
    refresh();
    if (!removed.empty())
    {
        std::string errors;
        const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireWriteLock();
        provider->LoadArtContent(removed.data(), removed.data() + removed.size(), &errors);
        if (!errors.empty())
            Platform::LogPrintf(u"ArtDef.log", " %s\r\n", errors.c_str());
    }
    refresh();
}

// "../../.." from the executable's folder: the application root in the run tree.
std::u16string ArtRootFolder()
{
    const std::u16string executable = Platform::Utf8ToUtf16(AppHost::GetExecutablePath());
    char16_t folder[FileSystem::PathBuffer::kCapacity];
    // With no usable executable path the root is taken relative to the working directory instead.
    if (executable.empty() ||
        FileSystem::Path::GetDirectory(executable.c_str(), folder, FileSystem::PathBuffer::kCapacity) <= 0)
        return u"../../..";
    return std::u16string(folder) + u"../../..";
}
} // namespace

ArtDefManager* Vlq6App::GetArtDefManager()
{
    return ArtDefManager::Get();
}

ArtDefProvider* Vlq6App::GetArtDefProvider()
{
    return ArtDefProvider::Get();
}

void Vlq6App::SetupArtManager()
{
    // The provider comes first because the manager is set up on top of it; ShutdownArt takes them
    // down in the opposite order.
    ArtDefProvider* provider = ArtDefProvider::Setup(ArtRootFolder().c_str());
    ArtDefManager* manager = ArtDefManager::Setup(provider);
    const char* assignee =
        m_AppOptions.GetString(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId("ArtLoadReportAssignee"));
    manager->SetReportAssignee(assignee);
}

void Vlq6App::RegisterUIArt()
{
    // The UI's texture source is the UI manager's texture loader (none without a UI: the
    // registry says so in "Renderer.log").
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
    {
        const KilnUI::KilnUI_UIManager* ui = KilnUI::KilnUI_UIManager::GetGlobal();
        registry->Register("UITexture", ui ? ui->GetTextureLoader() : nullptr);
    }
    if (ArtDefManager* manager = ArtDefManager::Get())
    {
        // The consumer is registered before the loads are issued, so that this pass already covers
        // the UI's art.
        manager->RegisterConsumer("UI", &GetUIArtConsumer(), 0);
        manager->IssueAllLoads(0);
    }
}

// Starts a pass over all art. With wait set, it returns only when the loads are done; otherwise
// they go on in the background.
void Vlq6App::IssueArtLoads(bool wait)
{
    if (ArtDefManager* manager = ArtDefManager::Get())
    {
        manager->IssueAllLoads();
        if (wait)
            manager->WaitForLoads();
    }
}

// Ends loading by cancelling it, so unlike IssueArtLoads with wait set it gives no promise that
// the art is there afterwards.
void Vlq6App::FinishArtLoads()
{
    if (ArtDefManager* manager = ArtDefManager::Get())
        manager->CancelLoads();
}

void Vlq6App::ShutdownArt()
{
    // The manager works on the provider, so it has to go first.
    ArtDefManager::Shutdown();
    ArtDefProvider::Shutdown();
}

void Vlq6App::StartSearchEngine()
{
    // An existing engine is reused, so a repeated call only initializes it again. A failed start
    // is logged and the object kept; StopSearchEngine deletes it later.
    if (!m_pSearch)
        m_pSearch = new FullTextSearch();
    if (!m_pSearch->Initialize())
        Platform::LogLinePrintf(u"Startup.log", " Failed to start search engine.\r\n");
}

void Vlq6App::StopSearchEngine()
{
    if (m_pSearch)
    {
        Platform::StandInTrace::Record("FullTextSearch", "Shutdown");
        m_pSearch->Shutdown();
        delete m_pSearch;
        // Clearing the pointer makes a second stop harmless and lets StartSearchEngine create a
        // new engine.
        m_pSearch = nullptr;
    }
}

// Until the framework is initialized these lists are empty.
bool Vlq6App::LoadModDependencyFiles()
{
    // Held to the end of the function, so the provider's write lock below is taken while the
    // modding lock is held. Code that needs both should take them in this order to avoid a
    // deadlock.
    const AppModdingFramework::ScopedLock modLock = AppModdingFramework::Lock();
    Modding::Framework* modding = AppModdingFramework::GetFramework();
    // No framework means no mods to load, which counts as success.
    if (!modding)
        return true;
    Modding::RowIdList mods;
    modding->ListEnabledMods(mods);
    Modding::FileService* files = modding->GetFileService();
    std::vector<std::string> dependencies;
    for (uint32_t mod : mods)
    {
        Modding::FilePathList paths;
        // A mod whose files can't be listed is skipped, and the others still load.
        if (!files || !files->ListPathsByModRowId(mod, paths))
            continue;
        for (const Modding::FilePath& path : paths)
        {
            Modding::FilePath full;
            if (!files->GetModFilePath(mod, path, full))
                continue;
            modding->LogMessage((std::string("Mods - Loading ") + full.GetUtf8()).c_str());
            // Each resolved file is logged, but only dependency files are collected for the art
            // provider.
            if (PathEndsWith(full.GetUtf8(), ".dep"))
                dependencies.push_back(full.GetUtf8());
        }
    }
    // Sorting makes the order independent of how the mods and their files were listed.
    std::sort(dependencies.begin(), dependencies.end());
    if (ArtDefProvider* provider = ArtDefProvider::Get())
    {
        std::vector<std::u16string> paths;
        for (const std::string& path : dependencies)
            paths.push_back(Platform::Utf8ToUtf16(path));
        std::vector<ArtFile> files = LoadArtFiles(paths.data(), static_cast<uint32_t>(paths.size()));
        // Orders the loaded files by path in UTF-16 code units. The extra 1 brings the terminator
        // into the comparison, so a path that is the start of another sorts first: for "a" and
        // "ab" two units are compared, and the terminator is less than 'b'.
        std::sort(files.begin(), files.end(), [](const ArtFile& a, const ArtFile& b) {
            return std::char_traits<char16_t>::compare(a.m_Path.c_str(), b.m_Path.c_str(),
                                                       std::min(a.m_Path.Length(), b.m_Path.Length()) + 1) < 0;
        });
        std::string errors;
        {
            // The block limits the write lock to the load itself, so it is released before errors
            // are logged.
            const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireWriteLock();
            provider->LoadArtContent(files.data(), files.data() + files.size(), &errors);
        }
        // Load errors are only logged; the function still reports success.
        if (!errors.empty())
            modding->LogError(errors.c_str());
    }
    return true;
}

void Vlq6App::StartMovies()
{
    Movie_Init();
    // Installed once the movie library is initialized, so that movie paths go through the file
    // catalog. The resolver ignores its context pointer, hence the null.
    Movie_SetPathResolver({nullptr, &ResolveMovieFile});
}

void Vlq6App::StopMovies()
{
    Movie_Shutdown();
}

void Vlq6App::MovieTick()
{
    Movie_Tick();
}

bool Vlq6App::StartModelKit()
{
    return Granny::Initialize();
}

bool Vlq6App::SetupModelSerialization()
{
    ZhqModelFramework::SetupBinarySerialization();
    return true;
}

bool Vlq6App::SetupAudio(uint32_t systemInitFlags)
{
    // The music reads the game through these from its start on.
    MusicThemes::SetGameQueries(&kMusicThemeQueries);
    // Fails only if audio was asked for and couldn't start. Without the flag, startup is skipped
    // but the audio options and the applet are still set up.
    if ((systemInitFlags & kSystemInitAudio) && !AudioApp::Startup())
        return false;
    AudioOptions::Setup(*this);
    ArxApplet::Get()->MarkReady(m_machine.arxPresent);
    return true;
}

void Vlq6App::StopAudio()
{
    AudioApp::Shutdown(*this);
}

void Vlq6App::AudioFocus(bool gained)
{
    if (gained)
        AudioOptions::OnFocusRegained();
    else
        AudioOptions::OnFocusLost();
}

void Vlq6App::RunAudioUpdate(float frameTime, float)
{
    // Follows the flag SetupAudio tests, so an app started without audio never updates it. The
    // second parameter is ignored.
    if (m_uSystemInitFlags & kSystemInitAudio)
        AudioApp::Update(frameTime);
}

// ---- Hot loads.

void Vlq6App::OnArtDefHotload(const LocalMachineEvent::UInt32Data* data)
{
    ArtDefManager* manager = ArtDefManager::Get();
    if (!data || !manager)
        return;
    // Waits for the running pass, then works under the read lock. The body can capture by
    // reference because RunHotload calls it before returning.
    RunHotload(m_pGameViewState, m_pCurrentState == m_pGameViewState, true, true, [&] {
        // Marking comes before issuing, so that the new pass picks up the consumers of this art
        // definition.
        manager->MarkConsumersDirtyForArtDef(data->m_uValue);
        manager->IssueAllLoads(0);
        manager->WaitForLoads();
        // The callbacks run only after the wait, when the packages they act on have finished
        // loading.
        manager->ApplyPackageCallbacks();
        RendererSyncStep();
    });
}

void Vlq6App::OnBLPHotload(const LocalMachineEvent::UInt32Data* data)
{
    ArtDefManager* manager = ArtDefManager::Get();
    if (!data || !manager)
        return;
    RunHotload(m_pGameViewState, m_pCurrentState == m_pGameViewState, true, true, [&] {
        // Same sequence as OnArtDefHotload, but it starts from the libraries that use the changed
        // package.
        manager->MarkLibrariesDirtyForBLP(data->m_uValue);
        manager->IssueAllLoads(0);
        manager->WaitForLoads();
        manager->ApplyPackageCallbacks();
        RendererSyncStep();
    });
}

void Vlq6App::OnArtDefConsumerHotload(const LocalMachineEvent::UInt32Data* data)
{
    ArtDefManager* manager = ArtDefManager::Get();
    if (!data || !manager)
        return;
    // Reloads one consumer, named by its hash, without first waiting for a running pass.
    RunHotload(m_pGameViewState, m_pCurrentState == m_pGameViewState, false, true, [&] {
        manager->IssueLoadByConsumer(data->m_uValue);
        manager->WaitForLoads();
        manager->ApplyPackageCallbacks();
        RendererSyncStep();
    });
}

// UI packages: never between the world view's hooks.
void Vlq6App::OnUIBLPHotload(const LocalMachineEvent::UInt32Data* data)
{
    (void)data;
    ArtDefManager* manager = ArtDefManager::Get();
    if (!manager)
        return;
    // Passing no game view keeps both hot-load hooks from running.
    RunHotload(nullptr, false, false, true, [&] {
        // Must be the name RegisterUIArt registered the consumer under.
        manager->IssueLoadByConsumer("UI");
        manager->WaitForLoads();
        manager->ApplyPackageCallbacks();
        RendererSyncStep();
    });
}

void Vlq6App::OnBatchedHotLoad(const void* data)
{
    // Raised at once by the hot-load listener with a batch on its stack.
    const auto* batch = static_cast<const HotLoadBatch*>(data);
    // The batch belongs to the caller's stack, so it may be read only during this call and not
    // stored.
    ArtDefManager* manager = ArtDefManager::Get();
    if (!batch || (batch->items.empty() && batch->dependencyPaths.empty()) || !manager)
        return;
    const bool gameCurrent = m_pCurrentState == m_pGameViewState;
    if (!batch->dependencyPaths.empty())
    {
        // Dependency files first, so the pass below (or the next one) loads what they changed.
        RunHotload(m_pGameViewState, gameCurrent, true, false, [&] { RefreshDependencyFiles(batch->dependencyPaths); });
    }
    // A batch of dependency files alone ends here without starting a pass; the refreshed records
    // wait for the next one.
    if (batch->items.empty())
        return;
    // The items are all marked first and then loaded by a single pass, so ten changed files cost
    // one pass and one GPU wait, not ten.
    RunHotload(m_pGameViewState, gameCurrent, true, true, [&] {
        for (const HotLoadItem& item : batch->items)
            ApplyHotload(int(item.kind), item.nameHash);
        manager->IssueAllLoads(0);
        manager->WaitForLoads();
        manager->ApplyPackageCallbacks();
        RendererSyncStep();
    });
}

// Only marks what has to be reloaded; the caller issues the loads. Kind 0 is an art definition,
// kind 1 a BLP package, and other kinds are ignored.
void Vlq6App::ApplyHotload(int kind, uint32_t id)
{
    ArtDefManager* manager = ArtDefManager::Get();
    if (!manager)
        return;
    if (kind == 0)
        manager->MarkConsumersDirtyForArtDef(id);
    else if (kind == 1)
        manager->MarkLibrariesDirtyForBLP(id);
}

// ---- Debug console.

void Vlq6App::OnConsoleInput(const void* data)
{
    // The payload is passed on unread, so its checking and interpretation are left to
    // ExecuteConsoleCommand.
    ExecuteConsoleCommand(data);
}
} // namespace App
