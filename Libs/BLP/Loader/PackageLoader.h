#pragma once
// Reads asset package files for one library at a time and keeps one record per path hash.
// A pass is LoadPackages (or ReloadPackages), then WaitForLoads, then CloseFiles, all on one
// thread: every header read is issued at once, each body read from its header's completion,
// and WaitForLoads installs what arrived, drops failed first loads (a failed re-read keeps
// the previous version) and links every library of the pass. A package refused names its file
// and why in "ArtDef.log", one line each time it is read.
#include <cstdint>

#include "BLP/BigData/SharedDataManager.h"
#include "BLP/Loader/LoaderArena.h"
#include "BLP/Loader/PackageRecord.h"
#include "Platform/Allocator.h"

namespace BLP
{
class PackageLibrary;

inline constexpr uint32_t kPackageHeaderSize = 512;
// The header fields the loader reads end here; fewer bytes cannot be a header.
inline constexpr uint32_t kPackageHeaderFieldsEnd = 52;

// True when the bytes start with the package magic.
bool CheckPackageMagic(const uint8_t* header);

class PackageLoader
{
public:
    using Allocator = Platform::HeapAllocator<0, 0>;

    // Test observation of the overlapped reads: issued (header or body) and completed.
    enum class ReadEvent : uint8_t
    {
        HeaderIssued,
        BodyIssued,
        HeaderCompleted,
        BodyCompleted,
    };
    using ReadTrace = void (*)(void* context, ReadEvent event, const PackageRecord* record);

    PackageLoader();
    // Unloads nothing: owners call Shutdown or UnloadAll first.
    ~PackageLoader();
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    void LoadPackages(PackageLibrary* library, const char16_t* const* paths, uint32_t count);
    // Unloads the library's packages that are not listed, then loads the list.
    void ReloadPackages(PackageLibrary* library, const char16_t* const* paths, uint32_t count);
    // Unloads every package of the library, for a library that goes before the loader (no
    // load may be running).
    void UnloadLibrary(const PackageLibrary* library);
    void WaitForLoads();
    void CloseFiles();
    void UnloadAll();
    void Shutdown();

    uint64_t GetMemoryFootprint() const;
    int32_t GetPendingCount() const { return m_nPending; }
    uint32_t GetRecordCount() const { return m_Records.Size(); }
    uint32_t GetRecordsInUse() const { return uint32_t(m_nRecordsInUse); }
    // The record of a path hash; null when the loader has none.
    PackageRecord* FindRecord(uint32_t pathHash) const;

    void SetSharedDataFolders(const SharedDataManager::FolderText* folders, uint32_t count);
    void HotloadSharedData(const SharedDataCallbacks& callbacks);
    SharedDataManager& GetSharedDataManager() { return m_SharedData; }

    void SetReadTrace(ReadTrace trace, void* context)
    {
        m_pfnTrace = trace;
        m_pTraceContext = context;
    }

    const char16_t* InternPath(const char16_t* path, uint32_t length);

private:
    struct RecordRow
    {
        uint32_t pathHash;
        PackageRecord* record;
    };

    void AddPassLibrary(PackageLibrary* library);
    PackageRecord* TakeRecord();
    void ReturnRecord(PackageRecord* record);
    void StartHeaderRead(PackageRecord* record);
    void ReleaseRecord(PackageRecord* record, bool unlink = true);
    void ReleaseUnlisted(const PackageLibrary* library, const char16_t* const* paths, uint32_t count);
    void FreeStaging(PackageRecord* record);
    void RemoveFromOpenFiles(PackageRecord* record);
    void FreePoolBlocks();
    void Trace(ReadEvent event, const PackageRecord* record) const
    {
        if (m_pfnTrace != nullptr)
            m_pfnTrace(m_pTraceContext, event, record);
    }

    static void OnHeaderRead(void* context, PackageRecord* record, uint32_t error, uint32_t bytes);
    static void OnBodyRead(void* context, PackageRecord* record, uint32_t error, uint32_t bytes);
    void CompleteHeader(PackageRecord* record, uint32_t error, uint32_t bytes);
    void CompleteBody(PackageRecord* record, uint32_t error, uint32_t bytes);
    void FailRead(PackageRecord* record);
    // FailRead with the line that names the file and why.
    void Refuse(PackageRecord* record, const char* why);

    int32_t m_nPending = 0;
    uint32_t m_nHeaderSize = kPackageHeaderSize;
    LoaderArena m_Arena{LoaderArena::kLoaderPageSize};
    ArenaArray<RecordRow> m_Records{m_Arena};
    ArenaArray<const char16_t*> m_Paths{m_Arena};
    ArenaArray<PackageLibrary*> m_Libraries{m_Arena};
    Allocator m_Allocator;
    int32_t m_nRecordsInUse = 0;
    int32_t m_nPoolBlocks = 0;
    void* m_pPoolBlocks = nullptr;
    PackageRecord* m_pFreeRecords = nullptr;
    PackageRecord* m_pQueueHead = nullptr;
    PackageRecord* m_pQueueTail = nullptr;
    PackageRecord* m_pOpenFiles = nullptr;
    ReadTrace m_pfnTrace = nullptr;
    void* m_pTraceContext = nullptr;
    SharedDataManager m_SharedData;
};
} // namespace BLP
