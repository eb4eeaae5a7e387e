// The change-tracking half of the manager: marking consumers and libraries dirty when art
// changes on disk or the active art changes, and telling listeners and reload callbacks at
// the end of every pass, as jobs.
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>

namespace
{
// Set while this thread runs a listener or reload-callback job: registering then would
// change the lists the notifying thread walks under the listener lock.
thread_local bool t_inNotification = false;

// Puts back the earlier value instead of false: if one notification job runs inside another on the
// same thread, the end of the inner one leaves registration refused for the rest of the outer one.
class NotificationScope
{
public:
    NotificationScope() : m_bPrevious(t_inNotification) { t_inNotification = true; }
    ~NotificationScope() { t_inNotification = m_bPrevious; }
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;

private:
    bool m_bPrevious;
};

constexpr const char* kListenerJobName = "ArtDef listener notifications";
constexpr const char* kReloadJobName = "Reload Job";
constexpr const char* kNullJobName = "<Null Job Name>";
} // namespace

// The scope spans the whole callback. Its flag belongs to this thread alone, so a listener must
// not hand a registration to another thread and wait for it: that thread would block on the
// listener lock, which the notifying thread holds until this job ends.
void ArtDefManager::ListenerRecord::Execute(int32_t workerIndex)
{
    NotificationScope scope;
    listener->OnArtDefsChanged(uint32_t(workerIndex));
}

void ArtDefManager::ReloadCallbackRecord::Execute(int32_t workerIndex)
{
    NotificationScope scope;
    callback->OnReload(uint32_t(workerIndex));
}

// Callers ask this before they take m_ListenerLock. The notifying thread holds that lock while it
// waits for the jobs, so a callback that tried to take it from a worker would never finish. The
// flag is the thread's own and needs no lock to read.
bool ArtDefManager::MayRegisterListeners(const char* what)
{
    if (!t_inNotification)
        return true;
    Platform::LogPrintf(kArtDefLog, " Refused to register %s from a listener or reload callback.\r\n", what);
    return false;
}

// Only the hash of the name is kept, and it ignores case, so names that differ in case alone mean
// the same consumer. A listener may be added under several consumers and then has one record for
// each.
void ArtDefManager::RegisterListener(const char* consumerName, IArtDefListener* listener)
{
    if (consumerName == nullptr || listener == nullptr || !MayRegisterListeners("a listener"))
        return;
    const uint32_t consumerNameHash = Platform::HashStringNoCase(consumerName);
    SectionGuard guard(m_ListenerLock);
    // Systems register again with each game: one record per consumer and listener.
    for (const ListenerRecord& existing : m_Listeners)
    {
        if (existing.listener == listener && existing.consumerNameHash == consumerNameHash)
            return;
    }
    ListenerRecord& record = m_Listeners.emplace_back(listener, consumerNameHash);
    record.m_descriptor.name = kNullJobName;
    // Room for every listener at once, so marking never grows the set during a pass.
    m_ChangedListeners.max_load_factor(0.7f);
    m_ChangedListeners.rehash(size_t(std::lround(double(m_Listeners.size()) / 0.7)));
}

// Fills a new list under the lock, so the caller can walk it without holding anything. As it takes
// the listener lock, it is not for use inside a listener or reload callback.
std::vector<IArtDefListener*> ArtDefManager::GetListenersOf(const char* consumerName)
{
    std::vector<IArtDefListener*> listeners;
    if (consumerName == nullptr)
        return listeners;
    const uint32_t consumerNameHash = Platform::HashStringNoCase(consumerName);
    SectionGuard guard(m_ListenerLock);
    for (const ListenerRecord& record : m_Listeners)
        if (record.consumerNameHash == consumerNameHash)
            listeners.push_back(record.listener);
    return listeners;
}

void ArtDefManager::RegisterReloadCallback(IArtDefReloadCallback* callback)
{
    if (callback == nullptr || !MayRegisterListeners("a reload callback"))
        return;
    SectionGuard guard(m_ListenerLock);
    for (const ReloadCallbackRecord& record : m_ReloadCallbacks)
    {
        if (record.callback == callback)
            return;
    }
    m_ReloadCallbacks.emplace_back(callback).m_descriptor.name = kNullJobName;
}

// Clears the loaded mark of each consumer that lists the art definition, matched by name hash;
// other consumers keep their state.
void ArtDefManager::MarkConsumersDirtyForArtDef(uint32_t artDefNameHash)
{
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        for (const ConsumerRecord::ArtDef& artDef : record.artDefs)
        {
            if (artDef.nameHash != artDefNameHash)
                continue;
            record.loaded = 0;
            Platform::LogPrintf(kArtDefLog, " Consumer '%s' has been marked dirty due to an ArtDef changing.\r\n",
                                record.name.c_str());
        }
    }
}

