// One load pass: queue the libraries consumers need, load them one after another on the
// pipeline job, start each consumer's job as soon as its libraries are in, and close the pass
// with the timing lines (or the failure report).
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <algorithm>

namespace
{
double ElapsedSeconds(const Platform::Timer& timer)
{
    return Platform::GetSeconds() - timer.m_dStartSeconds;
}
} // namespace

// A consumer that needs no libraries is ready at once, since 0 equals 0. A library without a
// record counts as not loaded and holds its consumer back, and so does a missing dependency
// record. The issued flag is read before the loaded flag, the reverse of the order in which a
// finishing job sets them.
bool ArtDefManager::IsReady(const ConsumerRecord& record) const
{
    const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash);
    if (dependencies == nullptr || record.issued.load() != 0 || record.loaded.load() != 0)
        return false;
    size_t loadedLibraries = 0;
    for (uint32_t libraryHash : dependencies->libraryHashes)
    {
        const auto found = m_Libraries.find(libraryHash);
        if (found != m_Libraries.end() && found->second->loaded)
            ++loadedLibraries;
    }
    return loadedLibraries == dependencies->libraryHashes.size();
}

void ArtDefManager::BeginPass(const char* header)
{
    // The previous pass's pipeline is done before this one reads or changes any record.
    Platform::JobManager::Wait(&m_LoadJobs);
    // Cleared only after the wait, so that a cancel meant for the previous pass stays in force
    // until that pass has ended.
    m_bCanceled = 0;
    Platform::LogPrintf(kArtDefLog, "%s", header);
}

// Returns once the pipeline job is queued, while that job goes on in the background. Consumers of
// load group 0 are the exception: they are configured here, on the calling thread, before anything
// is counted or queued.
void ArtDefManager::IssueAllLoads(uint32_t mode)
{
    if (m_pProvider == nullptr)
        return;
    SectionGuard pass(m_PassLock);
    BeginPass(" **** IssueAllLoads ****\r\n");
    m_PassTimer.Start();
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    GiveSearchFolders();
    RefreshLibraries();
    RefreshConsumers();
    LoadPendingConsumersNow();
    {
        // The queue is shared with PopLibraryLoadRequest, hence the lock. A record with several
        // names is queued under each of them; after the first has loaded it, the others are
        // skipped when popped.
        SectionGuard queue(m_QueueLock);
        std::unordered_set<uint32_t> queued;
        for (LibraryRecord* record : m_LibraryRecords)
        {
            if (record->loaded)
                continue;
            for (uint32_t nameHash : record->nameHashes)
            {
                if (queued.insert(nameHash).second)
                    m_PendingLibraries.push_back(nameHash);
            }
        }
    }
    if (m_pPipeline == nullptr)
        return;
    m_pPipeline->m_nMode = mode;
    m_pPipeline->m_bFullReload = m_bFullReload;

    // Used once to count and once to call the hooks, so that both cover the same consumers. Those
    // of load group 0 that were just configured are marked loaded and drop out.
    const auto expects = [this](const ConsumerRecord& record) {
        return m_pProvider->FindConsumerDependencies(record.nameHash) != nullptr && !record.issued && !record.loaded &&
               IsAllowed(record);
    };
    uint32_t expected = 0;
    for (const ConsumerRecord& record : Records(m_Consumers))
        expected += expects(record) ? 1 : 0;
    // Must be set before the job is added, because each finished consumer takes one off and the
    // one that brings the count to zero closes the pass.
    m_nExpectedLoads = expected;
    if (expected == 0)
        return;
    for (const ConsumerRecord& record : Records(m_Consumers))
    {
        if (expects(record))
            CallLoadHooks(record);
    }
    Platform::JobManager::AddJob(m_pPipeline, &m_LoadJobs, {"Load Game Art", 0});
}

// In mode 0 consumers start as early as possible: before the first library and again after each
// one. If A needs library X and B needs X and Y, A can run while Y is still loading. In other
// modes they start together after the last library. The job takes its own read lock, since the one
// in IssueAllLoads ends when that function returns.
void ArtDefManager::RunPipeline(uint32_t mode, bool fullReload)
{
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    LibraryLoadRequest request;
    if (mode == 0)
        IssueReadyConsumers();
    while (PopLibraryLoadRequest(request))
    {
        LoadLibraryPackages(request, m_Loaders[1], fullReload);
        if (mode == 0)
            IssueReadyConsumers();
    }
    if (mode != 0)
        IssueReadyConsumers();
    CompleteLoadPass();
}

