#pragma once
// Shared-data files: one file per big-data name, in the "SHARED_DATA" folder of one of the
// search folders, loaded once for every entry (of any package) that carries the name and
// re-read when it changed on disk. The manager has no lock: its owner runs Load, Hotload,
// Release and SetFolders one at a time, between the load passes of its loader.
#include <cstdint>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/LoaderArena.h"
#include "FileSystem/PathBuffer.h"

namespace BLP
{
using SharedDataReleaseFunction = void (*)(void* context, BigDataEntry* entry);

struct SharedDataLoadPair
{
    void* context = nullptr;
    BigDataCallback function = nullptr;
};

struct SharedDataReleasePair
{
    void* context = nullptr;
    SharedDataReleaseFunction function = nullptr;
};

// Indexed by big-data kind. A hot-reload pair with neither context nor function means the
// kind is not reloaded; the load and release tables must hold a function for every kind the
// caller loads or releases.
struct SharedDataCallbacks
{
    SharedDataLoadPair load[7];
    SharedDataLoadPair hotReload[7];
    SharedDataReleasePair release[7];
};

struct SharedDataFolder
{
    uint32_t length;
    char16_t text[FileSystem::PathBuffer::kCapacity];
};

struct SharedDataItem
{
    const char* name; // in the manager's arena
    uint32_t nameLength;
    uint32_t nameHash;
    uint32_t kind;        // users of one item are of one kind, so that they can copy from each other
    uint16_t folderIndex; // folder the file was last read from
    uint8_t flags;        // kSharedDataLoading while a load job for it runs
    uint64_t lastWriteTime;
    ArenaArray<BigDataEntry*>* users;
};
inline constexpr uint8_t kSharedDataLoading = 1;

class SharedDataManager
{
public:
    SharedDataManager() = default;
    ~SharedDataManager();
    SharedDataManager(const SharedDataManager&) = delete;
    SharedDataManager& operator=(const SharedDataManager&) = delete;

    struct FolderText
    {
        const char16_t* text;
        uint32_t length;
    };
    // Each folder gets "SHARED_DATA" appended; one that would not fit is left out.
    void SetFolders(const FolderText* folders, uint32_t count);
    void Load(BigDataEntry* const* entries, uint32_t count, const SharedDataLoadPair* loadTable);
    void Hotload(const SharedDataCallbacks& callbacks);
    void Release(BigDataEntry* const* entries, uint32_t count, const SharedDataCallbacks& callbacks);
    // Reads the entry's file for a caller that keeps its own copy of the data: the entry does
    // not become a user of an item. The callback runs on this thread with the entry's storage
    // over the file's data (as for a load); it does not run when no folder holds the file.
    void ReadOnce(BigDataEntry& entry, const SharedDataLoadPair& callback) const;

    const ArenaArray<SharedDataFolder>& GetFolders() const { return m_Folders; }
    const ArenaArray<SharedDataItem*>& GetItems() const { return m_Items; }
    SharedDataItem* FindItem(const BigDataEntry& entry) const;

private:
    SharedDataItem* FindOrAddItem(const BigDataEntry& entry);

    LoaderArena m_Arena{LoaderArena::kLoaderPageSize};
    ArenaArray<SharedDataFolder> m_Folders{m_Arena};
    ArenaArray<SharedDataItem*> m_Items{m_Arena};
};

// A shared-data name taken from a package, refused unless it is one plain file name: not
// empty, no '/', '\\', NUL or control character, not "." or "..", valid UTF-8 and short
// enough for a path. On success out holds it as UTF-16.
bool ConvertSharedDataName(const char* name, uint32_t length, FileSystem::PathBuffer& out);
} // namespace BLP
