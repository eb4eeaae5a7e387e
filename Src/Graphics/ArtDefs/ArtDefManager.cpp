/*
 * Keeps the records of the registered art consumers and of the asset libraries they need, and
 * tracks which of them are out of date. The refresh functions compare each record with what the
 * provider now reports and clear its loaded flag on a difference; a later load pass picks up what
 * is flagged. Library changes also spread to the consumers that depend on them. Records live in an
 * arena and are shared with jobs, so code that destroys them first waits for both job sets and
 * then calls the destructors by hand.
 */
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <new>

namespace
{
// Owned here: Setup allocates the manager and Shutdown deletes it. Nothing locks this pointer.
ArtDefManager* g_pManager = nullptr;
} // namespace

ArtDefManager::ArtDefManager() = default;

ArtDefManager::~ArtDefManager()
{
    // After Shutdown this is the second call. The first one emptied the lists and nulled the
    // pipeline pointer, so no record is destroyed twice.
    ReleaseRecords();
}

ArtDefManager* ArtDefManager::Get()
{
    return g_pManager;
}

ArtDefManager* ArtDefManager::Setup(IArtDefProvider* provider)
{
    if (g_pManager == nullptr)
        g_pManager = new ArtDefManager();
    // A null provider leaves the current one in place, so a repeated Setup(nullptr) simply returns
    // the existing manager.
    if (provider != nullptr)
        g_pManager->SetProvider(provider);
    return g_pManager;
}

void ArtDefManager::Shutdown()
{
    ArtDefManager* manager = g_pManager;
    if (manager == nullptr)
        return;
    // The cancel flag goes up and the queue is emptied before the wait; waiting first would leave
    // the queued libraries in place meanwhile.
    manager->CancelPendingLoads();
    Platform::JobManager::Wait(&manager->m_LoadJobs);
    manager->m_bCanceled = 0;
    Platform::LogPrintf(kArtDefLog, " **** Shutdown ****\r\n");
    manager->ReleaseRecords();
    // Cleared before the delete, so Get returns null instead of a pointer to a manager being
    // destroyed.
    g_pManager = nullptr;
    delete manager;
}

void ArtDefManager::ReleaseRecords()
{
    Platform::JobManager::Wait(&m_ConsumerJobs);
    Platform::JobManager::Wait(&m_LoadJobs);
    if (m_pPipeline != nullptr)
    {
        // The job was built by placement new in arena memory, so only its destructor runs here; a
        // delete would try to free memory the arena owns.
        m_pPipeline->~LoadPipelineJob();
        m_pPipeline = nullptr;
    }
    for (ConsumerRecord* record : m_Consumers)
        record->~ConsumerRecord();
    m_Consumers.clear();
    m_Hooks.clear();
    m_Listeners.clear();
    m_ReloadCallbacks.clear();
    // Several names may lead to one record: each is destroyed once, from the record list.
    for (LibraryRecord* record : m_LibraryRecords)
        record->~LibraryRecord();
    m_LibraryRecords.clear();
    m_Libraries.clear();
    for (BLP::PackageLoader& loader : m_Loaders)
        loader.UnloadAll();
    // Must follow every destructor call above, since the records and the pipeline job live in this
    // memory.
    m_RecordArena.Release();
    m_pProvider = nullptr;
    Platform::JobManager::DestroyJobSet(&m_ConsumerJobs);
    Platform::JobManager::DestroyJobSet(&m_LoadJobs);
}

void ArtDefManager::SetProvider(IArtDefProvider* provider)
{
    m_pProvider = provider;
    // The pipeline job is built on the first call only; later calls just swap the provider. If the
    // allocation fails the pointer stays null and the next call tries again.
    if (m_pPipeline == nullptr)
    {
        void* memory = m_RecordArena.Allocate(sizeof(LoadPipelineJob));
        if (memory != nullptr)
        {
            m_pPipeline = ::new (memory) LoadPipelineJob(*this);
            m_pPipeline->m_descriptor.name = "<Null Job Name>";
        }
    }
}

// In a game every consumer passes; outside one, only those that do not ask to load in game only.
bool ArtDefManager::IsAllowed(const ConsumerRecord& record) const
{
    return m_bInGame.load() != 0 || !record.consumer->LoadsOnlyInGame();
}