// Takes from the back, so libraries load in the reverse of the order they were queued. The request
// is reset first, and false leaves it empty. The record is refreshed before its loaded flag is
// tested, so that the test sees its current state.
bool ArtDefManager::PopLibraryLoadRequest(LibraryLoadRequest& request)
{
    request = LibraryLoadRequest{};
    SectionGuard queue(m_QueueLock);
    while (!m_PendingLibraries.empty())
    {
        const uint32_t hash = m_PendingLibraries.back();
        m_PendingLibraries.pop_back();
        const auto found = m_Libraries.find(hash);
        if (found == m_Libraries.end())
            continue;
        RefreshLibrary(*found->second);
        if (found->second->loaded)
            continue;
        BuildLibraryLoadRequest(*found->second, m_pPipeline->m_bFullReload, request);
        return true;
    }
    return false;
}

// Collects the package files of one library and orders them by the art file that supplies them.
// With art files base, A and B, a first package from A and a second from base and B, the paths
// come out as base, A, B. Without fullReload, packages already loaded are left out.
void ArtDefManager::BuildLibraryLoadRequest(LibraryRecord& record, bool fullReload, LibraryLoadRequest& request)
{
    struct Found
    {
        size_t order;
        const std::u16string* path;
    };
    const std::vector<uint32_t> order = m_pProvider->GetArtFileOrder();
    std::vector<Found> found;
    for (const LibraryRecord::Package& package : record.packages)
    {
        if (package.loaded && !fullReload)
            continue;
        const PackageFilesRecord* files = m_pProvider->FindPackage(package.nameHash);
        if (files == nullptr)
            continue;
        for (const PackageFile& file : files->files)
        {
            // An art file missing from the order gets the position one past the end, so its
            // packages sort last. The stable sort keeps files of equal position in the order of
            // the packages.
            const size_t position = size_t(std::find(order.begin(), order.end(), file.artFileHash) - order.begin());
            found.push_back({position, &file.path});
        }
    }
    // Base content first, then mods, as the art files were added.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
    request.record = &record;
    request.library = record.library;
    request.paths.clear();
    for (const Found& file : found)
        request.paths.push_back(*file.path);
}

// Blocks until the loader is done, so that consumers started afterwards find the packages in
// place. The path pointers refer to strings in the request, which must stay unchanged until then.
void ArtDefManager::LoadLibraryPackages(const LibraryLoadRequest& request, BLP::PackageLoader& loader, bool reload)
{
    const double start = Platform::GetSeconds();
    if (!request.paths.empty() && request.library != nullptr)
    {
        std::vector<const char16_t*> paths;
        for (const std::u16string& path : request.paths)
        {
            // The library's identity is the low 32 bits of its address.
            Platform::LogPrintf(kArtDefLog, " Loading BLP: %s  library: %u\r\n", Platform::Utf16ToUtf8(path).c_str(),
                                uint32_t(reinterpret_cast<uintptr_t>(request.library)));
            paths.push_back(path.c_str());
        }
        if (reload)
            loader.ReloadPackages(request.library, paths.data(), uint32_t(paths.size()));
        else
            loader.LoadPackages(request.library, paths.data(), uint32_t(paths.size()));
        loader.WaitForLoads();
        loader.CloseFiles();
    }
    LibraryRecord& record = *request.record;
    // Set even when there were no paths to load, since IsReady waits for the flag of each library
    // and a library without files would otherwise hold up its consumers for good.
    for (LibraryRecord::Package& package : record.packages)
        package.loaded = 1;
    record.loaded = 1;
    m_fLibraryMilliseconds.fetch_add((Platform::GetSeconds() - start) * 1000.0);
    std::string names;
    for (const std::string& name : record.names)
        names += name + " ";
    Platform::LogPrintf(kArtDefLog, " Loading library %s took %.2fms\r\n", names.c_str(),
                        (Platform::GetSeconds() - start) * 1000.0);
}

