/*
 * Holds what one package needs for its files and big data: two file slots, each with its own lock,
 * and one bit set per big-data kind. Slot 1 carries the asynchronous reads, whose completions pass
 * through OnFile1Read to the callback given to ReadAsync. A successful OpenFile keeps the slot's
 * lock until the same thread calls CloseFile, so the two must be paired. ResetBigDataBits has to
 * size the sets for a package before bits can be set.
 */
#include "BLP/Loader/PackageRecord.h"

#include <cstring>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/Package.h"
#include "Platform/Memory.h"
#include "Platform/SystemQueries.h"

namespace BLP
{
namespace
{
// The downcast holds because OpenFile sets this handler on m_File1 alone. The callback is copied
// before the call, since it may issue the next read, which overwrites m_ReadCallback.
void OnFile1Read(Platform::AsyncFile* file, bool failed)
{
    PackageRecord* record = static_cast<RecordAsyncFile*>(file)->m_pOwner;
    // After a completion the file's size field holds the bytes transferred.
    const uint64_t bytes = file->m_uiSize;
    const PackageRecord::ReadCallback callback = record->m_ReadCallback;
    if (callback.function != nullptr)
        callback.function(callback.context, record, failed ? 1u : 0u, uint32_t(bytes));
}
} // namespace

PackageRecord::PackageRecord()
{
    m_File1.m_pOwner = this;
}

PackageRecord::~PackageRecord()
{
    CloseFile(0);
    CloseFile(1);
    FreeBigDataBits();
}

// Returns 0 with the lock held, or 1 with this call's entry left again. A slot that is already
// open counts as a failure.
uint32_t PackageRecord::OpenFile(uint32_t index)
{
    if (index > 1 || m_pPath == nullptr)
        return 1;
    m_FileLocks[index].Enter();
    int result = Platform::IO_FAIL;
    if (index == 0)
    {
        if (!m_File0.IsOpen())
        {
            m_File0.m_uiOpenMode = Platform::FILE_MODE_READ;
            m_File0.m_uiShareMode = Platform::FILE_SHARE_READ;
            result = Platform::OpenFile(m_pPath, m_File0);
            if (result == Platform::IO_OK)
                m_uiFileSize = m_File0.m_uiSize;
        }
    }
    else if (!m_File1.IsOpen())
    {
        result = Platform::AsyncFile::Open(m_pPath, m_File1, true, false);
        if (result == Platform::IO_OK)
        {
            // Saved now, because a completion later overwrites the file's own size field with a
            // byte count.
            m_uiFileSize = m_File1.m_uiSize;
            m_File1.m_pfnHandler = &OnFile1Read;
        }
    }
    if (result != Platform::IO_OK)
    {
        m_FileLocks[index].Leave();
        return 1;
    }
    m_LockOwners[index].store(Platform::GetCurrentThreadId(), std::memory_order_relaxed);
    return 0;
}

bool PackageRecord::IsFileOpen(uint32_t index) const
{
    return index == 0 ? m_File0.IsOpen() : index == 1 ? m_File1.IsOpen() : false;
}

uint32_t PackageRecord::CloseFile(uint32_t index)
{
    if (index > 1)
        return 0;
    if (index == 0)
    {
        if (m_File0.IsOpen())
            m_File0.Close();
    }
    else if (m_File1.IsOpen())
    {
        m_File1.Close(); // clears the handler too; OpenFile sets it again
        m_File1.m_pOwner = this;
    }
    // Only the thread that opened the slot leaves its lock. After a close the owner is 0, so a
    // second call does not leave it twice.
    if (m_LockOwners[index].load(std::memory_order_relaxed) == Platform::GetCurrentThreadId())
    {
        m_LockOwners[index].store(0, std::memory_order_relaxed);
        m_FileLocks[index].Leave();
    }
    return 0;
}

// There is one callback slot, so a record can have one read in flight at a time.
uint32_t PackageRecord::ReadAsync(void* buffer, uint64_t offset, uint32_t size, ReadCallback callback)
{
    m_ReadCallback = callback;
    return m_File1.ReadAsync(buffer, offset, size) == Platform::IO_OK ? 0u : 1u;
}

void PackageRecord::CopyFilesTo(BigDataReader& reader) const
{
    reader.file0 = m_File0;
    // The handle is lent, not duplicated, so the reader can use it only while file 1 stays open.
    reader.file1Handle = m_File1.m_hHandle;
    reader.bigDataBase = m_nBigDataBase;
    reader.fileSize = m_uiFileSize;
}

// Clears the bits and sizes each set to the package's count: 130 entries need (130 + 63) / 64 = 3
// words. A kind that cannot grow makes the result false, but the other kinds are still set up.
bool PackageRecord::ResetBigDataBits(const Package& package)
{
    bool ok = true;
    for (uint32_t kind = 0; kind < kBigDataTypeCount; ++kind)
    {
        BitSet& set = m_BigDataBits[kind];
        const uint32_t bits = package.GetBigDataCount(BigDataType(kind));
        const uint32_t words = (bits + 63) / 64;
        if (words > set.capacity)
        {
            // Grows at least twofold: from a capacity of 2, a need of 3 gives 4 and a need of 9
            // gives 9. The old bits are not copied, as the set is cleared below.
            const uint32_t capacity = words > set.capacity * 2 ? words : set.capacity * 2;
            auto* grown = static_cast<uint64_t*>(Platform::AllocateAligned(size_t(capacity) * 8, 16));
            if (grown == nullptr)
            {
                // Without room the kind reads as needing nothing.
                set.wordCount = set.bitCount = 0;
                if (set.words != nullptr)
                    std::memset(set.words, 0, size_t(set.capacity) * 8);
                ok = false;
                continue;
            }
            Platform::Free(set.words);
            set.words = grown;
            set.capacity = capacity;
        }
        if (set.words != nullptr)
            std::memset(set.words, 0, size_t(set.capacity) * 8);
        set.wordCount = words;
        set.bitCount = bits;
    }
    return ok;
}

void PackageRecord::SetBigDataBit(BigDataType type, uint32_t index)
{
    const uint32_t kind = uint32_t(type);
    if (kind >= kBigDataTypeCount)
        return;
    BitSet& set = m_BigDataBits[kind];
    if (index >= set.bitCount)
        return;
    // Index 70 sets bit 6 of word 1.
    set.words[index / 64] |= uint64_t(1) << (index % 64);
}

bool PackageRecord::TestBigDataBit(BigDataType type, uint32_t index) const
{
    const uint32_t kind = uint32_t(type);
    if (kind >= kBigDataTypeCount)
        return false;
    const BitSet& set = m_BigDataBits[kind];
    return index < set.bitCount && (set.words[index / 64] >> (index % 64) & 1) != 0;
}

// Each set is reset after its free, so the destructor can run this again on a record that
// ReleaseRecord already emptied.
void PackageRecord::FreeBigDataBits()
{
    for (uint32_t kind = kBigDataTypeCount; kind-- > 0;)
    {
        Platform::Free(m_BigDataBits[kind].words);
        m_BigDataBits[kind] = BitSet{};
    }
}

// Looks the entry up by hash on each call, so after a reload the reference finds its entry in the
// new header.
PackageAssetEntry* PackageEntryRef::Resolve() const
{
    if (m_pRecord == nullptr || m_pRecord->m_pHeaderObject == nullptr)
        return nullptr;
    return m_pRecord->m_pHeaderObject->FindEntry(m_nNameHash);
}
} // namespace BLP