bool ArtDefManager::IsConsumerLoaded(const IArtDefConsumer* consumer) const
{
    for (const ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.consumer == consumer)
            return record.loaded.load() != 0;
    }
    // An unregistered consumer gives the same answer as one that is not loaded yet.
    return false;
}

const char* ArtDefManager::GetConsumerName(uint32_t index) const
{
    return index < m_Consumers.size() ? m_Consumers[index]->name.c_str() : nullptr;
}

void ArtDefManager::RegisterConsumer(const char* name, IArtDefConsumer* consumer, uint32_t loadGroup,
                                     std::span<const char* const> rootCollections)
{
    if (name == nullptr || consumer == nullptr)
        return;
    for (const ConsumerRecord& record : Records(m_Consumers))
    {
        // The first registration wins: the name, load group and root collections of a repeat are
        // ignored.
        if (record.consumer == consumer)
            return;
    }
    void* memory = m_RecordArena.Allocate(sizeof(ConsumerRecord));
    if (memory == nullptr)
        return;
    ConsumerRecord& record = *::new (memory) ConsumerRecord();
    m_Consumers.push_back(&record);
    record.name = name;
    // The provider's HashName is this same hash; a manager set up without one still records.
    record.nameHash = m_pProvider != nullptr ? m_pProvider->HashName(name) : Platform::HashStringNoCase(name);
    record.consumer = consumer;
    // Any nonzero group is folded to 1, so 5 is stored as 1.
    record.loadGroup = loadGroup == 0 ? 0 : 1;
    for (const char* collection : rootCollections)
        if (collection != nullptr)
            record.rootCollections.emplace_back(collection);
    // Without a provider the record is kept with no art definitions; RefreshConsumers can fill
    // them in once a provider is set.
    if (m_pProvider == nullptr)
        return;

    // Held until the function returns, because the dependency and library records read below
    // belong to the provider.
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    RefreshConsumer(record);
    const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash);
    if (dependencies == nullptr)
        return;
    for (uint32_t libraryHash : dependencies->libraryHashes)
    {
        const LibraryDataRecord* data = m_pProvider->FindLibraryData(libraryHash);
        // A dependency without library data, or without a library in the registry, is skipped; the
        // consumer stays registered.
        if (data == nullptr)
            continue;
        if (AssetLibrary* library = AssetLibraryRegistry::Get().FindLibrary(data->name.c_str()))
            AddLibraryName(data->name, library);
    }
}

void ArtDefManager::UnregisterConsumer(const IArtDefConsumer* consumer)
{
    Platform::JobManager::Wait(&m_LoadJobs);
    Platform::JobManager::Wait(&m_ConsumerJobs);
    // std::erase_if applies the predicate once per element, so destroying the record inside it
    // runs each destructor once.
    std::erase_if(m_Consumers, [consumer](ConsumerRecord* record) {
        if (record->consumer != consumer)
            return false;
        record->~ConsumerRecord(); // its arena bytes stay until Shutdown
        return true;
    });
}

void ArtDefManager::UnloadLibrary(const AssetLibrary* library)
{
    if (library == nullptr)
        return;
    Platform::JobManager::Wait(&m_LoadJobs);
    Platform::JobManager::Wait(&m_ConsumerJobs);
    for (BLP::PackageLoader& loader : m_Loaders)
        loader.UnloadLibrary(library);
    // The name map goes first because its predicate reads through the record pointers, which the
    // next step destroys.
    std::erase_if(m_Libraries, [library](const auto& named) { return named.second->library == library; });
    std::erase_if(m_LibraryRecords, [library](LibraryRecord* record) {
        if (record->library != library)
            return false;
        record->~LibraryRecord(); // its arena bytes stay until Shutdown
        return true;
    });
}

