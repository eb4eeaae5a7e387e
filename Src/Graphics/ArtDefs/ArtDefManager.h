#pragma once
// The art-definition manager: consumers register under a name; a load pass loads the asset
// packages of every library a consumer needs (the provider says which), then parses the
// consumer's art-definition files on a worker, merges them into one AssetObjects::ArtDefSet
// and hands it to the consumer's Configure. Load group 0 (art needed before any game) is
// configured on the thread that starts the pass; group 1 on job workers, each consumer as
// soon as its own libraries are in. Passes are timed in "ArtDef.log".
//
// One pass at a time (the pass lock); the provider's read lock is held while a pass reads it.
// Registration, SetInGame and Shutdown run on the main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BLP/Loader/PackageLoader.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Platform/CriticalSection.h"
#include "Platform/Jobs/Job.h"
#include "Platform/Time.h"
#include "Types/ChunkAllocator.h"

class AssetLibrary;

class ArtDefManager
{
public:
    struct ConsumerRecord;
    struct LibraryRecord;
    struct LibraryLoadRequest;
    class LoadConsumerJob;
    class LoadPipelineJob;
    using ConsumerCompletion = std::function<void(IArtDefConsumer* consumer, int64_t milliseconds)>;

    ArtDefManager();
    ~ArtDefManager();
    ArtDefManager(const ArtDefManager&) = delete;
    ArtDefManager& operator=(const ArtDefManager&) = delete;

    // The process-wide manager: null before Setup and after Shutdown.
    static ArtDefManager* Get();
    // Creates it (once) and gives it the provider (none: SetProvider later).
    static ArtDefManager* Setup(IArtDefProvider* provider);
    // Cancels and waits for loads, logs " **** Shutdown ****", releases every record and
    // package, and destroys the process-wide manager. Libraries and their registry stay.
    static void Shutdown();

    void SetProvider(IArtDefProvider* provider);
    IArtDefProvider* GetProvider() const { return m_pProvider; }
    // The handle after "@assign" in the failure report (the [Debug] setting).
    void SetReportAssignee(const char* handle) { m_ReportAssignee = handle ? handle : ""; }

    // loadGroup 0: art needed before any game ("UI", "LeaderFallback", "Audio"); else 1.
    // A consumer object registered twice is kept once. `rootCollections`: the names of the
    // root collections its Configure reads; a file of its art with another root collection is
    // named in "ArtDef.log" (only while every consumer of that art definition declared its own).
    void RegisterConsumer(const char* name, IArtDefConsumer* consumer, uint32_t loadGroup,
                          std::span<const char* const> rootCollections = {});
    // For an owner that goes away before the manager: waits for the running loads, then drops
    // every record of the object.
    void UnregisterConsumer(const IArtDefConsumer* consumer);
    // For a library that goes away before the manager: waits for the running loads, then
    // unloads its packages and drops its records.
    void UnloadLibrary(const AssetLibrary* library);
    void RegisterHook(const char* consumerName, IArtDefLoadHook* hook);
    // Registration from inside a listener or reload-callback job is refused with a line in
    // "ArtDef.log" (the notifying thread holds the listener lock meanwhile).
    // A listener object may be registered for several consumers; it is told once per pass. The
    // consumer need not be registered yet; the same consumer and listener again is kept once.
    // The listener object must live until Shutdown.
    void RegisterListener(const char* consumerName, IArtDefListener* listener);
    // An object registered twice is kept once.
    void RegisterReloadCallback(IArtDefReloadCallback* callback);

    // Starts a pass over every consumer not loaded; group 0 is configured when it returns.
    void IssueAllLoads(uint32_t mode = 0);
    // Reloads the consumers of that name (case-insensitive) now, and waits for them.
    void IssueLoadByConsumer(uint32_t consumerNameHash);
    void IssueLoadByConsumer(const char* name);
    void WaitForLoads();
    void CancelPendingLoads();
    void CancelLoads();
    void SetInGame(bool inGame);
    void RefreshLibraries();
    void RefreshConsumers();
    void LoadPendingConsumersNow();
    // Runs the shared-data callbacks of both loaders (after a hot reload's WaitForLoads).
    void ApplyPackageCallbacks();

    // Hot reload, between passes (after WaitForLoads), under the caller's provider read lock;
    // the next IssueAllLoads reloads what they marked. Consumers reading that art definition;
    // libraries filled by that package and their consumers; and, after the active art changed,
    // every changed library with all its packages (the next pass reloads every package file of
    // each library it loads and unloads the library's packages no longer listed).
    void MarkConsumersDirtyForArtDef(uint32_t artDefNameHash);
    void MarkLibrariesDirtyForBLP(uint32_t packageNameHash);
    void MarkLibraryForFullReload();