// Loads on the calling thread, outside the queue. An unknown or already loaded library is passed
// over, so callers may ask for the same one repeatedly.
void ArtDefManager::LoadLibraryNow(uint32_t libraryNameHash, BLP::PackageLoader& loader, bool reload)
{
    const auto found = m_Libraries.find(libraryNameHash);
    if (found == m_Libraries.end())
        return;
    RefreshLibrary(*found->second);
    if (found->second->loaded)
        return;
    LibraryLoadRequest request;
    BuildLibraryLoadRequest(*found->second, reload, request);
    LoadLibraryPackages(request, loader, reload);
}

void ArtDefManager::IssueReadyConsumers()
{
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        if (IsReady(record) && IsAllowed(record))
            IssueConsumerJob(record);
    }
}

// Does nothing after a cancel or for a consumer already under way or done, so IssueReadyConsumers
// can be called after every library.
void ArtDefManager::IssueConsumerJob(ConsumerRecord& record)
{
    if (m_bCanceled.load() != 0 || record.issued.load() != 0 || record.loaded.load() != 0)
        return;
    // Set before the job is added: a worker may finish at once and clear the flag, and setting it
    // afterwards would leave the consumer marked as issued.
    record.issued = 1;
    LoadConsumerJob* job = CreateConsumerJob(record, [this](IArtDefConsumer* consumer, int64_t milliseconds) {
        OnConsumerConfigured(consumer, milliseconds);
    });
    Platform::JobManager::AddJob(job, &m_ConsumerJobs, {m_pConsumerJobName, 0});
}

// Builds three lists that share one index, the files, their base marks and their expected root
// collections, in the order of the art definitions. The file count per definition is what keeps
// them aligned: two files with a baseFileCount of 1, followed by a definition with one such file,
// give the base marks true, false, true.
ArtDefManager::LoadConsumerJob* ArtDefManager::CreateConsumerJob(const ConsumerRecord& record,
                                                                 ConsumerCompletion completion)
{
    std::vector<std::u16string> files;
    std::vector<LoadConsumerJob::RootNames> expected;
    std::vector<bool> base;
    bool resolveBlpEntries = false;
    if (const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash))
    {
        for (uint32_t artDefHash : dependencies->artDefHashes)
        {
            if (const ArtDefFilesRecord* artDef = m_pProvider->FindArtDef(artDefHash))
            {
                for (size_t i = 0; i < artDef->files.size(); ++i)
                    base.push_back(i < artDef->baseFileCount);
                files.insert(files.end(), artDef->files.begin(), artDef->files.end());
                // Growing the list fills just the new entries, so the files of earlier definitions
                // keep their own lists. Null, used when this consumer declared no root
                // collections, turns the check off for those files.
                expected.resize(files.size(),
                                record.rootCollections.empty() ? nullptr : ExpectedRootCollections(artDefHash));
            }
        }
        resolveBlpEntries = !dependencies->libraryHashes.empty();
    }
    auto* job = new LoadConsumerJob(record.consumer, std::move(files), resolveBlpEntries, std::move(completion));
    job->ExpectRootCollections(std::move(expected));
    job->MarkBaseFiles(std::move(base));
    return job;
}

// Every consumer of the art definition reads from the same merged files, so a root collection
// is unknown only when none of them declared it; one that declared nothing may read any.
std::shared_ptr<const std::vector<std::string>> ArtDefManager::ExpectedRootCollections(uint32_t artDefHash) const
{
    auto names = std::make_shared<std::vector<std::string>>();
    for (const ConsumerRecord& reader : Records(m_Consumers))
    {
        const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(reader.nameHash);
        if (dependencies == nullptr ||
            std::ranges::find(dependencies->artDefHashes, artDefHash) == dependencies->artDefHashes.end())
            continue;
        // Null tells the caller that any root collection may be read, unlike an empty list, which
        // would make each one unknown.
        if (reader.rootCollections.empty())
            return nullptr;
        for (const std::string& name : reader.rootCollections)
            if (std::ranges::find(*names, name) == names->end())
                names->push_back(name);
    }
    return names;
}

