#include "Platform/Jobs/JobRecord.h"

#include "Platform/SpinLock.h"

#include <new>

namespace Platform::JobsDetail
{

namespace
{

constexpr int kBlockRecords = 256;
constexpr int kCacheLimit = 64; // records a thread keeps before giving half back
constexpr int kRefill = 32;     // records a thread takes from the shared pool at once

// Shared pool. Blocks are never freed: records may be reused by any later job.
struct SharedPool
{
    SpinLock lock;
    JobRecord* free = nullptr;
};

SharedPool& Shared()
{
    static SharedPool* pool = new SharedPool;
    return *pool;
}

// Per-thread cache, so the thread that adds jobs and the workers that finish them rarely
// meet on the shared lock.
struct Cache
{
    JobRecord* head = nullptr;
    int count = 0;

    ~Cache()
    {
        if (head == nullptr)
            return;
        JobRecord* tail = head;
        while (tail->next != nullptr)
            tail = tail->next;
        SharedPool& pool = Shared();
        SpinLockGuard guard(pool.lock);
        tail->next = pool.free;
        pool.free = head;
        head = nullptr;
        count = 0;
    }
};
thread_local Cache t_cache;

void Refill(Cache& cache)
{
    SharedPool& pool = Shared();
    {
        SpinLockGuard guard(pool.lock);
        while (cache.count < kRefill && pool.free != nullptr)
        {
            JobRecord* record = pool.free;
            pool.free = record->next;
            record->next = cache.head;
            cache.head = record;
            ++cache.count;
        }
    }
    if (cache.head != nullptr)
        return;
    JobRecord* block = new JobRecord[kBlockRecords];
    for (int i = 0; i < kBlockRecords; ++i)
    {
        block[i].next = cache.head;
        cache.head = &block[i];
    }
    cache.count = kBlockRecords;
}

} // namespace

JobRecord* AllocateRecord()
{
    Cache& cache = t_cache;
    if (cache.head == nullptr)
        Refill(cache);
    JobRecord* record = cache.head;
    cache.head = record->next;
    --cache.count;
    record->next = nullptr;
    record->parent = nullptr;
    record->job = nullptr;
    record->set = nullptr;
    record->state = nullptr;
    record->pending.store(0, std::memory_order_relaxed);
    record->published.store(0, std::memory_order_relaxed);
    record->dropped.store(false, std::memory_order_relaxed);
    record->batch = nullptr;
    return record;
}

void FreeRecord(JobRecord* record)
{
    Cache& cache = t_cache;
    record->next = cache.head;
    cache.head = record;
    if (++cache.count <= kCacheLimit)
        return;
    // Give half back to the shared pool.
    JobRecord* first = cache.head;
    JobRecord* last = first;
    for (int i = 1; i < kCacheLimit / 2; ++i)
        last = last->next;
    cache.head = last->next;
    cache.count -= kCacheLimit / 2;
    SharedPool& pool = Shared();
    SpinLockGuard guard(pool.lock);
    last->next = pool.free;
    pool.free = first;
}

} // namespace Platform::JobsDetail
