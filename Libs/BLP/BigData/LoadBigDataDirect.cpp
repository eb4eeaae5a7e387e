// The direct reader: each block goes straight into the storage its entry owns, with up to
// three overlapped reads of one package in flight. One overlapped file carries one read at a
// time, so the three slots read through duplicates of the package file's descriptor.
#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "BLP/BigData/BigData.h"
#include "BLP/BigData/BigDataRun.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/AsyncFile.h"
#include "Platform/SystemQueries.h"

namespace BLP
{
namespace
{
// Sizes the slots, the ring and the free list alike. A slot carries one read at a time and is
// freed only after the ring is emptied, so the ring cannot hold more than three completions.
constexpr uint32_t kReadSlots = 3;

struct DirectRead;

// Deriving from AsyncFile lets OnSlotRead cast the file it is given back to the slot, and from
// there reach the owner and the request.
struct ReadSlot : Platform::AsyncFile
{
    DirectRead* owner = nullptr;
    BigDataRequest* request = nullptr;
    uint32_t issueError = 0;
};

struct Completed
{
    ReadSlot* slot;
    uint32_t code;
};

// The counters are plain integers without a lock, so OnSlotRead must not run at the same time as
// the loop in ReadBigDataOverlapped.
struct DirectRead
{
    ReadSlot slots[kReadSlots];
    Completed ring[kReadSlots];
    uint32_t completed = 0;
    uint32_t inFlight = 0;
};

// The operating system's error, cut to 8 bits and never 0.
uint32_t FailureCode(uint32_t error)
{
    // 0 means success to the callbacks, so an error whose low byte is 0, such as 256, or an error
    // that was never set, becomes EIO.
    const uint32_t code = error & 0xFF;
    return code != 0 ? code : uint32_t(EIO);
}

void OnSlotRead(Platform::AsyncFile* file, bool failed)
{
    auto* slot = static_cast<ReadSlot*>(file);
    DirectRead& read = *slot->owner;
    // A read that stopped short of the block fails like any other.
    const bool whole = file->m_uiSize == slot->request->entry->m_nSize;
    read.ring[read.completed++] = {slot, failed || !whole ? FailureCode(slot->issueError) : 0u};
    --read.inFlight;
}

void Call(BigDataRequest& request, uint32_t code)
{
    if (request.callback != nullptr)
        request.callback(request.context, request.entry, code);
}

// False when the slot could not take the request; its callback then ran with a failure code.
bool Issue(DirectRead& read, ReadSlot& slot, BigDataRequest& request, const BigDataReader& reader)
{
    BigDataEntry* entry = request.entry;
    // The null test on the entry comes before the calls that use it. Storage is tested only for
    // being there: the caller must have made it at least m_nSize bytes long.
    if (!slot.IsOpen() || entry == nullptr || entry->GetStorage() == nullptr ||
        !BlockInFile(request, reader.bigDataBase, reader.fileSize))
    {
        // EBADF tells that the slot has no file; EINVAL covers a missing entry, missing storage or
        // a block outside the file.
        Call(request, FailureCode(slot.IsOpen() ? EINVAL : EBADF));
        return false;
    }
    // Set before the read starts, because OnSlotRead compares the bytes read with this request's
    // size.
    slot.request = &request;
    // Cleared so that an old error is not reported for this read. If ReadAsync fails without
    // setting errno, the callback gets EIO.
    errno = 0;
    if (slot.ReadAsync(entry->GetStorage(), uint64_t(reader.bigDataBase) + entry->m_nOffset, entry->m_nSize) !=
        Platform::IO_OK)
    {
        Call(request, FailureCode(uint32_t(errno)));
        return false;
    }
    slot.issueError = uint32_t(errno);
    ++read.inFlight;
    return true;
}
} // namespace

void ReadBigDataOverlapped(BigDataReader& reader, PackageRecord& record, BigDataRequest* run, uint32_t count)
{
    record.CopyFilesTo(reader);
    // Reads go out in rising file offset. Requests without an entry count as offset 0 and so come
    // early, and equal offsets keep their order.
    std::stable_sort(run, run + count, [](const BigDataRequest& a, const BigDataRequest& b) {
        const uint64_t left = a.entry ? a.entry->m_nOffset : 0;
        const uint64_t right = b.entry ? b.entry->m_nOffset : 0;
        return left < right;
    });

    DirectRead read;
    ReadSlot* free[kReadSlots];
    uint32_t freeCount = 0;
    for (ReadSlot& slot : read.slots)
    {
        slot.owner = &read;
        if (reader.file1Handle >= 0)
        {
            // Closing a slot at the end closes only this duplicate; the record's own descriptor
            // stays open. When file 1 is not open, no slot gets a file and each request is
            // answered with EBADF.
            const int descriptor = ::dup(int(reader.file1Handle));
            if (descriptor >= 0)
            {
                slot.m_hHandle = descriptor;
                slot.m_uiOpenMode = Platform::FILE_MODE_READ;
                slot.m_pfnHandler = &OnSlotRead;
            }
        }
        free[freeCount++] = &slot;
    }

    uint32_t next = 0;
    // Reads in flight write into the entries' storage and refer to slots on this stack frame, so
    // the function must not return before they have all finished.
    while (next < count || read.inFlight != 0)
    {
        while (freeCount != 0 && next < count)
        {
            // The slot leaves the free list only when Issue started a read. After a failure it
            // stays on top for the next request, while next has already moved on, so the failed
            // request is not tried twice.
            ReadSlot* slot = free[freeCount - 1];
            if (Issue(read, *slot, run[next++], reader))
                --freeCount;
        }
        // Reached with no read running only when the remaining requests all failed at once; the
        // outer condition then ends the loop.
        if (read.inFlight == 0)
            continue;
        Platform::Sleep(1);
        // Completions are copied out and the count reset before new reads are issued, so later
        // completions fill the ring from index 0 again.
        Completed done[kReadSlots];
        const uint32_t doneCount = read.completed;
        std::copy(read.ring, read.ring + doneCount, done);
        read.completed = 0;
        for (uint32_t i = 0; i < doneCount; ++i)
            free[freeCount++] = done[i].slot;
        while (freeCount != 0 && next < count)
        {
            ReadSlot* slot = free[freeCount - 1];
            if (Issue(read, *slot, run[next++], reader))
                --freeCount;
        }
        for (uint32_t i = 0; i < doneCount; ++i)
            Call(*done[i].slot->request, done[i].code);
    }

    for (ReadSlot& slot : read.slots)
    {
        if (slot.IsOpen())
            slot.Close();
    }
}

void LoadBigDataDirect(BigDataReader& reader, BigDataRequest* requests, uint32_t count)
{
    if (count == 0 || requests == nullptr)
        return;
    SortByRecord(requests, count);
    for (uint32_t i = 0; i < count;)
    {
        uint32_t j = i + 1;
        while (j < count && requests[j].record == requests[i].record)
            ++j;
        PackageRecord* record = requests[i].record;
        if (record == nullptr)
        {
            for (uint32_t k = i; k < j; ++k)
                Call(requests[k], FailureCode(EBADF));
        }
        else
        {
            // Only a file opened here is closed here; one that was already open is left so. A
            // failed open still goes on to the reader, so that each request gets its callback.
            const bool opened = !record->IsFileOpen(1) && record->OpenFile(1) == 0;
            ReadBigDataOverlapped(reader, *record, requests + i, j - i);
            if (opened)
                record->CloseFile(1);
        }
        // Drops the copied handles, so the next record, or the caller after the last one, does not
        // see those of a finished record.
        reader = BigDataReader{};
        i = j;
    }
}
} // namespace BLP