// Maps a name hash to the library's record, sharing one record between names. If two names lead to
// the same library, the first call creates the record and the second finds it and appends its
// hash, giving two map keys and one record. The provider must be set; it is not checked here.
void ArtDefManager::AddLibraryName(const std::string& name, AssetLibrary* library)
{
    const uint32_t hash = m_pProvider->HashName(name.c_str());
    if (m_Libraries.count(hash) != 0)
        return;
    LibraryRecord* record = nullptr;
    for (LibraryRecord* existing : m_LibraryRecords)
    {
        if (existing->library == library)
            record = existing;
    }
    if (record == nullptr)
    {
        void* memory = m_RecordArena.Allocate(sizeof(LibraryRecord));
        if (memory == nullptr)
            return;
        record = ::new (memory) LibraryRecord();
        m_LibraryRecords.push_back(record);
    }
    record->names.push_back(name);
    record->nameHashList.push_back(hash);
    // The set is what RefreshLibrary walks; the list holds the same hashes in contiguous memory
    // for MarkDependentConsumersDirty.
    record->nameHashes.insert(hash);
    record->library = library;
    // Runs after the new hash is in the set, otherwise the packages listed under this name would
    // be missed.
    RefreshLibrary(*record);
    m_Libraries.emplace(hash, record);
}

void ArtDefManager::RegisterHook(const char* consumerName, IArtDefLoadHook* hook)
{
    // The consumer need not exist yet, since hooks are matched by name hash at load time. A hook
    // registered twice is called twice.
    if (consumerName != nullptr && hook != nullptr)
        m_Hooks.push_back({hook, Platform::HashStringNoCase(consumerName)});
}

// Brings the record's art definitions in line with the provider. Only file counts are compared: a
// stored 2 against a reported 3 stores 3 and clears the loaded flag, while an edit that keeps the
// count changes nothing here. MarkConsumersDirtyForArtDef covers a single changed art definition.
void ArtDefManager::RefreshConsumer(ConsumerRecord& record)
{
    const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash);
    if (dependencies == nullptr)
        return;
    for (uint32_t artDefHash : dependencies->artDefHashes)
    {
        const ArtDefFilesRecord* files = m_pProvider->FindArtDef(artDefHash);
        const auto entry =
            std::find_if(record.artDefs.begin(), record.artDefs.end(),
                         [artDefHash](const ConsumerRecord::ArtDef& a) { return a.nameHash == artDefHash; });
        if (entry != record.artDefs.end())
        {
            if (files != nullptr && entry->fileCount != files->files.size())
            {
                entry->fileCount = files->files.size();
                record.loaded = 0;
            }
        }
        else
        {
            record.artDefs.push_back({artDefHash, files != nullptr ? uint64_t(files->files.size()) : 0u});
            if (files != nullptr)
                record.loaded = 0;
        }
    }
    const size_t before = record.artDefs.size();
    std::erase_if(record.artDefs, [&](const ConsumerRecord::ArtDef& a) {
        return m_pProvider->FindArtDef(a.nameHash) == nullptr ||
               std::find(dependencies->artDefHashes.begin(), dependencies->artDefHashes.end(), a.nameHash) ==
                   dependencies->artDefHashes.end();
    });
    if (record.artDefs.size() != before)
        record.loaded = 0;
}

void ArtDefManager::RefreshLibrary(LibraryRecord& record)
{
    bool changed = false;
    // Union of the packages listed under all names of the library, so a package dropped by one
    // name stays while another still lists it.
    std::unordered_set<uint32_t> listed;
    for (uint32_t nameHash : record.nameHashes)
    {
        const LibraryDataRecord* data = m_pProvider->FindLibraryData(nameHash);
        if (data == nullptr)
            continue;
        for (uint32_t packageHash : data->packageHashes)
        {
            listed.insert(packageHash);
            const PackageFilesRecord* files = m_pProvider->FindPackage(packageHash);
            const uint64_t count = files != nullptr ? files->files.size() : 0;
            const auto entry =
                std::find_if(record.packages.begin(), record.packages.end(),
                             [packageHash](const LibraryRecord::Package& p) { return p.nameHash == packageHash; });
            if (entry == record.packages.end())
            {
                // A package with no files never needs loading.
                record.packages.push_back({uint8_t(count == 0), packageHash, count});
                changed |= count != 0;
            }
            else if (files == nullptr)
            {
                // A listed package the provider no longer knows counts as loaded with 0 files and
                // does not make the library stale. If it returns with 4 files, 4 differs from 0
                // and the branch below marks it for loading.
                entry->fileCount = 0;
                entry->loaded = 1;
            }
            else if (entry->fileCount != count)
            {
                entry->fileCount = count;
                // A package already waiting to load only takes the new count; the change is
                // reported when a loaded one becomes stale.
                if (entry->loaded)
                {
                    entry->loaded = 0;
                    changed = true;
                }
            }
        }
    }
    const std::vector<uint32_t>& names = record.nameHashList;
    // Consumers are marked only when the library goes from loaded to not loaded, so repeated
    // refreshes before a pass do not mark them again.
    if (changed && record.loaded)
    {
        record.loaded = 0;
        MarkDependentConsumersDirty(names.data(), names.size());
    }
    const size_t before = record.packages.size();
    std::erase_if(record.packages, [&](const LibraryRecord::Package& p) { return listed.count(p.nameHash) == 0; });
    // Losing one package makes the whole library stale: all remaining packages are marked for
    // loading, even those whose file count did not change.
    if (record.packages.size() != before)
    {
        if (record.loaded)
        {
            record.loaded = 0;
            MarkDependentConsumersDirty(names.data(), names.size());
        }
        for (LibraryRecord::Package& package : record.packages)
            package.loaded = 0;
    }
}

