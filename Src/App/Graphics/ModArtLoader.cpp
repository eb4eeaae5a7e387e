/*
 * Turns mod components into active art in two phases. ApplyComponent resolves a component's listed
 * files through the framework's file service and queues the accepted paths in m_Pending; the
 * content-change event then loads that queue, hands it to the ArtDefProvider under its write lock
 * and restarts the ArtDefManager's loads if the active set changed. The framework pointer is held
 * only from BeginApplyComponents to the end of that event; outside that span components are
 * ignored and warnings are dropped.
 */
#include "App/Graphics/ModArtLoader.h"

#include "App/Graphics/ArtDefProvider.h"
#include "Events/Events_Base.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A mask, not a bit index: flags 5 (binary 101) contain it, flags 3 (binary 011) do not.
constexpr uint8_t kDownloadsPending = 4;

// Subscribing and unsubscribing both build their delegate here, so the two name the same method
// and object.
Events::ListenerDelegate ContentChangeDelegate(ModArtLoader* loader)
{
    return Events::ListenerDelegate::Bind<&ModArtLoader::OnAfterGameplayContentChange>(loader);
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The whole last extension, compared with A-Z folded and nothing else (no locale).
bool IsDependencyFile(const char* path)
{
    static constexpr char kExtension[] = ".dep";
    const size_t length = std::strlen(path);
    const size_t extension = sizeof kExtension - 1;
    // A bare ".dep" or "Mods/.dep" has no stem and is refused; the length test comes first because
    // it keeps the index from wrapping below zero.
    if (length <= extension || path[length - extension - 1] == '/')
        return false;
    for (size_t i = 0; i < extension; ++i)
    {
        if (FoldAscii(path[length - extension + i]) != kExtension[i])
            return false;
    }
    return true;
}
} // namespace

ModArtLoader::ModArtLoader()
{
    Events::Subscribe<SerialEvent::AfterGameplayContentChange>(ContentChangeDelegate(this));
}

ModArtLoader::~ModArtLoader()
{
    Events::Unsubscribe<SerialEvent::AfterGameplayContentChange>(ContentChangeDelegate(this));
}

bool ModArtLoader::BeginApplyComponents(Modding::IFramework* framework)
{
    m_pFramework = framework;
    return true;
}

bool ModArtLoader::ApplyComponent(uint32_t componentRowId)
{
    if (m_pFramework == nullptr)
        return true;
    uint32_t modRowId = 0;
    Modding::FileService* files = m_pFramework->GetFileService();
    Modding::FilePathList listed;
    // The order matters: the first call fills modRowId, which the loop below needs, and the null
    // test guards the call after it.
    if (!m_pFramework->GetModRowIdByComponentRowId(componentRowId, modRowId) || files == nullptr ||
        !files->ListPathsByComponentRowId(componentRowId, listed))
    {
        std::string name;
        m_pFramework->GetComponentDisplayName(componentRowId, name);
        Warn(("ModArtLoader - Could not read the files of component '" + name + "' (row " +
              std::to_string(componentRowId) + ").  Its art is left out.")
                 .c_str());
        return true;
    }
    for (const Modding::FilePath& file : listed)
    {
        Modding::FilePath resolved;
        if (!files->GetModFilePath(modRowId, file, resolved))
        {
            // The file service says why without the path: the path, for the modder.
            Warn((std::string("ModArtLoader - Skipped '") + file.GetUtf8() +
                  "': it is not a file its mod lists, or it lies outside the mod's folder.")
                     .c_str());
            continue;
        }
        char line[1024] = {};
        std::snprintf(line, sizeof line, "ModArtLoader - Loading %s", file.GetUtf8());
        m_pFramework->LogMessage(line);
        // The test is on the resolved path, since that is the one queued.
        if (IsDependencyFile(resolved.GetUtf8()))
            m_Pending.emplace_back(resolved.GetWide());
        else
            Warn("ModArtLoader - Could not load file. Unknown extension.");
    }
    return true;
}

bool ModArtLoader::EndApplyComponents()
{
    return true;
}

void ModArtLoader::OnAfterGameplayContentChange(const void* data)
{
    const auto* payload = static_cast<const SerialEvent::ContentConfigureData*>(data);
    // A null payload counts as no downloads pending, so the collected files are applied.
    if (payload != nullptr && (payload->m_uResultFlags & kDownloadsPending) != 0)
        m_Pending.clear();
    // Runs even with an empty queue: the update over an empty range is what removes mod art that
    // was active before.
    ApplyPending();
    m_Pending.clear();
    // Dropped last, because ApplyPending still warns through it.
    m_pFramework = nullptr;
}

void ModArtLoader::ApplyPending()
{
    ArtDefProvider* provider = ArtDefProvider::Get();
    if (provider == nullptr)
        return;
    // Files that do not load are left out here (their lines are in "ArtDef.log").
    const std::vector<ArtFile> files = LoadArtFiles(m_Pending.data(), uint32_t(m_Pending.size()));
    std::string errors;
    bool changed = false;
    {
        // The files were loaded before this point and the warning and reload come after the scope,
        // so the write lock covers the update alone.
        const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireWriteLock();
        changed = provider->UpdateActiveArt(files.data(), files.data() + files.size(), errors);
    }
    if (!errors.empty())
        Warn(errors.c_str());
    ArtDefManager* manager = ArtDefManager::Get();
    if (!changed || manager == nullptr)
        return;
    manager->CancelLoads();
    manager->MarkLibraryForFullReload();
    manager->IssueAllLoads(0);
}

void ModArtLoader::Warn(const char* text) const
{
    if (m_pFramework != nullptr)
        m_pFramework->LogWarning(text);
}

Modding::IComponentHandler* CreateModArtLoader()
{
    return new ModArtLoader();
}