// Runs as the completion of a consumer job, possibly beside others. Every record of the consumer
// is marked, but the count drops by one for each job.
void ArtDefManager::OnConsumerConfigured(IArtDefConsumer* consumer, int64_t milliseconds)
{
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.consumer != consumer)
            continue;
        // Loaded is set before issued is cleared, so another thread never finds both at zero and
        // starts the consumer a second time.
        record.loaded = 1;
        record.issued = 0;
        {
            // Consumers that finish together insert into the same set. Listeners are only gathered
            // here and are told in FinishLoad, once each however many of their consumers changed.
            SectionGuard listeners(m_ListenerLock);
            for (const ListenerRecord& listener : m_Listeners)
            {
                if (listener.consumerNameHash == record.nameHash)
                    m_ChangedListeners.insert(listener.listener);
            }
        }
        Platform::LogPrintf(kArtDefLog, " Consumer '%s' configured in %lld ms!\r\n", record.name.c_str(),
                            static_cast<long long>(milliseconds));
    }
    m_nConsumerMilliseconds += milliseconds;
    // The value before the subtraction is returned, so 1 marks the last job: a count of 3 gives 3,
    // 2 and 1, and only the job that gets 1 closes the pass.
    if (m_nExpectedLoads.fetch_sub(1) == 1)
        FinishLoad();
}

// Once the jobs are done, a count of zero means that the last of them has already called
// FinishLoad. Otherwise some expected consumers never ran, and the pass is closed here, with a
// report unless it was canceled. The exchange leaves the count at zero for the next pass.
void ArtDefManager::CompleteLoadPass()
{
    Platform::JobManager::Wait(&m_ConsumerJobs);
    if (m_nExpectedLoads.exchange(0) == 0)
        return;
    if (m_bCanceled.load() == 0)
        Platform::LogPrintf(kArtDefLog, " %s", BuildFailureReport().c_str());
    FinishLoad();
}

// Looks at all registered consumers, not just those of the current pass, and needs their jobs to
// be finished. A consumer with no unloaded library to name gets the other wording.
std::string ArtDefManager::BuildFailureReport()
{
    std::string lines;
    for (const ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.issued || record.loaded || !IsAllowed(record))
            continue;
        std::string failed;
        if (const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash))
        {
            for (uint32_t libraryHash : dependencies->libraryHashes)
            {
                const auto found = m_Libraries.find(libraryHash);
                if (found == m_Libraries.end() || found->second->loaded)
                    continue;
                for (const std::string& name : found->second->names)
                    failed += name + " ";
            }
        }
        if (failed.empty())
            lines += "Failed to configure consumer '" + record.name +
                     "' even though all of it's libraries have been loaded.\r\n";
        else
            lines += "Failed to configure consumer '" + record.name + "'.  The following libraries failed to load: '" +
                     failed + "'.\r\n";
    }
    const std::string tag = "@assign " + m_ReportAssignee;
    if (lines.empty())
        return "The expected consumer load count is greater than 0 even though all consumers have been loaded!  " +
               tag + "  @summary invalid_load_count";
    return lines + "  " + tag + "  @summary consumer_configure_failed";
}

// Runs once per closed pass, on whichever thread brought the count to zero or found it unfinished.
// The totals are cleared at the end, after they are printed, so that the next pass starts from
// nothing.
void ArtDefManager::FinishLoad()
{
    NotifyListeners(m_ChangedListeners);
    StartReloadJob();
    const double elapsedSeconds = ElapsedSeconds(m_PassTimer);
    if (m_bCanceled.exchange(0) != 0)
        Platform::LogPrintf(kArtDefLog, " Load canceled early.");
    // A full reload lasts for one pass. The pipeline works from the copy it was given when the
    // pass started.
    m_bFullReload = false;
    int64_t wall = int64_t(elapsedSeconds * 1000.0);
    if (wall == 0)
        wall = Platform::GetMilliseconds() - m_PassTimer.m_iStartMilliseconds;
    const int64_t consumerMilliseconds = m_nConsumerMilliseconds.load();
    Platform::LogPrintf(kArtDefLog,
                        " Time spent loading libraries: %.2f ms.  Time spent configuring consumers: %lld ms.\r\n",
                        m_fLibraryMilliseconds.load(), static_cast<long long>(consumerMilliseconds));
    // Work done side by side adds up to more than the wall time. With 300 ms of libraries, 500 ms
    // of consumers and a wall time of 600 ms, 200 ms were saved; the result is negative when
    // little overlapped.
    const int64_t saved = consumerMilliseconds + int64_t(m_fLibraryMilliseconds.load()) - wall;
    Platform::LogPrintf(kArtDefLog, " Time spent loading : %lld ms.  Time saved: %lld ms.\r\n",
                        static_cast<long long>(wall), static_cast<long long>(saved));
    const uint64_t bytes = m_Loaders[0].GetMemoryFootprint() + m_Loaders[1].GetMemoryFootprint();
    Platform::LogPrintf(kArtDefLog, " Little data footprint: %.2fMB\r\n", double(bytes) / 1048576.0);
    m_fLibraryMilliseconds = 0.0;
    m_nConsumerMilliseconds = 0;
}