void ArtDefManager::SetInGame(bool inGame)
{
    if ((m_bInGame.load() != 0) == inGame)
        return;
    m_bInGame = inGame ? 1 : 0;
    if (inGame)
        return;
    // Leaving a game makes the in-game-only consumers stale, so they load again in the next game.
    // Entering one only raises the flag that IsAllowed reads; no pass is started here.
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.consumer->LoadsOnlyInGame())
            record.loaded = 0;
    }
}

void ArtDefManager::RefreshLibraries()
{
    // RefreshLibrary uses the provider unchecked, so this test guards it.
    if (m_pProvider == nullptr)
        return;
    for (LibraryRecord* record : m_LibraryRecords)
        RefreshLibrary(*record);
}

void ArtDefManager::RefreshConsumers()
{
    if (m_pProvider == nullptr)
        return;
    for (ConsumerRecord& record : Records(m_Consumers))
        RefreshConsumer(record);
}

void ArtDefManager::CallLoadHooks(const ConsumerRecord& record)
{
    const uint32_t worker = uint32_t(Platform::JobManager::GetWorkerIndex());
    for (const HookRecord& hook : m_Hooks)
    {
        // Matching hooks run on the calling thread in registration order and receive that thread's
        // worker index.
        if (hook.consumerNameHash == record.nameHash)
            hook.hook->OnBeforeLoad(worker);
    }
}

void ArtDefManager::WaitForLoads()
{
    Platform::JobManager::Wait(&m_LoadJobs);
    // Lowered only after the wait: earlier, jobs still running could miss the cancel, and left
    // raised it would carry over into the next pass.
    m_bCanceled = 0;
}

// Does not wait, and leaves the flag raised until WaitForLoads, CancelLoads or Shutdown lowers it.
// Libraries already taken from the queue are not affected by the clearing.
void ArtDefManager::CancelPendingLoads()
{
    SectionGuard guard(m_QueueLock);
    m_bCanceled = 1;
    m_PendingLibraries.clear();
}

void ArtDefManager::CancelLoads()
{
    CancelPendingLoads();
    Platform::JobManager::Wait(&m_LoadJobs);
    m_bCanceled = 0;
}

void ArtDefManager::ApplyPackageCallbacks()
{
    // Shared textures keep their handles with new images; shared animations get new kit files.
    const BLP::SharedDataCallbacks callbacks = MakeSharedResourceCallbacks(false);
    for (BLP::PackageLoader& loader : m_Loaders)
        loader.HotloadSharedData(callbacks);
}

void ArtDefManager::GiveSearchFolders()
{
    // The loaders join "SHARED_DATA" to each folder themselves.
    std::vector<FileSystem::PathBuffer> folders;
    m_pProvider->GetPackageFolders(folders);
    // Holds pointers into the path buffers of the vector above, so that vector must stay alive and
    // unchanged until both loaders have been given the list.
    std::vector<BLP::SharedDataManager::FolderText> list;
    list.reserve(folders.size());
    for (const FileSystem::PathBuffer& folder : folders)
        list.push_back({folder.c_str(), folder.Length()});
    for (BLP::PackageLoader& loader : m_Loaders)
        loader.SetSharedDataFolders(list.data(), uint32_t(list.size()));
}
