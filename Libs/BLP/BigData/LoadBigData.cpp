// The span reader: the requests of each package, in offset order, are read in spans of up to
// half the buffer into the two halves in turn, and the callbacks of one span run in jobs while
// the next span is read into the other half.
#include <algorithm>

#include "BLP/BigData/BigData.h"
#include "BLP/BigData/BigDataRun.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobExports.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"

namespace BLP
{
namespace
{
constexpr uint64_t kMinimumBuffer = 0x2000000; // 32 MiB
constexpr uint32_t kBatchSlots = 64;
constexpr const char* kLoadJobName = "LoadJob";

struct LoadJob final : Platform::Job
{
    BigDataRequest* request = nullptr;
    uint32_t result = 0;

    LoadJob() { m_descriptor.name = "<Null Job Name>"; }
    void Execute(int32_t) override
    {
        if (request->callback != nullptr)
            request->callback(request->context, request->entry, result);
    }
};

struct LoadBatch
{
    uint8_t* buffer = nullptr;
    LoadJob slots[kBatchSlots];
    uint32_t used = 0;
    Platform::JobSet set;

    void WaitForJobs()
    {
        if (used != 0)
            EXP_JobManager_Wait(&set, nullptr);
        used = 0;
    }
    void Queue(BigDataRequest& request, uint32_t result)
    {
        LoadJob& job = slots[used++];
        job.request = &request;
        job.result = result;
        Platform::JobManager::AddJob(&job, &set, Platform::JobDescriptor{kLoadJobName, 0});
    }
};

uint64_t Extent(const BigDataRequest& request)
{
    return request.entry->m_nOffset + request.entry->m_nSize;
}

// Reads one span into the batch's half and hands every request of it to a job.
void ReadSpan(LoadBatch& batch, BigDataRequest* span, uint32_t count, uint64_t length, BigDataReader& reader)
{
    batch.WaitForJobs();
    const uint64_t first = span[0].entry->m_nOffset;
    Platform::MemoryBuffer target(batch.buffer, length);
    uint64_t read = 0;
    const int io = Platform::ReadFileAt(reader.file0, uint64_t(reader.bigDataBase) + first, length, target, &read);
    // A file that shrank since its blocks were checked fails the whole span.
    const uint32_t result = io == Platform::IO_OK && read == length ? 0u : kBigDataReadFailed;
    for (uint32_t i = 0; i < count; ++i)
    {
        BigDataEntry& entry = *span[i].entry;
        BigDataStorage::Set(entry, result == 0 ? batch.buffer + (entry.m_nOffset - first) : nullptr, nullptr);
        batch.Queue(span[i], result);
    }
}

// A request that cannot be read still gets its callback, with the failure code.
void FailSpan(LoadBatch& batch, BigDataRequest& request)
{
    batch.WaitForJobs();
    if (request.entry != nullptr)
        BigDataStorage::Set(*request.entry, nullptr, nullptr);
    batch.Queue(request, kBigDataReadFailed);
}

void ReadRun(BigDataReader& reader, PackageRecord& record, BigDataRequest* run, uint32_t count, uint8_t* buffer,
             uint64_t half)
{
    record.CopyFilesTo(reader);
    std::sort(run, run + count, [](const BigDataRequest& a, const BigDataRequest& b) {
        const uint64_t left = a.entry ? a.entry->m_nOffset : 0;
        const uint64_t right = b.entry ? b.entry->m_nOffset : 0;
        return left < right;
    });
    const bool open = reader.file0.IsOpen();
    auto readable = [&](const BigDataRequest& request) {
        return open && BlockInFile(request, reader.bigDataBase, reader.fileSize) && request.entry->m_nSize <= half;
    };

    LoadBatch batches[2];
    batches[0].buffer = buffer;
    batches[1].buffer = buffer + half;
    uint32_t next = 0;
    const uint32_t perSpan = std::max<uint32_t>(4, std::min<uint32_t>(64, count / 4));
    for (uint32_t i = 0; i < count;)
    {
        LoadBatch& batch = batches[next];
        next ^= 1;
        if (!readable(run[i]))
        {
            FailSpan(batch, run[i]);
            ++i;
            continue;
        }
        // The longest run of readable requests from i, within the count and half the buffer.
        // Blocks may overlap, so the span ends at the furthest end seen.
        const uint64_t start = run[i].entry->m_nOffset;
        uint64_t end = Extent(run[i]);
        uint32_t j = i + 1;
        while (j < count && j - i < perSpan && readable(run[j]) && std::max(end, Extent(run[j])) - start <= half)
        {
            end = std::max(end, Extent(run[j]));
            ++j;
        }
        ReadSpan(batch, run + i, j - i, end - start, reader);
        i = j;
    }
    for (LoadBatch& batch : batches)
    {
        batch.WaitForJobs();
        Platform::JobManager::DestroyJobSet(&batch.set);
    }
}
} // namespace

bool BlockInFile(const BigDataRequest& request, uint32_t bigDataBase, uint64_t fileSize)
{
    if (request.entry == nullptr)
        return false;
    const uint64_t offset = request.entry->m_nOffset;
    const uint64_t start = uint64_t(bigDataBase) + offset;
    if (start < offset)
        return false;
    return start <= fileSize && request.entry->m_nSize <= fileSize - start;
}

void SortByRecord(BigDataRequest* requests, uint32_t count)
{
    std::stable_sort(requests, requests + count,
                     [](const BigDataRequest& a, const BigDataRequest& b) { return a.record < b.record; });
}

void LoadBigData(BigDataReader& reader, Platform::Allocator& allocator, BigDataRequest* requests, uint32_t count)
{
    if (count == 0 || requests == nullptr)
        return;
    // Only blocks that lie inside their file (as the record last saw it) size the buffer.
    uint64_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BigDataRequest& request = requests[i];
        if (request.record != nullptr &&
            BlockInFile(request, request.record->m_nBigDataBase, request.record->GetFileSize()))
            largest = std::max<uint64_t>(largest, request.entry->m_nSize);
    }
    const uint64_t size = std::max(kMinimumBuffer, 2 * ((largest + 15) & ~uint64_t(15)));
    auto* buffer = static_cast<uint8_t*>(allocator.Allocate(size_t(size), 16));

    SortByRecord(requests, count);
    for (uint32_t i = 0; i < count;)
    {
        uint32_t j = i + 1;
        while (j < count && requests[j].record == requests[i].record)
            ++j;
        PackageRecord* record = requests[i].record;
        bool opened = false;
        if (record != nullptr && buffer != nullptr && !record->IsFileOpen(0))
            opened = record->OpenFile(0) == 0;
        if (record != nullptr && buffer != nullptr)
            ReadRun(reader, *record, requests + i, j - i, buffer, size / 2);
        else
        {
            // No package or no buffer: every request fails, still through a job.
            LoadBatch batch;
            for (uint32_t k = i; k < j; ++k)
            {
                if (batch.used == kBatchSlots)
                    batch.WaitForJobs();
                if (requests[k].entry != nullptr)
                    BigDataStorage::Set(*requests[k].entry, nullptr, nullptr);
                batch.Queue(requests[k], kBigDataReadFailed);
            }
            batch.WaitForJobs();
            Platform::JobManager::DestroyJobSet(&batch.set);
        }
        if (opened)
            record->CloseFile(0);
        reader = BigDataReader{};
        i = j;
    }
    if (buffer != nullptr)
        allocator.Free(buffer);
}
} // namespace BLP