// Configures load group 0 from start to end on the calling thread. It takes a read lock of its own
// although IssueAllLoads already holds one, so the provider must allow the same thread to nest
// them. A consumer without a dependency record is still configured, from an empty set.
void ArtDefManager::LoadPendingConsumersNow()
{
    if (m_pProvider == nullptr)
        return;
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    std::vector<ConsumerRecord*> pending;
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.loadGroup == 0 && !record.issued && !record.loaded && IsAllowed(record))
        {
            pending.push_back(&record);
            CallLoadHooks(record);
        }
    }
    if (pending.empty())
        return;
    std::vector<uint32_t> libraries;
    for (ConsumerRecord* record : pending)
    {
        if (const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record->nameHash))
        {
            for (uint32_t hash : dependencies->libraryHashes)
            {
                if (std::find(libraries.begin(), libraries.end(), hash) == libraries.end())
                    libraries.push_back(hash);
            }
        }
    }
    for (uint32_t hash : libraries)
        LoadLibraryNow(hash, m_Loaders[0], m_bFullReload);
    std::unordered_set<IArtDefListener*> changed;
    for (ConsumerRecord* record : pending)
    {
        record->issued = 1;
        // This completion takes the place of OnConsumerConfigured, so these consumers leave
        // m_nExpectedLoads alone. Capturing locals by reference works because Execute calls it
        // before returning.
        LoadConsumerJob* job = CreateConsumerJob(*record, [&](IArtDefConsumer*, int64_t milliseconds) {
            Platform::LogPrintf(kArtDefLog, " Consumer '%s' configured in %lld ms!\r\n", record->name.c_str(),
                                static_cast<long long>(milliseconds));
            for (const ListenerRecord& listener : m_Listeners)
            {
                if (listener.consumerNameHash == record->nameHash)
                    changed.insert(listener.listener);
            }
        });
        // The job deletes itself in here and must not be touched afterwards.
        job->Execute(Platform::JobManager::GetWorkerIndex());
        record->loaded = 1;
        record->issued = 0;
    }
    NotifyListeners(changed);
}

void ArtDefManager::IssueLoadByConsumer(const char* name)
{
    IssueLoadByConsumer(Platform::HashStringNoCase(name));
}

// Configures the named consumer again even if it is loaded, and returns only when its jobs are
// done. Several records may share the hash, so they are counted first and the count is set before
// any job can lower it.
void ArtDefManager::IssueLoadByConsumer(uint32_t consumerNameHash)
{
    if (m_pProvider == nullptr)
        return;
    SectionGuard pass(m_PassLock);
    BeginPass(" **** IssueLoadByConsumer ****\r\n");
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    GiveSearchFolders();
    uint32_t count = 0;
    for (const ConsumerRecord& record : Records(m_Consumers))
        count += record.nameHash == consumerNameHash ? 1 : 0;
    if (count == 0)
        return;
    m_PassTimer.Start();
    m_nExpectedLoads = count;
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        if (record.nameHash != consumerNameHash)
            continue;
        const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash);
        // Without dependency data there is nothing to load: counted as not allowed, so the
        // pass still completes.
        if (!IsAllowed(record) || dependencies == nullptr)
        {
            // If the last counted record is skipped, no job remains to close the pass, so it is
            // closed here. CompleteLoadPass then finds zero and does nothing more.
            if (m_nExpectedLoads.fetch_sub(1) == 1)
                FinishLoad();
            continue;
        }
        CallLoadHooks(record);
        // IssueConsumerJob refuses a loaded consumer, so the flag must be cleared first. The
        // libraries follow before the job is issued, because Configure needs them in place.
        // Libraries that are already loaded are not loaded again.
        record.loaded = 0;
        RefreshConsumer(record);
        for (uint32_t hash : dependencies->libraryHashes)
            LoadLibraryNow(hash, m_Loaders[record.loadGroup], false);
        IssueConsumerJob(record);
    }
    CompleteLoadPass();
}
