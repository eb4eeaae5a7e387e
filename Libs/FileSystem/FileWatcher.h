#pragma once
// Tells its owner (the UI manager) when a watched file has been written. Folder
// notifications arrive on the directory watcher's thread; the delegates run in Update, on
// the thread that calls it, after the watcher's lock has been released, so a delegate may
// add or remove watches (a removal made during Update takes effect at once: no delegate
// runs for a removed watch).
#include <cstdint>

#include "FileSystem/PathBuffer.h"
#include "Platform/CriticalSection.h"
#include "Platform/DirectoryWatcher.h"
#include "Platform/FileOps.h"
#include "Types/FastDelegate.h"

namespace FileSystem
{

class FileWatcher;

// Called with the changed file's full path.
using FileChangedDelegate = fastdelegate::FastDelegate1<const char16_t*>;

// One watched path.
struct FileWatch
{
    FileChangedDelegate m_Delegate;
    Platform::DirectoryWatcher m_DirectoryWatch; // on the file's folder
    Platform::FileInfo m_FileInfo{};             // last-write time compared on each notification
    FileWatcher* m_pOwner = nullptr;
    PathBuffer m_FullPath;
    int32_t m_iRefCount = 0; // AddWatch calls not yet matched by RemoveWatch
    bool m_bDestroyed = false;
};

class FileWatcher
{
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts watching path (kept exactly as given: a path differing in case or separators
    // is another watch), or counts one more user of an existing watch (the first delegate
    // stays). A path that names no existing file is not watched, silently.
    void AddWatch(const char16_t* path, FileChangedDelegate delegate);
    // Drops one user; the last one stops the watch and drops its pending changes.
    void RemoveWatch(const char16_t* path);
    // Runs the delegates of the changes seen since the last Update, newest first. A call
    // made from one of those delegates does nothing.
    void Update();

    uint32_t GetWatchCount() const;
    uint32_t GetPendingCount();

    // The directory watcher's handler.
    static void OnChange(Platform::DirectoryWatcher* watcher);

private:
    struct State;
    void Release(FileWatch* watch);
    void Queue(FileWatch* watch);

    State* m_pState;
    Platform::CriticalSection m_Lock; // guards the pending list
};

} // namespace FileSystem
