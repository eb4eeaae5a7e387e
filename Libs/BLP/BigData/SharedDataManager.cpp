/*
 * Reads shared-data files so that entries with the same name and kind share one read. Load ties an
 * entry to an item in the arena, starts a job if the item has no users yet, waits, then copies the
 * result to the item's other users. Hotload reloads through an item's first user, and Release
 * takes users off and runs the release callback once the last one leaves. Items stay listed after
 * that, so a later Load finds the item without users and reads the file again.
 */
#include "BLP/BigData/SharedDataManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "BLP/BigData/SharedDataLoadJob.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Jobs/JobExports.h"
#include "Platform/Jobs/JobManager.h"

namespace BLP
{
namespace
{
constexpr const char* kLoadJobName = "SharedDataLoad";
constexpr const char* kHotloadJobName = "Shared Data Hotload";

uint32_t KindOf(const BigDataEntry& entry)
{
    return uint32_t(entry.GetBigDataType());
}

// The jobs of one call: made as needed, run as one set, destroyed after the wait.
class JobBatch
{
public:
    // The wait comes first, because a job that is still running uses the object deleted here.
    ~JobBatch()
    {
        Wait();
        for (SharedDataLoadJob* job : m_Jobs)
            delete job;
        Platform::JobManager::DestroyJobSet(&m_Set);
    }
    void Add(SharedDataLoadJob* job, const char* name)
    {
        m_Jobs.push_back(job);
        Platform::JobManager::AddJob(job, &m_Set, Platform::JobDescriptor{name, 0});
    }
    // A second call does nothing, so Load can wait early and the destructor can still call this.
    // Jobs must all be added before the first wait, or they would be deleted without being waited
    // for.
    void Wait()
    {
        if (!m_Jobs.empty() && !m_bWaited)
            EXP_JobManager_Wait(&m_Set, nullptr);
        m_bWaited = true;
    }
    const std::vector<SharedDataLoadJob*>& Jobs() const { return m_Jobs; }

private:
    std::vector<SharedDataLoadJob*> m_Jobs;
    Platform::JobSet m_Set;
    bool m_bWaited = false;
};
} // namespace

SharedDataManager::~SharedDataManager()
{
    // The arrays keep their elements in the arena, so they let go before it is released.
    m_Folders.Reset();
    m_Items.Reset();
    m_Arena.Release();
}

void SharedDataManager::SetFolders(const FolderText* folders, uint32_t count)
{
    m_Folders.Clear();
    for (uint32_t i = 0; folders != nullptr && i < count; ++i)
    {
        // A folder that does not fit with "SHARED_DATA" is left out: cutting it would name
        // another folder.
        FileSystem::PathBuffer path;
        if (folders[i].text == nullptr || !path.Assign(folders[i].text, folders[i].length) ||
            !path.Append(u"SHARED_DATA"))
            continue;
        // Size 65,536 ends the loop, so the last position is 65,535, the largest that 16 bits
        // hold.
        if (m_Folders.Size() > 0xFFFF)
            break; // the items keep folder positions in 16 bits
        SharedDataFolder folder{};
        folder.length = path.Length();
        std::memcpy(folder.text, path.c_str(), (size_t(path.Length()) + 1) * sizeof(char16_t));
        m_Folders.PushBack(folder);
    }
}

SharedDataItem* SharedDataManager::FindItem(const BigDataEntry& entry) const
{
    const uint32_t length = entry.m_Name.Length();
    for (SharedDataItem* item : m_Items)
    {
        // The lengths are compared before the bytes, so memcmp stays inside both names. The same
        // name under another kind is a separate item.
        if (item->nameHash == entry.m_nNameHash && item->kind == KindOf(entry) && item->nameLength == length &&
            std::memcmp(item->name, entry.m_Name.c_str(), length) == 0)
            return item;
    }
    return nullptr;
}

SharedDataItem* SharedDataManager::FindOrAddItem(const BigDataEntry& entry)
{
    if (SharedDataItem* item = FindItem(entry))
        return item;
    const uint32_t length = entry.m_Name.Length();
    // The item needs its own copy of the name, since it stays listed after its entries are
    // released.
    auto* name = static_cast<char*>(m_Arena.Allocate(size_t(length) + 1));
    auto* item = static_cast<SharedDataItem*>(m_Arena.Allocate(sizeof(SharedDataItem)));
    auto* users = static_cast<ArenaArray<BigDataEntry*>*>(m_Arena.Allocate(sizeof(ArenaArray<BigDataEntry*>)));
    if (name == nullptr || item == nullptr || users == nullptr)
        return nullptr;
    if (length != 0)
        std::memcpy(name, entry.m_Name.c_str(), length);
    name[length] = 0;
    *item = SharedDataItem{};
    item->name = name;
    item->nameLength = length;
    item->nameHash = entry.m_nNameHash;
    item->kind = KindOf(entry);
    item->users = ::new (users) ArenaArray<BigDataEntry*>(m_Arena);
    if (!m_Items.PushBack(item))
        return nullptr;
    return item;
}

void SharedDataManager::Load(BigDataEntry* const* entries, uint32_t count, const SharedDataLoadPair* loadTable)
{
    JobBatch jobs;
    for (uint32_t i = 0; entries != nullptr && i < count; ++i)
    {
        BigDataEntry* entry = entries[i];
        if (entry == nullptr || KindOf(*entry) >= kBigDataTypeCount)
            continue;
        SharedDataItem* item = FindOrAddItem(*entry);
        if (item == nullptr)
            continue;
        // No users means a new item or one whose users were all released; both need the file read.
        if (item->users->IsEmpty())
        {
            // Tells later entries of this call that there is nothing to copy yet. If A and B share
            // a name, A gets the job and B is filled after the wait.
            item->flags |= kSharedDataLoading;
            jobs.Add(new SharedDataLoadJob(false, loadTable[KindOf(*entry)], item, entry, &m_Folders), kLoadJobName);
        }
        else if ((item->flags & kSharedDataLoading) == 0)
            entry->CopyFrom(*(*item->users)[0]); // loaded by an earlier call
        item->users->PushBack(entry);
    }
    // The jobs write to their entries, so nothing is copied from those until all jobs are done.
    jobs.Wait();
    for (SharedDataLoadJob* job : jobs.Jobs())
    {
        SharedDataItem* item = job->GetItem();
        for (BigDataEntry* user : *item->users)
        {
            if (user != job->GetEntry())
                user->CopyFrom(*job->GetEntry());
        }
        item->flags &= uint8_t(~kSharedDataLoading);
    }
}

void SharedDataManager::ReadOnce(BigDataEntry& entry, const SharedDataLoadPair& callback) const
{
    // The job needs an item to work on; this temporary one never enters m_Items, and its users
    // pointer is null.
    SharedDataItem scratch{};
    SharedDataLoadJob job(false, callback, &scratch, &entry, &m_Folders);
    job.LoadFile();
}

void SharedDataManager::Hotload(const SharedDataCallbacks& callbacks)
{
    // The batch's destructor waits for the jobs, so the reloads are finished when this function
    // returns.
    JobBatch jobs;
    for (SharedDataItem* item : m_Items)
    {
        if (item->users->IsEmpty())
            continue;
        BigDataEntry* first = (*item->users)[0];
        const uint32_t kind = KindOf(*first);
        if (kind >= kBigDataTypeCount)
            continue;
        const SharedDataLoadPair& pair = callbacks.hotReload[kind];
        if (pair.context == nullptr && pair.function == nullptr)
            continue;
        jobs.Add(new SharedDataLoadJob(true, pair, item, first, &m_Folders), kHotloadJobName);
    }
}

void SharedDataManager::Release(BigDataEntry* const* entries, uint32_t count, const SharedDataCallbacks& callbacks)
{
    for (uint32_t i = 0; entries != nullptr && i < count; ++i)
    {
        BigDataEntry* entry = entries[i];
        if (entry == nullptr)
            continue;
        const uint32_t kind = KindOf(*entry);
        SharedDataItem* item = FindItem(*entry);
        if (item == nullptr || item->users->IsEmpty())
            continue;
        ArenaArray<BigDataEntry*>& users = *item->users;
        // Keeps the callback from running for an entry that was not a user, as on a second
        // release.
        bool removed = false;
        for (uint32_t u = 0; u < users.Size();)
        {
            if (users[u] == entry)
            {
                // The last user moves into slot u, so u is tested again. Releasing A from A, B, A
                // leaves A, B and then B, which also removes an entry that was loaded twice.
                users.EraseSwapLast(u);
                removed = true;
                continue;
            }
            ++u;
        }
        if (removed && users.IsEmpty() && kind < kBigDataTypeCount && callbacks.release[kind].function != nullptr)
            callbacks.release[kind].function(callbacks.release[kind].context, entry);
    }
}
} // namespace BLP