// Works in two steps: it clears the marks of the matching packages and their libraries while
// gathering the libraries' name hashes, then passes the hashes on in one call so that dependent
// consumers are marked too. Without a provider it returns before changing anything.
void ArtDefManager::MarkLibrariesDirtyForBLP(uint32_t packageNameHash)
{
    if (m_pProvider == nullptr)
        return;
    std::vector<uint32_t> changed;
    for (LibraryRecord* record : m_LibraryRecords)
    {
        bool found = false;
        for (LibraryRecord::Package& package : record->packages)
        {
            if (package.nameHash == packageNameHash)
            {
                package.loaded = 0;
                found = true;
            }
        }
        // Only a library that goes from loaded to not loaded is reported. A second change to the
        // same package before a reload still clears the package's mark above, but logs nothing and
        // adds no hashes.
        if (!found || !record->loaded)
            continue;
        record->loaded = 0;
        // A record can carry several names and a consumer may depend on any one of them, so all
        // the hashes go in.
        changed.insert(changed.end(), record->nameHashList.begin(), record->nameHashList.end());
        for (const std::string& name : record->names)
            Platform::LogPrintf(kArtDefLog, " Library '%s' has been marked dirty due to one or more BLP changes.\r\n",
                                name.c_str());
    }
    MarkDependentConsumersDirty(changed.data(), changed.size());
}

// An empty list returns before the read lock is taken, which is the usual way out when no loaded
// library was hit. Otherwise the lock is held over the whole walk, as the dependency records are
// read inside it. A consumer that depends on two of the changed libraries is marked once in effect
// but logged twice.
void ArtDefManager::MarkDependentConsumersDirty(const uint32_t* libraryNameHashes, size_t count)
{
    if (count == 0 || m_pProvider == nullptr)
        return;
    const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
    for (ConsumerRecord& record : Records(m_Consumers))
    {
        const ConsumerDependencyRecord* dependencies = m_pProvider->FindConsumerDependencies(record.nameHash);
        if (dependencies == nullptr)
            continue;
        for (size_t i = 0; i < count; ++i)
        {
            if (dependencies->libraryHashes.count(libraryNameHashes[i]) == 0)
                continue;
            record.loaded = 0;
            Platform::LogPrintf(kArtDefLog,
                                " Consumer '%s' has been marked because one of the libraries that it depends on has "
                                "changed.\r\n",
                                record.name.c_str());
        }
    }
}

void ArtDefManager::MarkLibraryForFullReload()
{
    if (m_pProvider != nullptr)
    {
        const std::unique_ptr<ArtDefLockGuard> lock = m_pProvider->AcquireReadLock();
        // Each record once, however many names lead to it: its line is logged once per name.
        for (LibraryRecord* record : m_LibraryRecords)
        {
            // Has to come before the test of loaded, which decides the rest: a library still
            // loaded after the refresh keeps its package state, while for others each package goes
            // back to not loaded with a file count of zero.
            RefreshLibrary(*record);
            if (record->loaded)
                continue;
            for (const std::string& name : record->names)
                Platform::LogPrintf(
                    kArtDefLog, " Library '%s' has been marked for a full reload due to one or more BLP changes.\r\n",
                    name.c_str());
            for (LibraryRecord::Package& package : record->packages)
            {
                package.loaded = 0;
                package.fileCount = 0;
            }
        }
    }
    // Set even when there is no provider and no library was looked at.
    m_bFullReload = true;
}

// Runs each changed listener that has a record as a job, and returns when they are all done with
// the changed set empty. The lock is held throughout because the jobs are the records in
// m_Listeners themselves, which must not move or go away before the wait ends.
void ArtDefManager::NotifyListeners(std::unordered_set<IArtDefListener*>& changed)
{
    SectionGuard guard(m_ListenerLock);
    if (changed.empty())
        return;
    Platform::JobSet jobs;
    for (ListenerRecord& record : m_Listeners)
    {
        // A listener registered for several consumers runs once, from its first record.
        if (changed.erase(record.listener) != 0)
            Platform::JobManager::AddJob(&record, &jobs, {kListenerJobName, 0});
    }
    // What is left at this point has no record in m_Listeners; dropping it keeps it from being
    // carried into the next pass.
    changed.clear();
    // The job set is a local, so the wait must end before it is destroyed and goes out of scope.
    Platform::JobManager::Wait(&jobs);
    Platform::LogPrintf(kArtDefLog, " Notified all changed consumer listeners.\r\n");
    Platform::JobManager::DestroyJobSet(&jobs);
}

// Blocks until the callbacks have finished, under the same lock rule as NotifyListeners. There is
// no changed set here: each registered callback runs on every call. They are separate jobs, so a
// callback must not count on an earlier registered one having finished.
void ArtDefManager::StartReloadJob()
{
    SectionGuard guard(m_ListenerLock);
    if (m_ReloadCallbacks.empty())
        return;
    Platform::JobSet jobs;
    for (ReloadCallbackRecord& record : m_ReloadCallbacks)
        Platform::JobManager::AddJob(&record, &jobs, {kReloadJobName, 0});
    Platform::JobManager::Wait(&jobs);
    Platform::JobManager::DestroyJobSet(&jobs);
}
