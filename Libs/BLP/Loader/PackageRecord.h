#pragma once
// One package file a loader knows, by path hash: its state, the header fields it keeps, the
// installed package and its memory, the two files (a synchronous one for big-data span reads,
// an overlapped one for the package reads and direct big-data reads) with their locks, and one
// bit set per big-data kind of the blocks its linked entries need.
#include <atomic>
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "Platform/AsyncFile.h"
#include "Platform/CriticalSection.h"
#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"

namespace BLP
{
class Package;
class PackageLibrary;
class PackageRecord;
struct BigDataReader;

// The overlapped file of a record: its completion finds the record through it.
struct RecordAsyncFile : Platform::AsyncFile
{
    PackageRecord* m_pOwner = nullptr;
};

class PackageRecord
{
public:
    enum class State : uint32_t
    {
        None = 0,
        Loading = 1,   // first read in flight, or failed
        Loaded = 2,    // a header object is installed
        Reloading = 3, // a re-read is in flight; the installed version stays usable
    };

    // What the staging slot holds, so that it is always freed the way it was taken.
    enum class Staging : uint8_t
    {
        None,
        HeaderBuffer,
        BodyTempHeap,
        BodyHeap,
        HeaderObject,
    };

    // error 0 is success; bytes is what the read transferred.
    using ReadFunction = void (*)(void* context, PackageRecord* record, uint32_t error, uint32_t bytes);
    struct ReadCallback
    {
        void* context = nullptr;
        ReadFunction function = nullptr;
    };

    struct BitSet
    {
        uint64_t* words = nullptr;
        uint32_t capacity = 0; // words
        uint32_t wordCount = 0;
        uint32_t bitCount = 0;
    };

    PackageRecord();
    ~PackageRecord();
    PackageRecord(const PackageRecord&) = delete;
    PackageRecord& operator=(const PackageRecord&) = delete;

    // index 0: the synchronous file, 1: the overlapped one. 0 when opened, and the calling
    // thread then holds the file's lock until CloseFile; anything else is a failure and the
    // lock is not held.
    uint32_t OpenFile(uint32_t index);
    bool IsFileOpen(uint32_t index) const;
    // Leaves the lock only when the calling thread holds it.
    uint32_t CloseFile(uint32_t index);
    // Issues an overlapped read of file 1; 0 when issued. The callback runs on this thread
    // during one of its alertable waits.
    uint32_t ReadAsync(void* buffer, uint64_t offset, uint32_t size, ReadCallback callback);
    void CopyFilesTo(BigDataReader& reader) const;

    // The size of the file as the last open of either file found it.
    uint64_t GetFileSize() const { return m_uiFileSize; }

    // Sizes every kind's set for the package's counts and clears it.
    bool ResetBigDataBits(const Package& package);
    // Ignores a kind outside 0-6 and an index at or past the kind's count.
    void SetBigDataBit(BigDataType type, uint32_t index);
    bool TestBigDataBit(BigDataType type, uint32_t index) const;
    const BitSet& GetBigDataBits(BigDataType type) const { return m_BigDataBits[uint32_t(type)]; }
    void FreeBigDataBits();

    PackageRecord* m_pNext = nullptr;     // completion queue or pool free list
    PackageRecord* m_pNextOpen = nullptr; // the loader's open-files list
    State m_eState = State::None;
    uint32_t m_nPathHash = 0;
    const char16_t* m_pPath = nullptr;
    PackageLibrary* m_pLibrary = nullptr;
    uint32_t m_nBigDataBase = 0;
    uint32_t m_nHeaderWord48 = 0;
    uint32_t m_nBodyOffset = 0;
    uint32_t m_nBodySize = 0;
    uint32_t m_nMemoryFootprint = 0;
    Package* m_pHeaderObject = nullptr;
    Platform::MemoryBuffer m_PackageMemory;  // registered package memory
    Platform::MemoryBuffer m_IncomingMemory; // registered; a load's result until installed
    void* m_pStaging = nullptr;
    Staging m_eStaging = Staging::None;
    Platform::File m_File0;
    RecordAsyncFile m_File1;
    Platform::CriticalSection m_FileLocks[2];
    std::atomic<uint32_t> m_LockOwners[2] = {0, 0}; // thread ids, 0 when not held
    ReadCallback m_ReadCallback;
    BitSet m_BigDataBits[kBigDataTypeCount];

private:
    uint64_t m_uiFileSize = 0;
};

// Pool blocks of 4,096 bytes hold five records and the link to the next block.
inline constexpr uint32_t kRecordPoolBlockSize = 4096;
inline constexpr uint32_t kRecordsPerPoolBlock = 5;
} // namespace BLP
