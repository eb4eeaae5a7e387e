/*
 * Turns folder notifications into delegate calls in two stages. AddWatch builds a record and opens
 * a watch on the file's folder; OnChange, on the notification thread, filters by last-write time
 * and queues the record; Update takes the queue and calls the delegates. Only the pending list is
 * shared under m_Lock. The map, the deferred list and the updating flag have no lock, so adding,
 * removing and updating belong on one thread.
 */
#include "FileSystem/FileWatcher.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/Utf.h"

namespace FileSystem
{

struct FileWatcher::State
{
    std::unordered_map<std::u16string, FileWatch*> watches; // keyed by the path as passed
    std::vector<FileWatch*> pending;                        // under m_Lock; repeats allowed
    std::vector<FileWatch*> deferred;                       // removed during Update, freed after it
    bool updating = false;

    State()
    {
        watches.max_load_factor(1.0f);
        pending.reserve(40);
    }
};

namespace
{
// Reads back the record pointer that AddWatch stored as raw bytes in the handler data; copying
// bytes makes no demand on that array's alignment.
FileWatch* WatchOf(Platform::DirectoryWatcher* watcher)
{
    FileWatch* watch;
    Platform::memcpy(&watch, watcher->m_HandlerData, sizeof(watch));
    return watch;
}
} // namespace

FileWatcher::FileWatcher() : m_pState(new State)
{
}

FileWatcher::~FileWatcher()
{
    {
        // The handlers are still open here and may queue more, so Release below removes each
        // record's entries again after closing it.
        Platform::ScopedCriticalSection hold(m_Lock);
        m_pState->pending.clear();
    }
    while (!m_pState->watches.empty())
    {
        auto it = m_pState->watches.begin();
        FileWatch* watch = it->second;
        m_pState->watches.erase(it);
        // Closing comes before the delete, so no handler can reach a freed record, or m_pState
        // through Queue.
        Release(watch);
        delete watch;
    }
    for (FileWatch* watch : m_pState->deferred)
        delete watch;
    delete m_pState;
}

void FileWatcher::AddWatch(const char16_t* path, FileChangedDelegate delegate)
{
    if (path == nullptr || path[0] == 0)
        return;
    const std::u16string key(path);
    auto found = m_pState->watches.find(key);
    if (found != m_pState->watches.end())
    {
        // Only the count changes; the delegate passed in this call is dropped.
        ++found->second->m_iRefCount;
        return;
    }

    FileWatch* watch = new FileWatch;
    watch->m_Delegate = delegate;
    watch->m_iRefCount = 1;
    watch->m_pOwner = this;

    char16_t full[PathBuffer::kCapacity];
    bool ok = Platform::GetFullPath(path, full, PathBuffer::kCapacity) && watch->m_FullPath.Assign(full) &&
              Platform::GetFileInfo(watch->m_FullPath.c_str(), watch->m_FileInfo) == 0;
    if (ok)
    {
        // Cuts the full path after its last separator: "C:/a/b.txt" has it at index 4, so five
        // characters, "C:/a/", become the folder.
        const char16_t* text = watch->m_FullPath.c_str();
        int32_t separator = static_cast<int32_t>(watch->m_FullPath.Length()) - 1;
        while (separator >= 0 && text[separator] != u'/' && text[separator] != u'\\')
            --separator;
        ok = separator >= 0;
        if (ok)
        {
            char16_t folder[PathBuffer::kCapacity];
            Platform::memcpy(folder, text, static_cast<size_t>(separator + 1) * sizeof(char16_t));
            folder[separator + 1] = 0;
            watch->m_DirectoryWatch.m_pfnHandler = &FileWatcher::OnChange;
            Platform::memcpy(watch->m_DirectoryWatch.m_HandlerData, &watch, sizeof(watch));
            // Opened last, because OnChange may run as soon as the watch is open and reads the
            // owner, full path, write time and handler data.
            ok = watch->m_DirectoryWatch.Open(folder) == 0;
        }
    }
    if (!ok)
    {
        // The record has not entered the map, so a later AddWatch for the same path starts afresh.
        delete watch;
        return;
    }
    m_pState->watches.emplace(key, watch);
}

void FileWatcher::RemoveWatch(const char16_t* path)
{
    if (path == nullptr)
        return;
    auto found = m_pState->watches.find(std::u16string(path));
    if (found == m_pState->watches.end())
        return;
    FileWatch* watch = found->second;
    // After two AddWatch calls the first removal leaves a count of 1 and stops here; the second
    // reaches 0 and goes on.
    if (--watch->m_iRefCount > 0)
        return;
    m_pState->watches.erase(found);
    Release(watch);
    // Update may still hold entries of this record in the list it is running.
    if (m_pState->updating)
        m_pState->deferred.push_back(watch);
    else
        delete watch;
}

// Stops the folder watch (waiting for a running OnChange of this record) and drops the
// record's pending entries; the record is then only memory.
void FileWatcher::Release(FileWatch* watch)
{
    // Must come before the pending entries are erased, or a handler still running could queue the
    // record again. It must also stay outside m_Lock, which that handler needs in Queue.
    watch->m_DirectoryWatch.Close();
    {
        Platform::ScopedCriticalSection hold(m_Lock);
        auto& pending = m_pState->pending;
        pending.erase(std::remove(pending.begin(), pending.end(), watch), pending.end());
    }
    // Update has already moved its entries out of pending, so this flag is what makes it skip the
    // record.
    watch->m_bDestroyed = true;
}

void FileWatcher::Queue(FileWatch* watch)
{
    Platform::ScopedCriticalSection hold(m_Lock);
    m_pState->pending.push_back(watch);
}

void FileWatcher::Update()
{
    if (m_pState->updating)
        return;
    std::vector<FileWatch*> batch;
    {
        Platform::ScopedCriticalSection hold(m_Lock);
        // Swapping keeps the lock short: changes that arrive while the delegates run go into the
        // emptied list and wait for the next Update.
        batch.swap(m_pState->pending);
        m_pState->pending.reserve(40);
    }
    // The delegates run without the lock: one that removes a watch waits for that watch's
    // OnChange, which may itself be waiting for the lock.
    m_pState->updating = true;
    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
    {
        FileWatch* watch = *it;
        if (watch->m_bDestroyed)
            continue;
        // Delegate and path are copied because the call may remove this very watch.
        const FileChangedDelegate delegate = watch->m_Delegate;
        const PathBuffer path(watch->m_FullPath);
        if (!delegate.IsEmpty())
            delegate(path.c_str());
    }
    m_pState->updating = false;
    // The batch has been run through, so nothing will read these records again.
    for (FileWatch* watch : m_pState->deferred)
        delete watch;
    m_pState->deferred.clear();
}

uint32_t FileWatcher::GetWatchCount() const
{
    return static_cast<uint32_t>(m_pState->watches.size());
}

uint32_t FileWatcher::GetPendingCount()
{
    Platform::ScopedCriticalSection hold(m_Lock);
    return static_cast<uint32_t>(m_pState->pending.size());
}

void FileWatcher::OnChange(Platform::DirectoryWatcher* watcher)
{
    // Done ahead of the early returns, so ignored and failed notifications are followed by it too.
    watcher->Rearm();
    FileWatch* watch = WatchOf(watcher);
    if (watch == nullptr || watch->m_pOwner == nullptr)
        return;
    Platform::FileInfo info;
    // On failure the stored time stays as it was, so the next successful query is still compared
    // with the last known write.
    if (Platform::GetFileInfo(watch->m_FullPath.c_str(), info) != 0)
    {
        const std::string path = Platform::Utf16ToUtf8(watch->m_FullPath.c_str());
        Platform::LogLinePrintf(u"FileSystem.log",
                                " During change notification, failed to obtain information for file [%s]\r\n",
                                path.c_str());
        return;
    }
    // The watch covers the whole folder, so a notification may concern another file. Testing for
    // equality lets an older time, as from a restored copy, count as a change too.
    if (info.m_uiLastWriteTime == watch->m_FileInfo.m_uiLastWriteTime)
        return;
    watch->m_FileInfo.m_uiLastWriteTime = info.m_uiLastWriteTime;
    watch->m_pOwner->Queue(watch);
}

} // namespace FileSystem