    bool IsConsumerLoaded(const IArtDefConsumer* consumer) const;
    uint32_t GetExpectedLoads() const { return m_nExpectedLoads.load(); }

    // Every consumer registered, in registration order (a name per record).
    uint32_t GetConsumerCount() const { return uint32_t(m_Consumers.size()); }
    const char* GetConsumerName(uint32_t index) const;
    // The listeners registered for that consumer name (case-insensitive), in registration order.
    std::vector<IArtDefListener*> GetListenersOf(const char* consumerName);

private:
    friend class LoadConsumerJob;
    friend class LoadPipelineJob;

    bool IsAllowed(const ConsumerRecord& record) const;
    void RefreshConsumer(ConsumerRecord& record);
    void RefreshLibrary(LibraryRecord& record);
    void AddLibraryName(const std::string& name, AssetLibrary* library);
    void MarkDependentConsumersDirty(const uint32_t* libraryNameHashes, size_t count);
    // Tells each listener of the set once, as jobs, and empties the set.
    void NotifyListeners(std::unordered_set<IArtDefListener*>& changed);
    void StartReloadJob();
    // False (and a log line) on a thread running a listener or reload-callback job.
    bool MayRegisterListeners(const char* what);
    void CallLoadHooks(const ConsumerRecord& record);
    bool IsReady(const ConsumerRecord& record) const;

    void BeginPass(const char* header);
    void RunPipeline(uint32_t mode, bool fullReload);
    bool PopLibraryLoadRequest(LibraryLoadRequest& request);
    void BuildLibraryLoadRequest(LibraryRecord& record, bool fullReload, LibraryLoadRequest& request);
    void LoadLibraryPackages(const LibraryLoadRequest& request, BLP::PackageLoader& loader, bool reload);
    void LoadLibraryNow(uint32_t libraryNameHash, BLP::PackageLoader& loader, bool reload);
    void IssueReadyConsumers();
    void IssueConsumerJob(ConsumerRecord& record);
    LoadConsumerJob* CreateConsumerJob(const ConsumerRecord& record, ConsumerCompletion completion);
    std::shared_ptr<const std::vector<std::string>> ExpectedRootCollections(uint32_t artDefHash) const;
    void OnConsumerConfigured(IArtDefConsumer* consumer, int64_t milliseconds);
    void CompleteLoadPass();
    std::string BuildFailureReport();
    void FinishLoad();
    void GiveSearchFolders();
    void ReleaseRecords();

    Types::ChunkAllocator m_RecordArena;
    IArtDefProvider* m_pProvider = nullptr;
    std::vector<ConsumerRecord*> m_Consumers; // in the arena, registration order; never move
    struct HookRecord
    {
        IArtDefLoadHook* hook;
        uint32_t consumerNameHash;
    };
    std::vector<HookRecord> m_Hooks;
    // Each record is its own job; the lists only grow until Shutdown, so records never move.
    struct ListenerRecord final : Platform::Job
    {
        ListenerRecord(IArtDefListener* l, uint32_t hash) : listener(l), consumerNameHash(hash) {}
        void Execute(int32_t workerIndex) override;
        IArtDefListener* listener;
        uint32_t consumerNameHash;
    };
    struct ReloadCallbackRecord final : Platform::Job
    {
        explicit ReloadCallbackRecord(IArtDefReloadCallback* c) : callback(c) {}
        void Execute(int32_t workerIndex) override;
        IArtDefReloadCallback* callback;
    };
    std::deque<ListenerRecord> m_Listeners;
    std::deque<ReloadCallbackRecord> m_ReloadCallbacks;
    std::unordered_map<uint32_t, LibraryRecord*> m_Libraries;
    std::vector<LibraryRecord*> m_LibraryRecords; // each record once, in creation order
    std::atomic<uint32_t> m_nExpectedLoads{0};
    BLP::PackageLoader m_Loaders[2];
    std::vector<uint32_t> m_PendingLibraries;
    Platform::CriticalSection m_QueueLock;
    std::atomic<int64_t> m_nConsumerMilliseconds{0};
    // Written by the thread loading libraries; the last consumer's FinishLoad may read it.
    std::atomic<double> m_fLibraryMilliseconds{0.0};
    Platform::Timer m_PassTimer;
    LoadPipelineJob* m_pPipeline = nullptr;
    Platform::CriticalSection m_PassLock;
    Platform::CriticalSection m_ListenerLock;
    std::unordered_set<IArtDefListener*> m_ChangedListeners;
    std::atomic<uint8_t> m_bInGame{0};
    const char* m_pConsumerJobName = "Load Consumer";
    Platform::JobSet m_ConsumerJobs;
    Platform::JobSet m_LoadJobs;
    std::atomic<uint8_t> m_bCanceled{0};
    bool m_bFullReload = false;
    std::string m_ReportAssignee;
};
